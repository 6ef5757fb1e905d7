#pragma once
// ScrollArea: a viewport onto taller (and, when asked, wider) contents, scrolled by the wheel or
// by request.

#include <functional>
#include <optional>

#include "vexil/ui/ui.h"

namespace vexil::ui {

struct ScrollAreaOutput {
  Response response;      // the viewport
  Rect inner_rect;        // the viewport on screen
  Vec2 content_size;      // of this frame's contents
  float offset = 0.0f;    // how far the contents are scrolled up, in points
  float offset_x = 0.0f;  // how far they are scrolled left (horizontal areas)
};

struct ScrollArea {
  Id id;
  std::optional<float> max_height;  // the viewport never grows beyond this
  // Contents as wide as they like, scrolled sideways by the wheel's horizontal part.
  bool horizontal = false;

  // Allocates the viewport in `ui` (the room left, no taller than the contents of last frame
  // nor than max_height) and runs `contents` in it, clipped.
  ScrollAreaOutput show(Ui& ui, const std::function<void(Ui&)>& contents) const;

  // Scrolls the area `id` by the least amount that brings `target` (screen coordinates of the
  // frame it was drawn in) into view, from the next frame on; a target taller than the
  // viewport aligns its top.
  static void scroll_to_rect(Context& ctx, Id id, const Rect& target);
  static void set_offset(Context& ctx, Id id, float offset);
};

}  // namespace vexil::ui
