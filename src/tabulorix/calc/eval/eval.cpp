// The recursive walk. eval_expr keeps its own frame small, handles the commonest node kinds
// itself and hands every other kind to a separate function, so that the 400 permitted levels fit
// within the stack guard in every build.
#include "tabulorix/calc/eval/eval.h"

#include <absl/strings/string_view.h>

#include <memory>
#include <string>
#include <tuple>

#include "base/hash.h"
#include "base/saturating.h"
#include "tabulorix/calc/eval/detail/operand_steps.h"
#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/calc/eval/operators.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/names.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;
using formula::FormulaExpr;

const functions::FunctionRegistry& EvalContext::functions() const {
  return registry ? *registry : functions::function_registry();
}

namespace {

#define TBX_NOINLINE __attribute__((noinline))

std::uintptr_t stack_position() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

TBX_NOINLINE void eval_constant(EvalResult& out, const FormulaExpr& node) {
  if (const auto* t = node.get_if<formula::TextNode>())
    out = Value::text(t->text);
  else if (const auto* b = node.get_if<formula::BoolNode>())
    out = Value::boolean(b->value);
  else if (const auto* e = node.get_if<formula::ErrorNode>())
    out = Value::error(e->kind);
  else
    out = Value();
}

TBX_NOINLINE void eval_array_literal(EvalResult& out, EvalContext& ctx,
                                     const formula::ArrayNode& node) {
  std::size_t rows = node.rows.size();
  std::size_t cols = rows ? node.rows.front().size() : 0;
  for (const auto& row : node.rows) {
    if (row.size() != cols) {
      out = EvalResult::error(ErrorKind::Value);
      return;
    }
  }
  if (rows == 0 || cols == 0) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  std::vector<Value> values;
  values.reserve(rows * cols);
  for (const auto& row : node.rows) {
    for (const auto& element : row) {
      Value v;
      eval_to_value(v, ctx, *element);
      values.push_back(std::move(v));
    }
  }
  auto array = core::array_from_values(rows, cols, std::move(values));
  out = array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Value);
}

TBX_NOINLINE void eval_apply(EvalResult& out, EvalContext& ctx, const formula::ApplyNode& node) {
  EvalResult callee;
  eval_expr(callee, ctx, *node.callee);
  if (callee.is_lambda()) {
    LambdaRef lambda = callee.lambda();
    apply_lambda_to_args(out, ctx, lambda, node.args);
  } else if (callee.is_error()) {
    out = std::move(callee);
  } else {
    out = EvalResult::error(ErrorKind::Value);
  }
}

TBX_NOINLINE void eval_call(EvalResult& out, EvalContext& ctx, const formula::CallNode& node) {
  eval_function_call(out, ctx, node.name, node.args);
}

// The node kinds eval_expr does not handle itself.
TBX_NOINLINE void eval_node(EvalResult& out, EvalContext& ctx, const FormulaExpr& node) {
  switch (node.kind()) {
    case formula::ExprKind::Number:
      detail::store_number(out, node.as<formula::NumberNode>().value);
      return;
    case formula::ExprKind::Text:
    case formula::ExprKind::Bool:
    case formula::ExprKind::Error:
    case formula::ExprKind::Missing:
      eval_constant(out, node);
      return;
    case formula::ExprKind::Array:
      eval_array_literal(out, ctx, node.as<formula::ArrayNode>());
      return;
    case formula::ExprKind::Ref:
      resolve_ref_node(out, ctx, node.as<formula::RefNode>());
      return;
    case formula::ExprKind::Name:
      eval_name(out, ctx, node.as<formula::NameNode>().name);
      return;
    case formula::ExprKind::StructRef:
      eval_structured_ref(out, ctx, node.as<formula::StructRefNode>());
      return;
    case formula::ExprKind::Unary: {
      const auto& u = node.as<formula::UnaryNode>();
      eval_unary(out, ctx, u.op, *u.operand);
      return;
    }
    case formula::ExprKind::Binary:
      eval_binary(out, ctx, node.as<formula::BinaryNode>());
      return;
    case formula::ExprKind::Call:
      eval_call(out, ctx, node.as<formula::CallNode>());
      return;
    case formula::ExprKind::Apply:
      eval_apply(out, ctx, node.as<formula::ApplyNode>());
      return;
    case formula::ExprKind::Paren:
      eval_expr(out, ctx, *node.as<formula::ParenNode>().inner);
      return;
  }
}

}  // namespace

