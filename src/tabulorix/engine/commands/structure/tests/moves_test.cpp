#include <gtest/gtest.h>

#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

Document& doc(EngineState& e) { return *active_document_or_null(e); }
const model::Sheet& sheet0(EngineState& e) { return *doc(e).workbook->sheets.at(0); }

std::string row_values(EngineState& e, const char* range) {
  std::string out = run(e, "sheet.read", std::string(R"({"range":")") + range + R"("})");
  auto at = out.find("\"values\":");
  return at == std::string::npos ? out : out.substr(at + 9, out.size() - at - 10);
}

std::string formula_at(EngineState& e, std::uint32_t row, std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(sheet0(e).cells, row, col);
  return c && c->formula ? c->formula->text : "(none)";
}

EngineState numbered() {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "range.setValues", R"({"range":"A1:F1","values":[[1,2,3,4,5,6]]})").substr(0, 1),
            "{");
  return e;
}

TEST(MoveColumns, Moves) {
  EngineState e = numbered();
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"B:C","before":5})"), R"({"cols":"D:E"})");
  EXPECT_EQ(row_values(e, "A1:F1"), "[[1.0,4.0,5.0,2.0,3.0,6.0]]");
  EXPECT_EQ(doc(e).undo.size(), 2u);  // one step
  e = numbered();
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"E:F","before":1})"), R"({"cols":"B:C"})");
  EXPECT_EQ(row_values(e, "A1:F1"), "[[1.0,5.0,6.0,2.0,3.0,4.0]]");
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"A:B","before":16383})"),
            "error: invalid parameters for `sheet.moveColumns`: destination columns are outside "
            "the worksheet");
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"B"})"),
            "error: invalid parameters for `sheet.moveColumns`: missing `before`");

  model::Workbook locked = model::new_workbook();
  model::sheet_make_mut(locked, 0).protection = model::SheetProtection{};
  e = engine_with(std::move(locked));
  for (const char* before : {"1", "2", "3"})
    EXPECT_EQ(run(e, "sheet.moveColumns", std::string(R"({"cols":"B:C","before":)") + before + "}"),
              R"({"cols":"B:C"})");
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"B:C","before":5})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
}

TEST(MoveColumns, EverythingFollows) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::CondFormat cf;
  cf.ranges = {*core::parse_range_a1("B1:B10")};
  model::CfRule::Expression expr;
  expr.formula = "B1>A1";
  cf.rule = expr;
  s.cond_formats = {cf};
  s.cols.set(1, model::LineInfo{100.0f, false, 0, false, std::nullopt, false});
  model::Chart fixed, following;
  fixed.anchor = model::Anchor{{0, 1}, 0, 0, 50, 50, model::AnchorMode::Absolute};
  following.anchor = model::Anchor{{0, 1}, 0, 0, 50, 50, model::AnchorMode::MoveOnly};
  s.charts = {fixed, following};
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "cell.set", R"({"cell":"H1","input":"=B2*2"})"), R"({"cell":"H1","value":"0"})");
  EXPECT_EQ(run(e, "sheet.moveColumns", R"({"cols":"B","before":5})"), R"({"cols":"E:E"})");
  const model::Sheet& after = sheet0(e);
  ASSERT_EQ(after.cond_formats.size(), 1u);
  EXPECT_EQ(core::range_to_a1(after.cond_formats[0].ranges[0]), "E1:E10");
  EXPECT_EQ(after.cond_formats[0].rule.get_if<model::CfRule::Expression>()->formula, "E1>A1");
  EXPECT_EQ(formula_at(e, 0, 7), "E2*2");
  EXPECT_EQ(*after.cols.find(4)->size, 100.0f);
  EXPECT_EQ(after.charts[0].anchor.cell.col, 1u);
  EXPECT_EQ(after.charts[1].anchor.cell.col, 4u);
  EXPECT_EQ(core::range_to_a1(doc(e).selection.ranges[0]), "E:E");
}

TEST(InsertCopiedCells, CopiesAndCuts) {
  auto rows = [] {
    EngineState e = engine_with(model::new_workbook());
    EXPECT_EQ(run(e, "range.setValues",
                  R"({"range":"A1:A10","values":[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]})")
                  .substr(0, 1),
              "{");
    return e;
  };
  EngineState e = rows();
  run(e, "edit.copy", R"({"range":"3:4"})");
  EXPECT_NE(run(e, "home.insertCopiedCells", R"({"at":"A10"})").substr(0, 5), "error");
  EXPECT_EQ(row_values(e, "A9:A13"), "[[9.0],[3.0],[4.0],[10.0],[null]]");
  EXPECT_EQ(core::range_to_a1(doc(e).selection.ranges[0]), "10:11");
  EXPECT_EQ(doc(e).undo.size(), 2u);  // values, then one step

  e = rows();
  run(e, "edit.cut", R"({"range":"3:4"})");
  EXPECT_EQ(run(e, "home.insertCopiedCells", R"({"at":"A4"})"),
            "error: The cut rows or columns can't be inserted inside themselves.");
  EXPECT_NE(run(e, "home.insertCopiedCells", R"({"at":"A10"})").substr(0, 5), "error");
  EXPECT_EQ(core::range_to_a1(doc(e).selection.ranges[0]), "8:9");
  EXPECT_EQ(row_values(e, "A1:A10"),
            "[[1.0],[2.0],[5.0],[6.0],[7.0],[8.0],[9.0],[3.0],[4.0],[10.0]]");
  EXPECT_FALSE(e.clipboard.has_value());

  e = rows();
  run(e, "edit.cut", R"({"range":"8:9"})");
  EXPECT_NE(run(e, "home.insertCopiedCells", R"({"at":"A3"})").substr(0, 5), "error");
  EXPECT_EQ(core::range_to_a1(doc(e).selection.ranges[0]), "3:4");
  EXPECT_EQ(row_values(e, "A1:A10"),
            "[[1.0],[2.0],[8.0],[9.0],[3.0],[4.0],[5.0],[6.0],[7.0],[10.0]]");
}

TEST(InsertCopiedCells, FailureLeavesEverything) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Locked")));
  model::sheet_make_mut(wb, 1).protection = model::SheetProtection{};
  EngineState e = engine_with(std::move(wb));
  run(e, "range.setValues", R"({"range":"A1:A2","values":[[1],[2]]})");
  run(e, "range.setValues", R"({"range":"B1:B2","values":[[1],[2]]})");
  run(e, "edit.undo");
  run(e, "edit.copy", R"({"range":"1:1"})");
  const auto workbook = doc(e).workbook;
  const auto selection = doc(e).selection;
  const std::size_t undo = doc(e).undo.size(), redo = doc(e).redo.size();
  const std::uint64_t counter = doc(e).change_counter;
  EXPECT_EQ(run(e, "home.insertCopiedCells", R"({"sheet":1,"at":"A1"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_TRUE(ptr_eq(doc(e).workbook, workbook));
  EXPECT_EQ(doc(e).selection, selection);
  EXPECT_EQ(doc(e).undo.size(), undo);
  EXPECT_EQ(doc(e).redo.size(), redo);
  EXPECT_EQ(redo, 1u);
  EXPECT_EQ(doc(e).change_counter, counter);
  EXPECT_TRUE(e.clipboard.has_value());
}

}  // namespace
}  // namespace tabulorix::engine
