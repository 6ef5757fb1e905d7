// The recalculation entry points on small workbooks: what an edit recalculates, spills after edits,
// cycles, calculation modes, unparsable formulas, random numbers, time and the profile line.
#include "tabulorix/calc/recalc/recalc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "entry_fixture.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc::testing {
namespace {

using RecalcTest = EntryFixture;

TEST_F(RecalcTest, AnEditRecalculatesItsDependentsAndTheVolatileFormulas) {
  set("A1", "1");
  set("B1", "=A1*2");
  set("C1", "=B1+1");
  set("D1", "=5+0");
  set("E1", "=SUM(A1:A3)");
  full();
  EXPECT_EQ(text("C1") + "," + text("D1") + "," + text("E1"), "3,5,1");
  EXPECT_EQ(state.evaluation_count, 4u);

  // Another snapshot shares the edited sheet; it must not see the recalculated values.
  set("A1", "10");
  const model::Workbook published = wb;
  recalc_after_edit(state, wb, std::vector<CellKey>{key("A1")}, fns);
  EXPECT_EQ(text("B1") + "," + text("C1") + "," + text("E1"), "20,21,10");
  EXPECT_EQ(state.evaluation_count, 3u);  // B1, C1, E1
  EXPECT_EQ(value_literal_text(model::cell_value(*published.sheets[0], 0, 1)), "2");

  edit({{"F1", "=RAND()"}});
  EXPECT_EQ(state.evaluation_count, 1u);
  edit({{"A3", "4"}});
  EXPECT_EQ(text("E1"), "14");
  EXPECT_EQ(state.evaluation_count, 2u);  // E1 and the volatile F1

  // A formula cell edited to a constant leaves the graph; its readers follow.
  edit({{"B1", "7"}});
  EXPECT_FALSE(state.graph.precedents.contains(key("B1")));
  EXPECT_EQ(text("C1"), "8");
}

TEST_F(RecalcTest, CyclesShowCircUntilBroken) {
  edit({{"A1", "=A2+1"}, {"A2", "=A1+1"}});
  EXPECT_EQ(text("A1") + text("A2"), "#CIRC!#CIRC!");
  EXPECT_EQ(keys_text(state.circular_cells), "A1");
  edit({{"C9", "1"}});
  EXPECT_EQ(keys_text(state.circular_cells), "A1");
  edit({{"A1", ""}, {"A2", ""}});
  EXPECT_EQ(keys_text(state.circular_cells), "");
}

TEST_F(RecalcTest, SpillsFollowEditsOfTheAnchorAndOfTheirArea) {
  set("C1", "=SUM(A1:A3)");
  full();
  edit({{"A1", "=SEQUENCE(3)"}});
  EXPECT_EQ(area("A1"), "A1:A3");
  EXPECT_EQ(text("A3") + "," + text("C1"), "3,6");

  // Shrinking frees A3, and the readers of the old area see it.
  edit({{"A1", "=SEQUENCE(2)"}});
  EXPECT_EQ(area("A1"), "A1:A2");
  EXPECT_EQ(text("A3") + "," + text("C1"), ",3");

  // A constant typed into the area blocks the anchor; clearing it lets it spill again.
  edit({{"A1", "=SEQUENCE(3)"}});
  edit({{"A2", "9"}});
  EXPECT_EQ(text("A1") + "," + area("A1") + "," + text("C1"), "#SPILL!,,#SPILL!");
  EXPECT_EQ(keys_text(spill_error_list()), "A1,C1");
  edit({{"A2", ""}});
  EXPECT_EQ(text("A1") + "," + area("A1") + "," + text("C1"), "1,A1:A3,6");
  EXPECT_EQ(keys_text(spill_error_list()), "");

  // Replacing the array formula by a constant removes its spill.
  edit({{"A1", "7"}});
  EXPECT_EQ(area("A1") + "," + text("A2") + "," + text("C1"), ",,7");
}

TEST_F(RecalcTest, ReadersNeverSeeAnArrayThatWasNotPlaced) {
  // G4 spills G4:G9 and F6 wants F6:H6: they meet at G6, where the higher G4 wins, and F6's area
  // covers H6, which G4 reads. G11 must never count the value F6 would show.
  set("G4", "=H5:H10*2");
  set("F6", "=E4:G4");
  set("G11", "=COUNT(D6:F8)");
  const model::Workbook typed = wb;
  full();
  EXPECT_EQ(text("F6") + "," + area("G4") + "," + text("G11"), "#SPILL!,G4:G9,0");
  edit({{"A1", "1"}});
  EXPECT_EQ(text("G11"), "0");
  wb = typed;
  state = {};
  edit({{"A1", "1"}, {"G4", "=H5:H10*2"}, {"F6", "=E4:G4"}, {"G11", "=COUNT(D6:F8)"}});
  EXPECT_EQ(text("F6") + "," + area("G4") + "," + text("G11"), "#SPILL!,G4:G9,0");

  // G4 gives up its area in the pass that evaluates F6 again: F6 is blocked by the area while it
  // is evaluated, and spills in the next pass once the area is freed.
  edit({{"G4", "=1"}});
  EXPECT_EQ(text("F6") + "," + area("F6") + "," + area("G4") + "," + text("G11"), "0,F6:H6,,1");
  EXPECT_EQ(keys_text(spill_error_list()), "");
}

TEST_F(RecalcTest, AnchorsStillAlternatingAtThePassCapSettleAsSpillErrors) {
  // BT19 shows BS20's spill and BS20 reads BT19: in one pass BT19 places BT19:BU20, in the next
  // that area blocks BS20 and BT19 has nothing to show, and so on past the last pass. BT19 then
  // shows #SPILL! with nothing placed, and whatever read where it spilled is evaluated once more.
  const std::pair<std::string_view, std::string_view> cycle[] = {{"BT19", "=BS20#"},
                                                                 {"BS20", "=BS19:BT20*2"}};
  const std::pair<std::string_view, std::string_view> readers[] = {
      {"E15", "=COUNT(BU17:BW20)"}, {"E16", "=SUM(BU19:BU20)+1"}, {"E17", "=COUNT(BT19)"}};
  enum class Run { FullWithReaders, ReadersTypedAfterFull, AllTypedInOneEdit };
  for (const Run run : {Run::FullWithReaders, Run::ReadersTypedAfterFull, Run::AllTypedInOneEdit}) {
    wb = workbook_with_sheets({"Sheet1"});
    state = {};
    std::vector<CellKey> changed;
    for (const auto& [cell, input] : cycle) {
      set(cell, input);
      changed.push_back(key(cell));
    }
    if (run == Run::ReadersTypedAfterFull) full();
    for (const auto& [cell, input] : readers) {
      set(cell, input);
      changed.push_back(key(cell));
    }
    if (run == Run::AllTypedInOneEdit)
      recalc_after_edit(state, wb, changed, fns);
    else if (run == Run::FullWithReaders)
      full();
    else
      recalc_after_edit(state, wb, std::vector<CellKey>(changed.begin() + 2, changed.end()), fns);
    EXPECT_EQ(text("BT19") + "," + area("BT19") + "," + text("BU19") + "," + text("BU20") + "," +
                  text("E15") + "," + text("E16") + "," + text("E17"),
              "#SPILL!,,,,0,1,0")
        << int(run);
    EXPECT_EQ(keys_text(spill_error_list()), "BT19") << int(run);
  }
}

TEST_F(RecalcTest, BlockedAnchorsAreReexaminedNearAndAboveChangedCells) {
  // A1 cannot spill 200 rows down while A150 holds a value.
  set("A150", "1");
  set("A1", "=SEQUENCE(200)");
  full();
  ASSERT_EQ(text("A1"), "#SPILL!");
  struct Case {
    std::string_view cell;
    std::uint64_t evaluations;  // 1: A1 was recalculated
  };
  const Case cases[] = {
      {"B10", 1},
      {"BM65", 1},  // within 64 rows below and 64 columns right
      {"BN65", 0},
      {"B66", 0},  // beyond the window
  };
  for (const Case& c : cases) {
    edit({{c.cell, "5"}});
    EXPECT_EQ(state.evaluation_count, c.evaluations) << c.cell;
  }
  // Emptying the blocker, however far away, unblocks the anchor.
  edit({{"A150", ""}});
  EXPECT_EQ(area("A1"), "A1:A200");
  EXPECT_EQ(keys_text(spill_error_list()), "");
}

TEST_F(RecalcTest, ManyEditsInsideSpillAreasReachTheirAnchors) {
  // 20 anchors, 20 changed cells: enough for the spill areas to be looked up through an index.
  for (char c = 'A'; c <= 'T'; ++c) set(std::string(1, c) + "1", "=SEQUENCE(3)");
  full();
  std::vector<CellKey> changed;
  for (char c = 'A'; c <= 'T'; ++c) {
    set(std::string(1, c) + "2", "0");
    changed.push_back(key(std::string(1, c) + "2"));
  }
  ::setenv("TABULORIX_PROFILE", "1", 1);
  ::testing::internal::CaptureStderr();
  recalc_after_edit(state, wb, changed, fns);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TABULORIX_PROFILE");
  EXPECT_NE(err.find("recalc: 40 seeds, closure 20 cells"), std::string::npos) << err;
  EXPECT_EQ(spill_error_list().size(), 20u);
  for (char c = 'A'; c <= 'T'; ++c) set(std::string(1, c) + "2", "");
  recalc_after_edit(state, wb, changed, fns);
  EXPECT_EQ(area("T1"), "T1:T3");
  EXPECT_TRUE(spill_error_list().empty());
}

TEST_F(RecalcTest, PythonCellsKeepTheirAreaOnlyWithAnArrayResult) {
  for (bool array_result : {true, false}) {
    SCOPED_TRACE(array_result);
    wb = workbook_with_sheets({"Sheet1"});
    state = {};
    model::PyCode py;
    py.output.emplace();
    py.output->value =
        array_result
            ? Value::array(*core::array_from_values(2, 1, {Value::number(1), Value::number(2)}))
            : Value::number(1);
    model::Cell cell;
    cell.py = base::make_arc<model::PyCode>(std::move(py));
    put_cell(wb, 0, "A1", std::move(cell));
    sheet().spill_areas[{0, 0}] = *core::parse_range_a1("A1:A2");
    sheet().spill_values[{1, 0}] = Value::number(2);
    set("B1", "=SUM(A2)");
    recalc_after_edit(state, wb, std::vector<CellKey>{key("A1")}, fns);
    EXPECT_EQ(area("A1"), array_result ? "A1:A2" : "");
    EXPECT_EQ(text("A2") + "," + text("B1"), array_result ? "2,2" : ",0");
  }
}

TEST_F(RecalcTest, ManualModeRecalculatesOnlyTheEditedFormulas) {
  set("A1", "1");
  set("B1", "=A1*2");
  set("C1", "=B1+1");
  full();
  wb.calc.mode = model::CalcMode::Manual;
  ::setenv("TABULORIX_PROFILE", "1", 1);
  ::testing::internal::CaptureStderr();
  edit({{"B1", "=A1*3"}, {"A1", "2"}});
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TABULORIX_PROFILE");
  EXPECT_EQ(text("B1") + "," + text("C1"), "6,3");
  EXPECT_EQ(err.find("recalc:"), std::string::npos) << err;
}

TEST_F(RecalcTest, UnparsableFormulasShowNameAndLeaveTheGraph) {
  set("A1", "=SEQUENCE(2)");
  set("B1", "=A1+1");
  full();
  edit({{"A1", "=1+"}});
  EXPECT_EQ(text("A1") + "," + text("B1") + "," + area("A1") + "," + text("A2"), "#NAME?,#NAME?,,");
  EXPECT_FALSE(state.graph.precedents.contains(key("A1")));
  // Other edits leave it alone.
  edit({{"C1", "1"}});
  EXPECT_EQ(text("A1"), "#NAME?");
}

TEST_F(RecalcTest, RandomNumbersAndTimeOfADocument) {
  set("A1", "=RAND()");
  set("B1", "=NOW()");
  state.fixed_now = 45000.5;
  full();
  EXPECT_EQ(model::cell_value(*wb.sheets[0], 0, 0).as_number(), 0.052790873358508184);
  EXPECT_EQ(text("B1"), "45000.5");
  const std::uint64_t after_first = state.rng_state;
  edit({{"C1", "1"}});  // the volatile formulas run again, drawing on
  EXPECT_NE(model::cell_value(*wb.sheets[0], 0, 0).as_number(), 0.052790873358508184);
  EXPECT_NE(state.rng_state, after_first);
}

TEST_F(RecalcTest, ProfileLineAfterEveryAutomaticEdit) {
  set("A1", "1");
  set("B1", "=A1+1");
  auto stderr_of = [&](auto&& fn, bool profile) {
    if (profile) ::setenv("TABULORIX_PROFILE", "", 1);
    ::testing::internal::CaptureStderr();
    fn();
    std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("TABULORIX_PROFILE");
    return err;
  };
  EXPECT_EQ(stderr_of([&] { full(); }, true).find("recalc:"), std::string::npos);
  // A key on a sheet that does not exist still counts as a seed.
  const std::string err = stderr_of(
      [&] {
        set("A1", "2");
        recalc_after_edit(state, wb, std::vector<CellKey>{key("A1"), CellKey{9, 0, 0}}, fns);
      },
      true);
  EXPECT_TRUE(std::regex_match(
      err,
      std::regex("  eval 1 formulas [0-9]+\\.[0-9] ms\n  write-back [0-9]+\\.[0-9] ms\n"
                 "recalc: 2 seeds, closure 1 cells [0-9]+\\.[0-9] ms, run [0-9]+\\.[0-9] ms\n")))
      << err;
  EXPECT_EQ(text("B1"), "3");
  EXPECT_EQ(stderr_of([&] { edit({{"A1", "3"}}); }, false), "");
}

TEST_F(RecalcTest, ASheetListChangedBehindTheGraphIsRebuilt) {
  wb = workbook_with_sheets({"Data", "Calc"});
  model::set_cell_value(model::sheet_make_mut(wb, 0), 0, 0, Value::number(1));
  put_formula(wb, 1, "A1", "Data!A1*2");
  put_formula(wb, 1, "B1", "Calc!A1+1");
  full();
  EXPECT_EQ(value_literal_text(model::cell_value(*wb.sheets[1], 0, 1)), "3");

  // The sheets swap places without a rebuild; the edit must still reach Calc's formulas.
  std::swap(wb.sheets[0], wb.sheets[1]);
  model::set_cell_value(model::sheet_make_mut(wb, 1), 0, 0, Value::number(5));
  recalc_after_edit(state, wb, std::vector<CellKey>{CellKey{1, 0, 0}}, fns);
  EXPECT_EQ(value_literal_text(model::cell_value(*wb.sheets[0], 0, 1)), "11");
  EXPECT_TRUE(graph_matches_workbook(state, wb));
}

}  // namespace
}  // namespace tabulorix::calc::testing
