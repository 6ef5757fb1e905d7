#include "tabulorix/files/formula_offset.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tabulorix::files {
namespace {

TEST(FormulaOffset, MovesRelativePartsAndCutsAtTheGrid) {
  struct Case {
    const char* text;
    std::uint32_t fr, fc, tr, tc;
    const char* expected;
  } cases[] = {
      {"=A1+$B$1", 0, 0, 2, 1, "B3+$B$1"}, {"=A1", 4, 4, 4, 4, "=A1"},
      {"=SUM(", 0, 0, 1, 1, "=SUM("},      {"A$1", 0, 0, 5, 2, "C$1"},
      {"=A1", 3, 0, 0, 0, "#REF!"},        {"=Sheet2!A1:B2", 0, 0, 1, 1, "Sheet2!B2:C3"},
      {"=XFD1", 0, 0, 0, 1, "#REF!"},      {"=1:1", 0, 0, 1, 5, "2:2"},
      {"=A:A", 0, 0, 1, 5, "F:F"},         {"=A1+Total", 0, 0, 0, 1, "B1+Total"},
      {"==A1", 0, 0, 1, 0, "A2"},          {"=A1+A1048576", 0, 0, 1, 0, "A2+#REF!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(offset_formula_text(c.text, c.fr, c.fc, c.tr, c.tc), c.expected) << c.text;
}

TEST(FormulaOffset, SpilledValuesInsideARange) {
  const core::RangeRef r{{2, 2}, {4, 5}};
  struct Case {
    std::vector<core::CellRef> cells;
    bool inside;
  } cases[] = {
      {{}, false},       {{{2, 3}}, true},  {{{3, 5}}, true},
      {{{4, 5}}, true},  {{{3, 1}}, false}, {{{3, 6}}, false},
      {{{1, 3}}, false}, {{{5, 3}}, false}, {{{9, 9}, {0, 0}, {2, 2}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(any_position_in_range(c.cells, r), c.inside);
  std::map<core::CellRef, int> spilled{{{7, 0}, 1}, {{1'048'575, 3}, 2}};
  EXPECT_FALSE(any_position_in_range(spilled, r));
  EXPECT_TRUE(any_position_in_range(spilled, core::RangeRef{{0, 3}, {1'048'575, 3}}));
  EXPECT_TRUE(
      any_position_in_range(std::vector<core::CellRef>{{2, 2}}, core::RangeRef{{2, 2}, {2, 2}}));
}

}  // namespace
}  // namespace tabulorix::files
