// Iterative calculation through the passes: counting up to the limit, converging, one pass only.
#include <gtest/gtest.h>

#include <cmath>

#include "pass_fixture.h"

namespace tabulorix::calc::testing {
namespace {

using IterationTest = PassFixture;

TEST_F(IterationTest, CyclesIterateUntilSettledOrOutOfPasses) {
  struct Case {
    std::string_view formula;
    std::uint32_t max_iterations;
    double expected;
    double tolerance;
  };
  for (const Case& c : {Case{"A1+1", 100, 100, 0}, Case{"A1/2+1", 100, 2, 0.001},
                        Case{"A1+1", 1, 1, 0}, Case{"A1+1", 0, 1, 0}}) {
    SCOPED_TRACE(std::string(c.formula) + " max " + std::to_string(c.max_iterations));
    wb = workbook_with_sheets({"Sheet1"});
    state = {};
    wb.calc.iterative = true;
    wb.calc.max_iterations = c.max_iterations;
    set("A1", std::string("=") + std::string(c.formula));
    model::cell_store_get_mut(sheet().cells, 0, 0)->value = Value::number(0);
    set("B1", "=A1*10");
    run_all();
    const double a1 = model::cell_value(*wb.sheets[0], 0, 0).as_number();
    EXPECT_LE(std::fabs(a1 - c.expected), c.tolerance) << a1;
    // B1 reads the cycle and ends consistent with the last pass.
    EXPECT_EQ(model::cell_value(*wb.sheets[0], 0, 1).as_number(), a1 * 10);
    EXPECT_TRUE(state.circular_cells.empty());
  }
}

TEST_F(IterationTest, TextCyclesSettleWhenTheTextRepeats) {
  wb.calc.iterative = true;
  set("A1", "=IF(A1=\"x\",\"x\",\"x\")");
  run_all();
  EXPECT_EQ(text("A1"), "\"x\"");
  EXPECT_EQ(state.evaluation_count, 1u);  // settled on the first check: results stay counted once
}

}  // namespace
}  // namespace tabulorix::calc::testing
