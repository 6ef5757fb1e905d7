#include "tabulorix/engine/commands/sheets/sheet_tabs.h"

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/engine/commands/sheet/sheet_lists.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/python_rewrite.h"
#include "tabulorix/model/rewrite.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

CommandError structure_protected() {
  return CommandError::message("The workbook is protected and cannot be changed.");
}

std::expected<void, CommandError> check_structure(EngineState& engine) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (d->workbook->protected_structure) return std::unexpected(structure_protected());
  return {};
}

std::expected<void, CommandError> check_last_visible(const Document& d) {
  const auto& sheets = d.workbook->sheets;
  const auto visible = std::count_if(sheets.begin(), sheets.end(), [](const auto& s) {
    return s->visibility == model::SheetVisibility::Visible;
  });
  if (visible < 2)
    return std::unexpected(
        CommandError::message("A workbook must contain at least one visible worksheet."));
  return {};
}

// Structural edits of the sheet list renumber sheets: the calculation state is rebuilt and the
// locked-cell check (which compares sheets by position) does not apply.
void mark_sheet_list_edit(EditContext& ctx) {
  ctx.structural = true;
  ctx.full_recalc = true;
  ctx.skip_protection = true;
}

std::optional<std::uint64_t> non_negative_integer(const json::Value& params, std::string_view key) {
  const auto* obj = params.as_object();
  const json::Value* v = obj ? obj->find(key) : nullptr;
  const auto* n = v ? v->as_number() : nullptr;
  if (!n || n->repr != json::Number::Repr::U64) return std::nullopt;
  return n->u;
}

// (sheet name, range text) of "[book]Sheet!A1:B2"; none without "!" or with an empty part.
std::optional<std::pair<std::string, std::string>> parse_sheet_range_ref(std::string_view text) {
  text = base::trim_white_space(text);
  if (text.starts_with('[')) {
    auto close = text.find(']');
    if (close != std::string_view::npos) text.remove_prefix(close + 1);
  }
  auto bang = text.find('!');
  if (bang == std::string_view::npos) return std::nullopt;
  std::string_view sheet = base::trim_white_space(text.substr(0, bang));
  std::string_view range = base::trim_white_space(text.substr(bang + 1));
  if (sheet.empty() || range.empty()) return std::nullopt;
  return std::pair{core::unquote_sheet_name(sheet), std::string(range)};
}

void shift_name_scopes(model::Workbook& wb, std::size_t from, std::int64_t by) {
  bool any = std::any_of(wb.names.begin(), wb.names.end(),
                         [&](const auto& n) { return n.scope && *n.scope >= from; });
  if (!any) return;
  for (auto& n : wb.names.make_mut())
    if (n.scope && *n.scope >= from) n.scope = std::uint64_t(std::int64_t(*n.scope) + by);
}

CommandResult commit_insert_sheet(EngineState& engine, std::optional<std::uint64_t> before,
                                  const std::string& name) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    std::uint64_t position = before ? *before : std::uint64_t(wb.active_sheet) + 1;
    position = std::min<std::uint64_t>(position, wb.sheets.size());
    wb.sheets.insert(wb.sheets.begin() + std::ptrdiff_t(position),
                     base::make_arc<model::Sheet>(model::new_sheet(name)));
    shift_name_scopes(wb, position, 1);
    wb.active_sheet = std::uint32_t(position);
    ctx.selection = default_selection();
    mark_sheet_list_edit(ctx);
    return json::Value(json::Number::from_u64(position));
  });
}

}  // namespace

CommandResult insert_sheet_command(EngineState& engine, const json::Value& params) {
  if (auto ok = check_structure(engine); !ok) return std::unexpected(ok.error());
  Document* d = active_document_or_null(engine);
  const auto& sheets = d->workbook->sheets;
  auto given = param_str(params, "name");
  std::string name = given ? std::string(*given) : model::next_sheet_name(sheets);
  if (auto bad = model::validate_sheet_name(sheets, name, std::nullopt))
    return std::unexpected(CommandError::message(*bad));
  const std::uint64_t doc_id = d->id;
  auto r = commit_insert_sheet(engine, non_negative_integer(params, "before"), name);
  if (!r) return r;
  const std::uint64_t position = r->as_number()->u;
  if (Document* doc = find_document(engine, doc_id)) {
    auto& list = doc->sheet_selections;
    list.insert(list.begin() + std::ptrdiff_t(std::min<std::uint64_t>(position, list.size())),
                default_selection());
  }
  json::Object out;
  out.set("index", json::Value(json::Number::from_u64(position)));
  out.set("name", json::Value(name));
  return json::Value(std::move(out));
}

