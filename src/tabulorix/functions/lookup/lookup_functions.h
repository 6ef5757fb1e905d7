#pragma once
// The implementations of the lookup and reference catalogue (lookup_function_specs): VLOOKUP …
// ADDRESS, and the sheet-name quoting ADDRESS applies.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

#define TBX_LOOKUP_IMPL(name)                                                       \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_LOOKUP_IMPL(fn_vlookup);
TBX_LOOKUP_IMPL(fn_hlookup);
TBX_LOOKUP_IMPL(fn_lookup);
TBX_LOOKUP_IMPL(fn_match);
TBX_LOOKUP_IMPL(fn_xlookup);
TBX_LOOKUP_IMPL(fn_xmatch);
TBX_LOOKUP_IMPL(fn_index);
TBX_LOOKUP_IMPL(fn_rows);
TBX_LOOKUP_IMPL(fn_columns);
TBX_LOOKUP_IMPL(fn_transpose);
TBX_LOOKUP_IMPL(fn_address);

#undef TBX_LOOKUP_IMPL

// The sheet name as written before "!" in an address: unchanged when it needs no quotes (a
// leading "[book]" part of name characters is allowed), else quoted with "'" doubled.
std::string address_sheet_name(std::string_view text);

}  // namespace tabulorix::functions
