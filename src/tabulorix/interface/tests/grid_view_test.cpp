#include "tabulorix/interface/grid/grid_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/writer.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/tests/grid_fonts.h"
#include "vexil/ui/testing/frame_driver.h"

namespace tabulorix::interface::grid {
namespace {

namespace json = base::json;
using vexil::ui::Pos2;

// The grid alone over an 800×600 screen, with a recording command observer and a pinned clock.
struct Host {
  std::unique_ptr<UiApp> app = app_new(engine::new_engine_state(), {});
  vexil::ui_testing::FrameDriver driver;
  std::vector<std::string> seen;
  double now = 1'000'000;
  Host() {
    engine::new_document(app->engine);
    driver.ctx().set_fonts(grid_test_fonts());
    app->clock = {[this] { return now; }, [this] { return now; }};
    app->command_observer = [this](std::string_view id, const json::Value& a, const json::Value*,
                                   const std::string*) {
      seen.push_back(std::string(id) + " " + json::print_value(a, json::Layout::Compact));
    };
    driver.set_ui([this](vexil::ui::Ui& ui) { grid_show(ui.ctx(), ui, *app); });
    driver.frame();
  }
  // The centre of a cell at zoom 100 with no scroll: headers 28 × 21, cells 51.2 × 16 points.
  static Pos2 cell(std::uint32_t row, std::uint32_t col) {
    return Pos2{28 + (static_cast<float>(col) + 0.5f) * 51.2f,
                21 + (static_cast<float>(row) + 0.5f) * 16.0f};
  }
  engine::Selection& selection() { return active_doc(*app)->selection; }
};

TEST(GridPointer, PressesSelect) {
  Host h;
  h.driver.click(Host::cell(2, 2));
  ASSERT_EQ(h.seen.size(), 1u);
  EXPECT_EQ(h.seen[0], R"(selection.set {"cell":"C3"})");
  EXPECT_EQ(h.selection().active, (core::CellRef{2, 2}));

  h.now += 1000;
  h.driver.frame();
  h.driver.click(Host::cell(0, 0));
  h.now += 1000;
  h.driver.click(Host::cell(2, 2), vexil::ui::PointerButton::Primary,
                 vexil::ui::Modifiers::make_shift());
  EXPECT_EQ(h.seen.back(), R"(selection.set {"active":"A1","range":"A1:C3"})");

  // Column and row headers select whole lines.
  h.now += 1000;
  h.driver.click(Pos2{28 + 1.5f * 51.2f, 10});
  EXPECT_EQ(h.seen.back(), R"(selection.set {"active":"B1","range":"B1:B1048576"})");
  h.now += 1000;
  h.driver.click(Pos2{10, 21 + 3.5f * 16});
  EXPECT_EQ(h.seen.back(), R"(selection.set {"active":"A4","range":"A4:XFD4"})");
}

TEST(GridPointer, CommandPressAddsAndRemovesRanges) {
  const std::vector<core::RangeRef> two = {{{0, 0}, {1, 1}}, {{4, 4}, {5, 5}}};
  struct Case {
    core::CellRef cell;
    std::string args;
  } cases[] = {
      {{4, 4}, R"({"range":"A1:B2"})"},
      {{0, 1}, R"({"range":"E5:F6"})"},
      {{9, 9}, R"({"active":"J10","range":"A1:B2,E5:F6,J10"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json::print_value(press_selection_args(two, {4, 4}, {4, 4}, c.cell, false, true),
                                json::Layout::Compact),
              c.args);
}

TEST(GridPointer, DoubleClickOpensTheEditorOnlyWithin450ms) {
  for (double gap : {449.0, 450.0}) {
    Host h;
    h.driver.click(Host::cell(1, 1));
    h.now += gap;
    h.driver.click(Host::cell(1, 1));
    EXPECT_EQ(h.app->cell_edit.has_value(), gap < 450) << gap;
    EXPECT_EQ(h.seen.size(), gap < 450 ? 1u : 2u) << gap;
  }
}

TEST(GridPointer, DragExtendsTheSelection) {
  Host h;
  h.driver.drag(Host::cell(1, 1), Host::cell(4, 3), 4);
  EXPECT_EQ(h.seen.front(), R"(selection.set {"cell":"B2"})");
  EXPECT_EQ(h.seen.back(), R"(selection.set {"active":"B2","range":"B2:D5"})");
  ASSERT_EQ(h.selection().ranges.size(), 1u);
  EXPECT_EQ(h.selection().ranges[0], (core::RangeRef{{1, 1}, {4, 3}}));
}

TEST(GridKeys, ArrowsMoveAndKeepTheActiveCellInView) {
  Host h;
  h.driver.press(vexil::ui::Key::ArrowDown);
  EXPECT_EQ(h.seen.back(), R"(selection.move {"dc":0,"dr":1})");
  h.driver.press(vexil::ui::Key::ArrowRight, vexil::ui::Modifiers::make_shift());
  EXPECT_EQ(h.seen.back(), R"(selection.move {"dc":1,"dr":0,"extend":true})");
  // A cell below the view: the grid scrolls so that it ends 2 points above the bottom edge.
  for (int i = 0; i < 40; ++i) h.driver.press(vexil::ui::Key::ArrowDown);
  h.driver.frame();
  const auto [sx, sy] = sheet_scroll_offset(*h.app);
  EXPECT_EQ(sx, 0);
  const float bottom_of_41 = 21 + (42 * 20 - sy) * 0.8f;
  EXPECT_NEAR(bottom_of_41, 600 - kScrollBarSize - 2, 0.01f);
}

TEST(GridDrags, ColumnResizeIsOneCommandAndOneUndoStep) {
  EXPECT_EQ(resize_tip(false, 75), "Width: 10.00 (75 pixels)");
  EXPECT_EQ(resize_tip(false, 64), "Width: 8.43 (64 pixels)");
  EXPECT_EQ(resize_tip(true, 20), "Height: 15.00 (20 pixels)");

  Host h;
  const std::size_t undo_before = active_doc(*h.app)->undo.size();
  const float edge = 28 + 128 * 0.8f;  // B's right edge
  h.driver.drag(Pos2{edge, 10}, Pos2{edge + 11 * 0.8f, 10}, 40);
  ASSERT_EQ(h.seen.size(), 1u);
  EXPECT_EQ(h.seen[0], R"(home.columnWidth {"cols":"B:B","width":75})");
  EXPECT_EQ(active_doc(*h.app)->undo.size(), undo_before + 1);
  EXPECT_FLOAT_EQ(model::column_width(*active_doc(*h.app)->workbook->sheets[0], 1), 75);

  // Rows: 3 points of slop; Escape during the drag changes nothing.
  Host r;
  const float row_edge = 21 + 3 * 16;  // row 3's bottom
  r.driver.move(Pos2{10, row_edge + 2.5f});
  r.driver.frame({vexil::ui::event::PointerButtonEvent{
      Pos2{10, row_edge + 2.5f}, vexil::ui::PointerButton::Primary, true, {}}});
  r.driver.move(Pos2{10, row_edge + 30});
  r.driver.press(vexil::ui::Key::Escape);
  r.driver.frame({vexil::ui::event::PointerButtonEvent{
      Pos2{10, row_edge + 30}, vexil::ui::PointerButton::Primary, false, {}}});
  EXPECT_TRUE(r.seen.empty());

  // A double click on a boundary autofits the line.
  Host d;
  d.driver.click(Pos2{edge, 10});
  d.now += 300;
  d.driver.click(Pos2{edge, 10});
  ASSERT_EQ(d.seen.size(), 1u);
  EXPECT_EQ(d.seen[0], R"(home.autofitColumnWidth {"cols":"B:B"})");

  const std::vector<core::RangeRef> cols_b_d = {{{0, 1}, {kGridRows - 1, 3}}};
  auto [cmd, args] = resize_command(cols_b_d, false, 2, 80.4);
  EXPECT_EQ(cmd, "home.columnWidth");
  EXPECT_EQ(json::print_value(args, json::Layout::Compact), R"({"cols":"B:D","width":80})");
  auto [cmd2, args2] = resize_command(cols_b_d, true, 4, 30);
  EXPECT_EQ(cmd2 + " " + json::print_value(args2, json::Layout::Compact),
            R"(home.rowHeight {"height":30,"rows":"5:5"})");
}

TEST(GridMenus, OpenOnSecondaryClickAndCloseByTheirRules) {
  Host h;
  auto menu_open = [&] {
    return h.driver.ctx()
               .data()
               .get_or_default<GridViewState>(vexil::ui::Id::from_source("tabulorix.grid"))
               .menu.kind != GridMenuState::Kind::Closed;
  };
  h.driver.click(Host::cell(3, 3), vexil::ui::PointerButton::Secondary);
  EXPECT_EQ(h.seen.back(), R"(selection.set {"cell":"D4"})");
  h.driver.frame();
  EXPECT_TRUE(menu_open());  // the opening click does not close it
  h.driver.press(vexil::ui::Key::Escape);
  EXPECT_FALSE(menu_open());

  h.driver.click(Pos2{10, 21 + 5.5f * 16}, vexil::ui::PointerButton::Secondary);
  EXPECT_EQ(h.seen.back(), R"(selection.set {"range":"A6:XFD6"})");
  h.driver.frame();
  ASSERT_TRUE(menu_open());
  ASSERT_TRUE(h.driver.click_widget(vexil::ui::WidgetRole::MenuItem, "Hide"));
  EXPECT_EQ(h.seen.back(), R"(home.hideRows {"rows":"6:6"})");
  EXPECT_FALSE(menu_open());
}

TEST(GridScroll, LimitsAndWheel) {
  model::Sheet s = model::new_sheet("S");
  const GridLayouts l = grid_layouts_for_sheet(s);
  const auto [x, y] = clamp_grid_scroll(s, l, 1e12f, -5);
  EXPECT_FLOAT_EQ(x, 16'364 * 64.0f);
  EXPECT_EQ(y, 0);
  EXPECT_FLOAT_EQ(clamp_grid_scroll(s, l, 0, 1e12f).second, 1'048'536 * 20.0f);
  EXPECT_EQ(clamp_grid_scroll(s, l, NAN, NAN), (std::pair<float, float>{0, 0}));

  Host h;
  h.driver.move(Host::cell(3, 3));
  h.driver.wheel({0, -40});
  h.driver.frame();
  EXPECT_FLOAT_EQ(sheet_scroll_offset(*h.app).second, 50);
}

}  // namespace
}  // namespace tabulorix::interface::grid
