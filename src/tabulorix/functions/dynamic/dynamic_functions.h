#pragma once
// The implementations of the dynamic-array catalogue (dynamic_catalogue.cpp registers them). Each
// has the FunctionImpl form: it writes its result, errors included, into `out`.
#include <cstddef>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::dynamic {

#define TBX_DYNAMIC_FN(name)                                                        \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

// select_sort.cpp
TBX_DYNAMIC_FN(fn_filter);
TBX_DYNAMIC_FN(fn_sort);
TBX_DYNAMIC_FN(fn_sortby);
TBX_DYNAMIC_FN(fn_unique);
// reshape.cpp
TBX_DYNAMIC_FN(fn_sequence);
TBX_DYNAMIC_FN(fn_randarray);
TBX_DYNAMIC_FN(fn_vstack);
TBX_DYNAMIC_FN(fn_hstack);
TBX_DYNAMIC_FN(fn_torow);
TBX_DYNAMIC_FN(fn_tocol);
TBX_DYNAMIC_FN(fn_wraprows);
TBX_DYNAMIC_FN(fn_wrapcols);
TBX_DYNAMIC_FN(fn_take);
TBX_DYNAMIC_FN(fn_drop);
TBX_DYNAMIC_FN(fn_chooserows);
TBX_DYNAMIC_FN(fn_choosecols);
TBX_DYNAMIC_FN(fn_expand);
// groupby.cpp
TBX_DYNAMIC_FN(fn_groupby);
TBX_DYNAMIC_FN(fn_pivotby);

#undef TBX_DYNAMIC_FN

}  // namespace tabulorix::functions::dynamic