namespace {

TBX_NOINLINE void take_stack_base(EvalContext& ctx, std::uintptr_t here) {
  auto base = ctx.host->stack_base();
  ctx.stack_base = base ? *base : here;
}

// The guards' failures, kept out of eval_expr so its frame stays small.
TBX_NOINLINE void stack_exhausted(EvalResult& out, EvalContext& ctx) {
  ++ctx.unrepeatable_events;
  ctx.host->note_stack_exhausted();
  out = Value::error(ErrorKind::Num);
}

TBX_NOINLINE void budget_exhausted(EvalResult& out, EvalContext& ctx) {
  ctx.budget_exhausted = true;
  out = Value::error(ErrorKind::Calc);
}

TBX_NOINLINE void too_deep(EvalResult& out, EvalContext& ctx) {
  ++ctx.unrepeatable_events;
  --ctx.depth;
  out = Value::error(ErrorKind::Num);
}

}  // namespace

void eval_expr(EvalResult& out, EvalContext& ctx, const FormulaExpr& node) {
  const std::uintptr_t here = stack_position();
  if (ctx.depth == 0) take_stack_base(ctx, here);
  const std::uintptr_t used = ctx.stack_base > here ? ctx.stack_base - here : here - ctx.stack_base;
  if (used > kMaxEvalStackBytes) return stack_exhausted(out, ctx);
  if (ctx.step_budget == 0) return budget_exhausted(out, ctx);
  --ctx.step_budget;
  if (++ctx.depth > kMaxEvalDepth) return too_deep(out, ctx);
  // Numbers, parentheses and the numeric unary operators make up most nodes: they are handled
  // here without a further call; operators go straight to their own function. Nothing here may
  // keep locals alive across the recursion.
  switch (node.kind()) {
    case formula::ExprKind::Number:
      detail::store_number(out, std::get_if<formula::NumberNode>(&node.node)->value);
      break;
    case formula::ExprKind::Paren:
      detail::eval_operand(out, ctx, *std::get_if<formula::ParenNode>(&node.node)->inner);
      break;
    case formula::ExprKind::Binary:
      eval_binary(out, ctx, *std::get_if<formula::BinaryNode>(&node.node));
      break;
    case formula::ExprKind::Unary: {
      const auto* u = std::get_if<formula::UnaryNode>(&node.node);
      if (!detail::is_numeric_unary(u->op)) {
        eval_unary(out, ctx, u->op, *u->operand);
        break;
      }
      // The operand is evaluated into `out` itself and changed in place.
      detail::eval_operand(out, ctx, *u->operand);
      if (!detail::numeric_unary_in_place(out, u->op)) detail::apply_numeric_unary(out, ctx, u->op);
      break;
    }
    default:
      eval_node(out, ctx, node);
      break;
  }
  --ctx.depth;
}

bool detail::read_own_sheet_cell(EvalResult& out, EvalContext& ctx, const FormulaExpr& node) {
  const auto& ref = *std::get_if<formula::RefNode>(&node.node);
  if (ref.sheet.kind() != formula::RefSheet::Kind::None ||
      ref.shape.kind != formula::RefShape::Kind::Cell || !leaf_well_within_limits(ctx))
    return false;
  --ctx.step_budget;
  // A single cell is read through cell_value and costs no further steps (read_area).
  out = ctx.host->cell_value(ctx.sheet, ref.shape.first.row, ref.shape.first.col);
  return true;
}

bool charge_steps(EvalContext& ctx, std::uint64_t n) noexcept {
  if (ctx.step_budget < n) {
    ctx.step_budget = 0;
    ctx.budget_exhausted = true;
    return false;
  }
  ctx.step_budget -= n;
  return true;
}

std::optional<std::uint64_t> find_sheet_index(const EvalContext& ctx, std::string_view name) {
  auto i = model::sheet_index_by_name(ctx.host->workbook().sheets, name);
  if (!i) return std::nullopt;
  return static_cast<std::uint64_t>(*i);
}

std::uint8_t workbook_date_system(const EvalContext& ctx) {
  return ctx.host->workbook().date_system == model::DateSystem::D1904 ? 1 : 0;
}

void eval_result_to_value(Value& out, EvalContext& ctx, EvalResult&& result) {
  if (result.is_value()) {
    out = std::move(result.value());
  } else if (result.is_reference()) {
    const AreaList& areas = result.areas();
    if (areas.size() == 1) {
      read_area(out, ctx, areas.front());
    } else {
      out = Value::error(ErrorKind::Value);
    }
  } else {
    out = Value::error(ErrorKind::Calc);
  }
}

