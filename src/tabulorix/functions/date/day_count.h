#pragma once
// Day-count bases shared by YEARFRAC, the securities functions and the French depreciation
// functions. Serials are those of the workbook's date system.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::date {

// 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
// Default 0; truncated; #NUM! outside 0..4.
std::expected<int, ErrorKind> arg_basis(std::span<const FunctionArg> args, std::size_t count,
                                        std::size_t i);
// Coupons a year: 1, 2 or 4 after truncation, else #NUM!.
std::expected<int, ErrorKind> arg_frequency(std::span<const FunctionArg> args, std::size_t count,
                                            std::size_t i);

// Days between two dates on 30-day months, US end-of-February rules or European cut at 30.
std::expected<double, ErrorKind> days_30_360(bool date1904, double start, double end, bool us);
// Bases 0 and 4 by days_30_360; the others the plain difference (never fails).
std::expected<double, ErrorKind> day_count_days(bool date1904, double start, double end, int basis);
// The year fraction between a and b in either order.
std::expected<double, ErrorKind> year_fraction(bool date1904, double a, double b, int basis);
// Days of the year a basis assumes (basis 1: the settlement's year, 365 or 366).
std::expected<double, ErrorKind> basis_year_days(bool date1904, double settlement, int basis);
// Whether a 29 February of a year from first_year to last_year lies in lo..hi.
bool leap_day_between(bool date1904, double lo, double hi, std::int64_t first_year,
                      std::int64_t last_year);

}  // namespace tabulorix::functions::date
