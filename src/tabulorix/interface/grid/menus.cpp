#include "tabulorix/interface/grid/menus.h"

#include <string>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/grid/geometry.h"
#include "vexil/ui/containers.h"
#include "vexil/ui/menu.h"
#include "vexil/ui/ui.h"
#include "vexil/ui/widgets.h"

namespace tabulorix::interface::grid {

namespace json = base::json;
using vexil::ui::Pos2;

namespace {

// The selected whole lines as "2:4,7:7" or "B:D", falling back to the lines the selection spans.
std::string selected_lines(const engine::Selection& sel, bool rows) {
  std::string out;
  for (const core::RangeRef& r : sel.ranges) {
    if (!out.empty()) out += ",";
    out += rows ? lines_a1(true, r.start.row, r.end.row) : lines_a1(false, r.start.col, r.end.col);
  }
  if (out.empty())
    out = rows ? lines_a1(true, sel.active.row, sel.active.row)
               : lines_a1(false, sel.active.col, sel.active.col);
  return out;
}

void run_lines(UiApp& app, const char* command, bool rows) {
  engine::Document* doc = active_doc(app);
  if (!doc) return;
  json::Object a;
  a.set(rows ? "rows" : "cols", json::Value(selected_lines(doc->selection, rows)));
  run_command(app, command, json::Value(std::move(a)));
}

bool cell_menu(vexil::ui::Ui& ui, UiApp& app) {
  if (vexil::ui::menu_item(ui, "Cut")) return copy_to_clipboard(app, true), true;
  if (vexil::ui::menu_item(ui, "Copy")) return copy_to_clipboard(app, false), true;
  if (vexil::ui::menu_item(ui, "Paste")) return paste_from_clipboard(app), true;
  vexil::ui::separator(ui);
  if (vexil::ui::menu_item(ui, "Insert..."))
    return open_dialog(app, "insertCells", json::Object{}), true;
  if (vexil::ui::menu_item(ui, "Delete..."))
    return open_dialog(app, "deleteCells", json::Object{}), true;
  if (vexil::ui::menu_item(ui, "Clear Contents"))
    return run_command(app, "edit.clearContents", json::Object{}), true;
  vexil::ui::separator(ui);
  if (vexil::ui::menu_item(ui, "Format Cells..."))
    return open_dialog(app, "formatCells", json::Object{}), true;
  return false;
}

bool header_menu(vexil::ui::Ui& ui, UiApp& app, bool rows) {
  if (vexil::ui::menu_item(ui, "Cut")) return copy_to_clipboard(app, true), true;
  if (vexil::ui::menu_item(ui, "Copy")) return copy_to_clipboard(app, false), true;
  if (vexil::ui::menu_item(ui, "Paste")) return paste_from_clipboard(app), true;
  vexil::ui::separator(ui);
  if (vexil::ui::menu_item(ui, "Insert"))
    return run_lines(app, rows ? "home.insertRows" : "home.insertColumns", rows), true;
  if (vexil::ui::menu_item(ui, "Delete"))
    return run_lines(app, rows ? "home.deleteRows" : "home.deleteColumns", rows), true;
  if (vexil::ui::menu_item(ui, "Clear Contents"))
    return run_command(app, "edit.clearContents", json::Object{}), true;
  vexil::ui::separator(ui);
  if (vexil::ui::menu_item(ui, rows ? "Row Height..." : "Column Width..."))
    return open_dialog(app, rows ? "rowHeight" : "columnWidth", json::Object{}), true;
  if (vexil::ui::menu_item(ui, "Hide"))
    return run_lines(app, rows ? "home.hideRows" : "home.hideColumns", rows), true;
  if (vexil::ui::menu_item(ui, "Unhide"))
    return run_lines(app, rows ? "home.unhideRows" : "home.unhideColumns", rows), true;
  return false;
}

}  // namespace

void open_grid_menu(GridMenuState& menu, GridMenuState::Kind kind, Pos2 anchor,
                    std::uint64_t frame) {
  menu.kind = kind;
  menu.anchor = anchor;
  menu.opened_frame = frame;
}

void show_grid_menu(vexil::ui::Context& ctx, UiApp& app, GridMenuState& menu, std::uint64_t frame) {
  if (menu.kind == GridMenuState::Kind::Closed) return;
  vexil::ui::Area area;
  area.id = vexil::ui::Id::from_source(menu.kind == GridMenuState::Kind::Cell ? "cell_context"
                                                                              : "header_menu");
  area.pos = menu.anchor;
  area.width = 180.0f;
  bool done = false;
  const GridMenuState::Kind kind = menu.kind;
  const vexil::ui::Response r = area.show(ctx, [&](vexil::ui::Ui& ui) {
    done = kind == GridMenuState::Kind::Cell
               ? cell_menu(ui, app)
               : header_menu(ui, app, kind == GridMenuState::Kind::RowHeader);
  });
  bool outside = false;
  if (frame > menu.opened_frame)
    for (const vexil::ui::PointerEvent& e : ctx.input().pointer().events())
      if (e.kind == vexil::ui::PointerEvent::Kind::Pressed && !r.rect.contains(e.pos))
        outside = true;
  if (done || outside || ctx.input_mut().consume_key({}, vexil::ui::Key::Escape))
    menu.kind = GridMenuState::Kind::Closed;
}

}  // namespace tabulorix::interface::grid
