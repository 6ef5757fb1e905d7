#include "tabulorix/calc/eval/function_call.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>

#include "base/saturating.h"
#include "tabulorix/calc/eval/basic_forms.h"
#include "tabulorix/calc/eval/cell_form.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/getpivotdata.h"
#include "tabulorix/calc/eval/index_forms.h"
#include "tabulorix/calc/eval/lambda_forms.h"
#include "tabulorix/calc/eval/lazy_forms.h"
#include "tabulorix/calc/eval/offset_forms.h"
#include "tabulorix/calc/eval/reference_forms.h"
#include "tabulorix/calc/eval/subtotal_forms.h"
#include "tabulorix/calc/eval/sum_fast_path.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;
using functions::FunctionArg;

namespace {

#define TBX_NOINLINE __attribute__((noinline))

void eval_now(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_volatile_form(out, ctx, "NOW", args);
}
void eval_today(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_volatile_form(out, ctx, "TODAY", args);
}
void eval_rand(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_volatile_form(out, ctx, "RAND", args);
}
void eval_randbetween(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_volatile_form(out, ctx, "RANDBETWEEN", args);
}
void eval_randarray(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_volatile_form(out, ctx, "RANDARRAY", args);
}

// Sorted by name (byte order) for the binary search of find_special_form.
constexpr SpecialForm kSpecialForms[] = {
    {"AGGREGATE", ArityRule::Range, 3, UINT32_MAX, eval_aggregate},
    {"AREAS", ArityRule::Range, 1, UINT32_MAX, eval_areas},
    {"BYCOL", ArityRule::Range, 2, 2, eval_bycol},
    {"BYROW", ArityRule::Range, 2, 2, eval_byrow},
    {"CELL", ArityRule::Range, 1, UINT32_MAX, eval_cell},
    {"CHOOSE", ArityRule::Range, 2, UINT32_MAX, eval_choose},
    {"COLUMN", ArityRule::Range, 0, UINT32_MAX, eval_column},
    {"COLUMNS", ArityRule::Range, 1, 1, eval_columns},
    {"FORMULATEXT", ArityRule::Range, 0, UINT32_MAX, eval_formulatext},
    {"GETPIVOTDATA", ArityRule::Range, 0, UINT32_MAX, eval_getpivotdata},
    {"GROUPBY", ArityRule::Range, 0, UINT32_MAX, eval_groupby, true},
    {"IF", ArityRule::Range, 1, 3, eval_if},
    {"IFERROR", ArityRule::Range, 2, 2, eval_iferror},
    {"IFNA", ArityRule::Range, 2, 2, eval_ifna},
    {"IFS", ArityRule::EvenAtLeast, 2, UINT32_MAX, eval_ifs},
    {"INDEX", ArityRule::Range, 1, 4, eval_index},
    {"INDIRECT", ArityRule::Range, 0, UINT32_MAX, eval_indirect},
    {"ISFORMULA", ArityRule::Range, 0, UINT32_MAX, eval_isformula},
    {"ISOMITTED", ArityRule::Range, 0, UINT32_MAX, eval_isomitted},
    {"ISREF", ArityRule::Range, 0, UINT32_MAX, eval_isref},
    {"LAMBDA", ArityRule::Range, 1, UINT32_MAX, eval_lambda},
    {"LET", ArityRule::OddAtLeast, 3, UINT32_MAX, eval_let},
    {"MAKEARRAY", ArityRule::Range, 3, 3, eval_makearray},
    {"MAP", ArityRule::Range, 2, UINT32_MAX, eval_map},
    {"NOW", ArityRule::Range, 0, UINT32_MAX, eval_now, true},
    {"OFFSET", ArityRule::Range, 0, UINT32_MAX, eval_offset},
    {"PIVOTBY", ArityRule::Range, 0, UINT32_MAX, eval_pivotby, true},
    {"RAND", ArityRule::Range, 0, UINT32_MAX, eval_rand, true},
    {"RANDARRAY", ArityRule::Range, 0, UINT32_MAX, eval_randarray, true},
    {"RANDBETWEEN", ArityRule::Range, 0, UINT32_MAX, eval_randbetween, true},
    {"REDUCE", ArityRule::Range, 3, 3, eval_reduce},
    {"ROW", ArityRule::Range, 0, UINT32_MAX, eval_row},
    {"ROWS", ArityRule::Range, 1, 1, eval_rows},
    {"SCAN", ArityRule::Range, 3, 3, eval_scan},
    {"SHEET", ArityRule::Range, 0, UINT32_MAX, eval_sheet},
    {"SHEETS", ArityRule::Range, 0, UINT32_MAX, eval_sheets},
    {"SUBTOTAL", ArityRule::Range, 2, UINT32_MAX, eval_subtotal},
    {"SWITCH", ArityRule::Range, 3, UINT32_MAX, eval_switch},
    {"TEXT", ArityRule::Range, 2, 2, eval_text_form},
    {"TODAY", ArityRule::Range, 0, UINT32_MAX, eval_today, true},
    {"TRIMRANGE", ArityRule::Range, 1, 3, eval_trimrange},
    {"XLOOKUP", ArityRule::Range, 0, UINT32_MAX, eval_xlookup, true},
};

consteval bool special_forms_sorted() {
  for (std::size_t i = 1; i < std::size(kSpecialForms); ++i)
    if (!(kSpecialForms[i - 1].name < kSpecialForms[i].name)) return false;
  return true;
}
static_assert(special_forms_sorted(), "kSpecialForms must stay sorted by name");

bool arity_ok(const SpecialForm& form, std::size_t n) noexcept {
  switch (form.rule) {
    case ArityRule::Range:
      return n >= form.min_args && n <= form.max_args;
    case ArityRule::EvenAtLeast:
      return n >= form.min_args && n % 2 == 0;
    case ArityRule::OddAtLeast:
      return n >= form.min_args && n % 2 == 1;
  }
  return false;
}

using ArgList = absl::InlinedVector<FunctionArg, 4>;

struct Shape {
  std::uint64_t rows;
  std::uint64_t cols;
};

std::optional<Shape> shape_of(const EvalResult& r) {
  if (r.is_reference()) {
    if (r.areas().size() != 1) return std::nullopt;
    return Shape{r.areas()[0].rows(), r.areas()[0].cols()};
  }
  if (r.is_lambda()) return std::nullopt;
  if (r.value().is_array()) {
    constexpr std::uint64_t kCap = 4'294'967'295ull;
    const auto& a = r.value().as_array();
    return Shape{std::min<std::uint64_t>(a.rows, kCap), std::min<std::uint64_t>(a.cols, kCap)};
  }
  return Shape{1, 1};
}

// Turns one evaluated argument into a FunctionArg (multi-area references as one 1 × n row).
void to_function_arg(FunctionArg& arg, EvalContext& ctx, EvalResult r, bool missing_node) {
  if (r.is_reference()) {
    arg.from_reference = true;
    if (r.areas().size() <= 1) {
      eval_result_to_value(arg.value, ctx, std::move(r));
      return;
    }
    std::vector<Value> cells;
    for (const Area& a : r.areas()) {
      Value v;
      read_area(v, ctx, a);
      if (v.is_array()) {
        const auto& data = v.as_array().data;
        cells.insert(cells.end(), data.begin(), data.end());
      } else {
        cells.push_back(std::move(v));
      }
    }
    arg.value = Value::array(core::array_row(std::move(cells)));
    return;
  }
  if (r.is_lambda()) {
    arg.value = Value::error(ErrorKind::Calc);
    return;
  }
  arg.value = std::move(r.value());
  arg.explicit_empty = arg.value.is_empty() && !missing_node;
}

}  // namespace

