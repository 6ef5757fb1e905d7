#pragma once
// The grid's context menus: cells and row or column headers, hosted at a fixed point above the
// grid. The opening click never closes them.

#include <cstdint>
#include <optional>

#include "vexil/ui/context.h"
#include "vexil/ui/geometry.h"

namespace tabulorix::interface {
struct UiApp;
}

namespace tabulorix::interface::grid {

struct GridMenuState {
  enum class Kind : std::uint8_t { Closed, Cell, ColumnHeader, RowHeader };
  Kind kind = Kind::Closed;
  vexil::ui::Pos2 anchor;
  std::uint64_t opened_frame = 0;
};

void open_grid_menu(GridMenuState& menu, GridMenuState::Kind kind, vexil::ui::Pos2 anchor,
                    std::uint64_t frame);

// One frame of the open menu: its items run their commands or dialogs; it closes when an item
// was chosen, on Escape, or on a press outside it in a later frame than the one that opened it.
void show_grid_menu(vexil::ui::Context& ctx, UiApp& app, GridMenuState& menu, std::uint64_t frame);

}  // namespace tabulorix::interface::grid
