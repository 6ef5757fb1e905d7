#pragma once
// Internal checks of the engine. A failed check throws `InternalFault`, which the command executor
// catches: the command is reported as an internal error and the workbook is put back.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tabulorix::engine {

class InternalFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_internal_fault(const char* condition, const char* file, int line);

// Checked indexing for engine lists: a bad index is a fault, not undefined behaviour.
template <class List>
auto& checked_at(List& list, std::size_t index) {
  if (index >= list.size()) throw InternalFault("index " + std::to_string(index) + " out of range");
  return list[index];
}

}  // namespace tabulorix::engine

#define ENGINE_CHECK(cond)                                                             \
  do {                                                                                 \
    if (!(cond)) ::tabulorix::engine::throw_internal_fault(#cond, __FILE__, __LINE__); \
  } while (0)