// Working storage of one registry call. Kept in the EvalContext and reused, so that the frame of
// invoke_named_function, which stays on the stack while its arguments are evaluated, is small.
struct CallScratch {
  explicit CallScratch(EvalContext& ctx) : call(ctx) {}
  EvalCallContext call;
  ArgList list;
  EvalResult result;  // the argument being evaluated
  std::optional<Shape> first_shape;
  std::uint64_t charge = 0;
  bool attach_index_2 = false;
  bool attach_index_3 = false;
  bool reshape_third = false;
  bool database = false;
};

namespace {

class ScratchLease {
 public:
  explicit ScratchLease(EvalContext& ctx) : ctx_(ctx) {
    if (ctx.call_scratch_used == ctx.call_scratch.size()) {
      ctx.call_scratch.emplace_back(new CallScratch(ctx));
    }
    scratch_ = ctx.call_scratch[ctx.call_scratch_used++].get();
  }
  ~ScratchLease() { --ctx_.call_scratch_used; }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  CallScratch& get() noexcept { return *scratch_; }

 private:
  EvalContext& ctx_;
  CallScratch* scratch_;
};

TBX_NOINLINE const functions::FunctionDef* find_function(EvalContext& ctx, std::string_view name) {
  const functions::FunctionRegistry& registry = ctx.functions();
  const functions::FunctionDef* fn_spec = registry.find_exact(name);
  return fn_spec ? fn_spec : registry.lookup(name);
}

// A name the registry lacks may hold a lambda (a local or a defined name).
TBX_NOINLINE void call_name_as_lambda(EvalResult& out, EvalContext& ctx, std::string_view name,
                                      SpecialArgs args) {
  EvalResult callee;
  eval_name(callee, ctx, name);
  if (callee.is_lambda()) {
    LambdaRef lambda = callee.lambda();
    apply_lambda_to_args(out, ctx, lambda, args);
  } else if (callee.is_error()) {
    out = std::move(callee);
  } else {
    out = EvalResult::error(ErrorKind::Name);
  }
}

TBX_NOINLINE void begin_call(CallScratch& s, EvalContext& ctx,
                             const functions::FunctionDef& fn_spec, std::size_t count) {
  s.call.reset(ctx);
  s.list.assign(count, FunctionArg{});
  s.first_shape.reset();
  s.charge = 0;
  const std::string_view name = fn_spec.name;
  s.attach_index_2 = name == "GROUPBY";
  s.attach_index_3 = name == "PIVOTBY";
  s.reshape_third = count == 3 && (name == "SUMIF" || name == "AVERAGEIF");
  s.database = fn_spec.category == functions::FunctionCategory::Database;
}

// Turns the evaluated argument i (in s.result) into its FunctionArg.
TBX_NOINLINE void take_argument(CallScratch& s, EvalContext& ctx, std::size_t i, bool missing) {
  EvalResult& r = s.result;
  if (r.is_lambda() && ((s.attach_index_2 && i == 2) || (s.attach_index_3 && i == 3))) {
    s.call.set_lambda(r.lambda());
    s.list[i] = FunctionArg{};
    s.charge = base::saturating_add<std::uint64_t>(s.charge, 1);
    return;
  }
  if (s.reshape_third) {
    if (i == 0) {
      s.first_shape = shape_of(r);
    } else if (i == 2 && s.first_shape && r.is_reference() && r.areas().size() == 1) {
      // The sum range takes the shape of the criteria range, from its own top-left cell.
      Area& a = r.areas()[0];
      a.end_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          std::uint64_t(a.start_row) + s.first_shape->rows - 1, core::kLastRow));
      a.end_col = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          std::uint64_t(a.start_col) + s.first_shape->cols - 1, core::kLastCol));
    }
  }
  if (s.database && i == 2 && r.is_reference() && r.areas().size() == 1) {
    s.call.set_criteria_area(r.areas()[0]);
  }
  to_function_arg(s.list[i], ctx, std::move(r), missing);
  const Value& v = s.list[i].value;
  s.charge =
      base::saturating_add<std::uint64_t>(s.charge, v.is_array() ? v.as_array().data.size() : 1);
}

