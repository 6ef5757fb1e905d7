#include "tabulorix/calc/recalc/ad_hoc.h"

#include <algorithm>
#include <expected>
#include <utility>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/recalc/pass_host.h"
#include "tabulorix/calc/recalc/passes.h"
#include "tabulorix/formula/parser.h"

namespace tabulorix::calc {
namespace {

// Holds a host with no formula cells of its own, so every read sees the stored values.
struct AdHocHost {
  explicit AdHocHost(const model::Workbook& workbook)
      : host(workbook, no_formulas, rng, pass_now(std::nullopt)) {}
  FormulaCells no_formulas;
  std::uint64_t rng = kAdHocRngState;
  PassHost host;
};

std::expected<formula::FormulaExpr, formula::FormulaParseError> parse_ad_hoc(
    std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return formula::parse_formula(text);
}

}  // namespace

core::Value eval_formula(const model::Workbook& workbook, std::uint64_t sheet, std::uint32_t row,
                         std::uint32_t col, const formula::FormulaExpr& expr,
                         const functions::FunctionRegistry* registry) {
  AdHocHost h(workbook);
  h.host.registry = registry;
  EvalContext ctx(h.host, sheet, row, col);
  ctx.registry = registry;
  EvalResult result;
  eval_expr(result, ctx, expr);
  core::Value out;
  eval_result_to_value(out, ctx, std::move(result));
  return out;
}

core::Value eval_formula_text(const model::Workbook& workbook, std::uint64_t sheet,
                              std::uint32_t row, std::uint32_t col, std::string_view text,
                              const functions::FunctionRegistry* registry) {
  auto tree = parse_ad_hoc(text);
  if (!tree) return core::Value::error(core::ErrorKind::Name);
  return eval_formula(workbook, sheet, row, col, *tree, registry);
}

IsolatedResult eval_formula_isolated(const model::Workbook& workbook, std::uint64_t sheet,
                                     std::uint32_t row, std::uint32_t col, std::string_view text,
                                     std::uint64_t max_steps,
                                     const functions::FunctionRegistry* registry) {
  IsolatedResult answer;
  auto tree = parse_ad_hoc(text);
  if (!tree) {
    answer.value = core::Value::error(core::ErrorKind::Name);
    return answer;
  }
  AdHocHost h(workbook);
  h.host.registry = registry;
  EvalContext ctx(h.host, sheet, row, col);
  ctx.registry = registry;
  ctx.step_budget = std::min(max_steps, kStepBudget);
  EvalResult result;
  eval_expr(result, ctx, *tree);
  if (ctx.budget_exhausted) {
    answer.kind = IsolatedResult::Kind::Exhausted;
  } else if (result.is_value()) {
    answer.value = std::move(result.value());
  } else if (result.is_reference()) {
    answer.kind = IsolatedResult::Kind::Reference;
    answer.areas = std::move(result.areas());
  } else {
    answer.value = core::Value::error(core::ErrorKind::Calc);
  }
  return answer;
}

}  // namespace tabulorix::calc
