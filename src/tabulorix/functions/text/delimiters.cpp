// TEXTBEFORE, TEXTAFTER and TEXTSPLIT over one delimiter matcher.
#include "tabulorix/functions/text/delimiters.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <string>

#include "base/saturating.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

std::expected<std::vector<std::u32string>, ErrorKind> delimiter_list(const Value& value) {
  std::span<const Value> items(&value, 1);
  if (value.is_array()) items = value.as_array().data;
  std::vector<std::u32string> out;
  out.reserve(items.size());
  for (const Value& item : items) {
    auto text = core::value_to_text(item);
    if (!text) return std::unexpected(text.error());
    out.push_back(to_chars32(*text));
  }
  return out;
}

std::expected<std::vector<DelimiterMatch>, ErrorKind> find_delimiter_matches(
    std::u32string_view text, const std::vector<std::u32string>& delimiters, bool ignore_case,
    bool from_end) {
  std::u32string folded_text;
  std::vector<std::u32string> folded;
  if (ignore_case) {
    folded_text.reserve(text.size());
    for (char32_t c : text) folded_text.push_back(lower_case_char(c));
    text = folded_text;
  }
  for (const std::u32string& d : delimiters) {
    if (d.empty()) continue;
    folded.push_back(d);
    if (ignore_case) {
      for (char32_t& c : folded.back()) c = lower_case_char(c);
    }
  }
  const std::size_t n = text.size();
  std::vector<DelimiterMatch> matches;
  if (folded.empty()) {
    matches.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) matches.push_back({i, i});
    return matches;
  }

  // Each position tries only the delimiters that can match there, in list order.
  absl::flat_hash_map<char32_t, std::vector<std::size_t>> by_edge;
  for (std::size_t k = 0; k < folded.size(); ++k) {
    by_edge[from_end ? folded[k].back() : folded[k].front()].push_back(k);
  }
  std::uint64_t work = 0;
  // The longest delimiter matching at i (from the start) or ending at i (from the end); of equal
  // lengths the later one in the list. 0 when none matches.
  auto longest_at = [&](std::size_t i) -> std::expected<std::size_t, ErrorKind> {
    auto it = by_edge.find(from_end ? text[i - 1] : text[i]);
    if (it == by_edge.end()) return 0;
    std::size_t best = 0;
    for (std::size_t k : it->second) {
      std::u32string_view d = folded[k];
      work += d.size();
      if (work > kMaxDelimiterWork) return std::unexpected(ErrorKind::Value);
      bool hit = from_end ? (d.size() <= i && text.substr(i - d.size(), d.size()) == d)
                          : text.substr(i).starts_with(d);
      if (hit && d.size() >= best) best = d.size();
    }
    return best;
  };

  if (!from_end) {
    for (std::size_t i = 0; i < n;) {
      auto len = longest_at(i);
      if (!len) return std::unexpected(len.error());
      if (*len == 0) {
        ++i;
        continue;
      }
      matches.push_back({i, i + *len});
      i += *len;
    }
  } else {
    for (std::size_t j = n; j > 0;) {
      auto len = longest_at(j);
      if (!len) return std::unexpected(len.error());
      if (*len == 0) {
        --j;
        continue;
      }
      matches.push_back({j - *len, j});
      j -= *len;
    }
    std::reverse(matches.begin(), matches.end());
  }
  return matches;
}

