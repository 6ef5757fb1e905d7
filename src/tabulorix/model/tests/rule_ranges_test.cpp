#include "tabulorix/model/rule_ranges.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;
using tabulorix::core::RangeRef;

RangeRef rr(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return {{r0, c0}, {r1, c1}};
}

TEST(RuleRanges, SubtractRanges) {
  const RangeRef a1_c3 = rr(0, 0, 2, 2);
  const RangeRef b2 = rr(1, 1, 1, 1);
  EXPECT_EQ(
      subtract_ranges(a1_c3, std::span(&b2, 1)),
      (std::vector<RangeRef>{rr(0, 0, 0, 2), rr(1, 0, 1, 0), rr(1, 2, 1, 2), rr(2, 0, 2, 2)}));
  EXPECT_TRUE(subtract_ranges(b2, std::span(&a1_c3, 1)).empty());
  const RangeRef far = rr(9, 9, 9, 9);
  EXPECT_EQ(subtract_ranges(a1_c3, std::span(&far, 1)), std::vector<RangeRef>{a1_c3});
}

TEST(RuleRanges, ValidationsGiveUpCutCells) {
  struct Case {
    std::vector<RangeRef> ranges;
    RangeRef cut;
    std::vector<RangeRef> left;  // empty: the record is removed
    const char* f1;
  };
  const Case cases[] = {
      {{rr(0, 0, 9, 0)}, rr(0, 0, 2, 0), {rr(3, 0, 9, 0)}, "=B4>0"},
      {{rr(0, 0, 2, 2)},
       rr(1, 1, 1, 1),
       {rr(0, 0, 0, 2), rr(1, 0, 1, 0), rr(1, 2, 1, 2), rr(2, 0, 2, 2)},
       "=B1>0"},
      {{rr(0, 0, 0, 0)}, rr(0, 0, 5, 5), {}, ""},
      {{rr(0, 0, 1, 1), rr(4, 3, 5, 3)}, rr(0, 0, 1, 1), {rr(4, 3, 5, 3)}, "=E5>0"},
  };
  for (const Case& c : cases) {
    Validation v;
    v.ranges = c.ranges;
    v.f1 = "=B1>0";
    std::vector<Validation> list{v};
    update_validation_ranges(list, std::span(&c.cut, 1));
    if (c.left.empty()) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ranges, c.left);
    EXPECT_EQ(list[0].f1, c.f1);
  }
}

TEST(RuleRanges, FormulaTextsShiftAndQualify) {
  CondFormat top;
  top.ranges = {rr(0, 0, 9, 0)};
  top.rule = CfRule{CfRule::Top10{}};
  std::vector<CondFormat> list{top};
  const RangeRef cut = rr(0, 0, 4, 0);
  update_cond_format_ranges(list, std::span(&cut, 1));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ranges, std::vector<RangeRef>{rr(5, 0, 9, 0)});

  EXPECT_EQ(shift_formula_text("=SUM(", {0, 0}, {3, 3}), "=SUM(");
  EXPECT_EQ(shift_formula_text("=a1 + $B$1", {0, 0}, {0, 0}), "=a1 + $B$1");
  EXPECT_EQ(shift_formula_text("=A1+$B$1", {0, 0}, {2, 1}), "=B3+$B$1");
  EXPECT_EQ(qualify_formula_sheet("=A1>B$2", "Data"), "=Data!A1>Data!B$2");
  EXPECT_EQ(qualify_formula_sheet("=Other!A1>B2", "My Data"), "=Other!A1>'My Data'!B2");
  EXPECT_EQ(qualify_formula_sheet("=SUM(", "Data"), "=SUM(");
}

}  // namespace