void eval_to_value(Value& out, EvalContext& ctx, const FormulaExpr& node) {
  EvalResult r;
  eval_expr(r, ctx, node);
  eval_result_to_value(out, ctx, std::move(r));
}

Area clip_area_to_used(EvalContext& ctx, const Area& area) {
  const model::Workbook& wb = ctx.host->workbook();
  if (area.sheet >= wb.sheets.size()) return area;
  Area a = area;
  auto used = ctx.host->used_extent(area.sheet);
  if (!used) {
    a.end_row = a.start_row;
    a.end_col = a.start_col;
    return a;
  }
  a.end_row = std::min(a.end_row, std::max(a.start_row, used->end.row));
  a.end_col = std::min(a.end_col, std::max(a.start_col, used->end.col));
  return a;
}

void read_area(Value& out, EvalContext& ctx, const Area& area) {
  if (area.is_cell()) {
    out = ctx.host->cell_value(area.sheet, area.start_row, area.start_col);
    return;
  }
  constexpr std::uint64_t kClipAtEdge = 16'384;
  constexpr std::uint64_t kClipAnywhere = 1'048'576;
  Area a = area;
  std::uint64_t n = a.cells();
  bool at_edge = a.end_row == core::kLastRow || a.end_col == core::kLastCol;
  if ((n > kClipAtEdge && at_edge) || n > kClipAnywhere) a = clip_area_to_used(ctx, a);
  n = a.cells();
  if (n > kMaxReadCells) {
    out = Value::error(ErrorKind::Num);
    return;
  }
  if (!charge_steps(ctx, n)) {
    out = Value::error(ErrorKind::Calc);
    return;
  }
  // A table read by many formulas (a column of lookups) is copied once, not once per formula.
  if (n >= kSharedReadCells) {
    if (auto shared = ctx.host->shared_range(a.sheet, area_rect(a))) {
      out = std::move(*shared);
      return;
    }
  }
  std::vector<Value> values = ctx.host->range_values(a.sheet, area_rect(a));
  if (values.size() != n) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  auto array = core::array_from_values(a.rows(), a.cols(), std::move(values));
  out = array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Value);
}

