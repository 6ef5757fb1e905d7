#include "tabulorix/interface/grid/grid_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/grid/keys.h"
#include "tabulorix/interface/grid/mirror.h"
#include "tabulorix/interface/grid/quadrant.h"
#include "tabulorix/interface/looks/fonts.h"
#include "vexil/ui/shape.h"

namespace tabulorix::interface::grid {

using vexil::ui::Color32;
using vexil::ui::CornerRadius;
using vexil::ui::Pos2;
using vexil::ui::Rect;
using vexil::ui::Stroke;
using vexil::ui::Vec2;
namespace json = base::json;

namespace {

constexpr Color32 kSelectionTint = Color32::from_rgba_premultiplied(2, 14, 7, 28);
constexpr Color32 kSelectionBorder = Color32::from_rgb(0x10, 0x7C, 0x41);
constexpr Color32 kHeaderFill = Color32::from_rgb(245, 245, 245);
constexpr Color32 kHeaderLine = Color32::from_rgb(218, 218, 218);
constexpr Color32 kHeaderText = Color32::from_rgb(68, 68, 68);
constexpr Color32 kHeaderSelected = Color32::from_rgb(210, 234, 219);
constexpr Color32 kHeaderWhole = Color32::from_rgb(0x10, 0x7C, 0x41);
constexpr Color32 kHiddenMarker = Color32::from_rgb(150, 150, 150);
constexpr Color32 kFrozenLine = Color32::from_rgb(160, 160, 160);
constexpr Color32 kScrollTrack = Color32::from_rgb(241, 241, 241);
constexpr Color32 kScrollThumb = Color32::from_rgb(193, 193, 193);

std::string a1(core::CellRef c) { return core::cell_to_a1(c); }

std::string range_a1(const core::RangeRef& r) {
  if (r.start == r.end) return a1(r.start);
  return a1(r.start) + ":" + a1(r.end);
}

core::RangeRef span(core::CellRef a, core::CellRef b) {
  return {{std::min(a.row, b.row), std::min(a.col, b.col)},
          {std::max(a.row, b.row), std::max(a.col, b.col)}};
}

bool contains(const core::RangeRef& r, core::CellRef c) {
  return c.row >= r.start.row && c.row <= r.end.row && c.col >= r.start.col && c.col <= r.end.col;
}

float header_font_size(const GridGeometry& g) {
  return std::max(6.0f, 11.0f * std::max(0.75f, g.scale / 0.8f));
}

struct Visible {
  std::uint32_t first_row, last_row, first_col, last_col;
};

// The rows and columns of the four quadrants in view; empty quadrants have first > last.
std::array<std::pair<Visible, Rect>, 4> quadrants(const GridGeometry& g) {
  const Rect c = g.cells;
  const float fx = c.min.x + g.frozen_width;
  const float fy = c.min.y + g.frozen_height;
  const std::uint32_t sr = grid_row_at_y(g, std::min(fy, c.max.y));
  const std::uint32_t er = grid_row_at_y(g, c.max.y);
  const std::uint32_t sc = grid_column_at_x(g, std::min(fx, c.max.x));
  const std::uint32_t ec = grid_column_at_x(g, c.max.x);
  const std::uint32_t fr_last = g.frozen_rows ? g.frozen_rows - 1 : 0;
  const std::uint32_t fc_last = g.frozen_cols ? g.frozen_cols - 1 : 0;
  auto vis = [](bool on, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0, std::uint32_t c1) {
    return on ? Visible{r0, r1, c0, c1} : Visible{1, 0, 1, 0};
  };
  const std::uint32_t sr2 = std::max(sr, g.frozen_rows);
  const std::uint32_t sc2 = std::max(sc, g.frozen_cols);
  return {{
      {vis(g.frozen_rows && g.frozen_cols, 0, fr_last, 0, fc_last),
       Rect{c.min, Pos2{fx, fy}}.intersect(c)},
      {vis(g.frozen_rows > 0, 0, fr_last, sc2, ec),
       Rect{Pos2{fx, c.min.y}, Pos2{c.max.x, fy}}.intersect(c)},
      {vis(g.frozen_cols > 0, sr2, er, 0, fc_last),
       Rect{Pos2{c.min.x, fy}, Pos2{fx, c.max.y}}.intersect(c)},
      {vis(true, sr2, er, sc2, ec), Rect{Pos2{fx, fy}, c.max}.intersect(c)},
  }};
}

void paint_overlays(vexil::ui::Painter& p, const GridGeometry& g, const model::Sheet& sheet,
                    const engine::Selection& sel) {
  // Active area: the active cell, or the merge holding it.
  core::RangeRef active{sel.active, sel.active};
  for (const core::RangeRef& m : sheet.merges)
    if (contains(m, sel.active)) {
      active = m;
      break;
    }
  const Rect ar = grid_range_rect(g, sheet, active);
  const bool single =
      sel.ranges.size() <= 1 && (sel.ranges.empty() || sel.ranges[0].start == sel.ranges[0].end);
  if (!single) {
    for (const core::RangeRef& r : sel.ranges) {
      const Rect rr = grid_range_rect(g, sheet, r);
      // Tint around the active rectangle: above, below, then left and right between them.
      const Rect pieces[4] = {
          Rect{rr.min, Pos2{rr.max.x, std::min(rr.max.y, ar.min.y)}},
          Rect{Pos2{rr.min.x, std::max(rr.min.y, ar.max.y)}, rr.max},
          Rect{Pos2{rr.min.x, std::max(rr.min.y, ar.min.y)},
               Pos2{std::min(rr.max.x, ar.min.x), std::min(rr.max.y, ar.max.y)}},
          Rect{Pos2{std::max(rr.min.x, ar.max.x), std::max(rr.min.y, ar.min.y)},
               Pos2{rr.max.x, std::min(rr.max.y, ar.max.y)}}};
      const bool has_active = contains(r, sel.active);
      if (!has_active) {
        p.rect_filled(rr, CornerRadius::ZERO(), kSelectionTint);
        continue;
      }
      for (const Rect& piece : pieces)
        if (piece.is_positive() && piece.is_finite())
          p.rect_filled(piece, CornerRadius::ZERO(), kSelectionTint);
    }
  }
  const core::RangeRef current = sel.ranges.empty() ? active : sel.ranges.back();
  const Rect cr = grid_range_rect(g, sheet, current);
  p.rect_stroke(cr, CornerRadius::ZERO(), Stroke{2.0f, kSelectionBorder},
                vexil::ui::StrokeKind::Middle);
  if (sel.ranges.size() > 1)
    p.rect_stroke(ar.shrink(1.0f), CornerRadius::ZERO(), Stroke{1.0f, kSelectionBorder},
                  vexil::ui::StrokeKind::Middle);
  // Fill handle at the current range's bottom-right corner.
  const float h = 3.0f;
  p.rect(Rect{Pos2{cr.max.x - h, cr.max.y - h}, Pos2{cr.max.x + h, cr.max.y + h}},
         CornerRadius::ZERO(), kSelectionBorder, Stroke{1.0f, Color32::WHITE},
         vexil::ui::StrokeKind::Outside);
}

void paint_headers(vexil::ui::Context& ctx, vexil::ui::Painter& p, const GridGeometry& g,
                   const model::Sheet& sheet, const engine::Selection& sel,
                   const std::array<std::pair<Visible, Rect>, 4>& quads) {
  const Rect col_strip{Pos2{g.cells.min.x, g.cells.min.y - g.col_header_height},
                       Pos2{g.cells.max.x, g.cells.min.y}};
  const Rect row_strip{Pos2{g.cells.min.x - g.row_header_width, g.cells.min.y},
                       Pos2{g.cells.min.x, g.cells.max.y}};
  const vexil::ui::FontId font = ui_font_id(header_font_size(g));
  const Stroke line{1.0f, kHeaderLine};
  auto selected = [&](bool rows, std::uint32_t i) {
    int how = 0;  // 1 crossed by a selected range, 2 whole line selected
    for (const core::RangeRef& r : sel.ranges) {
      const bool in =
          rows ? (i >= r.start.row && i <= r.end.row) : (i >= r.start.col && i <= r.end.col);
      if (!in) continue;
      const bool whole = rows ? is_whole_rows(r) : is_whole_cols(r);
      how = std::max(how, whole ? 2 : 1);
    }
    if (sel.ranges.empty() && (rows ? sel.active.row : sel.active.col) == i) how = 1;
    return how;
  };
  if (g.col_header_height > 0) {
    p.rect_filled(col_strip, CornerRadius::ZERO(), kHeaderFill);
    const HeaderAxis axis = header_axis_cols(g, sheet);
    for (int q = 0; q < 2; ++q) {
      const Visible& v = quads[q == 0 ? 2 : 3].first;
      if (v.first_col > v.last_col) continue;
      for (std::uint32_t c = v.first_col; c <= v.last_col; ++c) {
        const auto s = header_line_span(axis, c);
        if (!s) continue;
        const Rect r{Pos2{s->first, col_strip.min.y}, Pos2{s->second, col_strip.max.y}};
        const int how = selected(false, c);
        if (how) p.rect_filled(r, CornerRadius::ZERO(), how == 2 ? kHeaderWhole : kHeaderSelected);
        const Color32 tc = how == 2 ? Color32::WHITE : how ? kHeaderWhole : kHeaderText;
        auto gl = ctx.layout(vexil::ui::LayoutJob::simple(core::column_letters(c), font, tc,
                                                          std::numeric_limits<float>::infinity()));
        const float x = (grid_column_x(g, c) + grid_column_right(g, sheet, c)) / 2;
        p.with_clip_rect(p.clip_rect().intersect(r))
            .galley(Pos2{x - gl->size().x / 2, r.center().y - gl->size().y / 2}, gl, tc);
        p.vline(std::round(grid_column_right(g, sheet, c)) - 0.5f, r.min.y, r.max.y, line);
        // Hidden columns after this one: a heavier line marks where they are.
        if (c + 1 < kGridCols && grid_column_right(g, sheet, c + 1) <= grid_column_x(g, c + 1))
          p.vline(std::round(grid_column_right(g, sheet, c)) - 1.0f, r.min.y, r.max.y,
                  Stroke{2.0f, kHiddenMarker});
        if (how) p.hline(r.min.x, r.max.x, r.max.y - 1.0f, Stroke{2.0f, kSelectionBorder});
      }
    }
    p.hline(col_strip.min.x - g.row_header_width, col_strip.max.x, col_strip.max.y - 0.5f, line);
  }
  if (g.row_header_width > 0) {
    p.rect_filled(row_strip, CornerRadius::ZERO(), kHeaderFill);
    const HeaderAxis axis = header_axis_rows(g, sheet);
    for (int q = 0; q < 2; ++q) {
      const Visible& v = quads[q == 0 ? 1 : 3].first;
      if (v.first_row > v.last_row) continue;
      for (std::uint32_t r = v.first_row; r <= v.last_row; ++r) {
        const auto s = header_line_span(axis, r);
        if (!s) continue;
        const Rect rr{Pos2{row_strip.min.x, s->first}, Pos2{row_strip.max.x, s->second}};
        const int how = selected(true, r);
        if (how) p.rect_filled(rr, CornerRadius::ZERO(), how == 2 ? kHeaderWhole : kHeaderSelected);
        const Color32 tc = how == 2 ? Color32::WHITE : how ? kHeaderWhole : kHeaderText;
        auto gl = ctx.layout(vexil::ui::LayoutJob::simple(std::to_string(r + 1), font, tc,
                                                          std::numeric_limits<float>::infinity()));
        const float y = (grid_row_y(g, r) + grid_row_bottom(g, sheet, r)) / 2;
        p.with_clip_rect(p.clip_rect().intersect(rr))
            .galley(Pos2{rr.center().x - gl->size().x / 2, y - gl->size().y / 2}, gl, tc);
        p.hline(rr.min.x, rr.max.x, std::round(grid_row_bottom(g, sheet, r)) - 0.5f, line);
        if (r + 1 < kGridRows && grid_row_bottom(g, sheet, r + 1) <= grid_row_y(g, r + 1))
          p.hline(rr.min.x, rr.max.x, std::round(grid_row_bottom(g, sheet, r)) - 1.0f,
                  Stroke{2.0f, kHiddenMarker});
        if (how) p.vline(rr.max.x - 1.0f, rr.min.y, rr.max.y, Stroke{2.0f, kSelectionBorder});
      }
    }
    p.vline(row_strip.max.x - 0.5f, row_strip.min.y - g.col_header_height, row_strip.max.y, line);
  }
  if (g.row_header_width > 0 && g.col_header_height > 0) {
    // Select-all corner with its triangle.
    const Rect corner{Pos2{row_strip.min.x, col_strip.min.y},
                      Pos2{row_strip.max.x, col_strip.max.y}};
    p.rect_filled(corner.shrink(0.5f), CornerRadius::ZERO(), kHeaderFill);
    const float t = std::min(corner.width(), corner.height()) * 0.5f;
    vexil::ui::PathShape tri;
    tri.points = {Pos2{corner.max.x - 3, corner.max.y - 3 - t},
                  Pos2{corner.max.x - 3, corner.max.y - 3},
                  Pos2{corner.max.x - 3 - t, corner.max.y - 3}};
    tri.closed = true;
    tri.fill = Color32::from_rgb(191, 191, 191);
    p.add(vexil::ui::Shape{std::move(tri)});
  }
}

Rect vbar_rect(const Rect& area) {
  return Rect{Pos2{area.max.x - kScrollBarSize, area.min.y},
              Pos2{area.max.x, area.max.y - kScrollBarSize}};
}
Rect hbar_rect(const Rect& area) {
  return Rect{Pos2{area.min.x, area.max.y - kScrollBarSize},
              Pos2{area.max.x - kScrollBarSize, area.max.y}};
}

// Thumb of a bar along one axis: `pos` and `page` and `total` in sheet pixels.
Rect thumb_rect(const Rect& bar, bool vertical, double pos, double page, double total) {
  const float len = vertical ? bar.height() : bar.width();
  const double frac = total > 0 ? std::clamp(page / total, 0.0, 1.0) : 1.0;
  const float tl = std::min(len, std::max(kMinThumb, static_cast<float>(len * frac)));
  const double room = std::max(0.0, total - page);
  const float at = room > 0 ? static_cast<float>((len - tl) * std::clamp(pos / room, 0.0, 1.0)) : 0;
  if (vertical)
    return Rect{Pos2{bar.min.x + 2, bar.min.y + at}, Pos2{bar.max.x - 2, bar.min.y + at + tl}};
  return Rect{Pos2{bar.min.x + at, bar.min.y + 2}, Pos2{bar.min.x + at + tl, bar.max.y - 2}};
}

// The scrollable extents in sheet pixels past the frozen lines: the used range or the view plus
// a margin, whichever is larger.
std::pair<double, double> scroll_extent(const GridGeometry& g, const model::Sheet& sheet) {
  const double fx = model::line_layout_offset(*g.cols, g.frozen_cols);
  const double fy = model::line_layout_offset(*g.rows, g.frozen_rows);
  std::uint32_t last_col = 26;  // an empty sheet scrolls to AA
  std::uint32_t last_row = 100;
  if (g.used_range) {
    last_col = std::max(last_col, g.used_range->end.col + 1);
    last_row = std::max(last_row, g.used_range->end.row + 1);
  }
  (void)sheet;
  const double w = model::line_layout_offset(*g.cols, std::min(last_col + 1, kGridCols)) - fx;
  const double h = model::line_layout_offset(*g.rows, std::min(last_row + 1, kGridRows)) - fy;
  return {std::max(w, 0.0), std::max(h, 0.0)};
}

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::optional<std::uint32_t> header_boundary_hit(const GridGeometry& g, const model::Sheet& sheet,
                                                 bool rows, float pos) {
  const float slop = rows ? 3.0f : 4.0f;
  const std::uint32_t at = rows ? grid_row_at_y(g, pos) : grid_column_at_x(g, pos);
  const std::uint32_t count = rows ? kGridRows : kGridCols;
  auto start = [&](std::uint32_t i) { return rows ? grid_row_y(g, i) : grid_column_x(g, i); };
  auto end = [&](std::uint32_t i) {
    return rows ? grid_row_bottom(g, sheet, i) : grid_column_right(g, sheet, i);
  };
  // The far edge of the line under the pointer, then the near edge (the previous visible line).
  if (std::abs(end(at) - pos) <= slop && end(at) > start(at)) return at;
  if (at > 0 && std::abs(start(at) - pos) <= slop) {
    std::uint32_t prev = at - 1;
    for (std::uint32_t n = 0; prev > 0 && end(prev) <= start(prev) && n < 1000; ++n) --prev;
    if (end(prev) > start(prev)) return prev;
  }
  (void)count;
  return std::nullopt;
}

std::string resize_tip(bool rows, double pixels) {
  const long px = std::lround(std::max(0.0, pixels));
  if (rows)
    return "Height: " + two_decimals(static_cast<double>(px) * 0.75) + " (" + std::to_string(px) +
           " pixels)";
  const double chars = std::max(0.0, (static_cast<double>(px) - 5.0) / 7.0);
  return "Width: " + two_decimals(chars) + " (" + std::to_string(px) + " pixels)";
}

std::string resize_target(const std::vector<core::RangeRef>& ranges, bool rows,
                          std::uint32_t line) {
  std::string target = lines_a1(rows, line, line);
  for (const core::RangeRef& r : ranges) {
    const bool whole = rows ? is_whole_rows(r) : is_whole_cols(r);
    const bool in = rows ? (line >= r.start.row && line <= r.end.row)
                         : (line >= r.start.col && line <= r.end.col);
    if (whole && in) {
      target.clear();
      for (const core::RangeRef& q : ranges) {
        if (!(rows ? is_whole_rows(q) : is_whole_cols(q))) continue;
        if (!target.empty()) target += ",";
        target +=
            rows ? lines_a1(true, q.start.row, q.end.row) : lines_a1(false, q.start.col, q.end.col);
      }
      break;
    }
  }
  return target;
}

std::pair<std::string, json::Value> resize_command(const std::vector<core::RangeRef>& ranges,
                                                   bool rows, std::uint32_t line, double pixels) {
  const std::string target = resize_target(ranges, rows, line);
  json::Object a;
  a.set(rows ? "rows" : "cols", json::Value(target));
  a.set(rows ? "height" : "width", json::Value::i64(std::lround(std::max(0.0, pixels))));
  return {rows ? "home.rowHeight" : "home.columnWidth", json::Value(std::move(a))};
}

std::pair<float, float> clamp_grid_scroll(const model::Sheet& sheet, const GridLayouts& layouts,
                                          float scroll_x, float scroll_y) {
  (void)sheet;
  const std::uint32_t fc = sheet.freeze ? std::min(sheet.freeze->second, kGridCols) : 0;
  const std::uint32_t fr = sheet.freeze ? std::min(sheet.freeze->first, kGridRows) : 0;
  const double max_x = model::line_layout_offset(*layouts.cols, std::max(kMaxLeftCol, fc)) -
                       model::line_layout_offset(*layouts.cols, fc);
  const double max_y = model::line_layout_offset(*layouts.rows, std::max(kMaxTopRow, fr)) -
                       model::line_layout_offset(*layouts.rows, fr);
  auto fix = [](float v, double hi) {
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(static_cast<double>(v), 0.0, std::max(hi, 0.0)));
  };
  return {fix(scroll_x, max_x), fix(scroll_y, max_y)};
}

std::pair<float, float> scroll_to_show(const GridGeometry& g, const model::Sheet& sheet,
                                       core::CellRef cell) {
  float sx = g.scroll_x;
  float sy = g.scroll_y;
  const float margin = 2.0f;
  if (cell.row >= g.frozen_rows && g.scale > 0) {
    const float top = grid_row_y(g, cell.row);
    const float bottom = grid_row_bottom(g, sheet, cell.row);
    const float view_top = g.cells.min.y + g.frozen_height;
    if (top < view_top)
      sy -= (view_top - top) / g.scale;
    else if (bottom > g.cells.max.y - margin)
      sy += std::min(bottom - (g.cells.max.y - margin), top - view_top) / g.scale;
  }
  if (cell.col >= g.frozen_cols && g.scale > 0) {
    const float left = grid_column_x(g, cell.col);
    const float right = grid_column_right(g, sheet, cell.col);
    const float view_left = g.cells.min.x + g.frozen_width;
    if (left < view_left)
      sx -= (view_left - left) / g.scale;
    else if (right > g.cells.max.x - margin)
      sx += std::min(right - (g.cells.max.x - margin), left - view_left) / g.scale;
  }
  return {std::max(sx, 0.0f), std::max(sy, 0.0f)};
}

json::Value press_selection_args(const std::vector<core::RangeRef>& ranges, core::CellRef active,
                                 core::CellRef anchor, core::CellRef cell, bool shift,
                                 bool command) {
  json::Object v;
  if (shift) {
    std::string list;
    for (std::size_t i = 0; i + 1 < ranges.size() && command; ++i)
      list += range_a1(ranges[i]) + ",";
    v.set("active", json::Value(a1(anchor)));
    v.set("range", json::Value(list + range_a1(span(anchor, cell))));
    (void)active;
    return v;
  }
  if (command) {
    if (ranges.size() > 1) {
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (!contains(ranges[i], cell)) continue;
        std::string list;
        for (std::size_t j = 0; j < ranges.size(); ++j)
          if (j != i) list += (list.empty() ? "" : ",") + range_a1(ranges[j]);
        v.set("range", json::Value(list));
        return v;
      }
    }
    std::string list;
    for (const core::RangeRef& r : ranges) list += range_a1(r) + ",";
    if (ranges.empty()) list = a1(active) + ",";
    v.set("active", json::Value(a1(cell)));
    v.set("range", json::Value(list + a1(cell)));
    return v;
  }
  v.set("cell", json::Value(a1(cell)));
  return v;
}

