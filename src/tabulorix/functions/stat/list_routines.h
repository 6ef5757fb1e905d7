#pragma once
// Routines on number lists shared by the statistical functions and the SUBTOTAL/AGGREGATE core,
// so both paths give identical results on the same numbers. Lists are taken by reference and may
// be reordered. Sums are plain additions in list order from -0; deviations take a second pass.
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"

namespace tabulorix::functions {

// Sum in list order from -0.
double plain_sum(std::span<const double> xs) noexcept;
// Sum of (x - mean)^2 in list order from -0.
double squared_deviations(std::span<const double> xs, double mean) noexcept;
// SS / (n - 1); #DIV/0! for fewer than 2 numbers. The result is not checked for finiteness.
std::expected<double, core::ErrorKind> sample_variance(std::span<const double> xs) noexcept;

// The median; #NUM! for an empty list.
std::expected<double, core::ErrorKind> median_of(std::vector<double>& xs);
// Every value occurring most often (at least twice), in order of first occurrence.
std::vector<double> most_frequent_values(std::span<const double> xs);
// The first of most_frequent_values; #N/A when there is none.
std::expected<double, core::ErrorKind> mode_single(std::span<const double> xs);
// The k-th smallest or largest value, k rounded up; #NUM! for k outside 1..n.
std::expected<double, core::ErrorKind> kth_value(std::vector<double>& xs, double k, bool largest);
// The value at the 0-based fractional ascending rank r, interpolated; #NUM! past the end.
std::expected<double, core::ErrorKind> value_at_rank(std::vector<double>& xs, double r);
std::expected<double, core::ErrorKind> percentile_inc(std::vector<double>& xs, double p);
std::expected<double, core::ErrorKind> percentile_exc(std::vector<double>& xs, double p);
std::expected<double, core::ErrorKind> quartile_inc(std::vector<double>& xs, double quart);
std::expected<double, core::ErrorKind> quartile_exc(std::vector<double>& xs, double quart);

}  // namespace tabulorix::functions
