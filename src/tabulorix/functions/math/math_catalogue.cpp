// The math and trigonometry catalogue: 87 records in their fixed order.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tabulorix/functions/catalogue_rows.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/math/math_functions.h"

namespace tabulorix::functions {

namespace {

using Category = FunctionCategory;
constexpr std::uint32_t kAny = kUnboundedArgs;

// The kinds of the multi-criteria functions: 256 parameters, ranges whole and criteria scalar.
// value_range_first: a value range leads (SUMIFS …: a, then a/s pairs); else pairs from the start.
std::vector<std::uint8_t> criteria_pair_kinds(bool value_range_first) {
  std::vector<std::uint8_t> out(256);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool criteria = value_range_first ? (i != 0 && i % 2 == 0) : (i % 2 == 1);
    out[i] = criteria ? kScalar : kWhole;
  }
  return out;
}

FunctionDef record(std::string_view name, std::string_view letters, std::string_view syntax,
                    std::string_view description, std::uint32_t min_args, std::uint32_t max_args,
                    FunctionImpl impl, Category category = Category::MathTrig) {
  return FunctionDef{name,        arg_kinds_from_letters(letters),
                      {},          syntax,
                      description, min_args,
                      max_args,    impl,
                      category,    false};
}

FunctionDef volatile_record(FunctionDef record) {
  record.is_volatile = true;
  return record;
}

FunctionDef pairs_record(std::string_view name, bool value_range_first, std::string_view syntax,
                          std::string_view description, std::uint32_t min_args, FunctionImpl impl,
                          Category category) {
  return FunctionDef{name,        criteria_pair_kinds(value_range_first),
                      {},          syntax,
                      description, min_args,
                      kAny,        impl,
                      category,    false};
}

}  // namespace