void grid_show(vexil::ui::Context& ctx, vexil::ui::Ui& ui, UiApp& app) {
  const Rect area = ui.max_rect();
  vexil::ui::Painter& painter = ui.painter();
  const vexil::ui::Id id = vexil::ui::Id::from_source("tabulorix.grid");
  const vexil::ui::Response resp = ui.interact(area, id, vexil::ui::Sense::click_and_drag());
  ctx.widget_info(resp, vexil::ui::WidgetInfo(vexil::ui::WidgetRole::Other).with_label("Grid"));
  engine::Document* doc = active_doc(app);
  painter.rect_filled(area, CornerRadius::ZERO(), Color32::WHITE);
  if (!doc) return;
  const std::size_t sheet_index = engine::snapshot_active_sheet(*doc->workbook);
  if (sheet_index >= doc->workbook->sheets.size()) return;
  base::Arc<model::Sheet> sheet_arc = doc->workbook->sheets[sheet_index];
  const base::Arc<model::Workbook> workbook = doc->workbook;
  const model::Sheet& sheet = *sheet_arc;
  GridViewState& st = ctx.data().get_or_default<GridViewState>(id);
  const GridLayouts& layouts = grid_layouts_cached(st.layouts, sheet_arc);

  std::pair<float, float>* scroll = sheet_scroll_offset_mut(app);
  std::pair<float, float> local = sheet_scroll_offset(app);
  if (!scroll) scroll = &local;
  const Rect grid_rect{area.min, Pos2{area.max.x - kScrollBarSize, area.max.y - kScrollBarSize}};
  const auto& in = ctx.input();
  const bool hovered = resp.hovered || resp.contains_pointer;

  // Wheel: zoom with the command key, else scroll.
  if (hovered) {
    const float zd = in.zoom_delta();
    const Vec2 sd = in.scroll_delta();
    if (zd != 1.0f) {
      const float notch = std::log(1.1f);
      const float n = std::log(zd) / notch;
      zoom_gesture_input(st.zoom, doc->id, sheet.id, sheet.zoom, n, in.time());
    } else if (sd.x != 0 || sd.y != 0) {
      const float d = static_cast<float>(sheet.zoom) / 100.0f * 0.8f;
      if (d > 0) {
        if (sd.x == 0 && in.modifiers().shift) {
          scroll->first -= sd.y / d;
        } else {
          scroll->second -= sd.y / d;
          scroll->first -= (sheet.right_to_left ? -sd.x : sd.x) / d;
        }
      }
    }
  }
  if (auto z = zoom_gesture_next(st.zoom, doc->id, sheet.id, sheet.zoom, app.prefs.animations,
                                 in.stable_dt())) {
    json::Object a;
    a.set("percent", json::Value::u64(*z));
    run_command(app, "view.zoom", std::move(a));
    ctx.request_repaint();
    return;  // the snapshot changed; the next frame paints it
  }
  *scroll = clamp_grid_scroll(sheet, layouts, scroll->first, scroll->second);
  GridGeometry g = grid_geometry_new(sheet, grid_rect, scroll->first, scroll->second, layouts);

  if (st.bring_into_view) {
    *scroll = scroll_to_show(g, sheet, *st.bring_into_view);
    *scroll = clamp_grid_scroll(sheet, layouts, scroll->first, scroll->second);
    g = grid_geometry_new(sheet, grid_rect, scroll->first, scroll->second, layouts);
    st.bring_into_view.reset();
  }

  // Pointer: presses on cells and headers, drags extending the selection, the scroll bars.
  const Rect vbar = vbar_rect(area);
  const Rect hbar = hbar_rect(area);
  const auto [ext_w, ext_h] = scroll_extent(g, sheet);
  const double page_w = (g.cells.width() - g.frozen_width) / g.scale;
  const double page_h = (g.cells.height() - g.frozen_height) / g.scale;
  const double total_w = std::max(ext_w, static_cast<double>(g.scroll_x) + page_w);
  const double total_h = std::max(ext_h, static_cast<double>(g.scroll_y) + page_h);
  // The modifiers held at the press (they travel with the button event), else the frame's.
  vexil::ui::Modifiers press_mods = in.modifiers();
  for (const vexil::ui::Event& ev : in.events())
    if (const auto* b = std::get_if<vexil::ui::event::PointerButtonEvent>(&ev); b && b->pressed)
      press_mods = b->modifiers;
  const bool shift = press_mods.shift;
  const bool command = press_mods.command;
  auto send_selection = [&](json::Value args) {
    run_command(app, "selection.set", std::move(args));
  };
  if (auto hover = in.pointer().hover_pos(); hover && area.contains(*hover)) {
    const Pos2 hp =
        sheet.right_to_left ? Pos2{area.min.x + area.max.x - hover->x, hover->y} : *hover;
    const bool col_head = hp.y < g.cells.min.y && hp.x >= g.cells.min.x;
    const bool row_head = hp.x < g.cells.min.x && hp.y >= g.cells.min.y;
    if (st.drag == GridViewState::Drag::ResizeCol ||
        (col_head && st.drag == GridViewState::Drag::None &&
         header_boundary_hit(g, sheet, false, hp.x)))
      ctx.set_cursor_icon(vexil::ui::CursorIcon::ResizeColumn);
    else if (st.drag == GridViewState::Drag::ResizeRow ||
             (row_head && st.drag == GridViewState::Drag::None &&
              header_boundary_hit(g, sheet, true, hp.y)))
      ctx.set_cursor_icon(vexil::ui::CursorIcon::ResizeRow);
    else if (g.cells.contains(hp))
      ctx.set_cursor_icon(vexil::ui::CursorIcon::Cell);
  }

  // A right-to-left sheet is laid out left to right and mirrored: so are the pointer positions.
  const float axis_sum = area.min.x + area.max.x;
  auto to_sheet = [&](Pos2 p) { return sheet.right_to_left ? Pos2{axis_sum - p.x, p.y} : p; };
  ++st.frame;
  const bool menu_open = st.menu.kind != GridMenuState::Kind::Closed;
  for (const vexil::ui::PointerEvent& e : in.pointer().events()) {
    if (menu_open) break;  // the first press outside an open menu only closes it
    if (e.button == vexil::ui::PointerButton::Secondary &&
        e.kind == vexil::ui::PointerEvent::Kind::Pressed && area.contains(e.pos) &&
        resp.interact_rect.contains(e.pos)) {
      const Pos2 pos = to_sheet(e.pos);
      const auto [row, col] = grid_cell_at_point(g, pos.x, pos.y);
      const bool col_head = pos.y < g.cells.min.y && pos.x >= g.cells.min.x;
      const bool row_head = pos.x < g.cells.min.x && pos.y >= g.cells.min.y;
      if (!col_head && !row_head && !g.cells.contains(pos)) continue;
      const engine::Selection& sel = doc->selection;
      bool inside = false;
      for (const core::RangeRef& r : sel.ranges)
        inside = inside || (col_head   ? (col >= r.start.col && col <= r.end.col)
                            : row_head ? (row >= r.start.row && row <= r.end.row)
                                       : contains(r, core::CellRef{row, col}));
      if (!inside) {
        json::Object a;
        if (col_head)
          a.set("range", json::Value(range_a1({{0, col}, {kGridRows - 1, col}})));
        else if (row_head)
          a.set("range", json::Value(range_a1({{row, 0}, {row, kGridCols - 1}})));
        else
          a.set("cell", json::Value(a1(core::CellRef{row, col})));
        send_selection(json::Value(std::move(a)));
      }
      open_grid_menu(st.menu,
                     col_head   ? GridMenuState::Kind::ColumnHeader
                     : row_head ? GridMenuState::Kind::RowHeader
                                : GridMenuState::Kind::Cell,
                     e.pos, st.frame);
      continue;
    }
    if (e.button != vexil::ui::PointerButton::Primary) continue;
    if (e.kind == vexil::ui::PointerEvent::Kind::Pressed && area.contains(e.pos) &&
        resp.interact_rect.contains(e.pos)) {
      const Pos2 pos = to_sheet(e.pos);
      if (vbar.contains(pos)) {
        st.drag = GridViewState::Drag::VScroll;
        continue;
      }
      if (hbar.contains(pos)) {
        st.drag = GridViewState::Drag::HScroll;
        continue;
      }
      const auto [row, col] = grid_cell_at_point(g, pos.x, pos.y);
      const bool in_col_header = pos.y < g.cells.min.y && pos.x >= g.cells.min.x;
      const bool in_row_header = pos.x < g.cells.min.x && pos.y >= g.cells.min.y;
      const bool in_corner = pos.x < g.cells.min.x && pos.y < g.cells.min.y;
      const engine::Selection& sel = doc->selection;
      if (in_corner) {
        json::Object a;
        a.set("range", json::Value("A1:" + a1(core::CellRef{kGridRows - 1, kGridCols - 1})));
        send_selection(std::move(a));
        continue;
      }
      if (in_col_header || in_row_header) {
        if (auto line =
                header_boundary_hit(g, sheet, in_row_header, in_row_header ? pos.y : pos.x)) {
          // A second press on the same boundary within the double-click time autofits.
          const double now = app.clock.unix_ms ? app.clock.unix_ms() : in.time() * 1000.0;
          const std::pair<std::uint32_t, bool> key{*line, in_row_header};
          if (st.last_boundary == key && now - st.last_boundary_ms < kDoubleClickMs) {
            st.last_boundary.reset();
            json::Object a;
            a.set(in_row_header ? "rows" : "cols",
                  json::Value(resize_target(doc->selection.ranges, in_row_header, *line)));
            run_command(app, in_row_header ? "home.autofitRowHeight" : "home.autofitColumnWidth",
                        json::Value(std::move(a)));
            return;  // the sheet changed; the next frame paints it
          }
          st.last_boundary = key;
          st.last_boundary_ms = now;
          st.drag = in_row_header ? GridViewState::Drag::ResizeRow : GridViewState::Drag::ResizeCol;
          st.resize_line = *line;
          st.resize_edge = in_row_header ? grid_row_y(g, *line) : grid_column_x(g, *line);
          st.resize_pixels =
              in_row_header ? model::row_height(sheet, *line) : model::column_width(sheet, *line);
          continue;
        }
        st.drag = in_col_header ? GridViewState::Drag::Cols : GridViewState::Drag::Rows;
        const core::CellRef from = shift ? sel.anchor : core::CellRef{row, col};
        st.anchor = from;
        core::RangeRef r = in_col_header ? core::RangeRef{{0, std::min(from.col, col)},
                                                          {kGridRows - 1, std::max(from.col, col)}}
                                         : core::RangeRef{{std::min(from.row, row), 0},
                                                          {std::max(from.row, row), kGridCols - 1}};
        json::Object a;
        const core::CellRef active =
            in_col_header
                ? core::CellRef{g.frozen_rows > 0 ? 0
                                                  : std::max(grid_row_at_y(g, g.cells.min.y), 0u),
                                from.col}
                : core::CellRef{from.row, grid_column_at_x(g, g.cells.min.x)};
        a.set("active", json::Value(a1(active)));
        a.set("range", json::Value(range_a1(r)));
        send_selection(std::move(a));
        continue;
      }
      if (!g.cells.contains(pos)) continue;
      const core::CellRef cell{row, col};
      const double now = app.clock.unix_ms ? app.clock.unix_ms() : in.time() * 1000.0;
      if (!shift && st.last_press_cell && *st.last_press_cell == cell &&
          now - st.last_press_ms < kDoubleClickMs) {
        st.last_press_cell.reset();
        // The in-cell editor opens on the cell's typed-back text.
        app.cell_edit = display::cell_edit_text(*workbook, sheet, cell.row, cell.col);
        continue;
      }
      st.last_press_cell = cell;
      st.last_press_ms = now;
      send_selection(
          press_selection_args(sel.ranges, sel.active, sel.anchor, cell, shift, command));
      st.drag = GridViewState::Drag::Cells;
      st.anchor = shift ? sel.anchor : cell;
      st.last_target = cell;
    }
    if (e.kind == vexil::ui::PointerEvent::Kind::Released) {
      if (st.drag == GridViewState::Drag::ResizeRow || st.drag == GridViewState::Drag::ResizeCol) {
        const bool rows = st.drag == GridViewState::Drag::ResizeRow;
        const Pos2 pos = to_sheet(e.pos);
        st.resize_pixels =
            std::max(0.0, static_cast<double>(((rows ? pos.y : pos.x) - st.resize_edge) / g.scale));
        const double before = rows ? model::row_height(sheet, st.resize_line)
                                   : model::column_width(sheet, st.resize_line);
        if (std::lround(st.resize_pixels) != std::lround(before)) {
          auto [cmd, args] =
              resize_command(doc->selection.ranges, rows, st.resize_line, st.resize_pixels);
          st.drag = GridViewState::Drag::None;
          run_command(app, cmd, std::move(args));
          return;  // the sheet changed; the next frame paints it
        }
      }
      st.drag = GridViewState::Drag::None;
      app.grid_selecting = false;
    }
  }
  if (st.drag != GridViewState::Drag::None && in.pointer().primary_down()) {
    if (auto hover = in.pointer().hover_pos()) {
      const std::optional<Pos2> pos = to_sheet(*hover);
      if (st.drag == GridViewState::Drag::ResizeRow || st.drag == GridViewState::Drag::ResizeCol) {
        const bool rows = st.drag == GridViewState::Drag::ResizeRow;
        st.resize_pixels = std::max(
            0.0, static_cast<double>(((rows ? pos->y : pos->x) - st.resize_edge) / g.scale));
      } else if (st.drag == GridViewState::Drag::VScroll) {
        const float len = vbar.height();
        scroll->second =
            static_cast<float>(std::clamp((pos->y - vbar.min.y) / std::max(1.0f, len), 0.0f, 1.0f) *
                               std::max(0.0, total_h - page_h));
      } else if (st.drag == GridViewState::Drag::HScroll) {
        const float len = hbar.width();
        scroll->first =
            static_cast<float>(std::clamp((pos->x - hbar.min.x) / std::max(1.0f, len), 0.0f, 1.0f) *
                               std::max(0.0, total_w - page_w));
      } else {
        // Autoscroll while the pointer is past the edge of the cells.
        if (pos->y > g.cells.max.y) scroll->second += 20.0f;
        if (pos->y < g.cells.min.y && st.drag != GridViewState::Drag::Cols) scroll->second -= 20.0f;
        if (pos->x > g.cells.max.x) scroll->first += 20.0f;
        if (pos->x < g.cells.min.x && st.drag != GridViewState::Drag::Rows) scroll->first -= 20.0f;
        const auto [row, col] = grid_cell_at_point(g, pos->x, pos->y);
        core::CellRef target{row, col};
        if (st.drag == GridViewState::Drag::Cols) target.row = kGridRows - 1;
        if (st.drag == GridViewState::Drag::Rows) target.col = kGridCols - 1;
        if (target != st.last_target) {
          st.last_target = target;
          app.grid_selecting = true;
          core::RangeRef r = span(st.anchor, target);
          if (st.drag == GridViewState::Drag::Cols) r.start.row = 0;
          if (st.drag == GridViewState::Drag::Rows) r.start.col = 0;
          json::Object a;
          a.set("active", json::Value(a1(st.anchor)));
          a.set("range", json::Value(range_a1(r)));
          send_selection(std::move(a));
        }
      }
      ctx.request_repaint();
    }
  }
  if (!in.pointer().primary_down() && st.drag != GridViewState::Drag::None) {
    st.drag = GridViewState::Drag::None;
    app.grid_selecting = false;
  }

  if ((st.drag == GridViewState::Drag::ResizeRow || st.drag == GridViewState::Drag::ResizeCol) &&
      ctx.input_mut().consume_key({}, vexil::ui::Key::Escape))
    st.drag = GridViewState::Drag::None;

  // Keys, while nothing else holds the keyboard.
  if (!app.cell_edit && !app.dialog && !app.message_box && !app.backstage && !ctx.focused()) {
    GridKeyContext kc;
    kc.ranges = doc->selection.ranges;
    kc.active = doc->selection.active;
    kc.frozen_rows = g.frozen_rows;
    kc.frozen_cols = g.frozen_cols;
    kc.right_to_left = sheet.right_to_left;
    kc.active_is_checkbox = std::string_view(display::effective_cell_style(
                                                 *workbook, sheet, kc.active.row, kc.active.col)
                                                 .num_fmt.view()) == "checkbox";
    kc.page_rows = page_rows(g.cells.height() - g.frozen_height, sheet.default_row_height, g.scale);
    kc.enter_moves_right = app.engine_prefs.enterDirection == "right";
    std::vector<vexil::ui::Event>& events = ctx.input_mut().events_mut();
    std::vector<KeyAction> actions;
    for (auto it = events.begin(); it != events.end();) {
      const auto* k = std::get_if<vexil::ui::event::KeyEvent>(&*it);
      std::optional<KeyAction> a = k ? grid_key_action(*k, kc) : std::nullopt;
      if (!a) {
        ++it;
        continue;
      }
      actions.push_back(std::move(*a));
      it = events.erase(it);
    }
    for (KeyAction& a : actions) {
      if (a.command == "edit.copy" || a.command == "edit.cut")
        copy_to_clipboard(app, a.command == "edit.cut");
      else if (a.command == "edit.paste")
        paste_from_clipboard(app);
      else if (a.command == "ui.dialog")
        open_dialog(app, "deleteCells", std::move(a.args));
      else
        run_command(app, a.command, std::move(a.args));
      if (engine::Document* d = active_doc(app)) st.bring_into_view = d->selection.active;
    }
    if (!actions.empty()) ctx.request_repaint();
  }

  // Paint.
  const vexil::ui::ShapeIdx first_shape = painter.next_idx();
  painter.rect_filled(g.cells, CornerRadius::ZERO(), Color32::WHITE);
  display::DisplayStyleCache styles;
  const auto quads = quadrants(g);
  const engine::Selection& sel = doc->selection;
  for (const auto& [v, clip] : quads) {
    if (v.first_row > v.last_row || v.first_col > v.last_col || !clip.is_positive()) continue;
    vexil::ui::Painter qp = painter.with_clip_rect(painter.clip_rect().intersect(clip));
    QuadrantJob job;
    job.ctx = &ctx;
    job.painter = &qp;
    job.geometry = &g;
    job.workbook = workbook.get();
    job.sheet = &sheet;
    job.sheet_index = sheet_index;
    job.styles = &styles;
    job.first_row = v.first_row;
    job.last_row = v.last_row;
    job.first_col = v.first_col;
    job.last_col = v.last_col;
    job.highlight_row = app.prefs.highlightActiveRow;
    job.active_row = sel.active.row;
    paint_quadrant(job);
    paint_overlays(qp, g, sheet, sel);
  }
  if (g.frozen_cols > 0)
    painter.vline(g.cells.min.x + g.frozen_width - 0.5f, g.cells.min.y, g.cells.max.y,
                  Stroke{1.0f, kFrozenLine});
  if (g.frozen_rows > 0)
    painter.hline(g.cells.min.x, g.cells.max.x, g.cells.min.y + g.frozen_height - 0.5f,
                  Stroke{1.0f, kFrozenLine});
  paint_headers(ctx, painter, g, sheet, sel, quads);

  // Scroll bars.
  painter.rect_filled(vbar, CornerRadius::ZERO(), kScrollTrack);
  painter.rect_filled(hbar, CornerRadius::ZERO(), kScrollTrack);
  painter.rect_filled(Rect{Pos2{vbar.min.x, hbar.min.y}, area.max}, CornerRadius::ZERO(),
                      kScrollTrack);
  painter.rect_filled(thumb_rect(vbar, true, g.scroll_y, page_h, total_h), CornerRadius::same(3),
                      kScrollThumb);
  painter.rect_filled(thumb_rect(hbar, false, g.scroll_x, page_w, total_w), CornerRadius::same(3),
                      kScrollThumb);
  if (st.drag == GridViewState::Drag::ResizeRow || st.drag == GridViewState::Drag::ResizeCol) {
    const bool rows = st.drag == GridViewState::Drag::ResizeRow;
    const float at = st.resize_edge + static_cast<float>(st.resize_pixels) * g.scale;
    vexil::ui::DashedShape guide;
    guide.points = rows ? std::vector<Pos2>{Pos2{g.rect.min.x, at}, Pos2{g.cells.max.x, at}}
                        : std::vector<Pos2>{Pos2{at, g.rect.min.y}, Pos2{at, g.cells.max.y}};
    guide.stroke = Stroke{1.0f, Color32::from_gray(90)};
    guide.dash_length = 2;
    guide.gap_length = 2;
    painter.add(vexil::ui::Shape{std::move(guide)});
    auto tip = ctx.layout(vexil::ui::LayoutJob::simple(resize_tip(rows, st.resize_pixels),
                                                       ui_font_id(12.0f), kHeaderText,
                                                       std::numeric_limits<float>::infinity()));
    const Pos2 tp = rows ? Pos2{g.rect.min.x + 4, at + 6} : Pos2{at + 6, g.rect.min.y + 2};
    const Rect box = Rect::from_min_size(tp, tip->size()).expand(3.0f);
    painter.rect(box, CornerRadius::same(2), Color32::from_rgb(255, 255, 225),
                 Stroke{1.0f, kHeaderLine}, vexil::ui::StrokeKind::Inside);
    painter.galley(tp, tip, kHeaderText);
  }
  if (sheet.right_to_left)
    mirror_painted(painter.shapes_mut(first_shape, painter.next_idx()), axis_sum);
  show_grid_menu(ctx, app, st.menu, st.frame);
}

}  // namespace tabulorix::interface::grid
