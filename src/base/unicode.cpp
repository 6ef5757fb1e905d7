#include "base/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "base/utf8.h"

namespace base {
namespace {

enum class CaseOp { Lower, Upper, Fold };

std::string map_case(std::string_view s, CaseOp op) {
  if (is_ascii(s)) {
    std::string out(s);
    if (op == CaseOp::Upper) {
      for (char& c : out) c = ascii_upper(c);
    } else {
      for (char& c : out) c = ascii_lower(c);
    }
    return out;
  }
  std::u16string in = utf8_to_utf16(s);
  std::vector<UChar> buf(in.size() * 3 + 8);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    const UChar* src = reinterpret_cast<const UChar*>(in.data());
    int32_t n;
    switch (op) {
      case CaseOp::Lower:
        n = u_strToLower(buf.data(), int32_t(buf.size()), src, int32_t(in.size()), "", &err);
        break;
      case CaseOp::Upper:
        n = u_strToUpper(buf.data(), int32_t(buf.size()), src, int32_t(in.size()), "", &err);
        break;
      default:
        n = u_strFoldCase(buf.data(), int32_t(buf.size()), src, int32_t(in.size()),
                          U_FOLD_CASE_DEFAULT, &err);
        break;
    }
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      buf.resize(std::size_t(n) + 1);
      continue;
    }
    if (U_FAILURE(err)) return std::string(s);
    return utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buf.data()), std::size_t(n)));
  }
  return std::string(s);
}

}  // namespace

std::string to_lower(std::string_view s) { return map_case(s, CaseOp::Lower); }
std::string to_upper(std::string_view s) { return map_case(s, CaseOp::Upper); }
std::string case_fold(std::string_view s) { return map_case(s, CaseOp::Fold); }

char32_t char_to_lower(char32_t c) noexcept { return static_cast<char32_t>(u_tolower(UChar32(c))); }
char32_t char_to_upper(char32_t c) noexcept { return static_cast<char32_t>(u_toupper(UChar32(c))); }
char32_t char_fold(char32_t c) noexcept {
  return static_cast<char32_t>(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
}

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}
bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return ascii_is_alpha(char(c));
  return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}
bool is_numeric(char32_t c) noexcept {
  if (c < 0x80) return ascii_is_digit(char(c));
  auto cat = u_charType(UChar32(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}
bool is_alphanumeric(char32_t c) noexcept { return is_alphabetic(c) || is_numeric(c); }
bool is_letter(char32_t c) noexcept {
  if (c < 0x80) return ascii_is_alpha(char(c));
  return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}
bool is_decimal_digit(char32_t c) noexcept {
  if (c < 0x80) return ascii_is_digit(char(c));
  return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}
bool is_uppercase(char32_t c) noexcept { return u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE); }
bool is_lowercase(char32_t c) noexcept { return u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE); }
bool is_control(char32_t c) noexcept { return u_charType(UChar32(c)) == U_CONTROL_CHAR; }

std::string_view trim_start_white_space(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    if (!is_white_space(utf8_next(s, j))) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trim_end_white_space(std::string_view s) noexcept {
  std::size_t i = s.size();
  while (i > 0) {
    std::size_t j = i;
    if (!is_white_space(utf8_prev(s, j))) break;
    i = j;
  }
  return s.substr(0, i);
}

std::string_view trim_white_space(std::string_view s) noexcept {
  return trim_end_white_space(trim_start_white_space(s));
}

std::string ascii_to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool ascii_eq_ignore_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace base
