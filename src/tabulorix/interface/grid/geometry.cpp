#include "tabulorix/interface/grid/geometry.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::interface::grid {

using vexil::ui::Pos2;
using vexil::ui::Rect;

namespace {

float round_away(float v) noexcept { return std::round(v); }

std::uint8_t max_outline_level(const model::LineMap& lines) noexcept {
  std::uint8_t level = 0;
  for (const auto& [index, info] : lines) level = std::max(level, info.outline);
  return std::min<std::uint8_t>(level, 7);
}

// A line's size from the layout built over the sheet's records (0 when hidden): the same value
// the records give, found by one binary search over the sparse entries.
float line_size(const model::LineLayout& layout, std::uint32_t i) noexcept {
  const auto& e = layout.entries;
  auto it = std::lower_bound(
      e.begin(), e.end(), i,
      [](const model::LineLayoutEntry& x, std::uint32_t v) { return x.index < v; });
  if (it != e.end() && it->index == i) return static_cast<float>(it->size);
  return static_cast<float>(layout.default_size);
}

// The twin rules of column x and row y, on one axis.
float axis_pos(float origin, float frozen_extent, std::uint32_t frozen, float scroll, float scale,
               const model::LineLayout& layout, std::uint32_t line) noexcept {
  const float off = static_cast<float>(model::line_layout_offset(layout, line));
  if (line < frozen) return origin + off * scale;
  const float frozen_off = static_cast<float>(model::line_layout_offset(layout, frozen));
  return (origin + frozen_extent) + (off - frozen_off - scroll) * scale;
}

std::uint32_t axis_at(float origin, float frozen_extent, std::uint32_t frozen, float scroll,
                      float scale, const model::LineLayout& layout, float pos) noexcept {
  float u = (pos - origin) / scale;
  if (std::isnan(u)) u = 0;
  // Dividing by the scale can land a boundary a hair before the line that starts there; the
  // nudge (far below a pixel) keeps "a boundary belongs to the line that begins there" exact.
  constexpr double kNudge = 1e-3;
  if (frozen_extent / scale > u) {
    u = std::max(u, 0.0f);
    if (u <= 0) return 0;
    return model::line_layout_index_at(layout, static_cast<double>(u) + kNudge);
  }
  const double p = static_cast<double>(u - frozen_extent / scale) +
                   (static_cast<double>(scroll) + model::line_layout_offset(layout, frozen)) +
                   kNudge;
  if (p <= 0) return 0;
  return model::line_layout_index_at(layout, p);
}

}  // namespace

GridLayouts grid_layouts_for_sheet(const model::Sheet& sheet) {
  GridLayouts out;
  out.rows = base::make_arc<model::LineLayout>(
      model::build_line_layout(sheet.rows, sheet.default_row_height, kGridRows));
  out.cols = base::make_arc<model::LineLayout>(
      model::build_line_layout(sheet.cols, sheet.default_col_width, kGridCols));
  out.row_outline.max_level = max_outline_level(sheet.rows);
  out.col_outline.max_level = max_outline_level(sheet.cols);
  out.used_range = model::sheet_used_range(sheet);
  return out;
}

const GridLayouts& grid_layouts_cached(GridLayoutCache& cache,
                                       const base::Arc<model::Sheet>& sheet) {
  if (!cache.keep || !ptr_eq(cache.keep, sheet)) {
    cache.layouts = grid_layouts_for_sheet(*sheet);
    cache.keep = sheet;
    cache.sheet = sheet.get();
    ++cache.builds;
  }
  return cache.layouts;
}

float grid_scale_for_zoom(std::uint16_t zoom) noexcept {
  return 0.8f * std::clamp(static_cast<float>(zoom) / 100.0f, 0.1f, 4.0f);
}

