#pragma once
// Painting the cells of one frozen-pane quadrant: gridlines, fills, text with its overflow,
// borders and the note and number-as-text markers. Nothing survives the call.

#include <cstdint>
#include <vector>

#include "tabulorix/display/display_style.h"
#include "tabulorix/interface/grid/geometry.h"
#include "tabulorix/model/workbook.h"
#include "vexil/ui/context.h"
#include "vexil/ui/painter.h"

namespace tabulorix::interface::grid {

inline constexpr std::uint32_t kOverflowColumns = 20;

struct QuadrantJob {
  vexil::ui::Context* ctx = nullptr;  // text layout; none: text is skipped
  vexil::ui::Painter* painter = nullptr;
  const GridGeometry* geometry = nullptr;
  const model::Workbook* workbook = nullptr;
  const model::Sheet* sheet = nullptr;
  std::size_t sheet_index = 0;
  display::DisplayStyleCache* styles = nullptr;
  std::uint32_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  bool highlight_row = false;
  std::uint32_t active_row = 0;
};

// The model colour as an opaque screen colour; Auto gives `when_auto`.
vexil::ui::Color32 screen_color(const model::Workbook& wb, const model::Color& c,
                                std::uint32_t when_auto = 0);
// The solid colour a pattern fill shows; none when the fill paints nothing.
std::optional<vexil::ui::Color32> pattern_fill_color(const model::Workbook& wb,
                                                     const model::Fill& fill);

void paint_quadrant(const QuadrantJob& job);

// One border line between two points in the line's style (the widths, dashes and the double line).
void paint_border_segment(vexil::ui::Painter& p, vexil::ui::Pos2 a, vexil::ui::Pos2 b,
                          model::BorderStyle style, vexil::ui::Color32 color);

// General numbers fitted to `chars` characters: at most min(n, 11) significant characters, else
// the whole width of "#".
std::string fit_general_number(double v, std::size_t chars);

}  // namespace tabulorix::interface::grid
