// MergeIndex against a scan of every merge: random merges (small, block-crossing, wide, reversed)
// and random rectangles must get the same answer from both.
#include "tabulorix/calc/recalc/merge_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tabulorix/calc/recalc/detail/sheet_walk.h"

namespace tabulorix::calc {
namespace {

core::RangeRef random_rect(std::mt19937& rng, std::uint32_t max_side) {
  std::uniform_int_distribution<std::uint32_t> pos(0, 600);
  std::uniform_int_distribution<std::uint32_t> side(0, max_side);
  const std::uint32_t r = pos(rng), c = pos(rng);
  core::RangeRef rect{{r, c}, {r + side(rng), c + side(rng)}};
  // A file may hold a merge with its corners swapped.
  if (rng() % 16 == 0) std::swap(rect.start, rect.end);
  return rect;
}

TEST(MergeIndex, AgreesWithAScanOfEveryMerge) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 40; ++round) {
    std::vector<core::RangeRef> merges;
    const int count = 1 + int(rng() % 400);
    for (int i = 0; i < count; ++i)
      merges.push_back(random_rect(rng, rng() % 8 == 0 ? 700 : (rng() % 2 ? 3 : 80)));
    const MergeIndex index(merges);
    model::Sheet sheet;
    sheet.merges = merges;
    SheetMergeIndexes sheets;
    for (int q = 0; q < 500; ++q) {
      const core::RangeRef rect = random_rect(rng, rng() % 4 == 0 ? 900 : 12);
      const bool want = std::any_of(merges.begin(), merges.end(), [&](const core::RangeRef& m) {
        return detail::rects_intersect(m, rect);
      });
      ASSERT_EQ(index.meets(rect), want) << "round " << round << " query " << q;
      ASSERT_EQ(sheets.meets(0, sheet, rect), want) << "round " << round << " query " << q;
    }
  }
}

TEST(MergeIndex, EdgesOfTheSheet) {
  const std::vector<core::RangeRef> merges{{{1'048'575, 16'383}, {1'048'575, 16'383}},
                                           {{0, 0}, {1'048'575, 0}}};
  const MergeIndex index(merges);
  EXPECT_TRUE(index.meets({{1'048'575, 16'383}, {1'048'575, 16'383}}));
  EXPECT_TRUE(index.meets({{500'000, 0}, {500'000, 5}}));
  EXPECT_FALSE(index.meets({{500'000, 1}, {600'000, 16'382}}));
}

}  // namespace
}  // namespace tabulorix::calc