GridGeometry grid_geometry_new(const model::Sheet& sheet, Rect rect, float scroll_x, float scroll_y,
                               const GridLayouts& layouts) {
  GridGeometry g;
  const float z = std::clamp(static_cast<float>(sheet.zoom) / 100.0f, 0.1f, 4.0f);
  g.scale = 0.8f * z;
  const float s = std::max(0.75f, z);
  g.rect = rect;
  g.scroll_x = std::isfinite(scroll_x) ? scroll_x : 0.0f;
  g.scroll_y = std::isfinite(scroll_y) ? scroll_y : 0.0f;
  g.rows = layouts.rows.get();
  g.cols = layouts.cols.get();
  g.used_range = layouts.used_range;
  g.right_to_left = sheet.right_to_left;
  if (sheet.show_headings) {
    g.col_header_height = round_away(s * 21.0f);
    const double p = static_cast<double>((rect.max.y - rect.min.y) / g.scale) + g.scroll_y + 200.0;
    const std::uint32_t last = p > 0 ? model::line_layout_index_at(*g.rows, p) : 0;
    std::uint32_t digits = 1;
    for (std::uint64_t n = std::uint64_t(last) + 1; n >= 10; n /= 10) ++digits;
    const std::uint32_t n = std::max<std::uint32_t>(digits, 2);
    g.row_header_width = round_away(s * static_cast<float>(n * 7 + 14));
  }
  if (sheet.freeze) {
    g.frozen_rows = std::min(sheet.freeze->first, kGridRows);
    g.frozen_cols = std::min(sheet.freeze->second, kGridCols);
  }
  g.frozen_width = static_cast<float>(model::line_layout_offset(*g.cols, g.frozen_cols)) * g.scale;
  g.frozen_height = static_cast<float>(model::line_layout_offset(*g.rows, g.frozen_rows)) * g.scale;
  if (sheet.show_outline_symbols) {
    const float unit = round_away(s * 15.0f);
    const std::uint8_t rl = layouts.row_outline.max_level;
    const std::uint8_t cl = layouts.col_outline.max_level;
    if (rl > 0) g.row_outline_width = unit * static_cast<float>(rl + 1) + 3;
    if (cl > 0) g.col_outline_height = unit * static_cast<float>(cl + 1) + 3;
    if (rl > 0 && g.col_header_height == 0)
      g.col_outline_height = std::max(g.col_outline_height, unit + 3);
    if (cl > 0 && g.row_header_width == 0)
      g.row_outline_width = std::max(g.row_outline_width, unit + 3);
  }
  g.cells = Rect{Pos2{rect.min.x + g.row_outline_width + g.row_header_width,
                      rect.min.y + g.col_outline_height + g.col_header_height},
                 rect.max};
  return g;
}

float grid_column_x(const GridGeometry& g, std::uint32_t col) noexcept {
  return axis_pos(g.cells.min.x, g.frozen_width, g.frozen_cols, g.scroll_x, g.scale, *g.cols, col);
}

float grid_row_y(const GridGeometry& g, std::uint32_t row) noexcept {
  return axis_pos(g.cells.min.y, g.frozen_height, g.frozen_rows, g.scroll_y, g.scale, *g.rows, row);
}

float grid_column_right(const GridGeometry& g, const model::Sheet& sheet,
                        std::uint32_t col) noexcept {
  (void)sheet;
  return grid_column_x(g, col) + line_size(*g.cols, col) * g.scale;
}

float grid_row_bottom(const GridGeometry& g, const model::Sheet& sheet,
                      std::uint32_t row) noexcept {
  (void)sheet;
  return grid_row_y(g, row) + line_size(*g.rows, row) * g.scale;
}

std::uint32_t grid_column_at_x(const GridGeometry& g, float x) noexcept {
  return axis_at(g.cells.min.x, g.frozen_width, g.frozen_cols, g.scroll_x, g.scale, *g.cols, x);
}

std::uint32_t grid_row_at_y(const GridGeometry& g, float y) noexcept {
  return axis_at(g.cells.min.y, g.frozen_height, g.frozen_rows, g.scroll_y, g.scale, *g.rows, y);
}

std::pair<std::uint32_t, std::uint32_t> grid_cell_at_point(const GridGeometry& g, float x,
                                                           float y) noexcept {
  return {grid_row_at_y(g, y), grid_column_at_x(g, x)};
}

