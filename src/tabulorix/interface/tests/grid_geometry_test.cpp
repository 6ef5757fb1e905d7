#include <gtest/gtest.h>

#include <cmath>

#include "tabulorix/interface/grid/geometry.h"

namespace tabulorix::interface::grid {
namespace {

using vexil::ui::Pos2;
using vexil::ui::Rect;

const Rect kArea{Pos2{0, 0}, Pos2{1000, 600}};

struct Built {
  model::Sheet sheet = model::new_sheet("S");
  GridLayouts layouts;
  GridGeometry g;
  void build(float sx = 0, float sy = 0, Rect area = kArea) {
    layouts = grid_layouts_for_sheet(sheet);
    g = grid_geometry_new(sheet, area, sx, sy, layouts);
  }
};

TEST(GridGeometry, ScaleAndHeaderSizes) {
  struct Case {
    std::uint16_t zoom;
    float scale;
  } cases[] = {{100, 0.8f}, {10, 0.08f}, {400, 3.2f}, {5, 0.08f}, {900, 3.2f}, {0, 0.08f}};
  for (const Case& c : cases) {
    Built b;
    b.sheet.zoom = c.zoom;
    b.build();
    EXPECT_FLOAT_EQ(b.g.scale, c.scale) << c.zoom;
  }
  // Row header width follows the digits of the last row that can show.
  struct Digits {
    float scroll_y;
    float width;
  } digits[] = {{0, 28}, {2000, 35}, {20'000'000, 63}};
  for (const Digits& d : digits) {
    Built b;
    b.build(0, d.scroll_y, Rect{Pos2{0, 0}, Pos2{1000, 40}});
    EXPECT_EQ(b.g.col_header_height, 21);
    EXPECT_EQ(b.g.row_header_width, d.width) << d.scroll_y;
  }
  Built hidden;
  hidden.sheet.show_headings = false;
  model::LineInfo grouped;
  grouped.outline = 2;
  hidden.sheet.rows.set(4, grouped);
  hidden.build();
  EXPECT_EQ(hidden.g.row_header_width, 0);
  EXPECT_EQ(hidden.g.col_header_height, 0);
  EXPECT_EQ(hidden.g.row_outline_width, 15 * 3 + 3);
  EXPECT_GE(hidden.g.col_outline_height, 15 + 3);
}

TEST(GridGeometry, ColumnPositionsFrozenScrolledAndHidden) {
  Built b;
  b.sheet.freeze = std::pair<std::uint32_t, std::uint32_t>{0, 3};
  model::LineInfo hidden;
  hidden.hidden = true;
  b.sheet.cols.set(5, hidden);
  model::LineInfo wide;
  wide.size = model::LineSize(100.0f);
  b.sheet.cols.set(1, wide);
  b.build();
  const float left = b.g.cells.min.x;
  EXPECT_FLOAT_EQ(b.g.frozen_width, (64 + 100 + 64) * 0.8f);
  EXPECT_FLOAT_EQ(grid_column_x(b.g, 3), left + b.g.frozen_width);
  EXPECT_FLOAT_EQ(grid_column_x(b.g, 2), left + 164 * 0.8f);
  // Hidden column: zero width and never under the pointer.
  EXPECT_FLOAT_EQ(grid_column_right(b.g, b.sheet, 5), grid_column_x(b.g, 5));
  for (float x = grid_column_x(b.g, 4); x < grid_column_right(b.g, b.sheet, 6); x += 0.25f)
    EXPECT_NE(grid_column_at_x(b.g, x), 5u) << x;
  // A boundary belongs to the line that starts there.
  EXPECT_EQ(grid_column_at_x(b.g, grid_column_x(b.g, 2)), 2u);
  EXPECT_EQ(grid_column_at_x(b.g, grid_column_x(b.g, 4)), 4u);
  EXPECT_EQ(grid_column_at_x(b.g, -50), 0u);
  EXPECT_EQ(grid_column_at_x(b.g, 1e9f), kGridCols - 1);
  EXPECT_EQ(grid_row_at_y(b.g, 1e12f), kGridRows - 1);
  EXPECT_EQ(grid_column_at_x(b.g, NAN), 0u);
  // Scrolling moves column 3 under the frozen columns.
  EXPECT_FALSE(grid_cell_under_frozen_panes(b.g, b.sheet, 0, 3));
  b.build(64, 0);
  EXPECT_FLOAT_EQ(grid_column_x(b.g, 4), left + b.g.frozen_width);
  EXPECT_TRUE(grid_cell_under_frozen_panes(b.g, b.sheet, 0, 3));
  EXPECT_FALSE(grid_cell_under_frozen_panes(b.g, b.sheet, 0, 4));
  // Round trip over every visible column of a scrolled view.
  for (std::uint32_t c = 0; c < 40; ++c) {
    if (c == 3 || c == 5) continue;
    EXPECT_EQ(grid_column_at_x(b.g, grid_column_x(b.g, c) + 0.1f), c) << c;
  }
}

TEST(GridGeometry, PaneRectsAndHeaderSpans) {
  Built b;
  b.sheet.freeze = std::pair<std::uint32_t, std::uint32_t>{2, 2};
  b.build();
  const core::RangeRef crossing{{1, 1}, {5, 5}};
  const auto four = grid_pane_rects(b.g, crossing);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_LT(four[0].min.y, four[2].min.y);
  EXPECT_LT(four[0].min.x, four[1].min.x);
  EXPECT_EQ(grid_pane_rects(b.g, core::RangeRef{{0, 0}, {1, 1}}).size(), 1u);
  EXPECT_EQ(grid_pane_rects(b.g, core::RangeRef{{4, 4}, {6, 6}}).size(), 1u);
  const core::RangeRef r{{3, 3}, {4, 4}};
  const Rect rr = grid_range_rect(b.g, b.sheet, r);
  EXPECT_FLOAT_EQ(rr.width(), 128 * 0.8f);
  EXPECT_FLOAT_EQ(rr.height(), 40 * 0.8f);

  b.build(32, 0);  // column 2 is half under the frozen columns
  const HeaderAxis cols = header_axis_cols(b.g, b.sheet);
  const auto span = header_line_span(cols, 2);
  ASSERT_TRUE(span);
  EXPECT_FLOAT_EQ(span->first, b.g.cells.min.x + b.g.frozen_width);
  EXPECT_FLOAT_EQ(span->second - span->first, 32 * 0.8f);
  b.build(64, 0);
  EXPECT_FALSE(header_line_span(cols, 2));
}

TEST(GridGeometry, LayoutsRebuiltOnlyForANewSnapshot) {
  GridLayoutCache cache;
  auto a = base::make_arc<model::Sheet>(model::new_sheet("A"));
  grid_layouts_cached(cache, a);
  grid_layouts_cached(cache, a);
  EXPECT_EQ(cache.builds, 1u);
  auto copy = base::make_arc<model::Sheet>(*a);
  grid_layouts_cached(cache, copy);
  EXPECT_EQ(cache.builds, 2u);
}

}  // namespace
}  // namespace tabulorix::interface::grid
