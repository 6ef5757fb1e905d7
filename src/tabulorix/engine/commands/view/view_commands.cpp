#include "tabulorix/engine/commands/view/view_commands.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/engine/check.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

using Freeze = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// The on/off rule: a boolean "on" wins, anything else toggles.
bool next_on(const json::Value& params, bool current) {
  return param_bool(params, "on").value_or(!current);
}

json::Value on_answer(bool on) {
  json::Object o;
  o.set("on", on);
  return json::Value(std::move(o));
}

CommandResult commit_freeze_panes(EngineState& engine, std::size_t sheet, Freeze freeze) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, sheet);
    if (!s) return std::unexpected(s.error());
    (*s)->freeze = freeze;
    json::Object o;
    if (freeze) {
      json::Array pair;
      pair.push_back(json::Value::u64(freeze->first));
      pair.push_back(json::Value::u64(freeze->second));
      o.set("freeze", json::Value(std::move(pair)));
    } else {
      o.set("freeze", json::Value());
    }
    return json::Value(std::move(o));
  });
}

CommandResult fixed_freeze(EngineState& engine, const json::Value& params, Freeze freeze) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  return commit_freeze_panes(engine, *sheet, freeze);
}

CommandResult freeze_top_row_command(EngineState& engine, const json::Value& params) {
  return fixed_freeze(engine, params, std::pair{1u, 0u});
}
CommandResult freeze_first_column_command(EngineState& engine, const json::Value& params) {
  return fixed_freeze(engine, params, std::pair{0u, 1u});
}
CommandResult unfreeze_panes_command(EngineState& engine, const json::Value& params) {
  return fixed_freeze(engine, params, std::nullopt);
}

enum class SheetFlag : std::uint8_t {
  Gridlines,
  Headings,
  Zeros,
  OutlineSymbols,
  RightToLeft,
  PrintGridlines,
  PrintHeadings
};

bool& sheet_flag(model::Sheet& sheet, SheetFlag flag) {
  switch (flag) {
    case SheetFlag::Gridlines:
      return sheet.show_gridlines;
    case SheetFlag::Headings:
      return sheet.show_headings;
    case SheetFlag::Zeros:
      return sheet.show_zeros;
    case SheetFlag::OutlineSymbols:
      return sheet.show_outline_symbols;
    case SheetFlag::RightToLeft:
      return sheet.right_to_left;
    case SheetFlag::PrintGridlines:
      return sheet.print.gridlines;
    case SheetFlag::PrintHeadings:
      break;
  }
  return sheet.print.headings;
}

CommandResult commit_sheet_view_flag(EngineState& engine, SheetFlag flag,
                                     const json::Value& params) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, ctx.workbook.active_sheet);
    if (!s) return std::unexpected(s.error());
    bool& field = sheet_flag(**s, flag);
    field = next_on(params, field);
    return on_answer(field);
  });
}

template <SheetFlag F>
CommandResult sheet_flag_command(EngineState& engine, const json::Value& params) {
  return commit_sheet_view_flag(engine, F, params);
}

CommandResult show_objects_command(EngineState& engine, const json::Value& params) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    const bool on = next_on(params, ctx.workbook.show_objects != model::ShowObjects::None);
    ctx.workbook.show_objects = on ? model::ShowObjects::All : model::ShowObjects::None;
    return on_answer(on);
  });
}

enum class WorkbookFlag : std::uint8_t { SheetTabs, Horizontal, Vertical };

template <WorkbookFlag F>
CommandResult workbook_flag_command(EngineState& engine, const json::Value& params) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto& view = ctx.workbook.view;
    bool& field = F == WorkbookFlag::SheetTabs    ? view.show_sheet_tabs
                  : F == WorkbookFlag::Horizontal ? view.show_horizontal_scroll
                                                  : view.show_vertical_scroll;
    field = next_on(params, field);
    return on_answer(field);
  });
}

CommandResult zoom_100_command(EngineState& engine, const json::Value&) {
  json::Object o;
  o.set("percent", json::Value::u64(100));
  return set_view_zoom_percent(engine, json::Value(std::move(o)));
}

CommandResult formula_bar_command(EngineState& engine, const json::Value& params) {
  engine.formula_bar_visible = next_on(params, engine.formula_bar_visible);
  return on_answer(engine.formula_bar_visible);
}

}  // namespace

void change_view_state(Document& document, const std::function<void(model::Workbook&)>& change,
                       bool keep_clean) {
  const bool was_clean = !document_modified(document);
  model::Workbook copy = *document.workbook;
  change(copy);
  document.workbook = base::Arc<model::Workbook>::make(std::move(copy));
  if (keep_clean && was_clean) document.saved = document.workbook;
}

