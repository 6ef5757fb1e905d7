#pragma once
// Unicode character data over ICU: case mapping and properties. Callers keep their own ASCII fast
// paths; these functions handle the whole range and take no locale (root rules).

#include <string>
#include <string_view>

namespace base {

// Full Unicode lower / upper case mapping of UTF-8 text (ill-formed bytes become U+FFFD).
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);
// Full Unicode case folding ("Straße" and "STRASSE" fold alike).
std::string case_fold(std::string_view s);
// Simple (one-to-one) mappings of a code point.
char32_t char_to_lower(char32_t c) noexcept;
char32_t char_to_upper(char32_t c) noexcept;
char32_t char_fold(char32_t c) noexcept;

bool is_white_space(char32_t c) noexcept;  // the White_Space property
bool is_alphabetic(char32_t c) noexcept;   // the Alphabetic property
bool is_numeric(char32_t c) noexcept;      // general category N*
bool is_alphanumeric(char32_t c) noexcept;
bool is_letter(char32_t c) noexcept;         // general category L*
bool is_decimal_digit(char32_t c) noexcept;  // general category Nd
bool is_uppercase(char32_t c) noexcept;
bool is_lowercase(char32_t c) noexcept;
bool is_control(char32_t c) noexcept;  // general category Cc

// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view s) noexcept;
std::string_view trim_start_white_space(std::string_view s) noexcept;
std::string_view trim_end_white_space(std::string_view s) noexcept;

// ASCII-only helpers (no locale).
inline constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
inline constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}
inline constexpr bool ascii_is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
inline constexpr bool ascii_is_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
std::string ascii_to_lower(std::string_view s);
std::string ascii_to_upper(std::string_view s);
bool ascii_eq_ignore_case(std::string_view a, std::string_view b) noexcept;

}  // namespace base
