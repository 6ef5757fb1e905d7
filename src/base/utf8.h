#pragma once
// UTF-8 helpers. Decoding is lenient unless stated: an ill-formed sequence yields U+FFFD and
// advances by one byte, so every byte sequence decodes without failing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at s[i] and advances i past it (by one byte on ill-formed input).
char32_t utf8_next(std::string_view s, std::size_t& i) noexcept;
// Decodes the code point that ends at s[i-1] and moves i back to its first byte.
char32_t utf8_prev(std::string_view s, std::size_t& i) noexcept;
// Byte length of the well-formed sequence at s[i], or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept;

bool utf8_is_valid(std::string_view s) noexcept;
// Replaces each maximal ill-formed subpart with one U+FFFD (the Unicode Standard's practice): a
// truncated sequence becomes one U+FFFD, a stray byte one each.
std::string utf8_lossy(std::string_view bytes);

void utf8_append(std::string& out, char32_t cp);
std::size_t utf8_encoded_length(char32_t cp) noexcept;

// Number of code points (ill-formed bytes count one each).
std::size_t utf8_count_chars(std::string_view s) noexcept;
// Number of UTF-16 code units the text would take.
std::size_t utf16_length(std::string_view s) noexcept;
// Byte offset of the n-th code point (or s.size()).
std::size_t utf8_offset_of_char(std::string_view s, std::size_t n) noexcept;
// True when s[i] starts a code point (not a continuation byte).
inline bool utf8_is_boundary(std::string_view s, std::size_t i) noexcept {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

bool is_ascii(std::string_view s) noexcept;

// UTF-16 (host code units) <-> UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view s);
std::u16string utf8_to_utf16(std::string_view s);

// ISO-8859-1 bytes to UTF-8: every byte is the character of the same code point.
std::string latin1_to_text(std::span<const std::uint8_t> bytes);

}  // namespace base
