#pragma once
// The function-call node: a special form of the evaluator (looked up by exact upper-case name in
// a static table, without allocating) or the ordinary road through the function registry.
//
// Adding a special form: declare `void eval_<name>(EvalResult&, EvalContext&, SpecialArgs)` in
// basic_forms.h, define it in a file of its own, and add one row to kSpecialForms in
// function_call.cpp (kept sorted by name) with its argument-count rule. The row's rule is checked
// before the form runs; a count outside it gives #VALUE!. Forms whose wrong counts give another
// result (FORMULATEXT, ISFORMULA, GETPIVOTDATA) take Range 0..UINT32_MAX and check themselves.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::calc {

using SpecialArgs = std::span<const formula::ExprBox>;
using SpecialFormFn = void (*)(EvalResult& out, EvalContext& ctx, SpecialArgs args);

enum class ArityRule : std::uint8_t {
  Range,        // min..max
  EvenAtLeast,  // an even count, at least min
  OddAtLeast,   // an odd count, at least min
};

struct SpecialForm {
  std::string_view name;
  ArityRule rule = ArityRule::Range;
  std::uint32_t min_args = 0;
  std::uint32_t max_args = UINT32_MAX;
  SpecialFormFn fn = nullptr;
  // Also a registry function (the volatile forms, XLOOKUP, GROUPBY, PIVOTBY): the evaluator takes
  // the call first, the registry record gives its listing, kind and volatility.
  bool registry_too = false;
};

// The special form of that exact name, or nullptr.
const SpecialForm* find_special_form(std::string_view name) noexcept;
// Whether a name is handled by the evaluator's own paths (used by formula checks and listings).
bool is_evaluator_special_name(std::string_view name) noexcept;
// The names the evaluator alone answers, which need not be in the registry (exact upper case).
bool is_evaluator_only_name(std::string_view name) noexcept;

void eval_function_call(EvalResult& out, EvalContext& ctx, std::string_view name, SpecialArgs args);
// The ordinary road: registry lookup (else a name holding a lambda), count checks, eager
// arguments as FunctionArg records, step charge, call_function_lifted.
void invoke_named_function(EvalResult& out, EvalContext& ctx, std::string_view name,
                           SpecialArgs args);

// The FunctionCallContext of one built-in call made by the evaluator.
class EvalCallContext final : public functions::FunctionCallContext {
 public:
  explicit EvalCallContext(EvalContext& ctx) noexcept : ctx_(&ctx) {}
  // Ready for another call: no criteria area, no lambda.
  void reset(EvalContext& ctx) noexcept {
    ctx_ = &ctx;
    criteria_area_.reset();
    lambda_.reset();
  }
  void set_criteria_area(const Area& area) noexcept { criteria_area_ = area; }
  void set_lambda(LambdaRef lambda) noexcept { lambda_ = std::move(lambda); }
  bool has_criteria_area() const noexcept { return criteria_area_.has_value(); }

  std::uint8_t date_system() const override;
  double now() override;
  double random() override;
  std::uint8_t eval_criteria_cell(std::uint32_t row_offset, std::uint32_t col_offset,
                                  const core::Array& database, std::uint64_t record) override;
  bool budget_exhausted() const override { return ctx_->budget_exhausted; }
  bool has_lambda() const override { return static_cast<bool>(lambda_); }
  std::optional<core::Value> apply_attached_lambda(const core::Value& value) override;

 private:
  EvalContext* ctx_;
  std::optional<Area> criteria_area_;
  LambdaRef lambda_;
};

}  // namespace tabulorix::calc