void resolve_ref_node(EvalResult& out, EvalContext& ctx, const formula::RefNode& ref) {
  std::uint64_t first_sheet = ctx.sheet;
  std::uint64_t last_sheet = ctx.sheet;
  if (ref.sheet.kind() != formula::RefSheet::Kind::None) {
    auto a = find_sheet_index(ctx, ref.sheet.first());
    if (!a) {
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    first_sheet = last_sheet = *a;
    if (ref.sheet.kind() == formula::RefSheet::Kind::Range) {
      auto b = find_sheet_index(ctx, ref.sheet.last());
      if (!b) {
        out = EvalResult::error(ErrorKind::Ref);
        return;
      }
      first_sheet = std::min(*a, *b);
      last_sheet = std::max(*a, *b);
    }
  }
  const auto& s = ref.shape;
  Area rect;
  switch (s.kind) {
    case formula::RefShape::Kind::Cell:
      rect = {s.first.row, s.first.col, s.first.row, s.first.col, 0};
      break;
    case formula::RefShape::Kind::Area:
      rect = {std::min(s.first.row, s.second.row), std::min(s.first.col, s.second.col),
              std::max(s.first.row, s.second.row), std::max(s.first.col, s.second.col), 0};
      break;
    case formula::RefShape::Kind::Rows:
      rect = {std::min(s.first.row, s.second.row), 0, std::max(s.first.row, s.second.row),
              core::kLastCol, 0};
      break;
    case formula::RefShape::Kind::Columns:
      rect = {0, std::min(s.first.col, s.second.col), core::kLastRow,
              std::max(s.first.col, s.second.col), 0};
      break;
  }
  AreaList areas;
  for (std::uint64_t sh = first_sheet; sh <= last_sheet; ++sh) {
    rect.sheet = sh;
    areas.push_back(rect);
  }
  out = EvalResult(std::move(areas));
}

struct NameTreeCache {
  // Trees live on the heap: an evaluation in progress keeps using one while names it reaches
  // are added.
  base::FlatMap<std::tuple<const model::DefinedName*, std::uint32_t, std::uint32_t>,
                std::unique_ptr<FormulaExpr>>
      trees;
  // find_defined_name's answers (null: no such name) by scope sheet and exact spelling.
  base::FlatMap<std::uint64_t, base::FlatMap<std::string, const model::DefinedName*>> found;
  // Values of names expanded outside LET and LAMBDA scopes, by record, sheet and cell, with what
  // the expansion cost and where it ran (see EvalContext::reuse_name_values).
  struct NameValue {
    EvalResult result;
    std::uint64_t steps = 0;
    std::uint64_t lambda_calls = 0;
    std::uint64_t depth = 0;
    std::uint64_t lambda_depth = 0;
    std::uintptr_t stack_used = 0;
  };
  base::FlatMap<std::tuple<const model::DefinedName*, std::uint64_t, std::uint32_t, std::uint32_t>,
                NameValue>
      values;
};

void NameTreeCacheDeleter::operator()(NameTreeCache* p) const noexcept { delete p; }

namespace {

// The data body of a table (rows after the header, before the totals); none when empty.
std::optional<std::pair<std::uint32_t, std::uint32_t>> table_body_rows(const model::Table& t) {
  std::uint32_t first = t.range.start.row;
  std::uint32_t last = t.range.end.row;
  std::int64_t data_first = std::int64_t(first) + (t.header_row ? 1 : 0);
  std::int64_t data_last = std::int64_t(last) - (t.totals_row ? 1 : 0);
  if (data_last < data_first) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(data_first), static_cast<std::uint32_t>(data_last)};
}

// The name's formula as a tree placed for the current cell; none when it does not parse. Names
// are read afresh by every evaluation (their text may change between evaluations) and parsed
// once within it; the union operator is allowed at the top level of a name's formula.
TBX_NOINLINE std::unique_ptr<FormulaExpr> name_tree(const EvalContext& ctx,
                                                    const model::DefinedName& name) {
  auto parsed = formula::parse_formula(name.formula, false, true);
  if (!parsed) return nullptr;
  FormulaExpr tree = std::move(*parsed);
  if (formula::has_relative_reference(tree)) {
    // A name's formula is written relative to A1.
    tree = formula::shift_formula_references(std::move(tree), ctx.row, ctx.col);
  }
  return std::make_unique<FormulaExpr>(std::move(tree));
}

// The tree of the name for this evaluation, parsed on its first use; null when it does not parse.
// Keyed by the record itself (the workbook does not change while an evaluation runs) and by the
// cell, which places relative references.
const FormulaExpr* cached_name_tree(EvalContext& ctx, const model::DefinedName& name) {
  if (!ctx.name_trees) ctx.name_trees.reset(new NameTreeCache);
  auto [it, inserted] = ctx.name_trees->trees.try_emplace(std::tuple(&name, ctx.row, ctx.col));
  if (inserted) it->second = name_tree(ctx, name);
  return it->second.get();
}

std::uintptr_t stack_used(const EvalContext& ctx) noexcept {
  const std::uintptr_t here = stack_position();
  return ctx.stack_base > here ? ctx.stack_base - here : here - ctx.stack_base;
}

// Gives the value of an earlier expansion of the name when this use would repeat it exactly: the
// budgets cover its whole cost (so it cannot run out part way), and it runs no deeper, in no more
// nested lambdas and on no more stack (so it cannot meet a limit the first did not).
TBX_NOINLINE bool reuse_name_value(EvalResult& out, EvalContext& ctx,
                                   const model::DefinedName& name, std::uintptr_t stack) {
  if (!ctx.reuse_name_values || !ctx.locals.empty() || !ctx.name_trees) return false;
  auto it = ctx.name_trees->values.find(std::tuple(&name, ctx.sheet, ctx.row, ctx.col));
  if (it == ctx.name_trees->values.end()) return false;
  const NameTreeCache::NameValue& v = it->second;
  if (v.steps > ctx.step_budget || v.lambda_calls > ctx.lambda_budget || ctx.depth > v.depth ||
      ctx.lambda_depth > v.lambda_depth || stack > v.stack_used)
    return false;
  ctx.step_budget -= v.steps;
  ctx.lambda_budget -= v.lambda_calls;
  out = v.result;
  return true;
}

// Names may refer to names: the tree lives on the heap so this frame stays small.
TBX_NOINLINE void eval_defined_name(EvalResult& out, EvalContext& ctx,
                                    const model::DefinedName& name) {
  const std::uintptr_t stack = stack_used(ctx);
  if (reuse_name_value(out, ctx, name, stack)) return;
  const std::uint64_t steps_before = ctx.step_budget;
  const std::uint64_t lambda_budget_before = ctx.lambda_budget;
  const std::uint64_t events_before = ctx.unrepeatable_events;
  if (!charge_steps(ctx, name.formula.size())) {
    out = EvalResult::error(ErrorKind::Calc);
    return;
  }
  const FormulaExpr* tree = cached_name_tree(ctx, name);
  if (!tree) {
    out = EvalResult::error(ErrorKind::Name);
    return;
  }
  const std::uint64_t saved_sheet = ctx.sheet;
  if (name.scope) ctx.sheet = *name.scope;
  eval_expr(out, ctx, *tree);
  ctx.sheet = saved_sheet;
  // A value that hangs on LET or LAMBDA locals, on random draws or on a limit met is not kept;
  // nor is a lambda, which costs nothing to make again.
  if (!ctx.reuse_name_values || !ctx.locals.empty() || ctx.budget_exhausted ||
      ctx.unrepeatable_events != events_before || out.is_lambda())
    return;
  ctx.name_trees->values.insert_or_assign(
      std::tuple(&name, ctx.sheet, ctx.row, ctx.col),
      NameTreeCache::NameValue{out, steps_before - ctx.step_budget,
                               lambda_budget_before - ctx.lambda_budget, ctx.depth,
                               ctx.lambda_depth, stack});
}

}  // namespace

