#pragma once
// Panels: regions along the screen's edges, each taking an exact height (top, bottom) or width
// (left, right) from the room the panels before it in the frame left; the central panel takes
// what remains. A resizable panel has a handle on its inner edge.

#include <functional>
#include <limits>

#include "vexil/ui/ui.h"

namespace vexil::ui {

enum class PanelSide : std::uint8_t { Top, Bottom, Left, Right };

// Inner margins, fill and outline of a framed region.
struct Frame {
  Vec2 inner_margin{6.0f, 4.0f};
  std::optional<Color32> fill;  // the panel fill when absent
  Stroke stroke;
  CornerRadius corner_radius;

  // Runs `contents` inside the margins in a child region of `ui` and draws the frame behind it.
  Response show(Ui& ui, const std::function<void(Ui&)>& contents) const;
};

struct Panel {
  Id id;
  PanelSide side = PanelSide::Top;
  float size = 24.0f;  // height or width, points (the starting size when resizable)
  bool resizable = false;
  float min_size = 16.0f;
  float max_size = std::numeric_limits<float>::infinity();
  Frame frame = {};

  Response show(Context& ctx, const std::function<void(Ui&)>& contents) const;
};

// The room the panels shown so far in this frame have left (the screen before the first).
Rect panel_room(Context& ctx);
// A region over the room left, framed.
Response central_panel(Context& ctx, const std::function<void(Ui&)>& contents,
                       const Frame& frame = {});

}  // namespace vexil::ui
