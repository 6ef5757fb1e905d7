#pragma once
// The three ways binary workbook readers write numbers as text. Each has its own rule; none
// depends on the locale.

#include <cstdint>
#include <string>

namespace vexil::xlsx {

// A number constant of a formula: 15 significant digits, plain up to 21 characters ("1E+21",
// "1.5E-19" beyond); a value that would round past the largest double takes its shortest
// round-trip form ("1.7976931348623157E+308"). Zero and non-finite values give "0".
std::string xlsb_expr_number_text(double x);
void xlsb_write_expr_number(double x, std::string& out);

// A filter value: 17 significant digits, plain for exponents -2 ... 15 ("0.10000000000000001",
// "1500"), else "1E-3", "1E+16". Zero and non-finite values give "0".
std::string xlsb_filter_number_text(double x);

// A decimal integer.
std::string xlsb_decimal_text(std::uint64_t v);

}  // namespace vexil::xlsx