std::vector<FunctionDef> math_function_specs() {
  constexpr Category kCompat = Category::Compatibility;
  constexpr Category kStat = Category::Statistical;
  constexpr Category kMath = Category::MathTrig;
  std::vector<FunctionDef> s;
  s.reserve(87);
  s.push_back(record("SUM", "a", "SUM(number1, [number2], ...)",
                     "Adds all the numbers in the arguments.", 1, kAny, fn_sum));
  s.push_back(record("PERCENTOF", "a", "PERCENTOF(data_subset, data_all)",
                     "The sum of a subset as a fraction of the sum of all the values.", 2, 2,
                     fn_percentof));
  s.push_back(record("SUMSQ", "a", "SUMSQ(number1, [number2], ...)",
                     "Adds the squares of the numbers.", 1, kAny, fn_sumsq));
  s.push_back(record("SUMPRODUCT", "a", "SUMPRODUCT(array1, [array2], ...)",
                     "Multiplies matching elements of equally sized arrays and adds the products.",
                     1, kAny, fn_sumproduct));
  s.push_back(record("SUMX2MY2", "a", "SUMX2MY2(array_x, array_y)",
                     "Sums the differences of squares of matching elements.", 2, 2, fn_sumx2my2));
  s.push_back(record("SUMX2PY2", "a", "SUMX2PY2(array_x, array_y)",
                     "Sums the sums of squares of matching elements.", 2, 2, fn_sumx2py2));
  s.push_back(record("SUMXMY2", "a", "SUMXMY2(array_x, array_y)",
                     "Sums the squared differences of matching elements.", 2, 2, fn_sumxmy2));
  s.push_back(record("PRODUCT", "a", "PRODUCT(number1, [number2], ...)",
                     "Multiplies all the numbers in the arguments.", 1, kAny, fn_product));
  s.push_back(record("ROUND", "s", "ROUND(number, num_digits)",
                     "Rounds a number to a given number of digits, halves away from zero.", 2, 2,
                     fn_round));
  s.push_back(record("ROUNDUP", "s", "ROUNDUP(number, num_digits)",
                     "Rounds a number away from zero to a given number of digits.", 2, 2,
                     fn_roundup));
  s.push_back(record("ROUNDDOWN", "s", "ROUNDDOWN(number, num_digits)",
                     "Rounds a number toward zero to a given number of digits.", 2, 2,
                     fn_rounddown));
  s.push_back(record("MROUND", "s", "MROUND(number, multiple)",
                     "Rounds a number to the nearest multiple.", 2, 2, fn_mround));
  s.push_back(record("CEILING", "s", "CEILING(number, significance)",
                     "Rounds a number up to a multiple of significance.", 2, 2, fn_ceiling,
                     kCompat));
  s.push_back(record("ECMA.CEILING", "s", "ECMA.CEILING(number, significance)",
                     "Rounds a number up to a multiple of significance.", 2, 2, fn_ceiling,
                     kCompat));
  s.push_back(record("CEILING.MATH", "s", "CEILING.MATH(number, [significance], [mode])",
                     "Rounds a number up to the nearest integer or multiple.", 1, 3,
                     fn_ceiling_math));
  s.push_back(record("CEILING.PRECISE", "s", "CEILING.PRECISE(number, [significance])",
                     "Rounds a number toward positive infinity to a multiple.", 1, 2,
                     fn_ceiling_precise));
  s.push_back(record("ISO.CEILING", "s", "ISO.CEILING(number, [significance])",
                     "Rounds a number toward positive infinity to a multiple.", 1, 2,
                     fn_ceiling_precise));
  s.push_back(record("FLOOR", "s", "FLOOR(number, significance)",
                     "Rounds a number down to a multiple of significance.", 2, 2, fn_floor,
                     kCompat));
  s.push_back(record("FLOOR.MATH", "s", "FLOOR.MATH(number, [significance], [mode])",
                     "Rounds a number down to the nearest integer or multiple.", 1, 3,
                     fn_floor_math));
  s.push_back(record("FLOOR.PRECISE", "s", "FLOOR.PRECISE(number, [significance])",
                     "Rounds a number toward negative infinity to a multiple.", 1, 2,
                     fn_floor_precise));
  s.push_back(record("INT", "s", "INT(number)", "Rounds a number down to the nearest integer.", 1,
                     1, fn_int));
  s.push_back(record("TRUNC", "s", "TRUNC(number, [num_digits])",
                     "Cuts off the fractional part of a number at the given digits.", 1, 2,
                     fn_rounddown));
  s.push_back(record("MOD", "s", "MOD(number, divisor)",
                     "Remainder of a division, with the sign of the divisor.", 2, 2, fn_mod));
  s.push_back(record("QUOTIENT", "s", "QUOTIENT(numerator, denominator)",
                     "Integer part of a division.", 2, 2, fn_quotient));
  s.push_back(record("ABS", "s", "ABS(number)", "Absolute value of a number.", 1, 1, fn_abs));
  s.push_back(record("SIGN", "s", "SIGN(number)", "1 for positive, -1 for negative and 0 for zero.",
                     1, 1, fn_sign));
  s.push_back(record("SQRT", "s", "SQRT(number)", "Positive square root.", 1, 1, fn_sqrt));
  s.push_back(record("SQRTPI", "s", "SQRTPI(number)", "Square root of the number times pi.", 1, 1,
                     fn_sqrtpi));
  s.push_back(
      record("POWER", "s", "POWER(number, power)", "Raises a number to a power.", 2, 2, fn_power));
  s.push_back(record("EXP", "s", "EXP(number)", "e raised to the given power.", 1, 1, fn_exp));
  s.push_back(record("LN", "s", "LN(number)", "Natural logarithm.", 1, 1, fn_ln));
  s.push_back(record("LOG", "s", "LOG(number, [base])",
                     "Logarithm to the given base (10 by default).", 1, 2, fn_log));
  s.push_back(record("LOG10", "s", "LOG10(number)", "Base-10 logarithm.", 1, 1, fn_log10));
  s.push_back(record("PI", "s", "PI()", "The constant pi to 15 digits.", 0, 0, fn_pi));
  s.push_back(volatile_record(record("RAND", "s", "RAND()",
                                     "A random number between 0 and 1, recalculated every time.", 0,
                                     0, fn_rand)));
  s.push_back(volatile_record(record("RANDBETWEEN", "s", "RANDBETWEEN(bottom, top)",
                                     "A random integer between two bounds, inclusive.", 2, 2,
                                     fn_randbetween)));
  s.push_back(record("FACT", "s", "FACT(number)", "Factorial of a number.", 1, 1, fn_fact));
  s.push_back(record("FACTDOUBLE", "s", "FACTDOUBLE(number)", "Double factorial of a number.", 1, 1,
                     fn_factdouble));
  s.push_back(record("COMBIN", "s", "COMBIN(number, number_chosen)",
                     "Number of combinations without repetition.", 2, 2, fn_combin));
  s.push_back(record("COMBINA", "s", "COMBINA(number, number_chosen)",
                     "Number of combinations with repetition.", 2, 2, fn_combina));
  s.push_back(record("PERMUT", "s", "PERMUT(number, number_chosen)",
                     "Number of ordered selections without repetition.", 2, 2, fn_permut, kStat));
  s.push_back(record("PERMUTATIONA", "s", "PERMUTATIONA(number, number_chosen)",
                     "Number of ordered selections with repetition.", 2, 2, fn_permutationa,
                     kStat));
  s.push_back(record("GCD", "a", "GCD(number1, [number2], ...)",
                     "Greatest common divisor of integers.", 1, kAny, fn_gcd));
  s.push_back(record("LCM", "a", "LCM(number1, [number2], ...)",
                     "Least common multiple of integers.", 1, kAny, fn_lcm));
  s.push_back(record("EVEN", "s", "EVEN(number)",
                     "Rounds away from zero to the nearest even integer.", 1, 1, fn_even));
  s.push_back(record("ODD", "s", "ODD(number)", "Rounds away from zero to the nearest odd integer.",
                     1, 1, fn_odd));
  s.push_back(record("SIN", "s", "SIN(number)", "Sine of an angle in radians.", 1, 1, fn_sin));
  s.push_back(record("COS", "s", "COS(number)", "Cosine of an angle in radians.", 1, 1, fn_cos));
  s.push_back(record("TAN", "s", "TAN(number)", "Tangent of an angle in radians.", 1, 1, fn_tan));
  s.push_back(record("ASIN", "s", "ASIN(number)", "Arcsine in radians.", 1, 1, fn_asin));
  s.push_back(record("ACOS", "s", "ACOS(number)", "Arccosine in radians.", 1, 1, fn_acos));
  s.push_back(record("ATAN", "s", "ATAN(number)", "Arctangent in radians.", 1, 1, fn_atan));
  s.push_back(record("ATAN2", "s", "ATAN2(x_num, y_num)",
                     "Angle of the point (x, y) from the x-axis in radians.", 2, 2, fn_atan2));
  s.push_back(record("SINH", "s", "SINH(number)", "Hyperbolic sine.", 1, 1, fn_sinh));
  s.push_back(record("COSH", "s", "COSH(number)", "Hyperbolic cosine.", 1, 1, fn_cosh));
  s.push_back(record("TANH", "s", "TANH(number)", "Hyperbolic tangent.", 1, 1, fn_tanh));
  s.push_back(record("ASINH", "s", "ASINH(number)", "Inverse hyperbolic sine.", 1, 1, fn_asinh));
  s.push_back(record("ACOSH", "s", "ACOSH(number)", "Inverse hyperbolic cosine.", 1, 1, fn_acosh));
  s.push_back(record("ATANH", "s", "ATANH(number)", "Inverse hyperbolic tangent.", 1, 1, fn_atanh));
  s.push_back(record("COT", "s", "COT(number)", "Cotangent of an angle in radians.", 1, 1, fn_cot));
  s.push_back(record("COTH", "s", "COTH(number)", "Hyperbolic cotangent.", 1, 1, fn_coth));
  s.push_back(record("CSC", "s", "CSC(number)", "Cosecant of an angle in radians.", 1, 1, fn_csc));
  s.push_back(record("CSCH", "s", "CSCH(number)", "Hyperbolic cosecant.", 1, 1, fn_csch));
  s.push_back(record("SEC", "s", "SEC(number)", "Secant of an angle in radians.", 1, 1, fn_sec));
  s.push_back(record("SECH", "s", "SECH(number)", "Hyperbolic secant.", 1, 1, fn_sech));
  s.push_back(
      record("ACOT", "s", "ACOT(number)", "Arccotangent in radians (0 to pi).", 1, 1, fn_acot));
  s.push_back(
      record("ACOTH", "s", "ACOTH(number)", "Inverse hyperbolic cotangent.", 1, 1, fn_acoth));
  s.push_back(
      record("DEGREES", "s", "DEGREES(angle)", "Converts radians to degrees.", 1, 1, fn_degrees));
  s.push_back(
      record("RADIANS", "s", "RADIANS(angle)", "Converts degrees to radians.", 1, 1, fn_radians));
  s.push_back(record("ROMAN", "s", "ROMAN(number, [form])",
                     "Converts a number to Roman numerals in one of five styles.", 1, 2, fn_roman));
  s.push_back(record("ARABIC", "s", "ARABIC(text)", "Converts Roman numerals to a number.", 1, 1,
                     fn_arabic));
  s.push_back(record("BASE", "s", "BASE(number, radix, [min_length])",
                     "Writes a number in another base, padded with zeros.", 2, 3, fn_base));
  s.push_back(record("DECIMAL", "s", "DECIMAL(text, radix)",
                     "Reads text in a given base as a number.", 2, 2, fn_decimal));
  s.push_back(record("MMULT", "a", "MMULT(array1, array2)", "Matrix product of two arrays.", 2, 2,
                     fn_mmult));
  s.push_back(record("MDETERM", "a", "MDETERM(array)", "Determinant of a square matrix.", 1, 1,
                     fn_mdeterm));
  s.push_back(
      record("MINVERSE", "a", "MINVERSE(array)", "Inverse of a square matrix.", 1, 1, fn_minverse));
  s.push_back(record("MUNIT", "s", "MUNIT(dimension)", "Identity matrix of the given size.", 1, 1,
                     fn_munit));
  s.push_back(record("SERIESSUM", "sssa", "SERIESSUM(x, n, m, coefficients)",
                     "Sum of a power series.", 4, 4, fn_seriessum));
  s.push_back(record("MULTINOMIAL", "a", "MULTINOMIAL(number1, [number2], ...)",
                     "Ratio of the factorial of a sum to the product of factorials.", 1, kAny,
                     fn_multinomial));
  s.push_back(record("SUMIF", "asa", "SUMIF(range, criteria, [sum_range])",
                     "Adds the cells that meet a condition.", 2, 3, fn_sumif));
  s.push_back(pairs_record("SUMIFS", true, "SUMIFS(sum_range, criteria_range1, criteria1, ...)",
                           "Adds the cells that meet every condition.", 3, fn_sumifs, kMath));
  s.push_back(record("COUNTIF", "as", "COUNTIF(range, criteria)",
                     "Counts the cells that meet a condition.", 2, 2, fn_countif, kStat));
  s.push_back(pairs_record("COUNTIFS", false, "COUNTIFS(criteria_range1, criteria1, ...)",
                           "Counts the cells that meet every condition.", 2, fn_countifs, kStat));
  s.push_back(record("AVERAGEIF", "asa", "AVERAGEIF(range, criteria, [average_range])",
                     "Average of the cells that meet a condition.", 2, 3, fn_averageif, kStat));
  s.push_back(
      pairs_record("AVERAGEIFS", true, "AVERAGEIFS(average_range, criteria_range1, criteria1, ...)",
                   "Average of the cells that meet every condition.", 3, fn_averageifs, kStat));
  s.push_back(pairs_record("MAXIFS", true, "MAXIFS(max_range, criteria_range1, criteria1, ...)",
                           "Largest value among cells that meet every condition.", 3, fn_maxifs,
                           kStat));
  s.push_back(pairs_record("MINIFS", true, "MINIFS(min_range, criteria_range1, criteria1, ...)",
                           "Smallest value among cells that meet every condition.", 3, fn_minifs,
                           kStat));
  return s;
}

}  // namespace tabulorix::functions
