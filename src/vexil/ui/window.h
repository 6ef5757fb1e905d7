#pragma once
// Floating windows: a framed region with a title bar that moves it, an optional close button,
// and a grip at its bottom-right corner that resizes it within its size limits. Position and
// size are kept by id; a press anywhere in a window raises it above the others.

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "vexil/ui/ui.h"

namespace vexil::ui {

struct Window {
  Id id;
  std::string title;
  Pos2 default_pos{40, 40};
  Vec2 default_size{280, 180};  // the whole window, title bar included
  Vec2 min_size{96, 48};
  Vec2 max_size{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  bool resizable = true;
  bool* open = nullptr;  // with a close button that sets it to false; not shown when false

  // Returns the window's response (its whole rectangle) when shown.
  std::optional<Response> show(Context& ctx, const std::function<void(Ui&)>& contents) const;
};

// Where `id` is (its whole rectangle) after its last frame, if it was ever shown.
std::optional<Rect> window_rect(Context& ctx, Id id);
// Moves and sizes the window (from its next frame; size limits and the screen still apply).
void set_window_rect(Context& ctx, Id id, const Rect& rect);

}  // namespace vexil::ui
