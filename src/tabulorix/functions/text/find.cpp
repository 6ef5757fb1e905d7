// FIND, SEARCH (and FINDB, SEARCHB), SUBSTITUTE and EXACT. FIND and SUBSTITUTE compare exact
// characters, which for UTF-8 is byte equality at character boundaries; SEARCH is the wildcard
// search, ignoring case.
#include <cmath>
#include <string>

#include "base/saturating.h"
#include "base/utf8.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"
#include "tabulorix/functions/wildcard.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

// The first occurrence of `needle` at or after byte `from` that starts on a character boundary.
std::size_t find_aligned(std::string_view hay, std::string_view needle, std::size_t from) {
  for (std::size_t p = hay.find(needle, from); p != hay.npos; p = hay.find(needle, p + 1)) {
    if (base::utf8_is_boundary(hay, p)) return p;
  }
  return hay.npos;
}

void find_position(Value& out, std::span<const FunctionArg> args, std::size_t count, bool search) {
  auto needle = arg_text(args, count, 0);
  if (!needle) return store_error(out, needle.error());
  auto within = arg_text(args, count, 1);
  if (!within) return store_error(out, within.error());
  auto start = arg_number_or(args, count, 2, 1);
  if (!start) return store_error(out, start.error());
  double n = static_cast<double>(char_length(*within));
  if (std::isnan(*start) || *start < 1 || *start > std::max(n, 1.0)) {
    return store_error(out, ErrorKind::Value);
  }
  if (needle->empty()) return store_value(out, Value::number(std::trunc(*start)));
  std::size_t s = start_index(*start);
  if (search) {
    auto found = wildcard_search(*needle, *within, s);
    if (!found) return store_error(out, ErrorKind::Value);
    return store_value(out, Value::number(static_cast<double>(*found + 1)));
  }
  std::size_t from = char_offset(*within, s);
  std::size_t p = find_aligned(*within, *needle, from);
  if (p == std::string_view::npos) return store_error(out, ErrorKind::Value);
  std::size_t index = s + char_length(std::string_view(*within).substr(from, p - from));
  store_value(out, Value::number(static_cast<double>(index + 1)));
}

}  // namespace

void fn_find(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  find_position(out, args, count, false);
}

void fn_search(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  find_position(out, args, count, true);
}

void fn_substitute(Value& out, std::span<const FunctionArg> args, std::size_t count,
                   FunctionCallContext&) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  auto old_text = arg_text(args, count, 1);
  if (!old_text) return store_error(out, old_text.error());
  auto new_text = arg_text(args, count, 2);
  if (!new_text) return store_error(out, new_text.error());
  std::string_view t = *text;
  std::string_view from = *old_text;
  std::string_view to = *new_text;
  if (from.empty()) return store_value(out, Value::text(t));

  if (arg_given(args, count, 3)) {
    auto instance = arg_number(args, count, 3);
    if (!instance) return store_error(out, instance.error());
    if (std::isnan(*instance) || *instance < 1) return store_error(out, ErrorKind::Value);
    double k = std::trunc(*instance);
    double seen = 0;
    for (std::size_t p = find_aligned(t, from, 0); p != t.npos;
         p = find_aligned(t, from, p + from.size())) {
      if (++seen == k) {
        std::string result;
        result.reserve(t.size() - from.size() + to.size());
        result.append(t.substr(0, p)).append(to).append(t.substr(p + from.size()));
        return store_result(out, finish_text_result(std::move(result)));
      }
    }
    return store_value(out, Value::text(t));
  }

  if (to.size() > from.size()) {
    std::size_t occurrences = 0;
    for (std::size_t p = find_aligned(t, from, 0); p != t.npos;
         p = find_aligned(t, from, p + from.size())) {
      ++occurrences;
    }
    // Sized before building: a short text with many occurrences must not build a huge result.
    auto growth = base::checked_mul<std::size_t>(occurrences, to.size() - from.size());
    auto size = growth ? base::checked_add<std::size_t>(t.size(), *growth) : std::nullopt;
    if (!size || *size > kMaxJoinBytes) return store_error(out, ErrorKind::Value);
  }
  std::string result;
  std::size_t last = 0;
  for (std::size_t p = find_aligned(t, from, 0); p != t.npos;
       p = find_aligned(t, from, p + from.size())) {
    result.append(t.substr(last, p - last)).append(to);
    last = p + from.size();
  }
  result.append(t.substr(last));
  store_result(out, finish_text_result(std::move(result)));
}

void fn_exact(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  auto a = arg_text(args, count, 0);
  if (!a) return store_error(out, a.error());
  auto b = arg_text(args, count, 1);
  if (!b) return store_error(out, b.error());
  store_value(out, Value::boolean(*a == *b));
}

}  // namespace tabulorix::functions::text
