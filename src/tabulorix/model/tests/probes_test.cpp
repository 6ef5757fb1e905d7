#include "tabulorix/model/probes.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;
using tabulorix::core::RangeRef;
using tabulorix::core::Value;

TEST(Probes, RegionsSeeOnlyStoredCells) {
  Sheet s = new_sheet("P");
  StyleTable styles = default_style_table();
  Style unlocked;
  unlocked.protection.locked = false;
  const auto u = intern_style(styles, unlocked);
  cell_store_set(s.cells, 3, 3, Cell{Value(), {}, u, {}});  // style only
  s.rows.get_or_insert(4).style = 0;                       // locked row style, no cell
  const RangeRef region{{0, 0}, {1'048'575, 10}};
  EXPECT_FALSE(region_has_nonblank_cell(s, region));
  EXPECT_FALSE(region_has_locked_cell(s, styles, region));
  cell_store_set(s.cells, 5, 5, Cell{Value::text(""), {}, 99, {}});  // past the table: first style
  EXPECT_TRUE(region_has_nonblank_cell(s, region));
  EXPECT_TRUE(region_has_locked_cell(s, styles, region));
  EXPECT_FALSE(region_has_nonblank_cell(s, RangeRef{{0, 6}, {100, 100}}));
}

TEST(Probes, RowMeasuringAndFormulaCells) {
  Sheet s = new_sheet("P");
  StyleTable styles = default_style_table();
  cell_store_set(s.cells, 0, 0, Cell{Value::number(1), {}, 0, {}});
  EXPECT_FALSE(row_needs_measuring(s, 0, styles));
  Style wrapped;
  wrapped.align.wrap = true;
  cell_store_set(s.cells, 0, 9, Cell{Value::number(1), {}, intern_style(styles, wrapped), {}});
  EXPECT_TRUE(row_needs_measuring(s, 0, styles));

  cell_store_set(s.cells, 70, 1, Cell{Value(), share_formula(formula_from_text("1")), 0, {}});
  cell_store_set(s.cells, 2, 4, Cell{Value(), share_formula(formula_from_text("2")), 0, {}});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  formula_cells(s, [&](std::uint32_t r, std::uint32_t c, const auto&) {
    seen.emplace_back(r, c);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 4}, {70, 1}}));
}

TEST(Probes, VisibleBoundsOfATable) {
  Sheet s = new_sheet("P");
  const RangeRef t{{2, 0}, {10, 3}};
  s.rows.get_or_insert(2).hidden = true;
  EXPECT_EQ(visible_range_bounds(s, t).first_row, 3u);
  s.rows.get_or_insert(9).hidden = true;
  s.rows.get_or_insert(10).size = 0.0f;  // an explicit 0 counts as hidden
  EXPECT_EQ(visible_range_bounds(s, t).last_row, 8u);
  for (std::uint32_t r = 2; r <= 10; ++r) s.rows.get_or_insert(r).hidden = true;
  auto b = visible_range_bounds(s, t);
  EXPECT_EQ(b.first_row, 10u);
  EXPECT_EQ(b.last_row, 2u);
  Sheet z = new_sheet("Z");
  z.default_row_height = 0;
  EXPECT_EQ(visible_range_bounds(z, t).first_row, 10u);
  EXPECT_EQ(visible_range_bounds(z, RangeRef{{10, 3}, {2, 0}}), (VisibleBounds{2, 10, 0, 3}));
}

TEST(StyleVariants, NumberFormatVariantsIntern) {
  StyleTable t = default_style_table();
  Style right;
  right.align.h = HAlign::Right;
  right.align.wrap = true;
  const auto r = intern_style(t, right);
  const auto c1 = checkbox_style(t, r);
  EXPECT_EQ(checkbox_style(t, r), c1);
  EXPECT_EQ(style_at(t, c1).align.h, HAlign::Center);
  EXPECT_TRUE(style_at(t, c1).align.wrap);
  EXPECT_EQ(style_at(t, c1).num_fmt.view(), "checkbox");
  const auto size = t.size();
  EXPECT_EQ(style_with_general_format(t, 0), 0u);  // already General: no growth
  EXPECT_EQ(t.size(), size);
  const auto pct = style_with_number_format(t, 77, "0%");  // out of range: the first style
  EXPECT_EQ(style_at(t, pct).num_fmt.view(), "0%");
  EXPECT_EQ(style_at(t, pct).align.h, HAlign::General);
}

}  // namespace
