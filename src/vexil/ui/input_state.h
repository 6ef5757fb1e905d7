#pragma once
// InputState: the input of the current frame as widgets read it. `begin_frame` takes one
// RawInput, replays its events in order into the pointer and key state, and keeps the events so
// code can consume what it handles. Everything that happened inside the frame is visible in it:
// a press and its release both count, and a double click delivered as four events answers
// `button_double_clicked` in that frame.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/hash.h"
#include "vexil/ui/input.h"

namespace vexil::ui {

struct InputOptions {
  double max_double_click_delay = 0.3;  // seconds between the releases of two clicks
  float max_click_dist = 6.0f;          // points the pointer may travel during a click
  double max_click_duration = 0.8;      // seconds a press may last and still be a click
  float line_scroll_points = 40.0f;     // one wheel line, in points
  double long_touch_duration = 0.5;     // seconds a still touch takes to become a long touch
};

struct Click {
  Pos2 pos;
  std::uint32_t count = 1;  // 1 single, 2 double, 3 triple
  Modifiers modifiers;
  bool is_double() const { return count == 2; }
  bool is_triple() const { return count == 3; }
};

// The pointer's events of this frame, in order.
struct PointerEvent {
  enum class Kind : std::uint8_t { Moved, Pressed, Released };
  Kind kind = Kind::Moved;
  Pos2 pos;
  PointerButton button = PointerButton::Primary;
  std::optional<Click> click;  // on Released, when the press and release made a click
};

class PointerState {
 public:
  // Where the pointer is, if it is over the window.
  std::optional<Pos2> hover_pos() const { return latest_pos_; }
  // Where an interaction happens: the press origin while a button is held, else the hover.
  std::optional<Pos2> interact_pos() const { return press_origin_ ? press_origin_ : latest_pos_; }
  std::optional<Pos2> press_origin() const { return press_origin_; }
  std::optional<double> press_start_time() const { return press_start_time_; }
  Vec2 delta() const { return delta_; }  // movement during this frame
  bool has_pointer() const { return latest_pos_.has_value(); }
  bool is_moving() const { return delta_ != Vec2{}; }

  bool button_down(PointerButton b) const { return down_[index(b)]; }
  bool any_down() const;
  bool button_pressed(PointerButton b) const;
  bool button_released(PointerButton b) const;
  bool button_clicked(PointerButton b) const { return clicks(b, 1); }
  bool button_double_clicked(PointerButton b) const { return clicks(b, 2); }
  bool button_triple_clicked(PointerButton b) const { return clicks(b, 3); }
  bool any_pressed() const;
  bool any_released() const;
  bool any_click() const;
  bool primary_down() const { return button_down(PointerButton::Primary); }
  bool primary_pressed() const { return button_pressed(PointerButton::Primary); }
  bool primary_released() const { return button_released(PointerButton::Primary); }
  bool primary_clicked() const { return button_clicked(PointerButton::Primary); }
  bool secondary_clicked() const { return button_clicked(PointerButton::Secondary); }
  // A held button that can no longer become a click (moved or held too long): a drag.
  bool is_decidedly_dragging(double now, const InputOptions& o) const;
  const std::vector<PointerEvent>& events() const { return events_; }

 private:
  friend class InputState;
  static std::size_t index(PointerButton b) { return static_cast<std::size_t>(b); }
  bool clicks(PointerButton b, std::uint32_t count) const;
  void begin_frame();
  void on_move(Pos2 pos, const InputOptions& o);
  void on_button(const event::PointerButtonEvent& e, double now, const InputOptions& o);
  void on_gone();
  void release_all();

  std::optional<Pos2> latest_pos_;
  std::optional<Pos2> frame_start_pos_;
  std::optional<Pos2> press_origin_;
  std::optional<double> press_start_time_;
  bool moved_too_much_ = false;
  double last_click_time_ = -1e300;
  double last_last_click_time_ = -1e300;
  std::array<bool, kPointerButtonCount> down_{};
  Vec2 delta_;
  std::vector<PointerEvent> events_;
};

class InputState {
 public:
  InputState() = default;
  explicit InputState(InputOptions options) : options_(options) {}

  // Takes the frame's raw input. Time: the injected time when given, else the previous time
  // plus `predicted_dt` (the kit never reads a clock of its own).
  void begin_frame(RawInput raw);

  double time() const { return time_; }
  float stable_dt() const { return stable_dt_; }
  float predicted_dt() const { return predicted_dt_; }
  const Rect& screen_rect() const { return screen_rect_; }
  const Modifiers& modifiers() const { return modifiers_; }
  bool focused() const { return focused_; }
  ViewportId viewport_id() const { return viewport_id_; }
  const RawInput& raw() const { return raw_; }
  const PointerState& pointer() const { return pointer_; }
  const InputOptions& options() const { return options_; }
  // Scrolling this frame in points (lines and pages converted), and the product of zooms.
  Vec2 scroll_delta() const { return scroll_delta_; }
  float zoom_delta() const { return zoom_delta_; }

  // A touch held still for long_touch_duration became a long touch in this frame; `pos` is where
  // it started. Its release will not click.
  bool long_touched() const { return long_touched_; }
  std::optional<Pos2> touch_start_pos() const { return touch_start_pos_; }

  // This frame's events, minus those consumed so far.
  const std::vector<Event>& events() const { return events_; }
  // For widgets that take events out as they handle them (text fields).
  std::vector<Event>& events_mut() { return events_; }
  // Held at the end of the frame, or pressed at any point during it.
  bool key_down(Key key) const;
  // Pressed (repeats included) or released during this frame.
  bool key_pressed(Key key) const { return num_presses(key) > 0; }
  bool key_released(Key key) const;
  std::size_t num_presses(Key key) const;

  // Removes the presses of `key` whose modifiers match `modifiers` logically (extra Shift and
  // Alt tolerated) and returns how many there were. Releases stay.
  std::size_t count_and_consume_key(Modifiers modifiers, Key key);
  bool consume_key(Modifiers modifiers, Key key) {
    return count_and_consume_key(modifiers, key) > 0;
  }
  // As consume_key, with Shift and Alt exactly as given.
  bool consume_key_exact(Modifiers modifiers, Key key);
  bool consume_shortcut(const KeyboardShortcut& s) {
    return consume_key(s.modifiers, s.logical_key);
  }
  // Removes every Text event and returns their texts joined.
  std::string consume_text();

 private:
  template <class Pred>
  std::size_t consume_presses(Key key, Pred matches);

  InputOptions options_;
  RawInput raw_;
  double time_ = 0.0;
  bool has_time_ = false;
  float stable_dt_ = 1.0f / 60.0f;
  float predicted_dt_ = 1.0f / 60.0f;
  Rect screen_rect_ = Rect::from_min_size({0, 0}, {10000, 10000});
  Modifiers modifiers_;
  bool focused_ = true;
  ViewportId viewport_id_ = ViewportId::ROOT;
  std::array<bool, kKeyCount> keys_held_{};
  std::array<bool, kKeyCount> keys_pressed_this_frame_{};
  PointerState pointer_;
  Vec2 scroll_delta_;
  float zoom_delta_ = 1.0f;
  std::vector<Event> events_;
  // The first touch drives the pointer as the primary button.
  std::optional<std::uint64_t> touch_id_;
  std::optional<Pos2> touch_start_pos_;
  double touch_start_time_ = 0.0;
  bool long_touch_fired_ = false;
  bool long_touched_ = false;
};

}  // namespace vexil::ui
