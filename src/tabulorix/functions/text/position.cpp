// LEFT, RIGHT, MID, LEN and REPLACE (and their byte twins, which count alike): positions and
// counts in characters.
#include <algorithm>
#include <cmath>
#include <string>

#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

// A start_num argument: NaN or below 1 gives #VALUE!.
std::expected<double, ErrorKind> start_arg(std::span<const FunctionArg> args, std::size_t count,
                                           std::size_t i) {
  auto start = arg_number(args, count, i);
  if (!start) return start;
  if (std::isnan(*start) || *start < 1) return std::unexpected(ErrorKind::Value);
  return start;
}

// A count argument with its default when missing.
std::expected<std::size_t, ErrorKind> count_arg(std::span<const FunctionArg> args,
                                                std::size_t count, std::size_t i, double fallback) {
  auto n = arg_number_or(args, count, i, fallback);
  if (!n) return std::unexpected(n.error());
  return char_count(*n);
}

// MID's and REPLACE's text, start_num and num_chars (0 when missing), and the byte range of
// the characters they name.
struct CutArgs {
  std::string text;
  std::size_t from = 0;
  std::size_t to = 0;
};

std::expected<CutArgs, ErrorKind> cut_args(std::span<const FunctionArg> args, std::size_t count) {
  auto text = arg_text(args, count, 0);
  if (!text) return std::unexpected(text.error());
  auto start = start_arg(args, count, 1);
  if (!start) return std::unexpected(start.error());
  auto n = count_arg(args, count, 2, 0);
  if (!n) return std::unexpected(n.error());
  CutArgs cut{std::move(*text)};
  std::string_view t = cut.text;
  cut.from = char_offset(t, start_index(*start));
  cut.to = cut.from + char_offset(t.substr(cut.from), *n);
  return cut;
}

void left_or_right(Value& out, std::span<const FunctionArg> args, std::size_t count, bool left) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  auto n = count_arg(args, count, 1, 1);
  if (!n) return store_error(out, n.error());
  std::string_view t = *text;
  if (left) return store_value(out, Value::text(t.substr(0, char_offset(t, *n))));
  std::size_t total = char_length(t);
  std::size_t skip = total > *n ? total - *n : 0;
  store_value(out, Value::text(t.substr(char_offset(t, skip))));
}

}  // namespace

void fn_left(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  left_or_right(out, args, count, true);
}

void fn_right(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  left_or_right(out, args, count, false);
}

void fn_mid(Value& out, std::span<const FunctionArg> args, std::size_t count,
            FunctionCallContext&) {
  auto cut = cut_args(args, count);
  if (!cut) return store_error(out, cut.error());
  store_value(out, Value::text(std::string_view(cut->text).substr(cut->from, cut->to - cut->from)));
}

void fn_len(Value& out, std::span<const FunctionArg> args, std::size_t count,
            FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  store_value(out, Value::number(static_cast<double>(char_length(*text))));
}

void fn_replace(Value& out, std::span<const FunctionArg> args, std::size_t count,
                FunctionCallContext&) {
  auto cut = cut_args(args, count);
  if (!cut) return store_error(out, cut.error());
  auto replacement = arg_text(args, count, 3);
  if (!replacement) return store_error(out, replacement.error());
  std::string_view t = cut->text;
  std::size_t s = cut->from;
  std::size_t e = cut->to;
  std::string result;
  result.reserve(s + replacement->size() + (t.size() - e));
  result.append(t.substr(0, s)).append(*replacement).append(t.substr(e));
  store_result(out, finish_text_result(std::move(result)));
}

}  // namespace tabulorix::functions::text
