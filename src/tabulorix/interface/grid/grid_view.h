#pragma once
// The grid region: the frame's geometry, the quadrants, headers, overlays and scroll bars, and
// the pointer, wheel and key input that become selection, scroll and zoom commands.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/interface/grid/geometry.h"
#include "tabulorix/interface/grid/menus.h"
#include "tabulorix/interface/grid/zoom.h"
#include "vexil/ui/context.h"
#include "vexil/ui/ui.h"

namespace tabulorix::interface {
struct UiApp;
}

namespace tabulorix::interface::grid {

inline constexpr float kScrollBarSize = 14.0f;
inline constexpr float kMinThumb = 24.0f;
inline constexpr std::uint32_t kMaxTopRow = 1'048'536;
inline constexpr std::uint32_t kMaxLeftCol = 16'364;
inline constexpr double kDoubleClickMs = 450.0;

// What the grid keeps between frames (in the kit's memory, by the grid's id).
struct GridViewState {
  GridLayoutCache layouts;
  ZoomGesture zoom;
  enum class Drag : std::uint8_t {
    None,
    Cells,
    Rows,
    Cols,
    VScroll,
    HScroll,
    ResizeRow,
    ResizeCol
  };
  Drag drag = Drag::None;
  core::CellRef anchor;
  core::CellRef last_target;
  float drag_scroll_origin = 0;
  // The last primary press on a cell, for the application's own double click.
  std::optional<core::CellRef> last_press_cell;
  double last_press_ms = -1e18;
  std::optional<core::CellRef> bring_into_view;
  // A row or column resize: the line, the screen position of its start edge, its size now.
  std::uint32_t resize_line = 0;
  float resize_edge = 0;
  double resize_pixels = 0;
  GridMenuState menu;
  std::uint64_t frame = 0;
  // The last press on a header boundary (line, rows), for the double click that autofits.
  std::optional<std::pair<std::uint32_t, bool>> last_boundary;
  double last_boundary_ms = -1e18;
};

// The line whose far boundary lies within `slop` points of `pos` along an axis (columns: 4 pt,
// rows: 3 pt); a boundary shared by a hidden line resizes the visible one before it.
std::optional<std::uint32_t> header_boundary_hit(const GridGeometry& g, const model::Sheet& sheet,
                                                 bool rows, float pos);

// The tip shown while resizing: "Width: 10.00 (75 pixels)", "Height: 15.00 (20 pixels)".
std::string resize_tip(bool rows, double pixels);

// The lines a resize or autofit of `line` applies to: every selected whole line when it is among
// them, else that line alone ("B:D", "3:5,8:8").
std::string resize_target(const std::vector<core::RangeRef>& ranges, bool rows, std::uint32_t line);

// The command of a finished resize: every selected whole line when the resized one is among
// them, else that line alone.
std::pair<std::string, base::json::Value> resize_command(const std::vector<core::RangeRef>& ranges,
                                                         bool rows, std::uint32_t line,
                                                         double pixels);

// The scroll offsets (sheet pixels past the frozen lines) clamped to the sheet's limits.
std::pair<float, float> clamp_grid_scroll(const model::Sheet& sheet, const GridLayouts& layouts,
                                          float scroll_x, float scroll_y);

// The scroll that shows `cell` in the scrolling pane of `g`, starting from its current scroll: a
// cell below the view ends 2 points above the bottom edge.
std::pair<float, float> scroll_to_show(const GridGeometry& g, const model::Sheet& sheet,
                                       core::CellRef cell);

// The "selection.set" arguments of a press on `cell`: shift extends from the anchor, command adds
// a range (or removes the one pressed when it is already selected).
base::json::Value press_selection_args(const std::vector<core::RangeRef>& ranges,
                                       core::CellRef active, core::CellRef anchor,
                                       core::CellRef cell, bool shift, bool command);

// Paints the grid into the region of `ui` and handles its input.
void grid_show(vexil::ui::Context& ctx, vexil::ui::Ui& ui, UiApp& app);

}  // namespace tabulorix::interface::grid
