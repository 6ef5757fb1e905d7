#include "tabulorix/functions/text/text_rules.h"

#include <cmath>

#include "base/utf8.h"
#include "tabulorix/core/general_text.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

ScalarResult finish_text_result(std::string&& bytes) {
  if (bytes.size() > kMaxTextResultChars && base::utf8_count_chars(bytes) > kMaxTextResultChars) {
    return ErrorMarker{ErrorKind::Value};
  }
  return core::text_value_from_string(std::move(bytes));
}

std::expected<std::string, ErrorKind> piece_text(const Value& value) {
  return core::value_to_text(scalar_of(value));
}

std::expected<bool, ErrorKind> append_piece(std::string& out, const Value& value) {
  const Value* v = &scalar_of(value);
  switch (v->kind()) {
    case ValueKind::Text:
      // Texts go straight into the buffer: joins over large ranges allocate nothing per cell.
      return append_within_join_limit(out, v->as_text());
    case ValueKind::Empty:
      return true;
    case ValueKind::Error:
      return std::unexpected(v->as_error());
    case ValueKind::Bool:
      return append_within_join_limit(out, v->as_bool() ? "TRUE" : "FALSE");
    default: {
      auto t = core::value_to_text(*v);
      if (!t) return std::unexpected(t.error());
      return append_within_join_limit(out, *t);
    }
  }
}

std::expected<std::string_view, ErrorKind> arg_text_view(std::span<const FunctionArg> args,
                                                         std::size_t count, std::size_t i,
                                                         std::string& storage) {
  if (i >= count || i >= args.size()) return std::unexpected(ErrorKind::Value);
  const Value& v = scalar_of(args[i].value);
  if (v.is_text()) return v.as_text();
  auto text = core::value_to_text(v);
  if (!text) return std::unexpected(text.error());
  storage = std::move(*text);
  return std::string_view(storage);
}

std::expected<bool, ErrorKind> switch_arg(std::span<const FunctionArg> args, std::size_t count,
                                          std::size_t i) {
  if (i >= count) return false;
  auto value = arg_integer(args, count, i);
  if (!value) return std::unexpected(value.error());
  if (*value != 0 && *value != 1) return std::unexpected(ErrorKind::Value);
  return *value == 1;
}

std::expected<std::size_t, ErrorKind> char_count(double n) {
  if (std::isnan(n) || n < 0) return std::unexpected(ErrorKind::Value);
  if (n > kMaxCharCount) return static_cast<std::size_t>(kMaxCharCount);
  return static_cast<std::size_t>(std::trunc(n));
}

std::size_t start_index(double start_num) {
  if (start_num > kMaxCharCount) return static_cast<std::size_t>(kMaxCharCount) - 1;
  double t = std::trunc(start_num);
  return t < 1 ? 0 : static_cast<std::size_t>(t) - 1;
}

std::size_t char_offset(std::string_view s, std::size_t n) noexcept {
  return base::utf8_offset_of_char(s, n);
}

std::size_t char_length(std::string_view s) noexcept { return base::utf8_count_chars(s); }

std::u32string to_chars32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(base::utf8_next(s, i));
  return out;
}

std::string from_chars32(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) base::utf8_append(out, c);
  return out;
}

}  // namespace tabulorix::functions
