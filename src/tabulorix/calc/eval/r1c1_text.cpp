#include "tabulorix/calc/eval/r1c1_text.h"

#include <limits>

#include "base/decimal.h"
#include "base/unicode.h"
#include "tabulorix/core/references.h"

namespace tabulorix::calc {

namespace {

using core::kGridCols;
using core::kGridRows;

// Decimal digits only, at least one, accumulated with overflow checks into T.
template <typename T>
std::optional<T> parse_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  T n = 0;
  for (char ch : digits) {
    if (!base::ascii_is_digit(ch)) return std::nullopt;
    if (__builtin_mul_overflow(n, T{10}, &n) || __builtin_add_overflow(n, T(ch - '0'), &n))
      return std::nullopt;
  }
  return n;
}

}  // namespace

R1C1Part r1c1_part_to_index(std::string_view part, std::uint32_t base, std::uint32_t limit) {
  if (part.empty()) return {base, base < limit ? R1C1PartKind::Relative : R1C1PartKind::OutOfRange};
  if (part.front() == '[') {
    if (part.size() < 2 || part.back() != ']') return {};
    std::string_view inner = part.substr(1, part.size() - 2);
    bool negative = false;
    if (!inner.empty() && (inner.front() == '+' || inner.front() == '-')) {
      negative = inner.front() == '-';
      inner.remove_prefix(1);
    }
    // Read as a magnitude first so that the most negative offset still fits.
    const auto magnitude = parse_digits<std::uint64_t>(inner);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!magnitude || *magnitude > kMax + (negative ? 1 : 0)) return {};
    const std::int64_t offset = negative ? static_cast<std::int64_t>(0 - *magnitude)
                                         : static_cast<std::int64_t>(*magnitude);
    std::int64_t index = 0;
    if (__builtin_add_overflow(static_cast<std::int64_t>(base), offset, &index) || index < 0 ||
        index >= static_cast<std::int64_t>(limit))
      return {0, R1C1PartKind::OutOfRange};
    return {static_cast<std::uint32_t>(index), R1C1PartKind::Relative};
  }
  if (part == "+" || part == "-") return {};
  if (part.front() == '+') part.remove_prefix(1);
  const auto number = parse_digits<std::uint32_t>(part);
  if (!number) return {};
  if (*number == 0 || *number - 1 >= limit) return {0, R1C1PartKind::OutOfRange};
  return {*number - 1, R1C1PartKind::Absolute};
}

std::optional<std::expected<std::string, core::ErrorKind>> r1c1_to_a1(std::uint32_t base_row,
                                                                      std::uint32_t base_col,
                                                                      std::string_view text) {
  const std::string upper = base::ascii_to_upper(text);
  if (!upper.starts_with('R')) return std::nullopt;
  const std::size_t c = upper.find('C', 1);
  if (c == std::string::npos) return std::nullopt;
  const std::string_view all(upper);
  const R1C1Part row = r1c1_part_to_index(all.substr(1, c - 1), base_row, kGridRows);
  const R1C1Part col = r1c1_part_to_index(all.substr(c + 1), base_col, kGridCols);
  if (row.kind == R1C1PartKind::Malformed || col.kind == R1C1PartKind::Malformed)
    return std::nullopt;
  if (row.kind == R1C1PartKind::OutOfRange || col.kind == R1C1PartKind::OutOfRange)
    return std::unexpected(core::ErrorKind::Ref);
  std::string a1;
  if (col.kind == R1C1PartKind::Absolute) a1 += '$';
  a1 += core::column_letters(col.index);
  if (row.kind == R1C1PartKind::Absolute) a1 += '$';
  a1 += base::format_integer(std::int64_t{row.index} + 1);
  return a1;
}

std::size_t format_decimal_places(std::string_view code) noexcept {
  const std::size_t dot = code.find('.');
  if (dot == std::string_view::npos) return 0;
  std::size_t n = 0;
  for (std::size_t i = dot + 1; i < code.size() && code[i] == '0'; ++i) ++n;
  return n;
}

}  // namespace tabulorix::calc
