#include "tabulorix/interface/grid/keys.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/interface/grid/geometry.h"

namespace tabulorix::interface::grid {

namespace json = base::json;
using vexil::ui::Key;

namespace {

KeyAction move(std::int64_t dr, std::int64_t dc, bool extend, bool jump) {
  json::Object a;
  a.set("dr", json::Value::i64(dr));
  a.set("dc", json::Value::i64(dc));
  if (extend) a.set("extend", json::Value(true));
  if (jump) a.set("jump", json::Value(true));
  return {"selection.move", json::Value(std::move(a))};
}

KeyAction with(std::string command, std::initializer_list<std::pair<const char*, json::Value>> kv) {
  json::Object a;
  for (const auto& [k, v] : kv) a.set(k, v);
  return {std::move(command), json::Value(std::move(a))};
}

std::string a1(core::CellRef c) { return core::cell_to_a1(c); }

std::string join_lines(const std::vector<core::RangeRef>& ranges, bool rows) {
  std::string out;
  for (const core::RangeRef& r : ranges) {
    if (!out.empty()) out += ",";
    out += rows ? lines_a1(true, r.start.row, r.end.row) : lines_a1(false, r.start.col, r.end.col);
  }
  return out;
}

}  // namespace

std::int64_t page_rows(float pane_height, float default_row_height, float scale) {
  const float row = default_row_height * scale;
  if (!(row > 0) || !(pane_height > 0)) return 1;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(pane_height / row)));
}

std::optional<KeyAction> grid_key_action(const vexil::ui::event::KeyEvent& e,
                                         const GridKeyContext& c) {
  if (!e.pressed) return std::nullopt;
  const vexil::ui::Modifiers m = e.modifiers;
  const bool ctrl = m.ctrl || m.command;
  if (ctrl && m.alt) return std::nullopt;  // AltGr typing
  // Shortcuts follow the key's place, not the layout's character.
  const Key key = (ctrl && e.physical_key) ? *e.physical_key : e.key;
  const std::int64_t left = c.right_to_left ? 1 : -1;
  switch (key) {
    case Key::ArrowUp:
      return move(-1, 0, m.shift, ctrl);
    case Key::ArrowDown:
      return move(1, 0, m.shift, ctrl);
    case Key::ArrowLeft:
      return move(0, left, m.shift, ctrl);
    case Key::ArrowRight:
      return move(0, -left, m.shift, ctrl);
    case Key::PageUp:
      return move(-c.page_rows, 0, m.shift, false);
    case Key::PageDown:
      return move(c.page_rows, 0, m.shift, false);
    case Key::Enter:
      if (ctrl) return std::nullopt;
      return c.enter_moves_right ? move(0, m.shift ? -1 : 1, false, false)
                                 : move(m.shift ? -1 : 1, 0, false, false);
    case Key::Tab:
      if (ctrl) return std::nullopt;
      return move(0, m.shift ? -1 : 1, false, false);
    case Key::Home: {
      const core::CellRef to = ctrl ? core::CellRef{c.frozen_rows, c.frozen_cols}
                                    : core::CellRef{c.active.row, c.frozen_cols};
      if (m.shift) {
        const core::CellRef lo{std::min(to.row, c.active.row), std::min(to.col, c.active.col)};
        const core::CellRef hi{std::max(to.row, c.active.row), std::max(to.col, c.active.col)};
        return with("selection.set", {{"active", json::Value(a1(c.active))},
                                      {"range", json::Value(a1(lo) + ":" + a1(hi))}});
      }
      return with("selection.set", {{"cell", json::Value(a1(to))}});
    }
    case Key::Space:
      if (ctrl && !m.shift) return with("selection.column", {});
      if (m.shift && !ctrl) return with("selection.row", {});
      if (!ctrl && !m.shift && c.active_is_checkbox)
        return with("cell.toggleCheckbox", {{"cell", json::Value(a1(c.active))}});
      return std::nullopt;
    case Key::Delete:
      if (ctrl) return std::nullopt;
      return with("edit.clearContents", {});
    case Key::Minus:
      if (!ctrl) return std::nullopt;
      if (!c.ranges.empty() && std::all_of(c.ranges.begin(), c.ranges.end(), is_whole_rows))
        return with("home.deleteRows", {{"rows", json::Value(join_lines(c.ranges, true))}});
      if (!c.ranges.empty() && std::all_of(c.ranges.begin(), c.ranges.end(), is_whole_cols))
        return with("home.deleteColumns", {{"cols", json::Value(join_lines(c.ranges, false))}});
      return with("ui.dialog", {{"name", json::Value("deleteCells")}});
    default:
      break;
  }
  if (!ctrl) return std::nullopt;
  if (m.shift) {
    switch (key) {
      case Key::Num4:
        return with("home.numberFormat", {{"code", json::Value("$#,##0.00_);($#,##0.00)")}});
      case Key::Num5:
        return with("home.numberFormat", {{"code", json::Value("0%")}});
      case Key::Num1:
        return with("home.numberFormat", {{"code", json::Value("#,##0.00")}});
      default:
        return std::nullopt;
    }
  }
  switch (key) {
    case Key::C:
      return with("edit.copy", {});
    case Key::X:
      return with("edit.cut", {});
    case Key::V:
      return with("edit.paste", {});
    case Key::Z:
      return with("edit.undo", {});
    case Key::Y:
      return with("edit.redo", {});
    case Key::A:
      return with("edit.selectAll", {});
    case Key::B:
      return with("home.bold", {});
    case Key::I:
      return with("home.italic", {});
    case Key::U:
      return with("home.underline", {});
    default:
      return std::nullopt;
  }
}

}  // namespace tabulorix::interface::grid
