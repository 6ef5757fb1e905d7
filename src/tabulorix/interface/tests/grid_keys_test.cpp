#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.h"
#include "tabulorix/interface/grid/geometry.h"
#include "tabulorix/interface/grid/keys.h"

namespace tabulorix::interface::grid {
namespace {

namespace json = base::json;
using vexil::ui::Key;
using vexil::ui::Modifiers;

Modifiers ctrl() {
  Modifiers m;
  m.ctrl = m.command = true;
  return m;
}
Modifiers ctrl_shift() {
  Modifiers m = ctrl();
  m.shift = true;
  return m;
}

std::string action(Key key, Modifiers mods, const GridKeyContext& c,
                   std::optional<Key> physical = std::nullopt) {
  const auto a = grid_key_action(vexil::ui::event::KeyEvent{key, physical, true, false, mods}, c);
  if (!a) return "nothing";
  return a->command + " " + json::print_value(a->args, json::Layout::Compact);
}

TEST(GridKeys, Table) {
  GridKeyContext plain;
  plain.active = {2, 2};
  plain.page_rows = page_rows(400, 20, 2);
  GridKeyContext rows = plain;
  rows.ranges = {{{2, 0}, {4, kGridCols - 1}}};
  GridKeyContext cols = plain;
  cols.ranges = {{{0, 1}, {kGridRows - 1, 3}}};
  GridKeyContext cells = plain;
  cells.ranges = {{{1, 1}, {3, 2}}};
  GridKeyContext frozen = plain;
  frozen.frozen_rows = 2;
  frozen.frozen_cols = 2;
  GridKeyContext rtl = plain;
  rtl.right_to_left = true;
  GridKeyContext check = plain;
  check.active_is_checkbox = true;
  Modifiers altgr = ctrl();
  altgr.alt = true;

  struct Case {
    Key key;
    Modifiers mods;
    const GridKeyContext* c;
    std::optional<Key> physical;
    std::string out;
  } cases[] = {
      {Key::Quote, ctrl_shift(), &plain, Key::Num4,
       R"~(home.numberFormat {"code":"$#,##0.00_);($#,##0.00)"})~"},
      {Key::Minus, ctrl(), &rows, {}, R"(home.deleteRows {"rows":"3:5"})"},
      {Key::Minus, ctrl(), &cols, {}, R"(home.deleteColumns {"cols":"B:D"})"},
      {Key::Minus, ctrl(), &cells, {}, R"(ui.dialog {"name":"deleteCells"})"},
      {Key::Space, {}, &check, {}, R"(cell.toggleCheckbox {"cell":"C3"})"},
      {Key::Space, {}, &plain, {}, "nothing"},
      {Key::Home, ctrl(), &frozen, {}, R"(selection.set {"cell":"C3"})"},
      {Key::Home, ctrl(), &plain, {}, R"(selection.set {"cell":"A1"})"},
      {Key::PageDown, {}, &plain, {}, R"(selection.move {"dc":0,"dr":10})"},
      {Key::ArrowLeft, {}, &rtl, {}, R"(selection.move {"dc":1,"dr":0})"},
      {Key::ArrowLeft, {}, &plain, {}, R"(selection.move {"dc":-1,"dr":0})"},
      {Key::Q, altgr, &plain, {}, "nothing"},
      {Key::Z, ctrl(), &plain, Key::Y, "edit.redo {}"},
      {Key::Enter, Modifiers::make_shift(), &plain, {}, R"(selection.move {"dc":0,"dr":-1})"},
      {Key::Delete, {}, &plain, {}, "edit.clearContents {}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(action(c.key, c.mods, *c.c, c.physical), c.out)
        << vexil::ui::key_name(c.key) << " " << c.out;
}

}  // namespace
}  // namespace tabulorix::interface::grid
