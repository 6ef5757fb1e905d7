#pragma once
// SUM, COUNT and AVERAGE over references without building arrays: a running sum and count fed
// from the host's cached aggregates, its cell visitor, or (last resort) an area read as an array.
// The registry's SUM and COUNT still decide what a directly given value contributes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/core/value.h"

namespace tabulorix::calc {

enum class SumMode : std::uint8_t { Sum = 0, Count = 1, Average = 2 };

struct SumState {
  double sum = 0.0;         // starts at +0.0
  std::uint64_t count = 0;  // additions saturate
  SumMode mode = SumMode::Sum;
};

// nullopt: go on; otherwise the value (an error, or whatever non-number the registry answered)
// that ends the call.
using SumOutcome = std::optional<core::Value>;

// The mode of a registry name that takes the fast road: SUM, COUNT, AVERAGE; none otherwise.
std::optional<SumMode> sum_fast_path_mode(std::string_view registry_name) noexcept;

// One directly given value (from_reference false: its size is charged), or one area read as a
// value (from_reference true).
SumOutcome accumulate_value(EvalContext& ctx, SumState& state, const core::Value& value,
                            bool from_reference);
// One area of a reference argument.
SumOutcome accumulate_area(EvalContext& ctx, SumState& state, const Area& area);

// The whole call: every argument evaluated and added in order; the first outcome met (argument
// order, then area order) is the result, else the sum, count or average.
void eval_sum_fast_path(EvalResult& out, EvalContext& ctx, SumMode mode, SpecialArgs args);

}  // namespace tabulorix::calc
