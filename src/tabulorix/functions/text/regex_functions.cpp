// REGEXTEST, REGEXEXTRACT and REGEXREPLACE. Matching is leftmost-first; successive matches do not
// overlap, and an empty match right where the previous match ended is skipped.
#include <re2/re2.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_regex.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;

namespace {

// REGEXEXTRACT's all-matches mode takes no more than this many.
constexpr std::size_t kMaxRegexMatches = 1'000'000;

std::expected<std::int64_t, ErrorKind> integer_or(std::span<const FunctionArg> args,
                                                  std::size_t count, std::size_t i,
                                                  std::int64_t fallback) {
  if (i >= count) return fallback;
  return arg_integer(args, count, i);
}

// Groups of one match: [0] is the whole match; a group that took no part has a null data().
using Groups = std::vector<re2::StringPiece>;

// Calls f(groups) for each match from left to right until f returns false.
template <typename F>
void for_each_match(const re2::RE2& re, std::string_view text, int groups_wanted, F&& f) {
  Groups groups(static_cast<std::size_t>(groups_wanted));
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= text.size()) {
    if (!re.Match(re2::StringPiece(text.data(), text.size()), pos, text.size(),
                  re2::RE2::UNANCHORED, groups.data(), groups_wanted)) {
      return;
    }
    std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t end = start + groups[0].size();
    if (start == end && last_end == end) {
      if (pos >= text.size()) return;
      base::utf8_next(text, pos);
      continue;
    }
    if (!f(groups, start, end)) return;
    last_end = end;
    pos = end;
  }
}

Value piece_value(const re2::StringPiece& piece) {
  return Value::text(piece.data() ? std::string_view(piece.data(), piece.size())
                                  : std::string_view());
}

// A replacement template: literal text, a group number or a group name.
struct GroupName {
  std::string name;
};
using TemplatePart = std::variant<std::string, std::size_t, GroupName>;

bool ascii_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A reference's name: decimal digits (a leading "+" allowed) name a group by number.
TemplatePart reference_part(std::string_view name) {
  std::string_view digits = name;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::size_t n = 0;
    for (char c : digits) {
      // Numbers past any group count only as "no such group".
      n = n > 100'000'000 ? n : n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
  }
  return GroupName{std::string(name)};
}

// "$$" is a dollar sign; "$" and digits a group number even when letters follow ("$1a" is group
// 1, then "a"); "${name}" and "$name" references; any other "$" itself. A "$$" stays a dollar
// sign also before digits, so "$$1" gives "$1".
std::vector<TemplatePart> parse_template(std::string_view text) {
  std::vector<TemplatePart> parts;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) parts.emplace_back(std::move(literal));
    literal.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      literal.push_back(text[i++]);
      continue;
    }
    std::size_t k = i + 1;
    if (k < text.size() && text[k] == '$') {
      literal.push_back('$');
      i = k + 1;
      continue;
    }
    if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      std::size_t e = k;
      while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
      flush();
      parts.push_back(reference_part(text.substr(k, e - k)));
      i = e;
      continue;
    }
    if (k < text.size() && text[k] == '{') {
      std::size_t close = text.find('}', k + 1);
      if (close != text.npos) {
        flush();
        parts.push_back(reference_part(text.substr(k + 1, close - k - 1)));
        i = close + 1;
        continue;
      }
    } else {
      std::size_t e = k;
      while (e < text.size() && ascii_word_char(text[e])) ++e;
      if (e > k) {
        flush();
        parts.push_back(reference_part(text.substr(k, e - k)));
        i = e;
        continue;
      }
    }
    literal.push_back('$');
    i = k;
  }
  flush();
  return parts;
}

// Appends the template expanded for one match; false when the output would pass the limit.
bool expand_replacement(const std::vector<TemplatePart>& parts, const re2::RE2& re,
                        const Groups& groups, std::string& output) {
  for (const TemplatePart& part : parts) {
    std::string_view piece;
    if (auto* lit = std::get_if<std::string>(&part)) {
      piece = *lit;
    } else {
      std::size_t index = 0;
      bool found = false;
      if (auto* n = std::get_if<std::size_t>(&part)) {
        index = *n;
        found = index < groups.size();
      } else {
        const auto& named = re.NamedCapturingGroups();
        auto it = named.find(std::get<GroupName>(part).name);
        if (it != named.end()) {
          index = static_cast<std::size_t>(it->second);
          found = index < groups.size();
        }
      }
      if (found && groups[index].data()) piece = {groups[index].data(), groups[index].size()};
    }
    if (!append_within_join_limit(output, piece)) return false;
  }
  return true;
}

}  // namespace

void fn_regextest(Value& out, std::span<const FunctionArg> args, std::size_t count,
                  FunctionCallContext&) {
  std::string text_storage;
  auto text = arg_text_view(args, count, 0, text_storage);
  if (!text) return store_error(out, text.error());
  std::string pattern_storage;
  auto pattern = arg_text_view(args, count, 1, pattern_storage);
  if (!pattern) return store_error(out, pattern.error());
  auto ignore_case = switch_arg(args, count, 2);
  if (!ignore_case) return store_error(out, ignore_case.error());
  auto re = compile_text_regex(*pattern, *ignore_case);
  if (!re) return store_error(out, ErrorKind::Value);
  bool found = re2::RE2::PartialMatch(re2::StringPiece(text->data(), text->size()), **re);
  store_value(out, Value::boolean(found));
}

