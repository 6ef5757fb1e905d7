#include "tabulorix/model/rewrite.h"

#include <string_view>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/formula_text.h"
#include "tabulorix/model/python_rewrite.h"
#include "tabulorix/model/rule_ranges.h"

namespace tabulorix::model {
namespace {

using formula::FormulaExpr;

constexpr std::string_view kNoSheetName = "[]";

std::string_view skip_equals(std::string_view text) noexcept {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

std::expected<FormulaExpr, formula::FormulaParseError> parse_as(std::string_view body,
                                                                FormulaParseForm form) {
  return form == FormulaParseForm::Union ? formula::parse_formula_union(body)
                                         : formula::parse_formula_plain(body);
}

bool contains_ref_error(const FormulaExpr& tree) {
  bool found = false;
  formula::visit_formula_tree(tree, [&](const FormulaExpr& node) {
    if (const auto* e = node.get_if<formula::ErrorNode>(); e && e->kind == core::ErrorKind::Ref)
      found = true;
  });
  return found;
}

// True when the text parses (leading "=" skipped) to a tree holding a #REF! error.
bool text_has_ref_error(std::string_view text) {
  auto parsed = formula::parse_formula_plain(skip_equals(text));
  return parsed && contains_ref_error(*parsed);
}

// Everything the per-sheet steps need to know about the workbook, taken once.
struct WorkbookNames {
  std::vector<std::pair<std::string, std::optional<std::uint64_t>>> defined;  // lower case, scope
  std::vector<std::string> tables;                                            // lower case
};

// A series name is rewritten only when it reads as a formula: "=…", a sheet-qualified reference,
// or the name of a defined name visible from this sheet. Anything else is a literal label.
bool series_name_is_formula(std::string_view name, const WorkbookNames& names,
                            std::uint32_t sheet) {
  std::string_view t = base::trim_white_space(name);
  if (t.empty()) return false;
  if (t.front() == '=' || t.find('!') != std::string_view::npos) return true;
  const std::string lower = base::to_lower(t);
  for (const auto& [n, scope] : names.defined)
    if (n == lower && (!scope || *scope == sheet)) return true;
  return false;
}

// A pivot source that names a table of the workbook is not a formula.
bool pivot_source_is_table(std::string_view source, const WorkbookNames& names) {
  std::string_view t = base::trim_white_space(skip_equals(base::trim_white_space(source)));
  const std::string lower = base::to_lower(t);
  for (const auto& n : names.tables)
    if (n == lower) return true;
  return false;
}

// The formula texts of each holder, in visiting order. `Item` is the record, const for the trial;
// `fn` receives each text (std::string, const or not).
template <class Item, class Fn>
void each_cond_format_text(Item& cf, Fn&& fn) {
  auto value_kind = [&](auto& v) {
    if (auto* f = v.template get_if<CfValueKind::Formula>()) fn(f->formula);
  };
  auto& rule = cf.rule;
  if (auto* r = rule.template get_if<CfRule::CellIs>()) {
    fn(r->a);
    if (r->b) fn(*r->b);
  } else if (auto* e = rule.template get_if<CfRule::Expression>()) {
    fn(e->formula);
  } else if (auto* s = rule.template get_if<CfRule::ColorScale>()) {
    for (auto& stop : s->stops) value_kind(stop.first);
  } else if (auto* d = rule.template get_if<CfRule::DataBar>()) {
    value_kind(d->min);
    value_kind(d->max);
  } else if (auto* i = rule.template get_if<CfRule::IconSet>()) {
    for (auto& t : i->thresholds) value_kind(t);
  }
}

template <class Item, class Fn>
void each_validation_text(Item& v, Fn&& fn) {
  fn(v.f1);
  if (v.f2) fn(*v.f2);
}

template <class Item, class Fn>
void each_series_text(Item& s, const WorkbookNames& names, std::uint32_t sheet, Fn&& fn) {
  fn(s.values);
  if (s.categories) fn(*s.categories);
  if (s.bubble_sizes) fn(*s.bubble_sizes);
  if (s.name && series_name_is_formula(*s.name, names, sheet)) fn(*s.name);
}

template <class Item, class Fn>
void each_sparkline_text(Item& s, Fn&& fn) {
  fn(s.source);
}

template <class Item, class Fn>
void each_pivot_text(Item& p, const WorkbookNames& names, Fn&& fn) {
  if (!pivot_source_is_table(p.source, names)) fn(p.source);
}

template <class Item, class Fn>
void each_control_text(Item& c, Fn&& fn) {
  if (c.link) fn(*c.link);
}

class SheetRewriter {
 public:
  SheetRewriter(const RewriteContext& context, const RewriteRule& rule)
      : context_(context), rule_(rule) {}

  // Trial: would any text of the list change? Only copies of single texts are rewritten.
  template <class T, class Each>
  bool list_changes(const std::vector<T>& list, Each&& each) const {
    bool changed = false;
    for (const T& item : list) {
      each(item, [&](const std::string& text) {
        if (changed) return;
        std::string trial = text;
        changed = rewrite(trial);
      });
      if (changed) return true;
    }
    return false;
  }

  // The list with every text rewritten, or none when nothing changes.
  template <class T, class Each>
  std::optional<std::vector<T>> rewritten_list(const std::vector<T>& list, Each&& each) const {
    if (!list_changes(list, each)) return std::nullopt;
    std::vector<T> copy = list;
    for (T& item : copy) each(item, [&](std::string& text) { rewrite(text); });
    return copy;
  }

  bool rewrite(std::string& text) const {
    return rewrite_formula_text(text, context_, rule_, FormulaParseForm::Plain);
  }

 private:
  const RewriteContext& context_;
  const RewriteRule& rule_;
};

struct CellChange {
  std::uint32_t row;
  std::uint32_t col;
  base::Arc<CellFormula> formula;
};

// A new cell formula record from a tree, keeping the old record's array range and dynamic flag.
base::Arc<CellFormula> replacement_formula(const CellFormula& old, FormulaExpr tree) {
  CellFormula f = formula_from_tree(std::move(tree));
  f.array = old.array;
  f.dynamic = old.dynamic;
  return share_formula(std::move(f));
}

// Puts new formula records into their cells (bands made the sheet's own); value, style and Python
// record stay.
void apply_cell_changes(Sheet& sheet, std::vector<CellChange>& changes) {
  for (auto& ch : changes)
    if (Cell* c = cell_store_get_mut(sheet.cells, ch.row, ch.col))
      c->formula = std::move(ch.formula);
}

template <class T>
void replace_if(std::vector<T>& target, std::optional<std::vector<T>>& replacement) {
  if (replacement) target = std::move(*replacement);
}

// The LAMBDA-name rule over one tree; `lambdas` is not empty.
FormulaExpr apply_lambda_names(FormulaExpr tree, const std::vector<std::string>& lambdas) {
  return formula::rewrite_formula_tree(std::move(tree), [&](FormulaExpr node) {
    if (auto* call = node.get_if<formula::CallNode>()) {
      for (const auto& name : lambdas) {
        if (base::ascii_eq_ignore_case(call->name, name)) {
          call->name = name;
          break;
        }
      }
    }
    return node;
  });
}

}  // namespace

bool rewrite_formula_text(std::string& text, const RewriteContext& context, const RewriteRule& rule,
                          FormulaParseForm form) {
  const std::string_view body = skip_equals(text);
  auto parsed = parse_as(body, form);
  if (!parsed) return false;
  std::string before;
  formula::print_formula(before, *parsed);
  FormulaExpr after_tree = rule(std::move(*parsed), context);
  std::string after;
  formula::print_formula(after, after_tree);
  if (after == before) return false;
  const bool had_equals = body.size() != text.size();
  text = had_equals ? "=" + after : std::move(after);
  return true;
}

void rewrite_formulas_in_workbook(Workbook& workbook, const RewriteRule& rule) {
  std::vector<std::string> sheet_names;
  sheet_names.reserve(workbook.sheets.size());
  for (const auto& s : workbook.sheets) sheet_names.push_back(s->name);

  // The shared name list is copied only when a definition changes.
  for (std::size_t i = 0; i < workbook.names.size(); ++i) {
    const DefinedName& dn = workbook.names[i];
    RewriteContext ctx{dn.scope, std::string(kNoSheetName)};
    if (dn.scope && *dn.scope < sheet_names.size()) ctx.sheet_name = sheet_names[*dn.scope];
    std::string text = dn.formula;
    if (rewrite_formula_text(text, ctx, rule, FormulaParseForm::Union))
      workbook.names.make_mut()[i].formula = std::move(text);
  }

  WorkbookNames names;
  for (const auto& dn : workbook.names)
    names.defined.emplace_back(base::to_lower(dn.name), dn.scope);
  for (const auto& s : workbook.sheets)
    for (const auto& t : s->tables) names.tables.push_back(base::to_lower(t.name));

  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    const Sheet& sheet = *workbook.sheets[i];
    const auto index = static_cast<std::uint32_t>(i);
    const RewriteContext ctx{index, sheet_names[i]};
    const SheetRewriter rw(ctx, rule);

    std::vector<CellChange> cells;
    cell_store_for_each(sheet.cells, [&](std::uint32_t row, std::uint32_t col, const Cell& cell) {
      if (!cell.formula) return;
      auto result = rewrite_cell_formula(*cell.formula, [&](FormulaExpr tree) {
        return std::optional<FormulaExpr>(rule(std::move(tree), ctx));
      });
      if (auto* tree = std::get_if<FormulaExpr>(&result))
        cells.push_back({row, col, replacement_formula(*cell.formula, std::move(*tree))});
    });

    auto cond_formats = rw.rewritten_list(
        sheet.cond_formats, [](auto& cf, auto&& fn) { each_cond_format_text(cf, fn); });
    auto validations = rw.rewritten_list(sheet.validations,
                                         [](auto& v, auto&& fn) { each_validation_text(v, fn); });

    // Charts: the trial covers the source and the series texts; in the copy a source that the
    // rule turns into #REF! (and that held none before) is dropped.
    std::optional<std::vector<Chart>> charts;
    auto chart_texts = [&](auto& chart, auto&& fn) {
      if (chart.source) fn(*chart.source);
      for (auto& s : chart.series) each_series_text(s, names, index, fn);
    };
    if (rw.list_changes(sheet.charts, chart_texts)) {
      charts = sheet.charts;
      for (Chart& chart : *charts) {
        for (Series& s : chart.series)
          each_series_text(s, names, index, [&](std::string& t) { rw.rewrite(t); });
        if (!chart.source) continue;
        const bool had_ref = text_has_ref_error(*chart.source);
        if (rw.rewrite(*chart.source) && !had_ref && text_has_ref_error(*chart.source))
          chart.source.reset();
      }
    }

    auto sparklines =
        rw.rewritten_list(sheet.sparklines, [](auto& s, auto&& fn) { each_sparkline_text(s, fn); });
    auto pivots =
        rw.rewritten_list(sheet.pivots, [&](auto& p, auto&& fn) { each_pivot_text(p, names, fn); });
    auto controls =
        rw.rewritten_list(sheet.controls, [](auto& c, auto&& fn) { each_control_text(c, fn); });

    if (cells.empty() && !cond_formats && !validations && !charts && !sparklines && !pivots &&
        !controls)
      continue;
    Sheet& target = sheet_make_mut(workbook, i);
    apply_cell_changes(target, cells);
    replace_if(target.cond_formats, cond_formats);
    replace_if(target.validations, validations);
    replace_if(target.charts, charts);
    replace_if(target.sparklines, sparklines);
    replace_if(target.pivots, pivots);
    replace_if(target.controls, controls);
  }
}

FormulaExpr apply_edits_to_formula(FormulaExpr tree, std::string_view host_sheet,
                                   std::string_view edited_sheet,
                                   std::span<const formula::RefEdit> edits) {
  for (const auto& edit : edits)
    tree = formula::adjust_formula_references(std::move(tree), host_sheet, edited_sheet, edit);
  return tree;
}

std::optional<core::RangeRef> transform_range(const core::RangeRef& range,
                                              const formula::RefEdit& edit) {
  constexpr std::uint32_t kLastRow = 1048575, kLastCol = 16383;
  const std::uint32_t r0 = std::min(range.start.row, range.end.row);
  const std::uint32_t r1 = std::max(range.start.row, range.end.row);
  const std::uint32_t c0 = std::min(range.start.col, range.end.col);
  const std::uint32_t c1 = std::max(range.start.col, range.end.col);
  if (r1 > kLastRow || c1 > kLastCol) return std::nullopt;
  formula::RefNode ref;
  if (c0 == 0 && c1 == kLastCol) {
    ref.shape = formula::RefShape::rows(r0, false, r1, false);
  } else if (r0 == 0 && r1 == kLastRow) {
    ref.shape = formula::RefShape::columns(c0, false, c1, false);
  } else {
    ref.shape = formula::RefShape::area({r0, static_cast<std::uint16_t>(c0), false, false},
                                        {r1, static_cast<std::uint16_t>(c1), false, false});
  }
  auto moved = formula::adjust_reference_for_edit(ref, edit);
  if (!moved) return std::nullopt;
  const auto& sh = moved->shape;
  switch (sh.kind) {
    case formula::RefShape::Kind::Rows:
      return core::RangeRef{{std::min(sh.first.row, sh.second.row), 0},
                            {std::max(sh.first.row, sh.second.row), kLastCol}};
    case formula::RefShape::Kind::Columns:
      return core::RangeRef{{0, std::min<std::uint32_t>(sh.first.col, sh.second.col)},
                            {kLastRow, std::max<std::uint32_t>(sh.first.col, sh.second.col)}};
    case formula::RefShape::Kind::Cell:
      return core::RangeRef{{sh.first.row, sh.first.col}, {sh.first.row, sh.first.col}};
    case formula::RefShape::Kind::Area:
      break;
  }
  return core::RangeRef{
      {std::min(sh.first.row, sh.second.row), std::min<std::uint32_t>(sh.first.col, sh.second.col)},
      {std::max(sh.first.row, sh.second.row),
       std::max<std::uint32_t>(sh.first.col, sh.second.col)}};
}

std::expected<void, RewriteError> check_python_code_length(const PyCode& code,
                                                           std::string_view sheet,
                                                           std::uint32_t row, std::uint32_t col) {
  if (python_formula_fits(code.code)) return {};
  return std::unexpected(RewriteError{
      "The edit would make the Python code in " + core::quote_sheet_name(sheet) + "!" +
      core::column_letters(col) + std::to_string(static_cast<std::uint64_t>(row) + 1) +
      " longer than the workbook format's 8192-character formula limit, so nothing was changed. "
      "Shorten the code first."});
}

namespace {

bool is_line_or_cell_edit(const formula::RefEdit& e) {
  return !std::holds_alternative<formula::MoveBlock>(e) &&
         !std::holds_alternative<formula::MoveBlockToSheet>(e);
}

// Legacy array ranges of the edited sheet follow the line and cell edits; moves leave them.
void rewrite_array_ranges(Workbook& workbook, std::string_view sheet,
                          std::span<const formula::RefEdit> edits) {
  if (std::none_of(edits.begin(), edits.end(), is_line_or_cell_edit)) return;
  std::size_t index = workbook.sheets.size();
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
    if (base::ascii_eq_ignore_case(workbook.sheets[i]->name, sheet)) {
      index = i;
      break;
    }
  if (index == workbook.sheets.size()) return;
  Sheet& target = sheet_make_mut(workbook, index);
  for (auto& item : legacy_array_formula_cells(target.cells)) {
    std::optional<core::RangeRef> range = item.formula->array;
    for (const auto& edit : edits) {
      if (!is_line_or_cell_edit(edit)) continue;
      range = transform_range(*range, edit);
      if (!range) break;
    }
    if (range == item.formula->array) continue;
    CellFormula replaced{item.formula->text, item.formula->tree, range, item.formula->dynamic};
    if (Cell* c = cell_store_get_mut(target.cells, item.row, item.col))
      c->formula = share_formula(std::move(replaced));
  }
}

}  // namespace

std::expected<void, RewriteError> rewrite_workbook_refs(Workbook& workbook, std::string_view sheet,
                                                        std::span<const formula::RefEdit> edits) {
  if (edits.empty()) return {};
  const std::string edited(sheet);
  rewrite_formulas_in_workbook(workbook, [&](FormulaExpr tree, const RewriteContext& context) {
    return apply_edits_to_formula(std::move(tree), context.sheet_name, edited, edits);
  });
  rewrite_array_ranges(workbook, sheet, edits);
  if (auto refusal = rewrite_python_cells_in_workbook(
          workbook, PyCellsMoved{edited, {edits.begin(), edits.end()}}))
    return std::unexpected(RewriteError{std::move(*refusal)});
  return {};
}

bool is_lambda_definition(const DefinedName& name) {
  constexpr std::string_view kLambda = "LAMBDA(";
  std::string_view body = base::trim_start_white_space(skip_equals(name.formula));
  return body.size() >= kLambda.size() &&
         base::ascii_eq_ignore_case(body.substr(0, kLambda.size()), kLambda);
}

std::vector<std::string> lambda_definition_names(const std::vector<DefinedName>& names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (is_lambda_definition(n)) out.push_back(n.name);
  return out;
}

FormulaExpr rewrite_tree_with_names(const std::vector<DefinedName>& names, FormulaExpr tree) {
  const auto lambdas = lambda_definition_names(names);
  if (lambdas.empty()) return tree;
  return apply_lambda_names(std::move(tree), lambdas);
}

void rewrite_loaded_formulas(Workbook& workbook) {
  const auto lambdas = lambda_definition_names(workbook.names);
  if (lambdas.empty()) return;

  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    std::vector<CellChange> cells;
    cell_store_for_each(
        workbook.sheets[i]->cells, [&](std::uint32_t row, std::uint32_t col, const Cell& cell) {
          if (!cell.formula) return;
          auto original = formula_tree(*cell.formula);
          if (!original) return;
          FormulaExpr renamed = apply_lambda_names(formula::clone_formula_tree(*original), lambdas);
          if (!formula::formula_tree_eq(renamed, *original))
            cells.push_back({row, col, replacement_formula(*cell.formula, std::move(renamed))});
        });
    if (!cells.empty()) apply_cell_changes(sheet_make_mut(workbook, i), cells);
  }

  for (std::size_t i = 0; i < workbook.names.size(); ++i) {
    auto parsed = formula::parse_formula_union(workbook.names[i].formula);
    if (!parsed) continue;
    FormulaExpr renamed = apply_lambda_names(formula::clone_formula_tree(*parsed), lambdas);
    if (formula::formula_tree_eq(renamed, *parsed)) continue;
    std::string& text = workbook.names.make_mut()[i].formula;
    text.clear();
    formula::print_formula(text, renamed);
  }
}

}  // namespace tabulorix::model
