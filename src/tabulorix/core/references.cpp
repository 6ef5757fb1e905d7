// A1 text forms of cells and ranges, and sheet-name quoting.
//
//   cell    := "$"? letters{1,3} "$"? digits{1,7}          column 1..16384, row 1..1048576
//   range   := cell | cell ":" cell | col ":" col | row ":" row
//   col     := "$"? letters{1,3}
//   row     := "$"? digits+                                 value fits 32 bits, 1..1048576
#include "tabulorix/core/references.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::core {
namespace {

// Bijective base 26 with A = 1; letters.size() is 1..3, so no overflow.
std::optional<std::uint32_t> column_from_letters(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : letters) {
    if (!base::ascii_is_alpha(c)) return std::nullopt;
    n = n * 26 + static_cast<std::uint32_t>(base::ascii_upper(c) - 'A' + 1);
  }
  if (n < 1 || n > kGridCols) return std::nullopt;
  return n - 1;
}

// A run of digits as a one-based row; the run may be any length as long as the value fits.
std::optional<std::uint32_t> row_from_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : digits) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    auto next = base::accumulate_digit<std::uint32_t>(n, static_cast<unsigned>(c - '0'));
    if (!next) return std::nullopt;
    n = *next;
  }
  if (n < 1 || n > kGridRows) return std::nullopt;
  return n - 1;
}

std::string_view drop_dollar(std::string_view s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  return s;
}

std::size_t leading_run(std::string_view s, bool (*pred)(char) noexcept) {
  std::size_t i = 0;
  while (i < s.size() && pred(s[i])) ++i;
  return i;
}

bool is_ascii_alpha(char c) noexcept { return base::ascii_is_alpha(c); }
bool is_ascii_digit(char c) noexcept { return base::ascii_is_digit(c); }

// "R", "R<d>", "R<d>C<d>", "C<d>" with every digit run optional, ASCII case ignored.
bool reads_as_r1c1(std::string_view s) {
  auto skip_digits = [&](std::size_t i) {
    while (i < s.size() && base::ascii_is_digit(s[i])) ++i;
    return i;
  };
  if (s.empty()) return false;
  char first = base::ascii_lower(s[0]);
  if (first == 'r') {
    std::size_t i = skip_digits(1);
    if (i == s.size()) return true;
    if (base::ascii_lower(s[i]) != 'c') return false;
    return skip_digits(i + 1) == s.size();
  }
  if (first == 'c') return skip_digits(1) == s.size();
  return false;
}

}  // namespace

std::string column_letters(std::uint32_t col) {
  std::string out;
  std::uint64_t n = static_cast<std::uint64_t>(col) + 1;
  while (n > 0) {
    out.push_back(static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string cell_to_a1(CellRef cell) {
  std::string out = column_letters(cell.col);
  out += base::format_unsigned(static_cast<std::uint64_t>(cell.row) + 1);
  return out;
}

std::optional<ParsedCellPrefix> parse_cell_ref_prefix(std::string_view text) {
  ParsedCellPrefix out;
  std::string_view s = text;
  if (!s.empty() && s.front() == '$') {
    out.col_absolute = true;
    s.remove_prefix(1);
  }
  std::size_t nletters = leading_run(s, is_ascii_alpha);
  if (nletters < 1 || nletters > 3) return std::nullopt;
  auto col = column_from_letters(s.substr(0, nletters));
  if (!col) return std::nullopt;
  s.remove_prefix(nletters);
  if (!s.empty() && s.front() == '$') {
    out.row_absolute = true;
    s.remove_prefix(1);
  }
  std::size_t ndigits = leading_run(s, is_ascii_digit);
  if (ndigits < 1 || ndigits > 7) return std::nullopt;
  auto row = row_from_digits(s.substr(0, ndigits));
  if (!row) return std::nullopt;
  out.col = *col;
  out.row = *row;
  out.rest = s.substr(ndigits);
  return out;
}

std::optional<CellRef> parse_cell_a1(std::string_view text) {
  auto p = parse_cell_ref_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  return CellRef{p->row, p->col};
}

std::string range_to_a1(const RangeRef& range) {
  const bool all_cols = range.start.col == 0 && range.end.col == kLastCol;
  const bool all_rows = range.start.row == 0 && range.end.row == kLastRow;
  if (all_cols && !all_rows) {
    return base::format_unsigned(std::uint64_t{range.start.row} + 1) + ":" +
           base::format_unsigned(std::uint64_t{range.end.row} + 1);
  }
  if (all_rows && !all_cols) {
    return column_letters(range.start.col) + ":" + column_letters(range.end.col);
  }
  if (range.start == range.end) return cell_to_a1(range.start);
  return cell_to_a1(range.start) + ":" + cell_to_a1(range.end);
}

std::optional<RangeRef> parse_range_a1(std::string_view text) {
  std::string_view t = base::trim_white_space(text);
  std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) {
    auto cell = parse_cell_a1(t);
    if (!cell) return std::nullopt;
    return RangeRef{*cell, *cell};
  }
  std::string_view left = t.substr(0, colon);
  std::string_view right = t.substr(colon + 1);
  if (auto a = parse_cell_a1(left)) {
    if (auto b = parse_cell_a1(right)) {
      return RangeRef{{std::min(a->row, b->row), std::min(a->col, b->col)},
                      {std::max(a->row, b->row), std::max(a->col, b->col)}};
    }
  }
  if (auto a = column_from_letters(drop_dollar(left))) {
    if (auto b = column_from_letters(drop_dollar(right))) {
      return RangeRef{{0, std::min(*a, *b)}, {kLastRow, std::max(*a, *b)}};
    }
  }
  if (auto a = row_from_digits(drop_dollar(left))) {
    if (auto b = row_from_digits(drop_dollar(right))) {
      return RangeRef{{std::min(*a, *b), 0}, {std::max(*a, *b), kLastCol}};
    }
  }
  return std::nullopt;
}

bool sheet_name_needs_quotes(std::string_view name) {
  if (name.empty()) return true;
  if (base::ascii_is_digit(name.front()) || name.front() == '.') return true;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = base::utf8_next(name, i);
    if (c == '.' || c == '_') continue;
    if (c < 0x80 ? !(base::ascii_is_alpha(static_cast<char>(c)) ||
                     base::ascii_is_digit(static_cast<char>(c)))
                 : !(base::is_alphabetic(c) || base::is_numeric(c)))
      return true;
  }
  if (auto p = parse_cell_ref_prefix(name); p && p->rest.empty()) return true;
  if (reads_as_r1c1(name)) return true;
  return base::ascii_eq_ignore_case(name, "true") || base::ascii_eq_ignore_case(name, "false");
}

std::string quote_sheet_name(std::string_view name) {
  if (!sheet_name_needs_quotes(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back('\'');
  for (char c : name) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string unquote_sheet_name(std::string_view text) {
  std::string_view t = base::trim_white_space(text);
  if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return std::string(t);
  std::string_view inner = t.substr(1, t.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

SheetPrefix split_sheet_prefix(std::string_view text) {
  std::size_t bang = text.rfind('!');
  if (bang == std::string_view::npos) return {std::nullopt, text};
  return {unquote_sheet_name(text.substr(0, bang)), text.substr(bang + 1)};
}

std::vector<std::string_view> split_reference_list(std::string_view text) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace tabulorix::core