void fn_regexextract(Value& out, std::span<const FunctionArg> args, std::size_t count,
                     FunctionCallContext&) {
  std::string text_storage;
  auto text = arg_text_view(args, count, 0, text_storage);
  if (!text) return store_error(out, text.error());
  auto mode = integer_or(args, count, 2, 0);
  if (!mode) return store_error(out, mode.error());
  std::string pattern_storage;
  auto pattern = arg_text_view(args, count, 1, pattern_storage);
  if (!pattern) return store_error(out, pattern.error());
  auto ignore_case = switch_arg(args, count, 3);
  if (!ignore_case) return store_error(out, ignore_case.error());
  auto compiled = compile_text_regex(*pattern, *ignore_case);
  if (!compiled) return store_error(out, ErrorKind::Value);
  const re2::RE2& re = **compiled;
  std::string_view t = *text;

  switch (*mode) {
    case 0: {
      std::optional<Value> first;
      for_each_match(re, t, 1, [&](const Groups& g, std::size_t, std::size_t) {
        first = piece_value(g[0]);
        return false;
      });
      if (!first) return store_error(out, ErrorKind::NA);
      return store_value(out, std::move(*first));
    }
    case 1: {
      std::vector<Value> all;
      for_each_match(re, t, 1, [&](const Groups& g, std::size_t, std::size_t) {
        all.push_back(piece_value(g[0]));
        return all.size() < kMaxRegexMatches;
      });
      if (all.empty()) return store_error(out, ErrorKind::NA);
      std::size_t rows = all.size();
      return store_result(out, array_result(rows, 1, std::move(all)));
    }
    case 2: {
      int group_count = re.NumberOfCapturingGroups();
      std::vector<Value> row;
      bool matched = false;
      for_each_match(re, t, group_count + 1, [&](const Groups& g, std::size_t, std::size_t) {
        matched = true;
        if (group_count == 0) {
          row.push_back(piece_value(g[0]));
        } else {
          for (int k = 1; k <= group_count; ++k)
            row.push_back(piece_value(g[static_cast<std::size_t>(k)]));
        }
        return false;
      });
      if (!matched) return store_error(out, ErrorKind::NA);
      if (group_count == 0) return store_value(out, std::move(row.front()));
      std::size_t cols = row.size();
      return store_result(out, array_result(1, cols, std::move(row)));
    }
    default:
      return store_error(out, ErrorKind::Value);
  }
}

void fn_regexreplace(Value& out, std::span<const FunctionArg> args, std::size_t count,
                     FunctionCallContext&) {
  std::string text_storage;
  auto text = arg_text_view(args, count, 0, text_storage);
  if (!text) return store_error(out, text.error());
  if (count < 3) return store_error(out, ErrorKind::Value);
  std::string replacement_storage;
  auto replacement = arg_text_view(args, count, 2, replacement_storage);
  if (!replacement) return store_error(out, replacement.error());
  std::vector<TemplatePart> parts = parse_template(*replacement);
  auto occurrence = integer_or(args, count, 3, 0);
  if (!occurrence) return store_error(out, occurrence.error());
  std::string pattern_storage;
  auto pattern = arg_text_view(args, count, 1, pattern_storage);
  if (!pattern) return store_error(out, pattern.error());
  auto ignore_case = switch_arg(args, count, 4);
  if (!ignore_case) return store_error(out, ignore_case.error());
  auto compiled = compile_text_regex(*pattern, *ignore_case);
  if (!compiled) return store_error(out, ErrorKind::Value);
  const re2::RE2& re = **compiled;
  std::string_view t = *text;
  const int groups_wanted = re.NumberOfCapturingGroups() + 1;

  std::string output;
  bool too_long = false;
  if (*occurrence == 0) {
    std::size_t last = 0;
    for_each_match(re, t, groups_wanted, [&](const Groups& g, std::size_t start, std::size_t end) {
      if (!append_within_join_limit(output, t.substr(last, start - last)) ||
          !expand_replacement(parts, re, g, output)) {
        too_long = true;
        return false;
      }
      last = end;
      return true;
    });
    if (too_long || !append_within_join_limit(output, t.substr(last))) {
      return store_error(out, ErrorKind::Value);
    }
    return store_result(out, finish_text_result(std::move(output)));
  }

  // One chosen match: the k-th from the left, or (k < 0) the |k|-th from the right, for which
  // every match is scanned keeping only the last |k|.
  std::uint64_t k = *occurrence > 0 ? static_cast<std::uint64_t>(*occurrence)
                                    : 0 - static_cast<std::uint64_t>(*occurrence);
  struct Chosen {
    Groups groups;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  std::deque<Chosen> kept;
  std::uint64_t seen = 0;
  for_each_match(re, t, groups_wanted, [&](const Groups& g, std::size_t start, std::size_t end) {
    ++seen;
    if (*occurrence > 0) {
      if (seen < k) return true;
      kept.push_back({g, start, end});
      return false;
    }
    kept.push_back({g, start, end});
    if (kept.size() > k) kept.pop_front();
    return true;
  });
  bool found = *occurrence > 0 ? !kept.empty() : kept.size() == k;
  if (!found) return store_value(out, Value::text(t));
  const Chosen& m = kept.front();
  if (!append_within_join_limit(output, t.substr(0, m.start)) ||
      !expand_replacement(parts, re, m.groups, output) ||
      !append_within_join_limit(output, t.substr(m.end))) {
    return store_error(out, ErrorKind::Value);
  }
  store_result(out, finish_text_result(std::move(output)));
}

}  // namespace tabulorix::functions::text
