#pragma once
// Showing a non-negative number through one Number section: digit placeholders, grouping,
// percent and thousands scaling, scientific form with exponent steps, fractions, literals and fill.
#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::numfmt {

// A section's text with the first fill element; shared by every section renderer.
struct RenderedSection {
  std::string text;
  std::optional<char32_t> fill_char;
  std::uint32_t fill_at = 0;  // byte offset into text; 0 without a fill
  bool all_zero = false;      // Number sections: every digit shown is '0'
};

using TokenIndexes = absl::InlinedVector<std::uint32_t, 16>;

struct NumberLayout {
  std::optional<std::uint32_t> point;
  std::optional<std::uint32_t> exponent;
  TokenIndexes integer;
  TokenIndexes decimal;
  TokenIndexes exponent_digits;
};

struct FractionLayout {
  std::uint32_t slash = 0;
  TokenIndexes numerator;
  TokenIndexes integer;
  std::uint32_t integer_end = 0;
  std::optional<std::uint64_t> fixed_denominator;
  TokenIndexes denominator;
  std::uint32_t denominator_end = 0;
};

struct ApproximateFraction {
  double whole = 0;
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
};

NumberLayout number_layout(std::span<const FormatToken> tokens);
std::optional<FractionLayout> fraction_layout(std::span<const FormatToken> tokens);

// Best fraction of m for the layout; numerators beyond 64 bits saturate.
ApproximateFraction approximate_fraction(const FractionLayout& layout, double m);

// Mantissa digits of m with `integer_count` placeholders setting the exponent step (k is a
// multiple of max(integer_count, 1)) and `decimal_count` decimals.
void scientific_digits(double m, unsigned integer_count, unsigned decimal_count,
                       std::string& integer, std::string& fraction, std::int32_t& k);

// m scaled by the section's percent signs (x100 each, not in scientific form) and scaling commas
// (/1000 each); an infinite result becomes the largest finite double.
double scale_for_section(const FormatSection& section, double m);

// 10^n as the nearest double (infinity past 308).
double power_of_ten(unsigned n);

// m >= 0, finite; section.kind == Number. Never writes a minus sign.
RenderedSection render_number_section(const FormatSection& section, double m);

}  // namespace tabulorix::numfmt
