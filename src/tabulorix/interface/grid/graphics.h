#pragma once
// Cell content drawn as graphics: conditional-format data bars and icons, and check boxes.

#include <cstdint>
#include <string_view>

#include "vexil/ui/painter.h"

namespace tabulorix::interface::grid {

void paint_data_bar(vexil::ui::Painter& p, const vexil::ui::Rect& cell, float fraction,
                    std::uint32_t rgb, bool gradient);
// The square an icon takes at the left of a cell.
vexil::ui::Rect icon_box(const vexil::ui::Rect& cell, float scale);
void paint_icon_set_icon(vexil::ui::Painter& p, const vexil::ui::Rect& box, std::string_view set,
                         std::uint32_t index);
vexil::ui::Color32 icon_set_color(std::string_view set, std::uint32_t index);
// Side of the check box at a scale: s × 13.2 within 8..24.
float check_box_side(float scale);
void paint_cell_check_box(vexil::ui::Painter& p, const vexil::ui::Rect& cell, bool ticked,
                          float scale);

}  // namespace tabulorix::interface::grid
