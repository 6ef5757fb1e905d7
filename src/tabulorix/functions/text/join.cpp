// CONCATENATE, CONCAT, TEXTJOIN and REPT: texts built from pieces in one working buffer of at most
// 131,068 bytes, finished against the 32,767-character limit.
#include <cmath>
#include <string>
#include <vector>

#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

// Calls f on every item an argument contributes: an Array's elements in row-major order, any
// other value as itself. Stops early when f returns false.
template <typename F>
bool for_each_item(const Value& value, F&& f) {
  if (!value.is_array()) return f(value);
  for (const Value& v : value.as_array().data) {
    if (!f(v)) return false;
  }
  return true;
}

// The first Error among the items of args[from..count) (an item judged by its first element).
std::optional<ErrorKind> first_item_error(std::span<const FunctionArg> args, std::size_t from,
                                          std::size_t count) {
  std::optional<ErrorKind> found;
  for (std::size_t i = from; i < count && !found; ++i) {
    for_each_item(args[i].value, [&](const Value& v) {
      const Value& s = scalar_of(v);
      if (s.is_error()) found = s.as_error();
      return !found;
    });
  }
  return found;
}

}  // namespace

void fn_concatenate(Value& out, std::span<const FunctionArg> args, std::size_t count,
                    FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  std::string buffer;
  for (std::size_t i = 0; i < count; ++i) {
    auto ok = append_piece(buffer, core::value_to_scalar(args[i].value));
    if (!ok) return store_error(out, ok.error());
    if (!*ok) return store_error(out, ErrorKind::Value);
  }
  store_result(out, finish_text_result(std::move(buffer)));
}

void fn_concat(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  std::string buffer;
  std::optional<ErrorKind> failure;
  for (std::size_t i = 0; i < count && !failure; ++i) {
    for_each_item(args[i].value, [&](const Value& v) {
      auto ok = append_piece(buffer, v);
      if (!ok)
        failure = ok.error();
      else if (!*ok)
        failure = ErrorKind::Value;
      return !failure;
    });
  }
  if (failure) return store_error(out, *failure);
  store_result(out, finish_text_result(std::move(buffer)));
}

void fn_textjoin(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  if (auto e = first_item_error(args, 0, 1)) return store_error(out, *e);
  if (count < 2) return store_error(out, ErrorKind::Value);
  auto ignore_empty = arg_bool(args, count, 1);
  if (!ignore_empty) return store_error(out, ignore_empty.error());
  if (auto e = first_item_error(args, 2, count)) return store_error(out, *e);

  std::vector<std::string> delimiters;
  for_each_item(args[0].value, [&](const Value& v) {
    auto t = piece_text(v);
    delimiters.push_back(t ? std::move(*t) : std::string());
    return true;
  });

  std::string buffer;
  std::size_t joined = 0;
  bool too_long = false;
  std::string piece;
  for (std::size_t i = 2; i < count && !too_long; ++i) {
    for_each_item(args[i].value, [&](const Value& v) {
      piece.clear();
      // Errors were refused above, so the piece always converts.
      (void)append_piece(piece, v);
      if (*ignore_empty && piece.empty()) return true;
      if (joined > 0 && !delimiters.empty() &&
          !append_within_join_limit(buffer, delimiters[(joined - 1) % delimiters.size()])) {
        too_long = true;
        return false;
      }
      if (!append_within_join_limit(buffer, piece)) {
        too_long = true;
        return false;
      }
      ++joined;
      return true;
    });
  }
  if (too_long) return store_error(out, ErrorKind::Value);
  store_result(out, finish_text_result(std::move(buffer)));
}

void fn_rept(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  if (count < 2) return store_error(out, ErrorKind::Value);
  auto times = arg_number(args, count, 1);
  if (!times) return store_error(out, times.error());
  if (std::isnan(*times) || *times < 0) return store_error(out, ErrorKind::Value);
  double n = std::trunc(*times);
  double chars = static_cast<double>(char_length(*text));
  if (chars * n > static_cast<double>(kMaxTextResultChars)) {
    return store_error(out, ErrorKind::Value);
  }
  std::string result;
  if (chars > 0) {
    auto reps = static_cast<std::size_t>(n);
    result.reserve(text->size() * reps);
    for (std::size_t k = 0; k < reps; ++k) result += *text;
  }
  store_result(out, core::text_value_from_string(std::move(result)));
}

}  // namespace tabulorix::functions::text
