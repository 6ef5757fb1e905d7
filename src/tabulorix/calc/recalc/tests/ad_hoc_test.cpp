// Ad-hoc evaluation: formulas evaluated against the stored values, outside any recalculation.
#include "tabulorix/calc/recalc/ad_hoc.h"

#include <gtest/gtest.h>

#include "pass_fixture.h"
#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/recalc/pass_host.h"

namespace tabulorix::calc::testing {
namespace {

class AdHocTest : public PassFixture {
 protected:
  std::string eval(std::string_view text) {
    return value_literal_text(eval_formula_text(wb, 0, 4, 4, text, &pass_registry()));
  }
  IsolatedResult isolated(std::string_view text, std::uint64_t max_steps = kStepBudget) {
    return eval_formula_isolated(wb, 0, 4, 4, text, max_steps, &pass_registry());
  }
};

TEST_F(AdHocTest, ReadsStoredValuesAndParsesLikeTheFormulaBar) {
  // A1's formula would give 99; its stored value is what every read sees, and nothing is written.
  put_formula(wb, 0, "A1", "99", Value::number(5));
  set("A2", "=A1+1");
  const model::Workbook before = wb;
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"=A1*2", "10"},      {"A1*2", "10"},    {"==A1*2", "10"},  // one "=" here, one in the parser
      {"=A2", ""},                                                // a formula never evaluated
      {"=A1:A2", "{5;}"},  // a reference read into its values
      {"=SUM(A1:A3)", "5"}, {"=1+", "#NAME?"}, {"", "#NAME?"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
  EXPECT_TRUE(ptr_eq(wb.sheets[0], before.sheets[0]));
}

TEST_F(AdHocTest, RandomNumbersStartAfreshEveryCall) {
  std::uint64_t s = kAdHocRngState;
  const double first = next_random(s);
  const double second = next_random(s);
  EXPECT_EQ(first, 0.7186738571089615);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(eval_formula_text(wb, 0, 0, 0, "=RAND()", &pass_registry()).as_number(), first);
    EXPECT_EQ(eval_formula_text(wb, 0, 0, 0, "=RAND()+RAND()", &pass_registry()).as_number(),
              first + second);
  }
}

TEST_F(AdHocTest, IsolatedKeepsReferencesAndStopsAtTheStepLimit) {
  const IsolatedResult range = isolated("=A1:B3");
  ASSERT_EQ(range.kind, IsolatedResult::Kind::Reference);
  ASSERT_EQ(range.areas.size(), 1u);
  EXPECT_EQ(range.areas[0], (Area{0, 0, 2, 1, 0}));

  struct Case {
    std::string_view text;
    std::uint64_t max_steps;
    IsolatedResult::Kind kind;
    std::string_view value;
  };
  const Case cases[] = {
      {"=1+2", kStepBudget, IsolatedResult::Kind::Value, "3"},
      {"=1+2", ~std::uint64_t{0}, IsolatedResult::Kind::Value, "3"},
      {"=LAMBDA(x,x)", kStepBudget, IsolatedResult::Kind::Value, "#CALC!"},
      {"=(", kStepBudget, IsolatedResult::Kind::Value, "#NAME?"},
      {"=1+2", 0, IsolatedResult::Kind::Exhausted, ""},
      {"=A1:B3", 0, IsolatedResult::Kind::Exhausted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const IsolatedResult r = isolated(c.text, c.max_steps);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(value_literal_text(r.value), c.value);
  }
}

}  // namespace
}  // namespace tabulorix::calc::testing
