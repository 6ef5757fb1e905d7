#pragma once
// The logical functions (AND … SWITCH) and CHOOSE, whose records stand in the information
// catalogue, and the two routines only they use: logical_values and lifted_call. The evaluator
// answers IF, IFS, IFERROR, IFNA, SWITCH and CHOOSE itself, lazily; these implementations serve
// the calls that reach the registry, with every argument already evaluated.
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// The logicals of AND, OR and XOR in argument order; texts and Empty from references are skipped,
// typed ones converted. #VALUE! when none is found; the first error met ends the walk.
std::expected<std::vector<bool>, core::ErrorKind> logical_values(std::span<const FunctionArg> args,
                                                                 std::size_t count);

// Which argument positions start element-wise evaluation.
enum class LiftedPositions : std::uint8_t { First, Even };
// One evaluation of a conditional function on plain values.
using ElementRule = std::expected<core::Value, core::ErrorKind> (*)(std::span<const core::Value>);

// Runs the rule once (an Empty result becomes 0) or, when a lifted position holds an Array, once
// per cell of the broadcast shape of every Array argument (#NUM! above 10,000,000 cells).
std::expected<core::Value, core::ErrorKind> lifted_call(std::span<const FunctionArg> args,
                                                        std::size_t count,
                                                        LiftedPositions positions,
                                                        ElementRule rule);

#define TBX_LOGICAL_IMPL(name)                                                      \
  void name(core::Value& out, std::span<const FunctionArg> args, std::size_t count, \
            FunctionCallContext& context)

TBX_LOGICAL_IMPL(fn_and);
TBX_LOGICAL_IMPL(fn_or);
TBX_LOGICAL_IMPL(fn_xor);
TBX_LOGICAL_IMPL(fn_not);
TBX_LOGICAL_IMPL(fn_true);
TBX_LOGICAL_IMPL(fn_false);
TBX_LOGICAL_IMPL(fn_if);
TBX_LOGICAL_IMPL(fn_ifs);
TBX_LOGICAL_IMPL(fn_iferror);
TBX_LOGICAL_IMPL(fn_ifna);
TBX_LOGICAL_IMPL(fn_switch);
TBX_LOGICAL_IMPL(fn_choose);

#undef TBX_LOGICAL_IMPL

}  // namespace tabulorix::functions
