#include "tabulorix/calc/eval/sum_fast_path.h"

#include <bit>
#include <cmath>
#include <expected>
#include <span>

#include "base/saturating.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/core/references.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

// Areas this large are trimmed to the used part of their sheet before they are charged, so a
// whole-column reference costs the used rows only.
constexpr std::uint64_t kLargeAtEdgeCells = 16'384;
constexpr std::uint64_t kLargeAnywhereCells = 1'048'576;

bool is_large_area(const Area& a) noexcept {
  const std::uint64_t n = a.cells();
  const bool at_edge = a.end_row == core::kLastRow || a.end_col == core::kLastCol;
  return (n > kLargeAtEdgeCells && at_edge) || n > kLargeAnywhereCells;
}

// The registry's answer for one argument, or the outcome that ends the call.
std::expected<double, Value> call_registry(EvalContext& ctx, std::string_view name,
                                           const Value& value, bool from_reference) {
  const functions::FunctionDef* fn_spec = ctx.functions().find_exact(name);
  if (!fn_spec || fn_spec->min_args > 1 || fn_spec->max_args == 0)
    return std::unexpected(Value::error(ErrorKind::Value));
  functions::FunctionArg arg{value, from_reference, false};
  EvalCallContext call(ctx);
  Value result;
  functions::call_function_lifted(result, *fn_spec, std::span<const functions::FunctionArg>(&arg, 1),
                                  1, call);
  if (!result.is_number()) return std::unexpected(std::move(result));
  return result.as_number();
}

void add_count(SumState& state, std::uint64_t n) noexcept {
  state.count = base::saturating_add<std::uint64_t>(state.count, n);
}

class SumVisitor final : public CellVisitor {
 public:
  explicit SumVisitor(SumState& state) noexcept : state_(state) {}

  bool visit(const Value& value) override {
    if (value.is_number()) {
      state_.sum += value.as_number();
      add_count(state_, 1);
      return true;
    }
    if (value.is_error() && state_.mode != SumMode::Count) {
      error = value;
      return false;
    }
    return true;
  }

  SumOutcome error;

 private:
  SumState& state_;
};

}  // namespace

std::optional<SumMode> sum_fast_path_mode(std::string_view registry_name) noexcept {
  if (registry_name == "SUM") return SumMode::Sum;
  if (registry_name == "COUNT") return SumMode::Count;
  if (registry_name == "AVERAGE") return SumMode::Average;
  return std::nullopt;
}

SumOutcome accumulate_value(EvalContext& ctx, SumState& state, const Value& value,
                            bool from_reference) {
  if (!from_reference) {
    const std::uint64_t size = value.is_array() ? value.as_array().data.size() : 1;
    if (!charge_steps(ctx, size)) return Value::error(ErrorKind::Calc);
  }
  if (state.mode != SumMode::Count) {
    auto s = call_registry(ctx, "SUM", value, from_reference);
    if (!s) return std::move(s.error());
    state.sum += *s;
  }
  if (state.mode != SumMode::Sum) {
    auto c = call_registry(ctx, "COUNT", value, from_reference);
    if (!c) return std::move(c.error());
    if (*c > 0) add_count(state, base::saturating_cast<std::uint64_t>(*c));
  }
  return std::nullopt;
}

SumOutcome accumulate_area(EvalContext& ctx, SumState& state, const Area& area) {
  if (area.is_cell()) {
    Value v;
    read_area(v, ctx, area);
    return accumulate_value(ctx, state, v, true);
  }
  // Taking over the cached sum equals adding it only while nothing has been added yet.
  if (state.mode == SumMode::Count || std::bit_cast<std::uint64_t>(state.sum) == 0) {
    if (auto cached = ctx.host->cached_aggregate(area.sheet, area_rect(area))) {
      state.sum = cached->sum;
      add_count(state, cached->count);
      return std::nullopt;
    }
  }
  // Charged by the cells of the area even when the host visits only the filled ones.
  const Area charged = is_large_area(area) ? clip_area_to_used(ctx, area) : area;
  if (!charge_steps(ctx, charged.cells())) return Value::error(ErrorKind::Calc);

  SumVisitor visitor(state);
  if (ctx.host->for_each_cell(area.sheet, area_rect(area), visitor)) return visitor.error;

  Value v;
  read_area(v, ctx, area);
  return accumulate_value(ctx, state, v, true);
}

namespace {

// The running state and the first outcome met, in one record so that the frames on the path of
// nested calls stay small (the helpers below are kept out of line for the same reason).
struct SumRun {
  SumState state;
  SumOutcome first;

  void keep(SumOutcome outcome) {
    if (outcome && !first) first = std::move(outcome);
  }
};

__attribute__((noinline)) void add_result(EvalContext& ctx, SumRun& run, EvalResult&& r) {
  if (r.is_reference()) {
    for (const Area& area : r.areas()) run.keep(accumulate_area(ctx, run.state, area));
    return;
  }
  Value v;
  eval_result_to_value(v, ctx, std::move(r));
  run.keep(accumulate_value(ctx, run.state, v, false));
}

__attribute__((noinline)) void add_argument(EvalContext& ctx, SumRun& run,
                                            const formula::FormulaExpr& node) {
  EvalResult r;
  eval_expr(r, ctx, node);
  add_result(ctx, run, std::move(r));
}

__attribute__((noinline)) void finish(EvalResult& out, SumRun& run) {
  if (run.first) {
    out = std::move(*run.first);
    return;
  }
  const SumState& state = run.state;
  double result = 0;
  switch (state.mode) {
    case SumMode::Sum:
      result = state.sum;
      break;
    case SumMode::Count:
      result = static_cast<double>(state.count);
      break;
    case SumMode::Average:
      if (state.count == 0) {
        out = EvalResult::error(ErrorKind::Div0);
        return;
      }
      result = state.sum / static_cast<double>(state.count);
      break;
  }
  if (!std::isfinite(result)) {
    out = EvalResult::error(ErrorKind::Num);
    return;
  }
  out = Value::number(result == 0 ? 0.0 : result);  // no -0
}

}  // namespace

void eval_sum_fast_path(EvalResult& out, EvalContext& ctx, SumMode mode, SpecialArgs args) {
  // The cap on arguments holds on this road too, although it bypasses the ordinary call.
  if (args.size() > functions::kMaxCallArguments) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  SumRun run;
  run.state.mode = mode;
  for (std::size_t i = 0; i < args.size(); ++i) add_argument(ctx, run, *args[i]);
  finish(out, run);
}

}  // namespace tabulorix::calc
