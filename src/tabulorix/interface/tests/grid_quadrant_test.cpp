#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tabulorix/interface/grid/quadrant.h"
#include "tabulorix/interface/tests/grid_fonts.h"
#include "vexil/ui/testing/frame_driver.h"

namespace tabulorix::interface::grid {
namespace {

using vexil::ui::Color32;
using vexil::ui::Pos2;
using vexil::ui::Rect;

// One sheet painted as a single quadrant over a 1200×400 screen at zoom 100.
struct Paint {
  model::Workbook wb;
  model::Sheet sheet = model::new_sheet("S");
  vexil::ui_testing::FrameDriver driver{vexil::ui::Vec2{1200, 400}};
  Paint() { driver.ctx().set_fonts(grid_test_fonts()); }

  void set(std::uint32_t row, std::uint32_t col, core::Value v, std::uint32_t style = 0) {
    model::Cell c;
    c.value = std::move(v);
    c.style = style;
    model::cell_store_set(sheet.cells, row, col, std::move(c));
  }
  std::uint32_t add_style(model::Style st) {
    std::vector<model::Style> all = wb.styles.styles();
    if (all.empty()) all.push_back(model::default_style());
    all.push_back(std::move(st));
    wb.styles = model::StyleTable(std::move(all));
    return static_cast<std::uint32_t>(wb.styles.size() - 1);
  }
  // The shapes of painting rows 0..9 and columns c0..c1.
  std::vector<vexil::ui::ClippedShape> run(std::uint32_t c0, std::uint32_t c1) {
    wb.sheets = {base::make_arc<model::Sheet>(sheet)};
    const GridLayouts layouts = grid_layouts_for_sheet(*wb.sheets[0]);
    driver.set_frame([&](vexil::ui::Context& ctx) {
      const GridGeometry g =
          grid_geometry_new(*wb.sheets[0], Rect{Pos2{0, 0}, Pos2{1200, 400}},
                            float(model::line_layout_offset(*layouts.cols, c0)), 0, layouts);
      vexil::ui::Painter p = ctx.layer_painter(vexil::ui::LayerId::background());
      display::DisplayStyleCache styles;
      QuadrantJob job;
      job.ctx = &ctx;
      job.painter = &p;
      job.geometry = &g;
      job.workbook = &wb;
      job.sheet = wb.sheets[0].get();
      job.styles = &styles;
      job.first_row = 0;
      job.last_row = 9;
      job.first_col = c0;
      job.last_col = c1;
      paint_quadrant(job);
    });
    return driver.frame().shapes;
  }
  static std::vector<const vexil::ui::TextShape*> texts(
      const std::vector<vexil::ui::ClippedShape>& shapes) {
    std::vector<const vexil::ui::TextShape*> out;
    for (const auto& s : shapes)
      if (const auto* t = std::get_if<vexil::ui::TextShape>(&s.shape.kind)) out.push_back(t);
    return out;
  }
};

TEST(GridQuadrant, TextOverflowsTwentyColumnsOnly) {
  for (std::uint32_t distance : {20u, 21u}) {
    Paint p;
    p.set(0, 0, core::Value::text(std::string(400, 'x')));
    const auto shapes = p.run(distance, distance + 5);
    EXPECT_EQ(Paint::texts(shapes).size(), distance == 20 ? 1u : 0u) << distance;
  }
  // A number never overflows: a non-General one shows hashes, and its cell clips them.
  Paint n;
  model::Style fixed;
  fixed.num_fmt = base::SharedText("0.00");
  n.set(0, 1, core::Value::number(123456789012.0), n.add_style(fixed));
  const auto shapes = n.run(0, 5);
  const auto texts = Paint::texts(shapes);
  ASSERT_EQ(texts.size(), 1u);
  const std::string& t = texts[0]->galley->text;
  EXPECT_FALSE(t.empty());
  EXPECT_EQ(t.find_first_not_of('#'), std::string::npos) << t;
}

TEST(GridQuadrant, MergesAlignmentAndMarkers) {
  Paint p;
  p.sheet.merges.push_back(core::RangeRef{{1, 1}, {2, 2}});
  p.set(1, 1, core::Value::text("m"));
  model::Style right;
  right.align.h = model::HAlign::Right;
  p.set(5, 0, core::Value::text("r"), p.add_style(right));
  p.set(6, 0, core::Value::text("12"));  // a number stored as text
  p.sheet.right_to_left = true;
  const auto shapes = p.run(0, 5);
  // The fill-less merge is painted white inside its outline.
  const Rect merge{Pos2{51.2f + 28, 16 + 21}, Pos2{153.6f + 28, 48 + 21}};
  bool white = false;
  for (const auto& s : shapes)
    if (const auto* r = std::get_if<vexil::ui::RectShape>(&s.shape.kind))
      if (r->fill == Color32::WHITE && std::abs(r->rect.min.x - (merge.min.x + 0.5f)) < 0.01f &&
          std::abs(r->rect.max.y - (merge.max.y - 0.5f)) < 0.01f)
        white = true;
  EXPECT_TRUE(white);
  // Right alignment on a right-to-left sheet puts the text at the cell's left, before mirroring.
  for (const auto* t : Paint::texts(shapes))
    if (t->galley->text == "r") {
      EXPECT_LT(t->pos.x, 28 + 10);
    }
  int markers = 0;
  for (const auto& s : shapes)
    if (const auto* path = std::get_if<vexil::ui::PathShape>(&s.shape.kind))
      if (path->fill == Color32::from_rgb(30, 142, 62)) ++markers;
  EXPECT_EQ(markers, 1);
}

TEST(GridQuadrant, RepeatFillStopsAt8192Characters) {
  Paint p;
  model::LineInfo wide;
  wide.size = model::LineSize(1e6f);
  p.sheet.cols.set(0, wide);
  model::Style fill;
  fill.align.h = model::HAlign::Fill;
  p.set(0, 0, core::Value::text("ab"), p.add_style(fill));
  const auto shapes = p.run(0, 0);
  const auto texts = Paint::texts(shapes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->galley->text.size(), 8192u);
}

}  // namespace
}  // namespace tabulorix::interface::grid
