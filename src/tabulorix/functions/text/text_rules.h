#pragma once
// Rules every text function shares: lengths and positions in characters (Unicode scalar values),
// the 32,767-character result limit, the 131,068-byte working buffer of joins, the conversion of
// one joined item (`piece_text`) and the readers of text, number and count arguments.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// Four bytes for each character of the longest cell text.
inline constexpr std::size_t kMaxJoinBytes = 131'068;
// Counts and starts beyond this are taken as this.
inline constexpr double kMaxCharCount = 1'000'000'000.0;

// A built UTF-8 text as a result: #VALUE! beyond 32,767 characters.
ScalarResult finish_text_result(std::string&& bytes);

// The text of one joined item: a Text unchanged, an Array by its first element ("" when it has
// none), anything else as value_to_text (an Error gives that error).
std::expected<std::string, ErrorKind> piece_text(const core::Value& value);
// Appends piece_text(value) to out; false (out unchanged) when out would pass kMaxJoinBytes.
// The error of an Error value comes back as the expected's error.
std::expected<bool, ErrorKind> append_piece(std::string& out, const core::Value& value);
// Appends bytes unless out would pass kMaxJoinBytes.
inline bool append_within_join_limit(std::string& out, std::string_view bytes) {
  if (out.size() > kMaxJoinBytes || bytes.size() > kMaxJoinBytes - out.size()) return false;
  out.append(bytes);
  return true;
}

// The text of argument i (as arg_text) without copying a Text value: other kinds are converted
// into `storage`, which the view may then point into.
std::expected<std::string_view, ErrorKind> arg_text_view(std::span<const FunctionArg> args,
                                                         std::size_t count, std::size_t i,
                                                         std::string& storage);

// Present and not omitted (an omitted argument takes the default where a function says so).
inline bool arg_given(std::span<const FunctionArg> args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() && !args[i].omitted();
}

// A 0/1 switch (match mode, case sensitivity, strict format): FALSE for 0 and when argument i is
// missing, TRUE for 1, #VALUE! for any other integer.
std::expected<bool, ErrorKind> switch_arg(std::span<const FunctionArg> args, std::size_t count,
                                          std::size_t i);

// A character count: NaN or negative #VALUE!, otherwise truncated and capped at 1,000,000,000.
std::expected<std::size_t, ErrorKind> char_count(double n);
// The 0-based character index a start_num (>= 1, not NaN) names, capped at 999,999,999.
std::size_t start_index(double start_num);

// Byte offset of character `n` (or the text's size when it has fewer characters).
std::size_t char_offset(std::string_view s, std::size_t n) noexcept;
std::size_t char_length(std::string_view s) noexcept;
// The text as characters (ill-formed bytes as U+FFFD).
std::u32string to_chars32(std::string_view s);
std::string from_chars32(std::u32string_view chars);

// Stores the result of an implementation (store_result on a value).
inline void store_value(core::Value& out, core::Value v) { store_result(out, std::move(v)); }
inline void store_error(core::Value& out, ErrorKind k) { out = core::Value::error(k); }

}  // namespace tabulorix::functions
