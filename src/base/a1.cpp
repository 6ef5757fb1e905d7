#include "base/a1.h"

#include <algorithm>

#include "base/utf8.h"

namespace base {
namespace {

std::string_view drop_dollar(std::string_view s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  return s;
}

std::optional<A1CellPrefix> whole_cell(std::string_view text) {
  auto p = a1_parse_cell_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<A1Range> a1_parse_range(std::string_view text, std::size_t max_row_digits) {
  const std::string_view t = trim_white_space(text);
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) {
    auto cell = whole_cell(t);
    if (!cell) return std::nullopt;
    return A1Range{cell->row, cell->col, cell->row, cell->col};
  }
  const std::string_view left = t.substr(0, colon);
  const std::string_view right = t.substr(colon + 1);
  if (auto a = whole_cell(left)) {
    if (auto b = whole_cell(right)) {
      return A1Range{std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                     std::max(a->col, b->col)};
    }
  }
  if (auto a = a1_column_from_letters(drop_dollar(left))) {
    if (auto b = a1_column_from_letters(drop_dollar(right)))
      return A1Range{0, std::min(*a, *b), kLastRow, std::max(*a, *b)};
  }
  if (auto a = a1_row_from_digits(drop_dollar(left), max_row_digits)) {
    if (auto b = a1_row_from_digits(drop_dollar(right), max_row_digits))
      return A1Range{std::min(*a, *b), 0, std::max(*a, *b), kLastCol};
  }
  return std::nullopt;
}

void a1_write_column_letters(std::uint32_t col, std::string& out) {
  char buf[8];
  std::size_t n = 0;
  for (std::uint64_t v = std::uint64_t{col} + 1; v > 0; v = (v - 1) / 26)
    buf[n++] = static_cast<char>('A' + (v - 1) % 26);
  while (n > 0) out.push_back(buf[--n]);
}

void a1_write_cell(std::uint32_t row, std::uint32_t col, std::string& out) {
  a1_write_column_letters(col, out);
  char buf[12];
  std::size_t n = 0;
  for (std::uint64_t v = std::uint64_t{row} + 1; v > 0; v /= 10)
    buf[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) out.push_back(buf[--n]);
}

bool a1_reads_as_r1c1(std::string_view s) noexcept {
  auto skip_digits = [&](std::size_t i) {
    while (i < s.size() && ascii_is_digit(s[i])) ++i;
    return i;
  };
  if (s.empty()) return false;
  const char first = ascii_lower(s[0]);
  if (first == 'c') return skip_digits(1) == s.size();
  if (first != 'r') return false;
  const std::size_t i = skip_digits(1);
  if (i == s.size()) return true;
  return ascii_lower(s[i]) == 'c' && skip_digits(i + 1) == s.size();
}

bool a1_sheet_name_needs_quotes(std::string_view name) {
  if (name.empty()) return true;
  if (ascii_is_digit(name.front()) || name.front() == '.') return true;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = utf8_next(name, i);
    if (c == '.' || c == '_') continue;
    const bool ok =
        c < 0x80 ? ascii_is_alpha(static_cast<char>(c)) || ascii_is_digit(static_cast<char>(c))
                 : is_alphabetic(c) || is_numeric(c);
    if (!ok) return true;
  }
  if (whole_cell(name)) return true;
  if (a1_reads_as_r1c1(name)) return true;
  return ascii_eq_ignore_case(name, "true") || ascii_eq_ignore_case(name, "false");
}

std::string a1_quote_sheet_name(std::string_view name) {
  if (!a1_sheet_name_needs_quotes(name)) return std::string(name);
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

std::string a1_unquote_sheet_name(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return std::string(t);
  const std::string_view inner = t.substr(1, t.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

}  // namespace base