namespace {

// find_defined_name, answered once per evaluation for each spelling and scope: the workbook does
// not change while an evaluation runs.
const model::DefinedName* found_defined_name(EvalContext& ctx, std::string_view name,
                                             std::uint64_t scope_sheet) {
  if (!ctx.name_trees) ctx.name_trees.reset(new NameTreeCache);
  auto& by_text = ctx.name_trees->found[scope_sheet];
  if (auto it = by_text.find(absl::string_view(name.data(), name.size())); it != by_text.end())
    return it->second;
  const model::DefinedName* dn = model::find_defined_name(ctx.host->workbook(), name, scope_sheet);
  by_text.emplace(std::string(name), dn);
  return dn;
}

// Everything a name can stand for except a defined name, which it returns for the caller to
// evaluate (keeping this frame off the stack while names refer to names).
TBX_NOINLINE const model::DefinedName* resolve_name(EvalResult& out, EvalContext& ctx,
                                                    std::string_view text) {
  for (auto it = ctx.locals.rbegin(); it != ctx.locals.rend(); ++it) {
    if (formula::text_eq_ignore_case(it->name, text)) {
      out = it->value;
      return nullptr;
    }
  }
  std::uint64_t scope_sheet = ctx.sheet;
  std::string_view name = text;
  if (auto bang = text.rfind('!'); bang != std::string_view::npos) {
    auto s = find_sheet_index(ctx, text.substr(0, bang));
    if (!s) {
      out = EvalResult::error(ErrorKind::Name);
      return nullptr;
    }
    scope_sheet = *s;
    name = text.substr(bang + 1);
  }
  const model::Workbook& wb = ctx.host->workbook();
  if (const model::DefinedName* dn = found_defined_name(ctx, name, scope_sheet)) return dn;
  if (auto found = model::find_table_by_name(wb.sheets, name)) {
    const model::Table& t = wb.sheets[found->first]->tables[found->second];
    auto body = table_body_rows(t);
    if (!body) {
      out = EvalResult::error(ErrorKind::Name);
      return nullptr;
    }
    out = Area{body->first, t.range.start.col, body->second, t.range.end.col, found->first};
    return nullptr;
  }
  out = EvalResult::error(ErrorKind::Name);
  return nullptr;
}

}  // namespace

void eval_name(EvalResult& out, EvalContext& ctx, std::string_view text) {
  if (const model::DefinedName* dn = resolve_name(out, ctx, text)) eval_defined_name(out, ctx, *dn);
}

