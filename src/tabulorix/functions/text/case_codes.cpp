// LOWER, UPPER, PROPER, TRIM, CLEAN, CHAR, CODE, UNICHAR, UNICODE, T and the unchanged ASC,
// DBCS, JIS and PHONETIC. Case mapping is one character to one character: Latin-1 by table,
// above it the Unicode mappings (a lower-case form's first character; an upper-case form only
// when it is one character).
#include <unicode/ustring.h>

#include <array>
#include <cmath>
#include <string>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/functions/text/delimiters.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the code point of their value.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The full upper-case mapping when it is a single character, else the character itself.
char32_t unicode_upper_single(char32_t c) {
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strToUpper(dst, 8, src, src_len, "", &err);
  if (U_FAILURE(err) || n <= 0 || n > 2) return c;
  UChar32 first;
  int32_t i = 0;
  U16_NEXT(dst, i, n, first);
  return i == n ? static_cast<char32_t>(first) : c;
}

char32_t upper_char(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c <= 0xFF) {
    if (c == 0xB5) return 0x039C;
    if (c == 0xFF) return 0x0178;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
  }
  return unicode_upper_single(c);
}

bool proper_letter(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return c > 0xA9 && base::is_alphabetic(c);
}

template <typename Map>
void map_chars(Value& out, std::span<const FunctionArg> args, std::size_t count, Map&& map) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  std::string_view t = *text;
  std::string result;
  result.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) {
      result.push_back(static_cast<char>(map(static_cast<char32_t>(b))));
      ++i;
    } else {
      base::utf8_append(result, map(base::utf8_next(t, i)));
    }
  }
  store_value(out, core::text_value_from_string(std::move(result)));
}

// The number of the argument truncated; #VALUE! outside 1..max.
std::expected<char32_t, ErrorKind> code_arg(std::span<const FunctionArg> args, std::size_t count,
                                            double max) {
  auto n = arg_number(args, count, 0);
  if (!n) return std::unexpected(n.error());
  double code = std::trunc(*n);
  if (!(code >= 1 && code <= max)) return std::unexpected(ErrorKind::Value);
  return static_cast<char32_t>(code);
}

Value char_text(char32_t c) {
  std::string result;
  base::utf8_append(result, c);
  return core::text_value_from_string(std::move(result));
}

// The first character of the argument's text; #VALUE! for an empty text.
std::expected<char32_t, ErrorKind> first_char(std::span<const FunctionArg> args,
                                              std::size_t count) {
  auto text = arg_text(args, count, 0);
  if (!text) return std::unexpected(text.error());
  if (text->empty()) return std::unexpected(ErrorKind::Value);
  std::size_t i = 0;
  return base::utf8_next(*text, i);
}

}  // namespace

char32_t lower_case_char(char32_t c) {
  if (c < 0xC0) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  if (c <= 0xFF) return c;
  // The simple mapping is the first character of the full one (U+0130 gives 'i').
  return base::char_to_lower(c);
}

void fn_lower(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  map_chars(out, args, count, lower_case_char);
}

void fn_upper(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  map_chars(out, args, count, upper_char);
}

void fn_proper(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  bool after_letter = false;
  map_chars(out, args, count, [&](char32_t c) {
    if (!proper_letter(c)) {
      after_letter = false;
      return c;
    }
    bool starts_word = !after_letter;
    after_letter = true;
    if (!starts_word) return lower_case_char(c);
    return c == 0x130 ? char32_t{'I'} : upper_char(c);
  });
}

void fn_trim(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  std::string result;
  result.reserve(text->size());
  bool pending_space = false;
  for (char c : *text) {
    if (c == ' ') {
      pending_space = !result.empty();
      continue;
    }
    if (pending_space) result.push_back(' ');
    pending_space = false;
    result.push_back(c);
  }
  store_value(out, core::text_value_from_string(std::move(result)));
}

void fn_clean(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  std::string result;
  result.reserve(text->size());
  for (char c : *text) {
    if (static_cast<unsigned char>(c) >= 0x20) result.push_back(c);
  }
  store_value(out, core::text_value_from_string(std::move(result)));
}

void fn_char(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  auto byte = code_arg(args, count, 255);
  if (!byte) return store_error(out, byte.error());
  store_value(out, char_text(*byte >= 0x80 && *byte <= 0x9F ? kCp1252High[*byte - 0x80] : *byte));
}

void fn_code(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  auto c = first_char(args, count);
  if (!c) return store_error(out, c.error());
  double code = 63;  // '?' for characters outside the code page
  if (*c < 0x80 || (*c >= 0xA0 && *c <= 0xFF)) {
    code = *c;
  } else {
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
      if (kCp1252High[i] == *c) code = static_cast<double>(0x80 + i);
    }
  }
  store_value(out, Value::number(code));
}

void fn_unichar(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext&) {
  auto c = code_arg(args, count, 0x10FFFF);
  if (!c) return store_error(out, c.error());
  // Surrogates and noncharacters are no characters of a text.
  if ((*c >= 0xD800 && *c <= 0xDFFF) || (*c >= 0xFDD0 && *c <= 0xFDEF) || (*c & 0xFFFE) == 0xFFFE) {
    return store_error(out, ErrorKind::NA);
  }
  store_value(out, char_text(*c));
}

void fn_unicode(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext&) {
  auto c = first_char(args, count);
  if (!c) return store_error(out, c.error());
  store_value(out, Value::number(static_cast<double>(*c)));
}

void fn_t(Value& out, std::span<const FunctionArg> args, std::size_t count, FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  Value v = core::value_to_scalar(args[0].value);
  if (v.is_text() || v.is_error()) return store_value(out, std::move(v));
  store_value(out, Value::text(""));
}

void fn_asc(Value& out, std::span<const FunctionArg> args, std::size_t count,
            FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  store_value(out, core::text_value_from_string(std::move(*text)));
}

}  // namespace tabulorix::functions::text
