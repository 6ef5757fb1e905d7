#pragma once
// The engineering family: number bases and bits, CONVERT, complex numbers, the error function
// and Bessel functions; one implementation per record of engineering_function_specs().
#include <cstddef>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::engineering {

#define TBX_ENG_IMPL(name)                                                          \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_ENG_IMPL(fn_bin2dec);
TBX_ENG_IMPL(fn_bin2hex);
TBX_ENG_IMPL(fn_bin2oct);
TBX_ENG_IMPL(fn_dec2bin);
TBX_ENG_IMPL(fn_dec2hex);
TBX_ENG_IMPL(fn_dec2oct);
TBX_ENG_IMPL(fn_hex2bin);
TBX_ENG_IMPL(fn_hex2dec);
TBX_ENG_IMPL(fn_hex2oct);
TBX_ENG_IMPL(fn_oct2bin);
TBX_ENG_IMPL(fn_oct2dec);
TBX_ENG_IMPL(fn_oct2hex);
TBX_ENG_IMPL(fn_bitand);
TBX_ENG_IMPL(fn_bitor);
TBX_ENG_IMPL(fn_bitxor);
TBX_ENG_IMPL(fn_bitlshift);
TBX_ENG_IMPL(fn_bitrshift);
TBX_ENG_IMPL(fn_delta);
TBX_ENG_IMPL(fn_gestep);

TBX_ENG_IMPL(fn_convert);

TBX_ENG_IMPL(fn_complex);
TBX_ENG_IMPL(fn_imabs);
TBX_ENG_IMPL(fn_imaginary);
TBX_ENG_IMPL(fn_imreal);
TBX_ENG_IMPL(fn_imargument);
TBX_ENG_IMPL(fn_imconjugate);
TBX_ENG_IMPL(fn_imcos);
TBX_ENG_IMPL(fn_imcosh);
TBX_ENG_IMPL(fn_imcot);
TBX_ENG_IMPL(fn_imcsc);
TBX_ENG_IMPL(fn_imcsch);
TBX_ENG_IMPL(fn_imdiv);
TBX_ENG_IMPL(fn_imexp);
TBX_ENG_IMPL(fn_imln);
TBX_ENG_IMPL(fn_imlog10);
TBX_ENG_IMPL(fn_imlog2);
TBX_ENG_IMPL(fn_impower);
TBX_ENG_IMPL(fn_improduct);
TBX_ENG_IMPL(fn_imsec);
TBX_ENG_IMPL(fn_imsech);
TBX_ENG_IMPL(fn_imsin);
TBX_ENG_IMPL(fn_imsinh);
TBX_ENG_IMPL(fn_imsqrt);
TBX_ENG_IMPL(fn_imsub);
TBX_ENG_IMPL(fn_imsum);
TBX_ENG_IMPL(fn_imtan);

TBX_ENG_IMPL(fn_erf);
TBX_ENG_IMPL(fn_erf_precise);
TBX_ENG_IMPL(fn_erfc);  // also ERFC.PRECISE
TBX_ENG_IMPL(fn_besselj);
TBX_ENG_IMPL(fn_bessely);
TBX_ENG_IMPL(fn_besseli);
TBX_ENG_IMPL(fn_besselk);

#undef TBX_ENG_IMPL

}  // namespace tabulorix::functions::engineering