CommandResult delete_sheet_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  if (auto ok = check_structure(engine); !ok) return std::unexpected(ok.error());
  Document* d = active_document_or_null(engine);
  if (auto ok = check_last_visible(*d); !ok) return std::unexpected(ok.error());
  const std::size_t i = *sheet;
  const std::uint64_t doc_id = d->id;
  std::vector<std::string> names;
  for (const auto& s : d->workbook->sheets) names.push_back(s->name);
  const std::string deleted = checked_at(names, i);
  auto r = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    if (i >= wb.sheets.size()) return std::unexpected(no_such_sheet());
    wb.sheets.erase(wb.sheets.begin() + std::ptrdiff_t(i));
    drop_sheet_names(wb.names.make_mut(), i);
    model::rewrite_formulas_in_workbook(
        wb, [&](formula::FormulaExpr tree, const model::RewriteContext&) {
          return formula::remove_sheet_references(std::move(tree), deleted, names);
        });
    if (auto refusal =
            model::rewrite_python_cells_in_workbook(wb, model::PySheetDeleted{deleted, names}))
      return std::unexpected(CommandError::message(*refusal));
    shift_name_scopes(wb, i + 1, -1);
    const std::size_t a = wb.active_sheet, n = wb.sheets.size();
    if (a >= n || a > i) wb.active_sheet = std::uint32_t(std::min(a == 0 ? 0 : a - 1, n - 1));
    ctx.selection = default_selection();
    mark_sheet_list_edit(ctx);
    return json::Value();
  });
  if (!r) return r;
  if (Document* doc = find_document(engine, doc_id); doc && i < doc->sheet_selections.size())
    doc->sheet_selections.erase(doc->sheet_selections.begin() + std::ptrdiff_t(i));
  return json::Value();
}

CommandResult rename_sheet_command(EngineState& engine, const json::Value& params) {
  if (auto ok = check_structure(engine); !ok) return std::unexpected(ok.error());
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto given = param_str(params, "name");
  if (!given)
    return std::unexpected(CommandError::invalid_params("sheet.rename", "missing `name`"));
  const std::string name(base::trim_white_space(*given));
  const Document* d = active_document_or_null(engine);
  if (auto bad = model::validate_sheet_name(d->workbook->sheets, name, *sheet))
    return std::unexpected(CommandError::message(*bad));
  const std::size_t i = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    if (i >= wb.sheets.size()) return std::unexpected(no_such_sheet());
    const std::string old = wb.sheets[i]->name;
    model::sheet_make_mut(wb, i).name = name;
    model::rewrite_formulas_in_workbook(
        wb, [&](formula::FormulaExpr tree, const model::RewriteContext&) {
          return formula::rename_sheet_references(std::move(tree), old, name);
        });
    // Pivot charts name the sheet their pivot table stands on.
    for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
      auto retarget = [&](const model::Chart& c) -> std::optional<std::string> {
        if (!c.pivot) return std::nullopt;
        auto parts = parse_sheet_range_ref(*c.pivot);
        if (!parts || !base::ascii_eq_ignore_case(parts->first, old)) return std::nullopt;
        return core::quote_sheet_name(name) + "!" + parts->second;
      };
      const auto& charts = wb.sheets[s]->charts;
      if (std::none_of(charts.begin(), charts.end(),
                       [&](const auto& c) { return retarget(c).has_value(); }))
        continue;
      for (auto& c : model::sheet_make_mut(wb, s).charts)
        if (auto text = retarget(c)) c.pivot = std::move(*text);
    }
    if (auto refusal =
            model::rewrite_python_cells_in_workbook(wb, model::PySheetRenamed{old, name}))
      return std::unexpected(CommandError::message(*refusal));
    mark_sheet_list_edit(ctx);
    return json::Value();
  });
}

