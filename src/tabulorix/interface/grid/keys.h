#pragma once
// Keys over the grid: what a key press means there, as a command and its arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "vexil/ui/input.h"

namespace tabulorix::interface::grid {

struct GridKeyContext {
  std::vector<core::RangeRef> ranges;
  core::CellRef active;
  std::uint32_t frozen_rows = 0;
  std::uint32_t frozen_cols = 0;
  bool right_to_left = false;
  bool active_is_checkbox = false;
  std::int64_t page_rows = 1;  // rows one page moves
  bool enter_moves_right = false;
};

struct KeyAction {
  std::string command;
  base::json::Value args;
};

// The command a key press runs on the grid, or none. Shortcuts with Ctrl read the physical key,
// so they work on any layout; Ctrl together with Alt is AltGr typing and runs nothing.
std::optional<KeyAction> grid_key_action(const vexil::ui::event::KeyEvent& e,
                                         const GridKeyContext& c);

// Rows a page moves: the scrolling pane's height over the default row height at the scale.
std::int64_t page_rows(float pane_height, float default_row_height, float scale);

}  // namespace tabulorix::interface::grid
