#pragma once
// Calling a built-in function: the argument-count check, refusal of multi-cell ranges at the
// add-in-pack parameters, lifting over arrays at scalar parameters, and the bounds on the size of
// a lifted result and on the work one lifted call may cause.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

inline constexpr std::size_t kMaxCallArguments = 255;
inline constexpr std::uint64_t kMaxLiftedCells = 10'000'000;
// One formula must not start unbounded work: a lifted lookup repeats its scan per element.
inline constexpr std::uint64_t kMaxLiftedWork = 500'000'000;

// #VALUE! when count is above 255 or outside min_args..max_args; otherwise call_function_lifted.
void invoke_with_count_check(core::Value& out, const FunctionDef& fn_spec,
                             std::span<const FunctionArg> args, std::size_t count,
                             FunctionCallContext& context);
// Runs the call (range refusal, lifting, limits) and writes its result; never fails otherwise.
void call_function_lifted(core::Value& out, const FunctionDef& fn_spec,
                          std::span<const FunctionArg> args, std::size_t count,
                          FunctionCallContext& context);

}  // namespace tabulorix::functions