TBX_NOINLINE void finish_call(EvalResult& out, CallScratch& s, EvalContext& ctx,
                              const functions::FunctionDef& fn_spec, std::size_t count) {
  if (!charge_steps(ctx, s.charge)) {
    out = EvalResult::error(ErrorKind::Calc);
    return;
  }
  if (count > functions::kMaxCallArguments) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  Value result;
  functions::call_function_lifted(
      result, fn_spec, std::span<const FunctionArg>(s.list.data(), count), count, s.call);
  const bool had_criteria_area = s.call.has_criteria_area();
  s.list.clear();  // release argument values now, not at the next call
  s.result = Value();
  s.call.reset(ctx);
  if (s.database && had_criteria_area && ctx.budget_exhausted) {
    out = EvalResult::error(ErrorKind::Calc);
    return;
  }
  out = std::move(result);
}

}  // namespace

void CallScratchDeleter::operator()(CallScratch* p) const noexcept { delete p; }

const SpecialForm* find_special_form(std::string_view name) noexcept {
  auto it = std::lower_bound(std::begin(kSpecialForms), std::end(kSpecialForms), name,
                             [](const SpecialForm& f, std::string_view n) { return f.name < n; });
  if (it == std::end(kSpecialForms) || it->name != name) return nullptr;
  return it;
}

bool is_evaluator_special_name(std::string_view name) noexcept {
  return find_special_form(name) != nullptr;
}

bool is_evaluator_only_name(std::string_view name) noexcept {
  const SpecialForm* form = find_special_form(name);
  return form && !form->registry_too;
}

void eval_function_call(EvalResult& out, EvalContext& ctx, std::string_view name,
                        SpecialArgs args) {
  if (const SpecialForm* form = find_special_form(name)) {
    if (!arity_ok(*form, args.size())) {
      out = EvalResult::error(ErrorKind::Value);
      return;
    }
    form->fn(out, ctx, args);
    return;
  }
  invoke_named_function(out, ctx, name, args);
}