std::expected<std::vector<std::u32string_view>, ErrorKind> split_at_delimiters(
    std::u32string_view text, const std::vector<std::u32string>& delimiters, bool ignore_case) {
  std::vector<std::u32string_view> pieces;
  bool any = std::any_of(delimiters.begin(), delimiters.end(),
                         [](const std::u32string& d) { return !d.empty(); });
  if (!any) {
    pieces.push_back(text);
    return pieces;
  }
  auto matches = find_delimiter_matches(text, delimiters, ignore_case, false);
  if (!matches) return std::unexpected(matches.error());
  std::size_t from = 0;
  for (const DelimiterMatch& m : *matches) {
    pieces.push_back(text.substr(from, m.start - from));
    from = m.end;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

namespace {

void text_before_after(Value& out, std::span<const FunctionArg> args, std::size_t count,
                       bool before) {
  auto text8 = arg_text(args, count, 0);
  if (!text8) return store_error(out, text8.error());
  if (count < 2) return store_error(out, ErrorKind::Value);
  std::u32string text = to_chars32(*text8);
  auto delimiters = delimiter_list(args[1].value);
  if (!delimiters) return store_error(out, delimiters.error());
  std::int64_t instance = 1;
  if (arg_given(args, count, 2)) {
    auto k = arg_integer(args, count, 2);
    if (!k) return store_error(out, k.error());
    instance = *k;
  }
  std::int64_t mode = 0;
  if (count > 3) {
    auto m = arg_integer(args, count, 3);
    if (!m) return store_error(out, m.error());
    mode = *m;
  }
  auto match_end = arg_bool_or(args, count, 4, false);
  if (!match_end) return store_error(out, match_end.error());
  const std::size_t n = text.size();
  std::uint64_t magnitude = instance < 0 ? 0 - static_cast<std::uint64_t>(instance)
                                         : static_cast<std::uint64_t>(instance);
  if (instance == 0 || (mode != 0 && mode != 1) || magnitude > std::max<std::uint64_t>(n, 1)) {
    return store_error(out, ErrorKind::Value);
  }
  auto found = find_delimiter_matches(text, *delimiters, mode == 1, instance < 0);
  if (!found) return store_error(out, found.error());
  std::vector<DelimiterMatch>& matches = *found;
  if (*match_end) {
    // A text edge counts as one more delimiter.
    if (instance > 0 && (matches.empty() || matches.back().start != n)) {
      matches.push_back({n, n});
    } else if (instance < 0 && (matches.empty() || matches.front().start != 0)) {
      matches.insert(matches.begin(), {0, 0});
    }
  }
  if (magnitude > matches.size()) {
    if (count >= 6) return store_value(out, core::value_to_scalar(args[5].value));
    return store_error(out, ErrorKind::NA);
  }
  const DelimiterMatch& m =
      instance > 0 ? matches[magnitude - 1] : matches[matches.size() - magnitude];
  std::u32string_view t = text;
  std::u32string_view piece = before ? t.substr(0, m.start) : t.substr(m.end);
  store_result(out, finish_text_result(from_chars32(piece)));
}

}  // namespace

void fn_textbefore(Value& out, std::span<const FunctionArg> args, std::size_t count,
                   FunctionCallContext&) {
  text_before_after(out, args, count, true);
}

void fn_textafter(Value& out, std::span<const FunctionArg> args, std::size_t count,
                  FunctionCallContext&) {
  text_before_after(out, args, count, false);
}

void fn_textsplit(Value& out, std::span<const FunctionArg> args, std::size_t count,
                  FunctionCallContext&) {
  auto text8 = arg_text(args, count, 0);
  if (!text8) return store_error(out, text8.error());
  std::vector<std::u32string> col_delims;
  std::vector<std::u32string> row_delims;
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    if (!arg_given(args, count, i)) continue;
    auto list = delimiter_list(args[i].value);
    if (!list) return store_error(out, list.error());
    (i == 1 ? col_delims : row_delims) = std::move(*list);
  }
  auto non_empty = [](const std::vector<std::u32string>& l) {
    return std::any_of(l.begin(), l.end(), [](const std::u32string& d) { return !d.empty(); });
  };
  if (!non_empty(col_delims) && !non_empty(row_delims)) return store_error(out, ErrorKind::Value);
  auto ignore_empty = arg_bool_or(args, count, 3, false);
  if (!ignore_empty) return store_error(out, ignore_empty.error());
  auto ignore_case = switch_arg(args, count, 4);
  if (!ignore_case) return store_error(out, ignore_case.error());
  Value pad = arg_given(args, count, 5) ? core::value_to_scalar(args[5].value)
                                        : Value::error(ErrorKind::NA);

  std::u32string text = to_chars32(*text8);
  auto row_pieces = split_at_delimiters(text, row_delims, *ignore_case);
  if (!row_pieces) return store_error(out, row_pieces.error());
  std::vector<std::vector<std::u32string_view>> rows;
  std::size_t cols = 1;
  for (std::u32string_view piece : *row_pieces) {
    if (*ignore_empty && piece.empty()) continue;
    auto fields = split_at_delimiters(piece, col_delims, *ignore_case);
    if (!fields) return store_error(out, fields.error());
    if (*ignore_empty) {
      std::erase_if(*fields, [](std::u32string_view f) { return f.empty(); });
      if (fields->empty()) continue;
    }
    cols = std::max(cols, fields->size());
    rows.push_back(std::move(*fields));
  }
  if (rows.empty()) return store_error(out, ErrorKind::Calc);
  auto cells = base::checked_mul<std::size_t>(rows.size(), cols);
  if (!cells || *cells > 10'000'000) return store_error(out, ErrorKind::Num);
  std::vector<Value> values;
  values.reserve(*cells);
  for (const auto& row : rows) {
    for (std::u32string_view f : row)
      values.push_back(core::text_value_from_string(from_chars32(f)));
    for (std::size_t c = row.size(); c < cols; ++c) values.push_back(pad);
  }
  store_result(out, array_result(rows.size(), cols, std::move(values)));
}

}  // namespace tabulorix::functions::text
