#include "tabulorix/engine/commands/edit/selection.h"

#include <gtest/gtest.h>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

void put(model::Workbook& wb, std::string_view a1, double x, std::size_t sheet = 0) {
  auto at = core::parse_cell_a1(a1);
  model::set_cell_value(model::sheet_make_mut(wb, sheet), at->row, at->col, core::Value::number(x));
}

void select(EngineState& e, std::string_view range, std::string_view active = {}) {
  std::string p = std::string(R"~({"range":")~") + std::string(range) + "\"";
  if (!active.empty()) p += std::string(R"~(,"active":")~") + std::string(active) + "\"";
  p += "}";
  ASSERT_FALSE(run(e, "selection.set", p).starts_with("error")) << p;
}

TEST(Selection, SetSwitchesSheetsAndKeepsAreas) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  model::sheet_make_mut(wb, 0).merges.push_back(core::RangeRef{{1, 1}, {2, 2}});
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "selection.set", R"~({"range":"A1:B2,D4","active":"D4"})~"),
            R"~({"active":"D4","selection":"A1:C3,D4"})~");
  EXPECT_EQ(active_document_or_null(e)->selection.anchor, (core::CellRef{3, 3}));
  EXPECT_EQ(run(e, "selection.set", R"~({"range":"Sheet2!A1:B2"})~"),
            R"~({"active":"A1","selection":"A1:B2"})~");
  EXPECT_EQ(snapshot_active_sheet(*active_document_or_null(e)->workbook), 1u);
  EXPECT_TRUE(run(e, "selection.set", R"~({"range":"Nope!A1"})~").starts_with("error"));
}

TEST(Selection, PlainMovesAndJumps) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.merges.push_back(core::RangeRef{{0, 0}, {2, 1}});                            // A1:B3
  for (std::uint32_t r = 4; r <= 6; ++r) s.rows.get_or_insert(r).hidden = true;  // rows 5-7
  put(wb, "E1", 1);
  put(wb, "E2", 1);
  put(wb, "E3", 1);
  put(wb, "E6", 1);
  EngineState e = engine_with(std::move(wb));
  struct Case {
    const char* from;
    const char* params;
    const char* active;
  } cases[] = {
      {"A1", R"~({"dr":1})~", "A4"},
      {"A1", R"~({"dc":1})~", "C1"},
      {"A4", R"~({"dr":1})~", "A8"},
      {"C1048576", R"~({"dr":1})~", "C1048576"},
      {"C2", R"~({"dr":-1})~", "C1"},
      {"C2", R"~({"dr":1.0})~", "C2"},
      {"E1", R"~({"dr":1,"jump":true})~", "E3"},
      {"E3", R"~({"dr":1,"jump":true})~", "E6"},
      {"E6", R"~({"dr":1,"jump":true})~", "E1048576"},
  };
  for (const Case& c : cases) {
    select(e, c.from);
    std::string r = run(e, "selection.move", c.params);
    EXPECT_EQ(core::cell_to_a1(active_document_or_null(e)->selection.active), c.active)
        << c.from << " " << c.params << " " << r;
  }
}

TEST(Selection, ExtendAndShrink) {
  EngineState e = engine_with(model::new_workbook());
  select(e, "A1");
  run(e, "selection.move", R"~({"dr":1,"extend":true})~");
  EXPECT_EQ(run(e, "selection.move", R"~({"dr":1,"extend":true})~"),
            R"~({"active":"A1","selection":"A1:A3"})~");
  EXPECT_EQ(run(e, "selection.move", R"~({"dr":-1,"extend":true})~"),
            R"~({"active":"A1","selection":"A1:A2"})~");
  select(e, "A3");
  run(e, "selection.move", R"~({"dr":-1,"extend":true})~");
  EXPECT_EQ(run(e, "selection.move", R"~({"dr":-1,"extend":true})~"),
            R"~({"active":"A3","selection":"A1:A3"})~");
  EXPECT_EQ(active_document_or_null(e)->selection.anchor, (core::CellRef{2, 0}));
}

TEST(Selection, ProtectedSheetSkipsLockedCells) {
  model::Workbook wb = model::new_workbook();
  model::Style unlocked = model::style_at(wb.styles, 0);
  unlocked.protection.locked = false;
  const std::uint32_t u = model::intern_style(wb.styles, unlocked);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.protection = model::SheetProtection{};
  s.protection->select_unlocked = true;
  model::set_cell_style(s, 0, 0, u);
  model::set_cell_style(s, 0, 3, u);
  EngineState e = engine_with(std::move(wb));
  active_document_or_null(e)->selection = single_cell_selection({0, 0});
  EXPECT_EQ(run(e, "selection.move", R"~({"dc":1})~"), R"~({"active":"D1","selection":"D1"})~");
  EXPECT_EQ(run(e, "selection.move", R"~({"dc":1})~"), R"~({"active":"D1","selection":"D1"})~");
  EXPECT_EQ(run(e, "selection.set", R"~({"range":"B1"})~"),
            "error: The cell you are trying to change is on a protected sheet that does not allow "
            "selecting it.");
}

TEST(Selection, NextCornerAndRegion) {
  model::Workbook wb = model::new_workbook();
  put(wb, "C3", 1);
  put(wb, "E5", 1);
  EngineState e = engine_with(std::move(wb));
  struct Case {
    const char* range;
    const char* active;
    const char* params;
    const char* expected;
  } cases[] = {
      {"A1:B2", "A2", "{}", R"~({"active":"B1"})~"},
      {"A1:B2", "B1", R"~({"byRow":true})~", R"~({"active":"A2"})~"},
      {"A1:B2", "A1", R"~({"forward":false})~", R"~({"active":"B2"})~"},
  };
  for (const Case& c : cases) {
    select(e, c.range, c.active);
    EXPECT_EQ(run(e, "selection.next", c.params), c.expected) << c.range << c.params;
  }
  select(e, "A1:B2", "A1");
  EXPECT_EQ(run(e, "selection.nextCorner"), R"~({"active":"B1","selection":"A1:B2"})~");
  EXPECT_EQ(run(e, "selection.nextCorner"), R"~({"active":"B2","selection":"A1:B2"})~");
  select(e, "B2");
  EXPECT_EQ(run(e, "selection.currentRegion"), R"~({"selection":"B2:C3"})~");
  EXPECT_EQ(run(e, "edit.selectAll"), R"~({"selection":"A1:XFD1048576"})~");
  select(e, "D4");
  EXPECT_EQ(run(e, "edit.selectAll"), R"~({"selection":"C3:E5"})~");
  EXPECT_EQ(run(e, "edit.selectAll"), R"~({"selection":"A1:XFD1048576"})~");
  select(e, "B2:C3");
  EXPECT_EQ(run(e, "selection.row"), R"~({"selection":"2:3"})~");
  EXPECT_EQ(run(e, "selection.column"), R"~({"selection":"A1:XFD1048576"})~");
  EXPECT_TRUE(active_document_or_null(e)->undo.empty());
}

}  // namespace
}  // namespace tabulorix::engine
