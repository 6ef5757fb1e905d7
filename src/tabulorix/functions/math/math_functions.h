#pragma once
// The implementations of the math and trigonometry family, one per record of
// math_function_specs() (names that share a record's implementation share it here too), and the
// helpers other families reuse: fn_tanh serves FISHERINV, binomial_coefficient COMBIN-like counts.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

#define TBX_MATH_IMPL(name)                                                         \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

// Sums and products.
TBX_MATH_IMPL(fn_sum);
TBX_MATH_IMPL(fn_percentof);
TBX_MATH_IMPL(fn_sumsq);
TBX_MATH_IMPL(fn_sumproduct);
TBX_MATH_IMPL(fn_sumx2my2);
TBX_MATH_IMPL(fn_sumx2py2);
TBX_MATH_IMPL(fn_sumxmy2);
TBX_MATH_IMPL(fn_product);
TBX_MATH_IMPL(fn_seriessum);

// Rounding and integers.
TBX_MATH_IMPL(fn_round);
TBX_MATH_IMPL(fn_roundup);
TBX_MATH_IMPL(fn_rounddown);  // also TRUNC
TBX_MATH_IMPL(fn_mround);
TBX_MATH_IMPL(fn_ceiling);  // also ECMA.CEILING
TBX_MATH_IMPL(fn_ceiling_math);
TBX_MATH_IMPL(fn_ceiling_precise);  // also ISO.CEILING
TBX_MATH_IMPL(fn_floor);
TBX_MATH_IMPL(fn_floor_math);
TBX_MATH_IMPL(fn_floor_precise);
TBX_MATH_IMPL(fn_int);
TBX_MATH_IMPL(fn_mod);
TBX_MATH_IMPL(fn_quotient);
TBX_MATH_IMPL(fn_even);
TBX_MATH_IMPL(fn_odd);

// Elementary and trigonometric.
TBX_MATH_IMPL(fn_abs);
TBX_MATH_IMPL(fn_sign);
TBX_MATH_IMPL(fn_sqrt);
TBX_MATH_IMPL(fn_sqrtpi);
TBX_MATH_IMPL(fn_power);
TBX_MATH_IMPL(fn_exp);
TBX_MATH_IMPL(fn_ln);
TBX_MATH_IMPL(fn_log);
TBX_MATH_IMPL(fn_log10);
TBX_MATH_IMPL(fn_pi);
TBX_MATH_IMPL(fn_sin);
TBX_MATH_IMPL(fn_cos);
TBX_MATH_IMPL(fn_tan);
TBX_MATH_IMPL(fn_asin);
TBX_MATH_IMPL(fn_acos);
TBX_MATH_IMPL(fn_atan);
TBX_MATH_IMPL(fn_atan2);
TBX_MATH_IMPL(fn_sinh);
TBX_MATH_IMPL(fn_cosh);
TBX_MATH_IMPL(fn_tanh);  // also FISHERINV
TBX_MATH_IMPL(fn_asinh);
TBX_MATH_IMPL(fn_acosh);
TBX_MATH_IMPL(fn_atanh);
TBX_MATH_IMPL(fn_cot);
TBX_MATH_IMPL(fn_coth);
TBX_MATH_IMPL(fn_csc);
TBX_MATH_IMPL(fn_csch);
TBX_MATH_IMPL(fn_sec);
TBX_MATH_IMPL(fn_sech);
TBX_MATH_IMPL(fn_acot);
TBX_MATH_IMPL(fn_acoth);
TBX_MATH_IMPL(fn_degrees);
TBX_MATH_IMPL(fn_radians);

// Combinatorics, number theory, random numbers.
TBX_MATH_IMPL(fn_rand);
TBX_MATH_IMPL(fn_randbetween);
TBX_MATH_IMPL(fn_fact);
TBX_MATH_IMPL(fn_factdouble);
TBX_MATH_IMPL(fn_combin);
TBX_MATH_IMPL(fn_combina);
TBX_MATH_IMPL(fn_permut);
TBX_MATH_IMPL(fn_permutationa);
TBX_MATH_IMPL(fn_gcd);
TBX_MATH_IMPL(fn_lcm);
TBX_MATH_IMPL(fn_multinomial);

// Roman numerals and number bases.
TBX_MATH_IMPL(fn_roman);
TBX_MATH_IMPL(fn_arabic);
TBX_MATH_IMPL(fn_base);
TBX_MATH_IMPL(fn_decimal);

// Matrices.
TBX_MATH_IMPL(fn_mmult);
TBX_MATH_IMPL(fn_mdeterm);
TBX_MATH_IMPL(fn_minverse);
TBX_MATH_IMPL(fn_munit);

// Conditional aggregation.
TBX_MATH_IMPL(fn_sumif);
TBX_MATH_IMPL(fn_sumifs);
TBX_MATH_IMPL(fn_countif);
TBX_MATH_IMPL(fn_countifs);
TBX_MATH_IMPL(fn_averageif);
TBX_MATH_IMPL(fn_averageifs);
TBX_MATH_IMPL(fn_maxifs);
TBX_MATH_IMPL(fn_minifs);

#undef TBX_MATH_IMPL

// C(n, k) for whole doubles n >= k >= 0: exact products up to k' = min(k, n - k) = 10,000,000,
// rounded to an integer below 9E15; ln_gamma beyond. #NUM! when the value overflows.
std::expected<double, core::ErrorKind> binomial_coefficient(double n, double k);

// Rounding on the 15-significant-digit decimal form of x: n decimal places (clamped to
// -400..400, negative n rounds to tens, hundreds...), halves away from zero.
double round_decimal_15(double x, std::int64_t n);

}  // namespace tabulorix::functions
