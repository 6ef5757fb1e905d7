// Reading a value as a number. Kept apart from value.cpp because text goes through typed-input
// recognition, which users of the rest of Value do not need.
#include "base/unicode.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/value.h"

namespace tabulorix::core {

std::expected<double, ErrorKind> value_to_number(const Value& value, bool date1904) {
  const Value* v = &value;
  while (v->is_array()) {
    const auto& data = v->as_array().data;
    if (data.empty()) return 0.0;
    v = &data.front();
  }
  switch (v->kind()) {
    case ValueKind::Empty:
      return 0.0;
    case ValueKind::Number:
      return v->as_number();
    case ValueKind::Text: {
      auto parsed = parse_number_with_format(base::trim_white_space(v->as_text()), date1904);
      if (!parsed) return std::unexpected(ErrorKind::Value);
      return parsed->number;
    }
    case ValueKind::Bool:
      return v->as_bool() ? 1.0 : 0.0;
    case ValueKind::Error:
      return std::unexpected(v->as_error());
    case ValueKind::Array:
      break;
  }
  return 0.0;
}

std::expected<double, ErrorKind> value_to_number_1900(const Value& value) {
  return value_to_number(value, false);
}

}  // namespace tabulorix::core