void eval_structured_ref(EvalResult& out, EvalContext& ctx, const formula::StructRefNode& ref) {
  const formula::StructRefParts& node = *ref.parts;
  const model::Workbook& wb = ctx.host->workbook();
  const model::Table* table = nullptr;
  std::uint64_t table_sheet = ctx.sheet;
  if (!node.table.empty()) {
    if (auto found = model::find_table_by_name(wb.sheets, node.table)) {
      table = &wb.sheets[found->first]->tables[found->second];
      table_sheet = found->first;
    }
  } else if (ctx.sheet < wb.sheets.size()) {
    table = model::table_at_cell(*wb.sheets[ctx.sheet], ctx.row, ctx.col);
  }
  if (!table) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  const std::uint32_t first = table->range.start.row;
  const std::uint32_t last = table->range.end.row;
  const auto body = table_body_rows(*table);
  using formula::StructItem;
  auto has = [&](StructItem item) {
    for (StructItem i : node.items)
      if (i == item) return true;
    return false;
  };
  std::uint32_t row0 = 0;
  std::uint32_t row1 = 0;
  if (node.items.empty() || (node.items.size() == 1 && node.items[0] == StructItem::Data)) {
    if (!body) {
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    row0 = body->first;
    row1 = body->second;
  } else if (has(StructItem::ThisRow)) {
    if (ctx.row < first || ctx.row > last) {
      out = EvalResult::error(ErrorKind::Value);
      return;
    }
    row0 = row1 = ctx.row;
  } else if (has(StructItem::All)) {
    row0 = first;
    row1 = last;
  } else {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> span;
    auto grow = [&](std::uint32_t a, std::uint32_t b) {
      if (!span)
        span = std::pair{a, b};
      else
        span = std::pair{std::min(span->first, a), std::max(span->second, b)};
    };
    if (has(StructItem::Headers)) {
      if (!table->header_row) {
        out = EvalResult::error(ErrorKind::Ref);
        return;
      }
      grow(first, first);
    }
    if (has(StructItem::Data) && body) grow(body->first, body->second);
    if (has(StructItem::Totals)) {
      if (!table->totals_row) {
        out = EvalResult::error(ErrorKind::Ref);
        return;
      }
      grow(last, last);
    }
    if (!span) {
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    row0 = span->first;
    row1 = span->second;
  }
  std::uint32_t col0 = table->range.start.col;
  std::uint32_t col1 = table->range.end.col;
  if (node.first_column) {
    auto a = model::table_column_index(*table, *node.first_column);
    if (!a) {
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    std::size_t b = *a;
    if (node.last_column) {
      auto found = model::table_column_index(*table, *node.last_column);
      if (!found) {
        out = EvalResult::error(ErrorKind::Ref);
        return;
      }
      b = *found;
    }
    std::size_t lo = std::min(*a, b);
    std::size_t hi = std::max(*a, b);
    col0 = static_cast<std::uint32_t>(table->range.start.col + lo);
    col1 = static_cast<std::uint32_t>(table->range.start.col + hi);
  }
  out = Area{row0, col0, row1, col1, table_sheet};
}

void apply_lambda_to_args(EvalResult& out, EvalContext& ctx, const LambdaRef& lambda,
                          std::span<const formula::ExprBox> args) {
  const std::size_t params = lambda->params.size();
  if (args.size() != params && !(params == 1 && args.empty())) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  std::vector<LocalBinding> bindings;
  bindings.reserve(params);
  for (std::size_t i = 0; i < params; ++i) {
    EvalResult v;
    if (i < args.size() && !args[i]->is<formula::MissingNode>()) eval_expr(v, ctx, *args[i]);
    bindings.push_back(LocalBinding{lambda->params[i], std::move(v)});
  }
  invoke_lambda(out, ctx, lambda, std::move(bindings));
}

void invoke_lambda(EvalResult& out, EvalContext& ctx, const LambdaRef& lambda,
                   std::vector<LocalBinding> bindings) {
  if (ctx.lambda_depth >= kMaxLambdaDepth) {
    ++ctx.unrepeatable_events;
    out = EvalResult::error(ErrorKind::Num);
    return;
  }
  if (ctx.lambda_budget == 0) {
    out = EvalResult::error(ErrorKind::Calc);
    return;
  }
  --ctx.lambda_budget;
  ++ctx.lambda_depth;
  std::vector<LocalBinding> scope;
  scope.reserve(lambda->captured.size() + bindings.size());
  scope.insert(scope.end(), lambda->captured.begin(), lambda->captured.end());
  for (auto& b : bindings) scope.push_back(std::move(b));
  std::swap(scope, ctx.locals);
  eval_expr(out, ctx, lambda->body);
  std::swap(scope, ctx.locals);
  --ctx.lambda_depth;
}

}  // namespace tabulorix::calc
