#pragma once
// Response: what one widget learned from this frame's input, from `Context::interact`.

#include <array>

#include "vexil/ui/geometry.h"
#include "vexil/ui/id.h"
#include "vexil/ui/input.h"
#include "vexil/ui/layers.h"

namespace vexil::ui {

// What a widget listens to. Hover is always sensed.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense clicks() { return {true, false, true}; }
  static constexpr Sense drags() { return {false, true, true}; }
  static constexpr Sense click_and_drag() { return {true, true, true}; }
  constexpr bool interactive() const { return click || drag; }
};

struct Response {
  Id id;
  Rect rect;           // where the widget is
  Rect interact_rect;  // the part of it that can be hit (inside its clip)
  LayerId layer_id;
  Sense sense;
  bool enabled = true;

  bool hovered = false;
  bool contains_pointer = false;
  bool is_pointer_button_down_on = false;  // a button went down on it and is held
  std::array<bool, kPointerButtonCount> clicked_by{};
  bool double_clicked = false;  // primary
  bool triple_clicked = false;  // primary
  bool long_touched = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  Vec2 drag_delta;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool changed = false;  // set by the widget when its value changed

  bool clicked() const { return clicked_by[0]; }
  bool secondary_clicked() const { return clicked_by[1]; }
  bool middle_clicked() const { return clicked_by[2]; }
  void mark_changed() { changed = true; }
};

}  // namespace vexil::ui