Rect grid_cell_rect(const GridGeometry& g, const model::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col) noexcept {
  return Rect{Pos2{grid_column_x(g, col), grid_row_y(g, row)},
              Pos2{grid_column_right(g, sheet, col), grid_row_bottom(g, sheet, row)}};
}

Rect grid_range_rect(const GridGeometry& g, const model::Sheet& sheet,
                     const core::RangeRef& range) noexcept {
  const Rect a = grid_cell_rect(g, sheet, range.start.row, range.start.col);
  const Rect b = grid_cell_rect(g, sheet, range.end.row, range.end.col);
  return Rect{a.min, b.max};
}

std::vector<Rect> grid_pane_rects(const GridGeometry& g, const core::RangeRef& range) {
  std::pair<float, float> cols[2];
  std::pair<float, float> rows[2];
  int nc = 0;
  int nr = 0;
  const float fx = g.cells.min.x + g.frozen_width;
  const float fy = g.cells.min.y + g.frozen_height;
  if (range.start.col < g.frozen_cols) cols[nc++] = {g.cells.min.x, fx};
  if (range.end.col >= g.frozen_cols) cols[nc++] = {fx, g.cells.max.x};
  if (range.start.row < g.frozen_rows) rows[nr++] = {g.cells.min.y, fy};
  if (range.end.row >= g.frozen_rows) rows[nr++] = {fy, g.cells.max.y};
  std::vector<Rect> out;
  out.reserve(static_cast<std::size_t>(nc * nr));
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c)
      out.push_back(Rect{Pos2{cols[c].first, rows[r].first}, Pos2{cols[c].second, rows[r].second}});
  return out;
}

bool grid_cell_under_frozen_panes(const GridGeometry& g, const model::Sheet& sheet,
                                  std::uint32_t row, std::uint32_t col) noexcept {
  const Rect r = grid_cell_rect(g, sheet, row, col);
  if (g.frozen_cols > 0 && col >= g.frozen_cols && r.max.x <= g.cells.min.x + g.frozen_width)
    return true;
  if (g.frozen_rows > 0 && row >= g.frozen_rows) return r.max.y <= g.cells.min.y + g.frozen_height;
  return false;
}

HeaderAxis header_axis_rows(const GridGeometry& g, const model::Sheet& sheet) noexcept {
  const float h = g.col_header_height > 0 ? g.col_header_height : g.col_outline_height;
  return HeaderAxis{&g,
                    &sheet,
                    g.cells.min.y,
                    g.cells.max.y,
                    g.cells.min.y + g.frozen_height,
                    g.frozen_rows,
                    g.rect.min.x + 2,
                    g.cells.min.y - h / 2,
                    true};
}

HeaderAxis header_axis_cols(const GridGeometry& g, const model::Sheet& sheet) noexcept {
  const float w = g.row_header_width > 0 ? g.row_header_width : g.row_outline_width;
  return HeaderAxis{&g,
                    &sheet,
                    g.cells.min.x,
                    g.cells.max.x,
                    g.cells.min.x + g.frozen_width,
                    g.frozen_cols,
                    g.rect.min.y + 2,
                    g.cells.min.x - w / 2,
                    false};
}

float header_line_edge(const HeaderAxis& axis, std::uint32_t line) noexcept {
  return axis.vertical ? grid_row_y(*axis.geometry, line) : grid_column_x(*axis.geometry, line);
}

std::optional<std::pair<float, float>> header_line_span(const HeaderAxis& axis,
                                                        std::uint32_t line) noexcept {
  const float a = header_line_edge(axis, line);
  const GridGeometry& g = *axis.geometry;
  const float size =
      (axis.vertical ? line_size(*g.rows, line) : line_size(*g.cols, line)) * g.scale;
  if (!(size > 0)) return std::nullopt;
  const float lo = line < axis.frozen ? axis.start : axis.scroll_start;
  const float hi = axis.end;
  float b0 = a;
  float b1 = a + size;
  if (!std::isnan(lo)) b0 = std::max(b0, lo);
  if (!std::isnan(hi)) b1 = std::min(b1, hi);
  if (b1 > b0) return std::pair{b0, b1};
  return std::nullopt;
}

}  // namespace tabulorix::interface::grid
