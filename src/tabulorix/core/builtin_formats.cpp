#include "tabulorix/core/builtin_formats.h"

#include "base/file_tables.h"

namespace tabulorix::core {

std::optional<std::string_view> builtin_number_format_code(std::uint16_t id) noexcept {
  return base::builtin_number_format_code(id);
}

}  // namespace tabulorix::core
