// "sheet.move": moving a sheet to another position, or inserting a copy of it there.

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/sheet/sheet_lists.h"
#include "tabulorix/engine/commands/sheets/sheet_tabs.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

constexpr std::size_t kMaxSheetNameChars = 31;

CommandError move_error(std::string message) {
  return CommandError::invalid_params("sheet.move", std::move(message));
}

// The first `count` Unicode scalar values of the text.
std::string_view leading_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) base::utf8_next(text, at);
  return text.substr(0, at);
}

// "Sales (2)", "Sales (3)", …: the first that no sheet bears (ASCII case ignored).
std::string copy_name(const std::vector<base::Arc<model::Sheet>>& sheets, std::string_view source) {
  for (std::uint64_t n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    std::string candidate =
        std::string(leading_chars(source, kMaxSheetNameChars - suffix.size())) + suffix;
    if (!model::sheet_index_by_name(sheets, candidate)) return candidate;
  }
}

// One chart formula text pointed at the copy; the user's spelling stays when nothing changes.
void retarget_chart_formula(std::string& text, std::string_view old_name,
                            std::string_view new_name) {
  std::string_view body = text;
  const bool eq = body.starts_with('=');
  while (body.starts_with('=')) body.remove_prefix(1);
  auto tree = formula::parse_formula(body);
  if (!tree) return;
  const std::string before = formula::formula_to_text(*tree);
  const std::string after = formula::formula_to_text(
      formula::rename_sheet_references(std::move(*tree), old_name, new_name));
  if (after == before) return;
  text = (eq ? "=" : "") + after;
}

void remap_moved_scopes(model::Workbook& wb, std::size_t p, std::size_t d) {
  auto& names = wb.names;
  if (std::none_of(names.begin(), names.end(), [](const auto& n) { return n.scope.has_value(); }))
    return;
  for (auto& n : names.make_mut()) {
    if (!n.scope) continue;
    const std::uint64_t s = *n.scope;
    if (s == p)
      n.scope = d;
    else if (p < s && s <= d)
      n.scope = s - 1;
    else if (d <= s && s < p)
      n.scope = s + 1;
  }
}

CommandResult commit_move_sheet(EngineState& engine, std::size_t p, std::uint64_t to, bool copy) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    const std::size_t count = wb.sheets.size();
    if (p >= count) return std::unexpected(move_error("no such sheet"));
    ctx.structural = true;
    ctx.full_recalc = true;
    ctx.skip_protection = true;
    if (!copy) {
      const std::size_t d = std::size_t(std::min<std::uint64_t>(to, count - 1));
      auto sheet = std::move(wb.sheets[p]);
      wb.sheets.erase(wb.sheets.begin() + std::ptrdiff_t(p));
      wb.sheets.insert(wb.sheets.begin() + std::ptrdiff_t(d), std::move(sheet));
      remap_moved_scopes(wb, p, d);
      wb.active_sheet = std::uint32_t(d);
      return json::Value();
    }
    model::Sheet clone = *wb.sheets[p];
    clone.id = model::next_sheet_id();
    clone.name = copy_name(wb.sheets, wb.sheets[p]->name);
    const std::string& source = wb.sheets[p]->name;
    for (auto& chart : clone.charts) {
      for (auto& series : chart.series) {
        retarget_chart_formula(series.values, source, clone.name);
        for (auto* text : {&series.categories, &series.name, &series.bubble_sizes})
          if (*text) retarget_chart_formula(**text, source, clone.name);
      }
      if (chart.source) retarget_chart_formula(*chart.source, source, clone.name);
    }
    clone.tables.clear();
    const std::size_t objects = clone.charts.size() + clone.images.size() + clone.shapes.size() +
                                clone.slicers.size() + clone.controls.size();
    auto ids = model::allocate_object_ids(wb.sheets, objects);
    if (ids.size() < objects)
      return std::unexpected(move_error("no free object ids are left for the copied objects"));
    std::sort(ids.begin(), ids.end());
    std::size_t next = 0;
    auto give = [&](auto& list) {
      for (auto& object : list) object.id = ids[next++];
    };
    give(clone.charts);
    give(clone.images);
    give(clone.shapes);
    give(clone.slicers);
    give(clone.controls);
    const std::size_t i = std::size_t(std::min<std::uint64_t>(to, count));
    // The copy's own names, in the printer's form even when nothing was renamed.
    std::vector<model::DefinedName> copied;
    for (const auto& n : wb.names) {
      if (!n.scope || *n.scope != p) continue;
      model::DefinedName c = n;
      c.scope = i;
      std::string_view text = n.formula;
      if (text.starts_with('=')) text.remove_prefix(1);
      if (auto tree = formula::parse_formula(text, false, true))
        c.formula = formula::formula_to_text(
            formula::rename_sheet_references(std::move(*tree), source, clone.name));
      copied.push_back(std::move(c));
    }
    const bool shift = std::any_of(wb.names.begin(), wb.names.end(),
                                   [&](const auto& n) { return n.scope && *n.scope >= i; });
    if (shift || !copied.empty()) {
      auto& names = wb.names.make_mut();
      for (auto& n : names)
        if (n.scope && *n.scope >= i) n.scope = *n.scope + 1;
      names.insert(names.end(), std::make_move_iterator(copied.begin()),
                   std::make_move_iterator(copied.end()));
    }
    wb.sheets.insert(wb.sheets.begin() + std::ptrdiff_t(i),
                     base::make_arc<model::Sheet>(std::move(clone)));
    wb.active_sheet = std::uint32_t(i);
    return json::Value();
  });
}

}  // namespace

CommandResult move_sheet_command(EngineState& engine, const json::Value& params) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (d->workbook->protected_structure)
    return std::unexpected(
        CommandError::message("The workbook is protected and cannot be changed."));
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const bool copy = param_bool(params, "copy").value_or(false);
  const auto* obj = params.as_object();
  const json::Value* to = obj ? obj->find("to") : nullptr;
  const auto* n = to ? to->as_number() : nullptr;
  if (!n || n->repr != json::Number::Repr::U64) return std::unexpected(move_error("missing `to`"));
  return commit_move_sheet(engine, *sheet, n->u, copy);
}

}  // namespace tabulorix::engine