CommandResult freeze_panes_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  const auto* obj = params.as_object();
  const bool has_cell = obj && obj->find("cell");
  if (*sheet < wb.sheets.size() && checked_at(wb.sheets, *sheet)->freeze && !has_cell)
    return commit_freeze_panes(engine, *sheet, std::nullopt);
  auto cell = param_cell(engine, params, "cell", *sheet);
  if (!cell) return std::unexpected(cell.error());
  core::CellRef at;
  if (*cell) {
    at = **cell;
  } else {
    if (*sheet != snapshot_active_sheet(wb))
      return std::unexpected(CommandError::invalid_params(
          "view.freezePanes", "missing `cell`: the selection is on the active sheet"));
    at = d->selection.active;
  }
  return commit_freeze_panes(engine, *sheet,
                             at.row == 0 && at.col == 0 ? Freeze() : Freeze({at.row, at.col}));
}

CommandResult set_view_zoom_percent(EngineState& engine, const json::Value& params) {
  auto percent = param_number(params, "percent");
  if (!percent || std::isnan(*percent))
    return std::unexpected(CommandError::invalid_params("view.zoom", "missing `percent`"));
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const auto zoom = std::uint16_t(std::trunc(std::clamp(*percent, 10.0, 400.0)));
  const std::size_t active = snapshot_active_sheet(*d->workbook);
  if (active < d->workbook->sheets.size())
    change_view_state(
        *d, [&](model::Workbook& wb) { model::sheet_make_mut(wb, active).zoom = zoom; }, true);
  json::Object o;
  o.set("zoom", json::Value::u64(zoom));
  return json::Value(std::move(o));
}

std::vector<CommandInfo> view_command_table() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  const MenuPath freeze{"View", "Window", "Freeze Panes"};
  const MenuPath show{"View", "Show"};
  const MenuPath zoom{"View", "Zoom"};
  const MenuPath sheet_options{"Page Layout", "Sheet Options"};
  return {
      with_handler(
          command(
              "view.freezePanes", "Freeze Panes", {}, freeze, needs_workbook, RecordableUndoable,
              R"~({sheet?, cell?: "B2" (rows above and columns left of it freeze); without `cell`, unfreezes a frozen sheet})~"),
          freeze_panes_command),
      with_handler(command("view.freezeTopRow", "Freeze Top Row", {}, freeze, needs_workbook,
                           RecordableUndoable, "{sheet?}"),
                   freeze_top_row_command),
      with_handler(command("view.freezeFirstColumn", "Freeze First Column", {}, freeze,
                           needs_workbook, RecordableUndoable, "{sheet?}"),
                   freeze_first_column_command),
      with_handler(command("view.unfreezePanes", "Unfreeze Panes", {}, freeze, needs_workbook,
                           RecordableUndoable, "{sheet?}"),
                   unfreeze_panes_command),
      with_handler(command("view.gridlines", "Gridlines", {}, show, needs_workbook,
                           RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::Gridlines>),
      with_handler(command("view.headings", "Headings", {}, show, needs_workbook,
                           RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::Headings>),
      with_handler(command("view.showZeros", "Show Zeros", {}, {}, needs_workbook,
                           RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::Zeros>),
      with_handler(command("view.showOutlineSymbols", "Show Outline Symbols", "Ctrl+8", {},
                           needs_workbook, RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::OutlineSymbols>),
      with_handler(command("view.showObjects", "Show Objects", "Ctrl+6", {}, needs_workbook,
                           RecordableUndoable, "{on?}"),
                   show_objects_command),
      with_handler(
          command("view.showSheetTabs", "Show Sheet Tabs", {}, {}, needs_workbook,
                  RecordableUndoable,
                  "{on?} (File \xE2\x80\xBA Options \xE2\x80\xBA Advanced, this workbook; toggles "
                  "without `on`)"),
          workbook_flag_command<WorkbookFlag::SheetTabs>),
      with_handler(command("view.showHorizontalScrollBar", "Show Horizontal Scroll Bar", {}, {},
                           needs_workbook, RecordableUndoable,
                           "{on?} (this workbook; toggles without `on`)"),
                   workbook_flag_command<WorkbookFlag::Horizontal>),
      with_handler(
          command("view.showVerticalScrollBar", "Show Vertical Scroll Bar", {}, {}, needs_workbook,
                  RecordableUndoable, "{on?} (this workbook; toggles without `on`)"),
          workbook_flag_command<WorkbookFlag::Vertical>),
      with_handler(command("view.rightToLeft", "Sheet Right-to-Left", {}, sheet_options,
                           needs_workbook, RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::RightToLeft>),
      with_handler(
          command("view.zoom", "Zoom", {}, zoom, needs_workbook, Recordable, "{percent: 10..400}"),
          set_view_zoom_percent),
      with_handler(command("view.zoom100", "100%", {}, zoom, needs_workbook, Recordable, "{}"),
                   zoom_100_command),
      with_handler(command("view.formulaBar", "Formula Bar", {}, show, always_enabled, ReadOnly,
                           "{on?: bool}"),
                   formula_bar_command),
      with_handler(command("pageLayout.printGridlines", "Print Gridlines", {}, sheet_options,
                           needs_workbook, RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::PrintGridlines>),
      with_handler(command("pageLayout.printHeadings", "Print Headings", {}, sheet_options,
                           needs_workbook, RecordableUndoable, "{on?}"),
                   sheet_flag_command<SheetFlag::PrintHeadings>),
  };
}

}  // namespace tabulorix::engine
