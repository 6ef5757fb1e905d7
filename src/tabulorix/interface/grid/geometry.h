#pragma once
// Screen mapping of one sheet: the cached line layouts of a sheet and the per-frame geometry that
// turns rows and columns into screen points and back. Queries are binary searches over the sparse
// layouts and never allocate.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet.h"
#include "vexil/ui/geometry.h"

namespace tabulorix::interface::grid {

inline constexpr std::uint32_t kGridRows = 0x100000;
inline constexpr std::uint32_t kGridCols = 0x4000;

// Whole rows (every column) or whole columns (every row).
inline bool is_whole_rows(const core::RangeRef& r) {
  return r.start.col == 0 && r.end.col == kGridCols - 1;
}
inline bool is_whole_cols(const core::RangeRef& r) {
  return r.start.row == 0 && r.end.row == kGridRows - 1;
}
// Lines a..b as the line commands take them: "3:5" or "B:D".
inline std::string lines_a1(bool rows, std::uint32_t a, std::uint32_t b) {
  if (rows) return std::to_string(a + 1) + ":" + std::to_string(b + 1);
  return core::column_letters(a) + ":" + core::column_letters(b);
}

struct OutlineLevels {
  std::uint8_t max_level = 0;  // 0: the axis has no outline
};

struct GridLayouts {
  base::Arc<model::LineLayout> rows;
  base::Arc<model::LineLayout> cols;
  OutlineLevels row_outline;
  OutlineLevels col_outline;
  std::optional<core::RangeRef> used_range;
};

GridLayouts grid_layouts_for_sheet(const model::Sheet& sheet);

// The last layouts built, kept while the sheet snapshot stays the same object.
struct GridLayoutCache {
  const model::Sheet* sheet = nullptr;
  base::Arc<model::Sheet> keep;  // holds the snapshot so its address cannot be reused
  GridLayouts layouts;
  std::uint64_t builds = 0;
};
const GridLayouts& grid_layouts_cached(GridLayoutCache& cache,
                                       const base::Arc<model::Sheet>& sheet);

struct GridGeometry {
  vexil::ui::Rect rect;
  vexil::ui::Rect cells;
  float scroll_x = 0;
  float scroll_y = 0;
  const model::LineLayout* rows = nullptr;
  const model::LineLayout* cols = nullptr;
  float scale = 0.8f;
  float row_header_width = 0;
  float col_header_height = 0;
  float row_outline_width = 0;
  float col_outline_height = 0;
  std::uint32_t frozen_rows = 0;
  std::uint32_t frozen_cols = 0;
  float frozen_width = 0;
  float frozen_height = 0;
  std::optional<core::RangeRef> used_range;
  bool right_to_left = false;
};

// Screen points per sheet pixel at a stored zoom percentage (clamped to 10..400).
float grid_scale_for_zoom(std::uint16_t zoom) noexcept;

// `layouts` must outlive the geometry.
GridGeometry grid_geometry_new(const model::Sheet& sheet, vexil::ui::Rect rect, float scroll_x,
                               float scroll_y, const GridLayouts& layouts);

float grid_column_x(const GridGeometry& g, std::uint32_t col) noexcept;
float grid_row_y(const GridGeometry& g, std::uint32_t row) noexcept;
float grid_column_right(const GridGeometry& g, const model::Sheet& sheet,
                        std::uint32_t col) noexcept;
float grid_row_bottom(const GridGeometry& g, const model::Sheet& sheet, std::uint32_t row) noexcept;
std::uint32_t grid_column_at_x(const GridGeometry& g, float x) noexcept;
std::uint32_t grid_row_at_y(const GridGeometry& g, float y) noexcept;
// (row, col)
std::pair<std::uint32_t, std::uint32_t> grid_cell_at_point(const GridGeometry& g, float x,
                                                           float y) noexcept;
vexil::ui::Rect grid_cell_rect(const GridGeometry& g, const model::Sheet& sheet, std::uint32_t row,
                               std::uint32_t col) noexcept;
vexil::ui::Rect grid_range_rect(const GridGeometry& g, const model::Sheet& sheet,
                                const core::RangeRef& range) noexcept;
// The panes a range touches, top panes first, left before right.
std::vector<vexil::ui::Rect> grid_pane_rects(const GridGeometry& g, const core::RangeRef& range);
bool grid_cell_under_frozen_panes(const GridGeometry& g, const model::Sheet& sheet,
                                  std::uint32_t row, std::uint32_t col) noexcept;

struct HeaderAxis {
  const GridGeometry* geometry = nullptr;
  const model::Sheet* sheet = nullptr;
  float start = 0;
  float end = 0;
  float scroll_start = 0;
  std::uint32_t frozen = 0;
  float gutter_pos = 0;
  float cross_pos = 0;
  bool vertical = false;
};
HeaderAxis header_axis_rows(const GridGeometry& g, const model::Sheet& sheet) noexcept;
HeaderAxis header_axis_cols(const GridGeometry& g, const model::Sheet& sheet) noexcept;
float header_line_edge(const HeaderAxis& axis, std::uint32_t line) noexcept;
// The clipped on-screen span of one line along the axis; none when it shows nothing.
std::optional<std::pair<float, float>> header_line_span(const HeaderAxis& axis,
                                                        std::uint32_t line) noexcept;

}  // namespace tabulorix::interface::grid
