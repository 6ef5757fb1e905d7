#pragma once
// The General text of a number: what a number becomes wherever a value turns into text. Numbers
// are shown at 15 significant decimal digits.
#include <string>
#include <string_view>

namespace tabulorix::core {

// x rounded to 15 significant digits through its decimal text; 0, infinities and NaN unchanged.
double round_to_15_digits(double x) noexcept;
// "0.3" for 0.1+0.2, "1E+15", "1.23456789012345E-06"; 0, infinities and NaN give "0".
std::string number_to_general_text(double x);
// x in exponent form with `digits` significant digits, trailing zeros dropped: "1.5E+20", "1E-10".
std::string number_to_exponent_text(double x, int digits);
// Drops trailing zeros (then a trailing ".") of a text holding "."; "-0" becomes "0".
std::string trim_decimal_zeros(std::string_view text);

}  // namespace tabulorix::core
