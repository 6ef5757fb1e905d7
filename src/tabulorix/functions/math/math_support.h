#pragma once
// Small helpers shared by the math family's implementations.
#include <cstddef>
#include <expected>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

using Args = std::span<const FunctionArg>;

inline void store_number(core::Value& out, std::expected<double, ErrorKind> result) {
  if (result)
    store_result(out, core::Value::number(*result));
  else
    store_result(out, ErrorMarker{result.error()});
}

// An argument seen as rows × cols values in row-major order: an Array in place, any other value
// as a 1 × 1 grid of itself (`single`). Views into the call's arguments.
struct Grid {
  const core::Value* data = nullptr;
  std::size_t stored = 0;  // elements present in data; positions beyond read as Empty
  std::size_t rows = 1;
  std::size_t cols = 1;
  bool single = true;

  std::size_t size() const noexcept { return rows * cols; }
  const core::Value& at(std::size_t i) const noexcept {
    static const core::Value kEmpty;
    return i < stored ? data[i] : kEmpty;
  }
  const core::Value& at(std::size_t r, std::size_t c) const noexcept { return at(r * cols + c); }
  bool same_shape(const Grid& other) const noexcept {
    return rows == other.rows && cols == other.cols;
  }
};

inline Grid grid_of(const core::Value& value) noexcept {
  if (!value.is_array()) return Grid{&value, 1, 1, 1, true};
  const core::Array& a = value.as_array();
  return Grid{a.data.data(), a.data.size(), a.rows, a.cols, false};
}

}  // namespace tabulorix::functions
