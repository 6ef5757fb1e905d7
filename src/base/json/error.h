#pragma once
// The one error type of the JSON layer: a lower-case message, and for errors found while reading
// text the line (from 1) and the byte column within that line.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace base::json {

struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct JsonError {
  std::string message;
  std::optional<Position> position;  // absent for errors of in-memory values and of writers

  // "{message} at line {line} column {column}", or the bare message without a position.
  std::string display() const;
};

using Status = std::expected<void, JsonError>;

inline std::unexpected<JsonError> fail(std::string message) {
  return std::unexpected(JsonError{std::move(message), std::nullopt});
}

// Message builders shared by the text and the value readers, so both speak one dialect.
std::string invalid_type_message(std::string_view found, std::string_view what);
std::string invalid_value_message(std::string_view found, std::string_view what);
std::string invalid_length_message(std::uint64_t n, std::string_view what);
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);
// "unknown variant `x`, expected one of `A`, `B`, `C`" (two names: "`A` or `B`"; one: "`A`").
std::string unknown_variant_message(std::string_view name, const std::string_view* names,
                                    std::size_t count);
// The {found} text of a string: the word string and the text quoted with its escapes.
std::string found_string(std::string_view text);

}  // namespace base::json
