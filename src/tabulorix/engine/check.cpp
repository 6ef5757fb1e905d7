#include "tabulorix/engine/check.h"

#include <string_view>

namespace tabulorix::engine {

void throw_internal_fault(const char* condition, const char* file, int line) {
  std::string_view f(file);
  if (auto slash = f.rfind('/'); slash != std::string_view::npos) f.remove_prefix(slash + 1);
  throw InternalFault("check failed: " + std::string(condition) + " (" + std::string(f) + ":" +
                      std::to_string(line) + ")");
}

}  // namespace tabulorix::engine
