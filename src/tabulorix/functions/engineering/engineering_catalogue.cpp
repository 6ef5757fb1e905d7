// The engineering catalogue: 54 records in registry order, with the texts shown to users.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/engineering/engineering_functions.h"

namespace tabulorix::functions {

namespace {

struct EngineeringRecord {
  std::string_view name;
  std::uint8_t arg_kind;
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args;
  std::uint32_t max_args;
  FunctionImpl implementation;
};

}  // namespace

std::vector<FunctionSpec> engineering_function_specs() {
  using namespace engineering;
  const EngineeringRecord records[] = {
      {"BIN2DEC", kScalar, "BIN2DEC(number)", "Converts a binary number to decimal.", 1, 1,
       fn_bin2dec},
      {"BIN2HEX", kScalar, "BIN2HEX(number, [places])", "Converts a binary number to hexadecimal.",
       1, 2, fn_bin2hex},
      {"BIN2OCT", kScalar, "BIN2OCT(number, [places])", "Converts a binary number to octal.", 1, 2,
       fn_bin2oct},
      {"DEC2BIN", kScalar, "DEC2BIN(number, [places])", "Converts a decimal number to binary.", 1,
       2, fn_dec2bin},
      {"DEC2HEX", kScalar, "DEC2HEX(number, [places])", "Converts a decimal number to hexadecimal.",
       1, 2, fn_dec2hex},
      {"DEC2OCT", kScalar, "DEC2OCT(number, [places])", "Converts a decimal number to octal.", 1, 2,
       fn_dec2oct},
      {"HEX2BIN", kScalar, "HEX2BIN(number, [places])", "Converts a hexadecimal number to binary.",
       1, 2, fn_hex2bin},
      {"HEX2DEC", kScalar, "HEX2DEC(number)", "Converts a hexadecimal number to decimal.", 1, 1,
       fn_hex2dec},
      {"HEX2OCT", kScalar, "HEX2OCT(number, [places])", "Converts a hexadecimal number to octal.",
       1, 2, fn_hex2oct},
      {"OCT2BIN", kScalar, "OCT2BIN(number, [places])", "Converts an octal number to binary.", 1, 2,
       fn_oct2bin},
      {"OCT2DEC", kScalar, "OCT2DEC(number)", "Converts an octal number to decimal.", 1, 1,
       fn_oct2dec},
      {"OCT2HEX", kScalar, "OCT2HEX(number, [places])", "Converts an octal number to hexadecimal.",
       1, 2, fn_oct2hex},
      {"BITAND", kScalar, "BITAND(number1, number2)", "Bitwise AND of two non-negative integers.",
       2, 2, fn_bitand},
      {"BITOR", kScalar, "BITOR(number1, number2)", "Bitwise OR of two non-negative integers.", 2,
       2, fn_bitor},
      {"BITXOR", kScalar, "BITXOR(number1, number2)",
       "Bitwise exclusive OR of two non-negative integers.", 2, 2, fn_bitxor},
      {"BITLSHIFT", kScalar, "BITLSHIFT(number, shift_amount)",
       "Shifts the bits of a number left (right for negative shifts).", 2, 2, fn_bitlshift},
      {"BITRSHIFT", kScalar, "BITRSHIFT(number, shift_amount)",
       "Shifts the bits of a number right (left for negative shifts).", 2, 2, fn_bitrshift},
      {"CONVERT", kScalar, "CONVERT(number, from_unit, to_unit)",
       "Converts a measurement from one unit to another.", 3, 3, fn_convert},
      {"DELTA", kScalar, "DELTA(number1, [number2])",
       "Returns 1 when two numbers are equal, otherwise 0.", 1, 2, fn_delta},
      {"GESTEP", kScalar, "GESTEP(number, [step])",
       "Returns 1 when a number is at least the step, otherwise 0.", 1, 2, fn_gestep},
      {"ERF", kScalar, "ERF(lower_limit, [upper_limit])",
       "Error function integrated from 0 to a limit, or between two limits.", 1, 2, fn_erf},
      {"ERF.PRECISE", kScalar, "ERF.PRECISE(x)", "Error function integrated from 0 to x.", 1, 1,
       fn_erf_precise},
      {"ERFC", kScalar, "ERFC(x)", "Complementary error function, 1 - ERF(x).", 1, 1, fn_erfc},
      {"ERFC.PRECISE", kScalar, "ERFC.PRECISE(x)", "Complementary error function, 1 - ERF(x).", 1,
       1, fn_erfc},
      {"COMPLEX", kScalar, "COMPLEX(real_num, i_num, [suffix])",
       "Builds a complex number as text from real and imaginary parts.", 2, 3, fn_complex},
      {"IMABS", kScalar, "IMABS(inumber)", "Absolute value (modulus) of a complex number.", 1, 1,
       fn_imabs},
      {"IMAGINARY", kScalar, "IMAGINARY(inumber)", "Imaginary coefficient of a complex number.", 1,
       1, fn_imaginary},
      {"IMREAL", kScalar, "IMREAL(inumber)", "Real coefficient of a complex number.", 1, 1,
       fn_imreal},
      {"IMARGUMENT", kScalar, "IMARGUMENT(inumber)", "Angle of a complex number in radians.", 1, 1,
       fn_imargument},
      {"IMCONJUGATE", kScalar, "IMCONJUGATE(inumber)", "Complex conjugate of a complex number.", 1,
       1, fn_imconjugate},
      {"IMCOS", kScalar, "IMCOS(inumber)", "Cosine of a complex number.", 1, 1, fn_imcos},
      {"IMCOSH", kScalar, "IMCOSH(inumber)", "Hyperbolic cosine of a complex number.", 1, 1,
       fn_imcosh},
      {"IMCOT", kScalar, "IMCOT(inumber)", "Cotangent of a complex number.", 1, 1, fn_imcot},
      {"IMCSC", kScalar, "IMCSC(inumber)", "Cosecant of a complex number.", 1, 1, fn_imcsc},
      {"IMCSCH", kScalar, "IMCSCH(inumber)", "Hyperbolic cosecant of a complex number.", 1, 1,
       fn_imcsch},
      {"IMDIV", kScalar, "IMDIV(inumber1, inumber2)", "Quotient of two complex numbers.", 2, 2,
       fn_imdiv},
      {"IMEXP", kScalar, "IMEXP(inumber)", "Exponential of a complex number.", 1, 1, fn_imexp},
      {"IMLN", kScalar, "IMLN(inumber)", "Natural logarithm of a complex number.", 1, 1, fn_imln},
      {"IMLOG10", kScalar, "IMLOG10(inumber)", "Base-10 logarithm of a complex number.", 1, 1,
       fn_imlog10},
      {"IMLOG2", kScalar, "IMLOG2(inumber)", "Base-2 logarithm of a complex number.", 1, 1,
       fn_imlog2},
      {"IMPOWER", kScalar, "IMPOWER(inumber, number)", "Raises a complex number to a power.", 2, 2,
       fn_impower},
      {"IMPRODUCT", kWhole, "IMPRODUCT(inumber1, [inumber2], ...)", "Product of complex numbers.",
       1, kUnboundedArgs, fn_improduct},
      {"IMSEC", kScalar, "IMSEC(inumber)", "Secant of a complex number.", 1, 1, fn_imsec},
      {"IMSECH", kScalar, "IMSECH(inumber)", "Hyperbolic secant of a complex number.", 1, 1,
       fn_imsech},
      {"IMSIN", kScalar, "IMSIN(inumber)", "Sine of a complex number.", 1, 1, fn_imsin},
      {"IMSINH", kScalar, "IMSINH(inumber)", "Hyperbolic sine of a complex number.", 1, 1,
       fn_imsinh},
      {"IMSQRT", kScalar, "IMSQRT(inumber)", "Square root of a complex number.", 1, 1, fn_imsqrt},
      {"IMSUB", kScalar, "IMSUB(inumber1, inumber2)", "Difference of two complex numbers.", 2, 2,
       fn_imsub},
      {"IMSUM", kWhole, "IMSUM(inumber1, [inumber2], ...)", "Sum of complex numbers.", 1,
       kUnboundedArgs, fn_imsum},
      {"IMTAN", kScalar, "IMTAN(inumber)", "Tangent of a complex number.", 1, 1, fn_imtan},
      {"BESSELJ", kScalar, "BESSELJ(x, n)", "Bessel function of the first kind, J_n(x).", 2, 2,
       fn_besselj},
      {"BESSELY", kScalar, "BESSELY(x, n)", "Bessel function of the second kind, Y_n(x).", 2, 2,
       fn_bessely},
      {"BESSELI", kScalar, "BESSELI(x, n)", "Modified Bessel function of the first kind, I_n(x).",
       2, 2, fn_besseli},
      {"BESSELK", kScalar, "BESSELK(x, n)", "Modified Bessel function of the second kind, K_n(x).",
       2, 2, fn_besselk},
  };
  std::vector<FunctionSpec> list;
  list.reserve(std::size(records));
  for (const EngineeringRecord& r : records) {
    FunctionSpec& f = list.emplace_back();
    f.name = r.name;
    f.arg_kinds = {r.arg_kind};
    f.syntax = r.syntax;
    f.description = r.description;
    f.min_args = r.min_args;
    f.max_args = r.max_args;
    f.implementation = r.implementation;
    f.category = FunctionCategory::Engineering;
  }
  return list;
}

}  // namespace tabulorix::functions