CommandResult hide_sheet_command(EngineState& engine, const json::Value& params) {
  if (auto ok = check_structure(engine); !ok) return std::unexpected(ok.error());
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  if (auto ok = check_last_visible(*active_document_or_null(engine)); !ok)
    return std::unexpected(ok.error());
  const std::size_t i = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::Workbook& wb = ctx.workbook;
    if (i >= wb.sheets.size()) return std::unexpected(no_such_sheet());
    model::sheet_make_mut(wb, i).visibility = model::SheetVisibility::Hidden;
    if (wb.active_sheet == i) {
      auto it = std::find_if(wb.sheets.begin(), wb.sheets.end(), [](const auto& s) {
        return s->visibility == model::SheetVisibility::Visible;
      });
      wb.active_sheet = it == wb.sheets.end() ? 0 : std::uint32_t(it - wb.sheets.begin());
    }
    return json::Value();
  });
}

CommandResult unhide_sheet_command(EngineState& engine, const json::Value& params) {
  if (auto ok = check_structure(engine); !ok) return std::unexpected(ok.error());
  const auto* obj = params.as_object();
  if (obj && obj->find("sheet")) {
    auto sheet = param_sheet(engine, params);
    if (!sheet) return std::unexpected(sheet.error());
    const std::size_t i = *sheet;
    return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
      model::Workbook& wb = ctx.workbook;
      if (i >= wb.sheets.size()) return std::unexpected(no_such_sheet());
      if (wb.sheets[i]->visibility != model::SheetVisibility::Visible)
        model::sheet_make_mut(wb, i).visibility = model::SheetVisibility::Visible;
      wb.active_sheet = std::uint32_t(i);
      return json::Value();
    });
  }
  auto hidden = hidden_sheet_names(active_document_or_null(engine)->workbook->sheets);
  if (hidden.empty()) return std::unexpected(CommandError::message("No sheets are hidden."));
  json::Array list;
  for (auto& n : hidden) list.emplace_back(std::move(n));
  json::Object args;
  args.set("sheets", json::Value(std::move(list)));
  engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::InterfaceAction,
                                                 "unhideSheet", json::Value(std::move(args))});
  return json::Value();
}

CommandResult tab_color_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  std::optional<model::Color> color;
  if (const auto* obj = params.as_object())
    if (const json::Value* v = obj->find("color")) color = param_color(v);
  if (color && color->is_auto()) color.reset();
  const std::size_t i = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, i);
    if (!s) return std::unexpected(s.error());
    (*s)->tab_color = color;
    return json::Value();
  });
}

CommandResult activate_sheet_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto d = active_document(engine);
  if (!d) return std::unexpected(d.error());
  set_active_sheet(**d, *sheet);
  const model::Workbook& wb = *(*d)->workbook;
  const std::size_t active = snapshot_active_sheet(wb);
  json::Object out;
  out.set("sheet", json::Value(json::Number::from_u64(*sheet)));
  out.set("name", json::Value(active < wb.sheets.size() ? checked_at(wb.sheets, active)->name
                                                        : std::string()));
  return json::Value(std::move(out));
}

namespace {

CommandResult step_sheet(EngineState& engine, bool forward) {
  auto d = active_document(engine);
  if (!d) return std::unexpected(d.error());
  const auto& sheets = (*d)->workbook->sheets;
  const std::size_t count = sheets.size();
  // A file may name an active sheet past the last one: step from the last sheet then.
  std::size_t at = std::min<std::size_t>(snapshot_active_sheet(*(*d)->workbook), count);
  auto visible = [&](std::size_t i) {
    return checked_at(sheets, i)->visibility == model::SheetVisibility::Visible;
  };
  std::optional<std::size_t> target;
  if (forward) {
    for (std::size_t i = at + 1; i < count && !target; ++i)
      if (visible(i)) target = i;
  } else {
    for (std::size_t i = at; i-- > 0 && !target;)
      if (visible(i)) target = i;
  }
  if (target) set_active_sheet(**d, *target);
  return json::Value();
}

}  // namespace

CommandResult next_sheet_command(EngineState& engine, const json::Value&) {
  return step_sheet(engine, true);
}

CommandResult previous_sheet_command(EngineState& engine, const json::Value&) {
  return step_sheet(engine, false);
}

}  // namespace tabulorix::engine
