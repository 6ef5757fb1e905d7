// Runs of the evaluation passes over small workbooks: chains, cycles, spills, volatile cells,
// random numbers, the write-back equality rule and the profile lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "pass_fixture.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc::testing {
namespace {

using PassesTest = PassFixture;

TEST_F(PassesTest, DeepChainsCompleteWithoutCalcErrors) {
  // A1 = A2 + 1, …, A(n-1) = A(n) + 1, A(n) = 0, asked for from the top: far more than 64 nested
  // cells, so only the restart driver gets them done.
  for (std::uint32_t n : {200u, 100'000u}) {
    SCOPED_TRACE(n);
    wb = workbook_with_sheets({"Sheet1"});
    state = {};
    model::Sheet& s = sheet();
    for (std::uint32_t r = 0; r + 1 < n; ++r) {
      model::Cell c;
      c.formula =
          model::share_formula(model::formula_from_text("A" + std::to_string(r + 2) + "+1"));
      model::set_cell(s, r, 0, std::move(c));
    }
    model::set_cell_value(s, n - 1, 0, Value::number(0));
    ASSERT_TRUE(run_with_eval_stack([&] { run_all(); }));
    EXPECT_EQ(text("A1"), std::to_string(n - 1));
    bool calc_error = false;
    model::cell_store_for_each(wb.sheets[0]->cells,
                               [&](std::uint32_t, std::uint32_t, const model::Cell& c) {
                                 calc_error |= c.value.is_error();
                               });
    EXPECT_FALSE(calc_error);
    EXPECT_EQ(state.evaluation_count, n - 1);
  }
}

TEST_F(PassesTest, ChainsOfDeeplyNestedFormulasRestartOnStackShortage) {
  // Each cell nests its read 120 additions deep: 64 such cells need more stack than the evaluator
  // allows below a chain's start, so chains are cut by the stack check as well.
  model::Sheet& s = sheet();
  std::string open, close;
  for (int i = 0; i < 120; ++i) {
    open += "0+(";
    close += ")";
  }
  for (std::uint32_t r = 0; r < 300; ++r) {
    model::Cell c;
    c.formula = model::share_formula(
        model::formula_from_text(open + "A" + std::to_string(r + 2) + close + "+1"));
    model::set_cell(s, r, 0, std::move(c));
  }
  model::set_cell_value(s, 300, 0, Value::number(0));
  ASSERT_TRUE(run_with_eval_stack([&] { run_all(); }));
  EXPECT_EQ(text("A1"), "300");
  EXPECT_EQ(state.evaluation_count, 300u);
}

TEST_F(PassesTest, DeepChainsReadingTwoCellsPerStep) {
  // A(n) = A(n+1) + B(n+1), B(n) = 1: the chain is cut while B cells are still asked for deep
  // down, and those requests are answered after the restart.
  model::Sheet& s = sheet();
  for (std::uint32_t r = 0; r < 99; ++r) {
    model::Cell a, b;
    a.formula = model::share_formula(
        model::formula_from_text("A" + std::to_string(r + 2) + "+B" + std::to_string(r + 2)));
    b.formula = model::share_formula(model::formula_from_text("1"));
    model::set_cell(s, r, 0, std::move(a));
    model::set_cell(s, r + 1, 1, std::move(b));
  }
  model::set_cell_value(s, 99, 0, Value::number(0));
  run_all();
  EXPECT_EQ(text("A1"), "99");
  EXPECT_EQ(state.evaluation_count, 99u + 99u);
}

TEST_F(PassesTest, LegacyArrayFormulasFillTheirRange) {
  set("A1", "=SEQUENCE(2,2)");
  model::Cell& a1 = *model::cell_store_get_mut(sheet().cells, 0, 0);
  model::CellFormula f = *a1.formula;
  f.array = core::RangeRef{{0, 0}, {2, 1}};
  a1.formula = model::share_formula(std::move(f));
  run({"A1"});
  EXPECT_EQ(text("A1") + text("B1") + text("A2") + text("B2") + text("A3") + text("B3"),
            "1234#N/A#N/A");
}

TEST_F(PassesTest, CyclesShowCircAndStayListedUntilRemoved) {
  set("A1", "=A2+1");
  set("A2", "=A1+1");
  run({"A1", "A2"});
  EXPECT_EQ(text("A1"), "#CIRC!");
  EXPECT_EQ(text("A2"), "#CIRC!");
  EXPECT_EQ(keys_text(state.circular_cells), "A1");

  set("C9", "5");
  run({"C9"});
  EXPECT_EQ(keys_text(state.circular_cells), "A1");

  set("A1", "");
  set("A2", "");
  run({});
  EXPECT_EQ(keys_text(state.circular_cells), "");
}

TEST_F(PassesTest, CyclesLongerThanTheNestingLimitEnd) {
  // A1 → A2 → … → A100 → A1: the chain is cut and restarted, and the restarted part closes the
  // cycle on a suspended cell.
  for (bool iterative : {false, true}) {
    SCOPED_TRACE(iterative);
    wb = workbook_with_sheets({"Sheet1"});
    state = {};
    wb.calc.iterative = iterative;
    wb.calc.max_iterations = 3;
    for (std::uint32_t r = 0; r < 100; ++r) {
      model::Cell c;
      c.formula = model::share_formula(
          model::formula_from_text("A" + std::to_string((r + 1) % 100 + 1) + "+1"));
      model::set_cell(sheet(), r, 0, std::move(c));
    }
    ASSERT_TRUE(run_with_eval_stack([&] { run_all(); }));
    if (iterative) {
      EXPECT_TRUE(model::cell_value(*wb.sheets[0], 0, 0).is_number()) << text("A1");
      EXPECT_TRUE(state.circular_cells.empty());
    } else {
      EXPECT_EQ(text("A1"), "#CIRC!");
      EXPECT_EQ(text("A100"), "#CIRC!");
      EXPECT_EQ(state.circular_cells.size(), 1u);
    }
  }
}

TEST_F(PassesTest, SpillsArePlacedShrunkBlockedAndRestored) {
  set("A1", "=SEQUENCE(3)");
  set("C1", "=SUM(A3)");
  run_all();
  EXPECT_EQ(text("A1") + text("A2") + text("A3"), "123");
  EXPECT_EQ(area("A1"), "A1:A3");
  EXPECT_EQ(text("C1"), "3");

  // Shrinking frees A3; its reader is recalculated in the next pass.
  set("A1", "=SEQUENCE(2)");
  run({"A1"});
  EXPECT_EQ(area("A1"), "A1:A2");
  EXPECT_EQ(text("A3"), "");
  EXPECT_EQ(text("C1"), "0");

  set("A1", "=SEQUENCE(3)");
  set("A3", "7");
  run({"A1"});
  EXPECT_EQ(text("A1"), "#SPILL!");
  EXPECT_EQ(area("A1"), "");
  EXPECT_EQ(text("A2"), "");
  EXPECT_EQ(keys_text(spill_error_list()), "A1");

  set("A3", "");
  run({"A1"});
  EXPECT_EQ(text("A1"), "1");
  EXPECT_EQ(area("A1"), "A1:A3");
  EXPECT_EQ(keys_text(spill_error_list()), "");
}

TEST_F(PassesTest, CrossingSpillsGoToTheHigherAnchorThenToTheEarlierArea) {
  // B1 spills down B1:B3, A2 across A2:C2; they meet at B2.
  set("B1", "=SEQUENCE(3)");
  set("A2", "=SEQUENCE(1,3)");
  run_all();
  EXPECT_EQ(area("B1"), "B1:B3");
  EXPECT_EQ(text("A2"), "#SPILL!");
  EXPECT_EQ(keys_text(spill_error_list()), "A2");

  // B1 becomes a constant, which frees its area: A2 spills in the next pass. When B1 spills again,
  // the area A2 already holds keeps B2.
  set("B1", "5");
  run({"B1"});
  EXPECT_EQ(area("A2"), "A2:C2");
  set("B1", "=SEQUENCE(3)");
  run({"B1"});
  EXPECT_EQ(area("A2"), "A2:C2");
  EXPECT_EQ(text("B1"), "#SPILL!");
}

TEST_F(PassesTest, InAFullRecalculationEarlierAreasDisplaceNewOnes) {
  // B1 is placed first (it comes first), then A2, which held A2:C2 before, takes B2 back: B1 is
  // displaced, shows #SPILL! and stays blocked in the next pass.
  set("B1", "=SEQUENCE(3)");
  set("A2", "=SEQUENCE(1,3)");
  register_formulas();
  state.previous_spill_areas[key("A2")] = {{1, 0}, {1, 2}};
  state.spill_marks.insert(key("A2"));
  state.full_recalc = true;
  run_recalc_passes(state, wb, {key("B1"), key("A2")}, PassMode::Full, &pass_registry());
  EXPECT_EQ(area("A2"), "A2:C2");
  EXPECT_EQ(text("B2"), "2");
  EXPECT_EQ(area("B1"), "");
  EXPECT_EQ(text("B1"), "#SPILL!");
  EXPECT_EQ(text("B3"), "");
  EXPECT_EQ(state.evaluation_count, 3u);
}

TEST_F(PassesTest, VolatileCellsJoinOneLaterPassWhenSomethingSpilled) {
  set("A1", "=SEQUENCE(2)");
  set("C1", "=RAND()");
  run_all();
  EXPECT_EQ(state.evaluation_count, 3u);  // both, then RAND once more after the spill

  set("A1", "=SUM(5)");
  run_all();
  EXPECT_EQ(state.evaluation_count, 2u);
}

TEST_F(PassesTest, RandomStateAndNowCarryAcrossRuns) {
  set("A1", "=RAND()");
  set("B1", "=NOW()");
  state.fixed_now = 45000.5;
  run_all();
  EXPECT_EQ(model::cell_value(*wb.sheets[0], 0, 0).as_number(), 0.052790873358508184);
  EXPECT_EQ(text("B1"), "45000.5");
  const std::string first = text("A1");
  run_all();
  EXPECT_NE(text("A1"), first);
  EXPECT_NE(state.rng_state, kInitialRngState);
}

TEST_F(PassesTest, UnchangedResultsLeaveTheSheetShared) {
  // After a first run, each formula yields what is stored already by the equality rule: 0 against
  // -0, the same bytes in another text, the same array over the same area.
  set("A1", "=0*-1");
  set("A2", "=\"ab\"");
  set("A3", "=SEQUENCE(2)");
  run_all();
  model::cell_store_get_mut(sheet().cells, 0, 0)->value = Value::number(0);
  model::cell_store_get_mut(sheet().cells, 1, 0)->value = Value::text("ab");
  const model::Workbook before = wb;
  run_all();
  EXPECT_TRUE(ptr_eq(wb.sheets[0], before.sheets[0]));

  set("A2", "=\"abc\"");
  run_all();
  EXPECT_EQ(text("A2"), "\"abc\"");
}

TEST_F(PassesTest, ProfileLinesFollowEachPass) {
  set("A1", "=SUM(1)");
  ::setenv("TABULORIX_PROFILE", "1", 1);
  ::testing::internal::CaptureStderr();
  run_all();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TABULORIX_PROFILE");
  EXPECT_TRUE(std::regex_match(
      err, std::regex("  eval 1 formulas [0-9]+\\.[0-9] ms\n  write-back [0-9]+\\.[0-9] ms\n")))
      << err;

  ::testing::internal::CaptureStderr();
  run_all();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  wb.calc.iterative = true;
  set("B1", "=B1+1");
  ::setenv("TABULORIX_PROFILE", "", 1);
  ::testing::internal::CaptureStderr();
  run({"B1"});
  const std::string iterated = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TABULORIX_PROFILE");
  EXPECT_TRUE(
      std::regex_match(iterated, std::regex("  iterative calculation: 100 passes over 1 formulas\n"
                                            "  eval 1 formulas [0-9]+\\.[0-9] ms\n"
                                            "  write-back [0-9]+\\.[0-9] ms\n")))
      << iterated;
}

}  // namespace
}  // namespace tabulorix::calc::testing
