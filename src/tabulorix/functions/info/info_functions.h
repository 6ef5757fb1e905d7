#pragma once
// The implementations of the information functions (ISBLANK … INFO) and of the web, hyperlink and
// cube functions, whose records stand in information_function_specs with the logical ones.
#include <cstddef>
#include <expected>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// ISEVEN / ISODD: the parity (0 or 1) of the truncated magnitude; logicals #VALUE!, above 2^53
// #NUM!.
std::expected<int, core::ErrorKind> integer_parity(std::span<const FunctionArg> args,
                                                   std::size_t count);

#define TBX_INFO_IMPL(name)                                                         \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_INFO_IMPL(fn_isblank);
TBX_INFO_IMPL(fn_iserr);
TBX_INFO_IMPL(fn_iserror);
TBX_INFO_IMPL(fn_isna);
TBX_INFO_IMPL(fn_isnumber);
TBX_INFO_IMPL(fn_istext);
TBX_INFO_IMPL(fn_isnontext);
TBX_INFO_IMPL(fn_islogical);
TBX_INFO_IMPL(fn_iseven);
TBX_INFO_IMPL(fn_isodd);
TBX_INFO_IMPL(fn_type);
TBX_INFO_IMPL(fn_error_type);
TBX_INFO_IMPL(fn_na);  // also the seven CUBE functions
TBX_INFO_IMPL(fn_n);
TBX_INFO_IMPL(fn_info);
TBX_INFO_IMPL(fn_hyperlink);
TBX_INFO_IMPL(fn_encodeurl);
TBX_INFO_IMPL(fn_webservice);  // also FILTERXML

#undef TBX_INFO_IMPL

}  // namespace tabulorix::functions