void invoke_named_function(EvalResult& out, EvalContext& ctx, std::string_view name,
                           SpecialArgs args) {
  const functions::FunctionDef* fn_spec = find_function(ctx, name);
  if (!fn_spec) return call_name_as_lambda(out, ctx, name, args);
  const std::size_t count = args.size();
  if (count < fn_spec->min_args || count > fn_spec->max_args) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  if (auto m = sum_fast_path_mode(fn_spec->name)) return eval_sum_fast_path(out, ctx, *m, args);

  ScratchLease lease(ctx);
  CallScratch& s = lease.get();
  begin_call(s, ctx, *fn_spec, count);
  for (std::size_t i = 0; i < count; ++i) {
    eval_expr(s.result, ctx, *args[i]);
    take_argument(s, ctx, i, args[i]->is<formula::MissingNode>());
  }
  finish_call(out, s, ctx, *fn_spec, count);
}

std::uint8_t EvalCallContext::date_system() const { return workbook_date_system(*ctx_); }
double EvalCallContext::now() { return ctx_->host->now(); }
double EvalCallContext::random() {
  ++ctx_->unrepeatable_events;
  return ctx_->host->random();
}

std::uint8_t EvalCallContext::eval_criteria_cell(std::uint32_t row_offset, std::uint32_t col_offset,
                                                 const core::Array& database,
                                                 std::uint64_t record) {
  if (!criteria_area_) return 2;
  const Area& area = *criteria_area_;
  const std::uint64_t row = std::uint64_t(area.start_row) + row_offset;
  const std::uint64_t col = std::uint64_t(area.start_col) + col_offset;
  if (row > area.end_row || col > area.end_col || row > core::kLastRow || col > core::kLastCol) {
    return 2;
  }
  const CriteriaCell key{area.sheet, static_cast<std::uint32_t>(row),
                         static_cast<std::uint32_t>(col)};
  for (const CriteriaCell& c : ctx_->criteria_stack)
    if (c == key) return 0;
  const model::Workbook& wb = ctx_->host->workbook();
  if (area.sheet >= wb.sheets.size()) return 2;
  const model::Cell* cell = model::cell_store_get(wb.sheets[area.sheet]->cells, key.row, key.col);
  if (!cell || !cell->formula) return 2;
  base::Arc<formula::FormulaExpr> tree = model::formula_tree(*cell->formula);
  if (!tree) return 2;
  // The criteria formula is written against the first record.
  const std::int64_t down = record > 0 ? static_cast<std::int64_t>(record - 1) : 0;
  formula::FormulaExpr moved =
      formula::offset_formula_references(formula::clone_formula_tree(*tree), down, 0);

  EvalContext nested(*ctx_->host, area.sheet, key.row, key.col);
  nested.registry = ctx_->registry;
  for (std::size_t c = 0; c < database.cols; ++c) {
    const Value* header = database.at(0, c);
    if (!header || !header->is_text() || header->as_text().empty()) continue;
    const Value* field = record < database.rows ? database.at(record, c) : nullptr;
    nested.locals.push_back(LocalBinding{std::string(header->as_text()), field ? *field : Value()});
  }
  nested.criteria_stack = ctx_->criteria_stack;
  nested.criteria_stack.push_back(key);
  nested.depth = ctx_->depth;
  nested.lambda_depth = ctx_->lambda_depth;
  nested.stack_base = ctx_->stack_base;
  nested.lambda_budget = ctx_->lambda_budget;
  nested.step_budget = ctx_->step_budget;
  Value v;
  eval_to_value(v, nested, moved);
  ctx_->lambda_budget = nested.lambda_budget;
  ctx_->step_budget = nested.step_budget;
  if (nested.budget_exhausted) ctx_->budget_exhausted = true;
  ctx_->unrepeatable_events += nested.unrepeatable_events;
  auto b = core::value_to_bool(core::value_to_scalar(v));
  return b && *b ? 1 : 0;
}

std::optional<Value> EvalCallContext::apply_attached_lambda(const Value& value) {
  if (!lambda_) return std::nullopt;
  if (lambda_->params.size() != 1) return Value::error(ErrorKind::Value);
  std::vector<LocalBinding> bindings;
  bindings.push_back(LocalBinding{lambda_->params[0], value});
  EvalResult r;
  invoke_lambda(r, *ctx_, lambda_, std::move(bindings));
  Value v;
  eval_result_to_value(v, *ctx_, std::move(r));
  if (v.is_array()) {
    const auto& data = v.as_array().data;
    if (data.size() == 1) return data.front();
    return Value::error(ErrorKind::Calc);
  }
  return v;
}

}  // namespace tabulorix::calc
