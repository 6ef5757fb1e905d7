#include "base/json/error.h"

#include "base/debug_text.h"

#include <fmt/format.h>

namespace base::json {

std::string JsonError::display() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

std::string invalid_type_message(std::string_view found, std::string_view what) {
  return fmt::format("invalid type: {}, expected {}", found, what);
}

std::string invalid_value_message(std::string_view found, std::string_view what) {
  return fmt::format("invalid value: {}, expected {}", found, what);
}

std::string invalid_length_message(std::uint64_t n, std::string_view what) {
  return fmt::format("invalid length {}, expected {}", n, what);
}

std::string missing_field_message(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string duplicate_field_message(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string unknown_variant_message(std::string_view name, const std::string_view* names,
                                    std::size_t count) {
  std::string out = fmt::format("unknown variant `{}`, expected ", name);
  if (count == 0) {
    out += "nothing";
  } else if (count == 1) {
    out += fmt::format("`{}`", names[0]);
  } else if (count == 2) {
    out += fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      out += fmt::format("`{}`", names[i]);
    }
  }
  return out;
}

std::string found_string(std::string_view text) {
  std::string out = "string ";
  base::append_debug_quoted(out, text);
  return out;
}

}  // namespace base::json
