#include "tabulorix/model/probes.h"

#include <cmath>

namespace tabulorix::model {
namespace {

// Rows and columns alike: the first visible line from `a` toward `b` (not testing `b`), and the
// last from `b` toward `a` (not testing `a`).
std::pair<std::uint32_t, std::uint32_t> visible_span(std::uint32_t a, std::uint32_t b,
                                                     const LineMap& lines, float default_size) {
  if (b < a) return {b, a};
  if (lines.empty()) return default_size > 0 ? std::pair{a, b} : std::pair{b, a};
  auto visible = [&](std::uint32_t i) {
    const LineInfo* info = lines.find(i);
    if (!info) return default_size > 0;
    if (info->hidden) return false;
    return info->size.value_or(default_size) > 0;
  };
  std::uint32_t first = b;
  for (std::uint32_t r = a; r < b; ++r)
    if (visible(r)) {
      first = r;
      break;
    }
  std::uint32_t last = a;
  for (std::uint32_t r = b; r > a; --r)
    if (visible(r)) {
      last = r;
      break;
    }
  return {first, last};
}

}  // namespace

bool region_has_nonblank_cell(const Sheet& sheet, const core::RangeRef& region) {
  return any_stored_cell_in(sheet.cells, region, [](std::uint32_t, std::uint32_t, const Cell& c) {
    return cell_has_content(c);
  });
}

bool region_has_locked_cell(const Sheet& sheet, const StyleTable& styles,
                            const core::RangeRef& region) {
  return any_stored_cell_in(sheet.cells, region, [&](std::uint32_t, std::uint32_t, const Cell& c) {
    return style_at(styles, c.style).protection.locked;
  });
}

bool row_needs_measuring(const Sheet& sheet, std::uint32_t row, const StyleTable& styles) {
  const core::RangeRef whole_row{{row, 0}, {row, core::kLastCol}};
  return any_stored_cell_in(sheet.cells, whole_row, [&](std::uint32_t, std::uint32_t, const Cell& c) {
    const Style& s = style_at(styles, c.style);
    return !(s.font.size <= 11.0f) || s.align.wrap;  // a NaN size counts
  });
}

VisibleBounds visible_range_bounds(const Sheet& sheet, const core::RangeRef& range) {
  auto [r0, r1] = visible_span(range.start.row, range.end.row, sheet.rows, sheet.default_row_height);
  auto [c0, c1] = visible_span(range.start.col, range.end.col, sheet.cols, sheet.default_col_width);
  return {r0, r1, c0, c1};
}

}  // namespace tabulorix::model
