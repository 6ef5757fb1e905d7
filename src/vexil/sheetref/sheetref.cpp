// A1 references as the file readers read and write them.
//
//   cell    := "$"? letters{1,3} "$"? digits{1,7}          column 1..16384, row 1..1048576
//   range   := cell | cell ":" cell | col ":" col | row ":" row
//   col     := "$"? letters{1,3}
//   row     := "$"? digits{1,7}                             1..1048576
#include "vexil/sheetref/sheetref.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace vexil::sheetref {
namespace {

constexpr std::uint32_t kLastRow = kGridRows - 1;
constexpr std::uint32_t kLastCol = kGridCols - 1;

std::size_t letter_run(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && base::ascii_is_alpha(s[i])) ++i;
  return i;
}

std::size_t digit_run(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && base::ascii_is_digit(s[i])) ++i;
  return i;
}

// Exactly 1 to 3 letters naming a column; zero-based.
std::optional<std::uint32_t> column_of(std::string_view letters) {
  if (letters.empty() || letters.size() > 3 || letter_run(letters) != letters.size())
    return std::nullopt;
  std::uint32_t n = 0;
  for (char c : letters) n = n * 26 + static_cast<std::uint32_t>(base::ascii_upper(c) - 'A' + 1);
  if (n > kGridCols) return std::nullopt;
  return n - 1;
}

// Exactly 1 to 7 digits naming a row; zero-based. Seven digits cannot overflow 32 bits.
std::optional<std::uint32_t> row_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 7 || digit_run(digits) != digits.size())
    return std::nullopt;
  std::uint32_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  if (n < 1 || n > kGridRows) return std::nullopt;
  return n - 1;
}

std::string_view drop_dollar(std::string_view s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  return s;
}

std::optional<CellRef> whole_cell(std::string_view text) {
  auto p = sheetref_parse_cell_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  return CellRef{p->row, p->col};
}

bool reads_as_r1c1(std::string_view s) {
  auto skip_digits = [&](std::size_t i) { return i + digit_run(s.substr(i)); };
  if (s.empty()) return false;
  char first = base::ascii_lower(s[0]);
  if (first == 'c') return skip_digits(1) == s.size();
  if (first != 'r') return false;
  std::size_t i = skip_digits(1);
  if (i == s.size()) return true;
  return base::ascii_lower(s[i]) == 'c' && skip_digits(i + 1) == s.size();
}

}  // namespace

std::optional<CellPrefix> sheetref_parse_cell_prefix(std::string_view text) {
  std::string_view s = drop_dollar(text);
  std::size_t nletters = letter_run(s);
  auto col = column_of(s.substr(0, nletters));
  if (!col) return std::nullopt;
  s = drop_dollar(s.substr(nletters));
  std::size_t ndigits = digit_run(s);
  auto row = row_of(s.substr(0, ndigits));
  if (!row) return std::nullopt;
  return CellPrefix{*row, *col, s.substr(ndigits)};
}

std::optional<RangeRef> sheetref_parse_range(std::string_view text) {
  std::string_view t = base::trim_white_space(text);
  std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) {
    auto cell = whole_cell(t);
    if (!cell) return std::nullopt;
    return RangeRef{*cell, *cell};
  }
  std::string_view left = t.substr(0, colon);
  std::string_view right = t.substr(colon + 1);
  if (auto a = whole_cell(left)) {
    if (auto b = whole_cell(right)) {
      return RangeRef{{std::min(a->row, b->row), std::min(a->col, b->col)},
                      {std::max(a->row, b->row), std::max(a->col, b->col)}};
    }
  }
  if (auto a = column_of(drop_dollar(left))) {
    if (auto b = column_of(drop_dollar(right)))
      return RangeRef{{0, std::min(*a, *b)}, {kLastRow, std::max(*a, *b)}};
  }
  if (auto a = row_of(drop_dollar(left))) {
    if (auto b = row_of(drop_dollar(right)))
      return RangeRef{{std::min(*a, *b), 0}, {std::max(*a, *b), kLastCol}};
  }
  return std::nullopt;
}

void sheetref_write_column_letters(std::uint32_t col, std::string& out) {
  char buf[8];
  std::size_t n = 0;
  for (std::uint64_t v = std::uint64_t{col} + 1; v > 0; v = (v - 1) / 26)
    buf[n++] = static_cast<char>('A' + (v - 1) % 26);
  while (n > 0) out.push_back(buf[--n]);
}

std::string sheetref_column_letters(std::uint32_t col) {
  std::string out;
  sheetref_write_column_letters(col, out);
  return out;
}

void sheetref_push_cell_a1(std::uint32_t row, std::uint32_t col, std::string& out) {
  sheetref_write_column_letters(col, out);
  out += base::format_unsigned(std::uint64_t{row} + 1);
}

std::string sheetref_range_a1(const RangeRef& range) {
  std::string out;
  sheetref_push_cell_a1(range.start.row, range.start.col, out);
  if (range.start != range.end) {
    out.push_back(':');
    sheetref_push_cell_a1(range.end.row, range.end.col, out);
  }
  return out;
}

bool sheetref_needs_quotes(std::string_view name) {
  if (name.empty()) return true;
  if (base::ascii_is_digit(name.front()) || name.front() == '.') return true;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = base::utf8_next(name, i);
    if (c == '.' || c == '_') continue;
    bool ok = c < 0x80 ? base::ascii_is_alpha(static_cast<char>(c)) ||
                             base::ascii_is_digit(static_cast<char>(c))
                       : base::is_alphabetic(c) || base::is_numeric(c);
    if (!ok) return true;
  }
  if (auto p = sheetref_parse_cell_prefix(name); p && p->rest.empty()) return true;
  if (reads_as_r1c1(name)) return true;
  return base::ascii_eq_ignore_case(name, "true") || base::ascii_eq_ignore_case(name, "false");
}

std::string sheetref_quote_sheet_name(std::string_view name) {
  if (!sheetref_needs_quotes(name)) return std::string(name);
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

}  // namespace vexil::sheetref
