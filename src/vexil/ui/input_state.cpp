#include "vexil/ui/input_state.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {
namespace {

// A frame gap longer than this (a stall, a sleep) is not a time step animations should take.
constexpr float kMaxStableDt = 0.1f;

std::size_t key_index(Key k) { return static_cast<std::size_t>(k); }

}  // namespace

bool PointerState::any_down() const {
  return std::any_of(down_.begin(), down_.end(), [](bool d) { return d; });
}

bool PointerState::button_pressed(PointerButton b) const {
  return std::any_of(events_.begin(), events_.end(), [b](const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::Pressed && e.button == b;
  });
}

bool PointerState::button_released(PointerButton b) const {
  return std::any_of(events_.begin(), events_.end(), [b](const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::Released && e.button == b;
  });
}

bool PointerState::clicks(PointerButton b, std::uint32_t count) const {
  return std::any_of(events_.begin(), events_.end(), [&](const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::Released && e.button == b && e.click &&
           (count == 1 || e.click->count == count);
  });
}

bool PointerState::any_pressed() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return e.kind == PointerEvent::Kind::Pressed; });
}

bool PointerState::any_released() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return e.kind == PointerEvent::Kind::Released; });
}

bool PointerState::any_click() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return e.click.has_value(); });
}

bool PointerState::is_decidedly_dragging(double now, const InputOptions& o) const {
  if (!any_down() || !press_start_time_) return false;
  return moved_too_much_ || now - *press_start_time_ >= o.max_click_duration;
}

void PointerState::begin_frame() {
  events_.clear();
  frame_start_pos_ = latest_pos_;
  delta_ = {};
}

void PointerState::on_move(Pos2 pos, const InputOptions& o) {
  latest_pos_ = pos;
  events_.push_back({PointerEvent::Kind::Moved, pos, PointerButton::Primary, std::nullopt});
  if (press_origin_ && !(press_origin_->distance(pos) <= o.max_click_dist)) moved_too_much_ = true;
}

void PointerState::on_button(const event::PointerButtonEvent& e, double now,
                             const InputOptions& o) {
  std::size_t i = index(e.button);
  if (i >= kPointerButtonCount) return;
  if (e.pressed) {
    on_move(e.pos, o);
    events_.pop_back();  // the press itself reports the position
    press_origin_ = e.pos;
    press_start_time_ = now;
    moved_too_much_ = false;
    down_[i] = true;
    events_.push_back({PointerEvent::Kind::Pressed, e.pos, e.button, std::nullopt});
    return;
  }
  on_move(e.pos, o);
  events_.pop_back();
  std::optional<Click> click;
  // A release without a press in view (focus came back mid-drag) is no click.
  bool could_be_click = down_[i] && press_start_time_ && !moved_too_much_ &&
                        now - *press_start_time_ < o.max_click_duration;
  if (could_be_click) {
    std::uint32_t count = 1;
    if (now - last_click_time_ < o.max_double_click_delay) {
      count = now - last_last_click_time_ < 2.0 * o.max_double_click_delay ? 3 : 2;
    }
    click = Click{e.pos, count, e.modifiers};
    // A third click starts the next series afresh.
    if (count == 3) {
      last_last_click_time_ = -1e300;
      last_click_time_ = -1e300;
    } else {
      last_last_click_time_ = last_click_time_;
      last_click_time_ = now;
    }
  }
  down_[i] = false;
  events_.push_back({PointerEvent::Kind::Released, e.pos, e.button, click});
  if (!any_down()) {
    press_origin_.reset();
    press_start_time_.reset();
  }
}

void PointerState::on_gone() { latest_pos_.reset(); }

void PointerState::release_all() {
  down_.fill(false);
  press_origin_.reset();
  press_start_time_.reset();
}

void InputState::begin_frame(RawInput raw) {
  double prev_time = time_;
  if (raw.time && std::isfinite(*raw.time)) {
    time_ = *raw.time;
  } else {
    time_ = prev_time + (std::isfinite(raw.predicted_dt) ? raw.predicted_dt : 0.0f);
  }
  float dt = static_cast<float>(time_ - prev_time);
  stable_dt_ = has_time_ && dt > 0.0f && dt <= kMaxStableDt ? dt : raw.predicted_dt;
  if (!(stable_dt_ > 0.0f) || !std::isfinite(stable_dt_)) stable_dt_ = 1.0f / 60.0f;
  has_time_ = true;
  predicted_dt_ = raw.predicted_dt;
  if (raw.screen_rect && raw.screen_rect->is_finite()) screen_rect_ = *raw.screen_rect;
  modifiers_ = raw.modifiers;
  focused_ = raw.focused;
  viewport_id_ = raw.viewport_id;

  events_ = std::move(raw.events);
  raw.events.clear();
  raw_ = std::move(raw);

  pointer_.begin_frame();
  keys_pressed_this_frame_.fill(false);
  scroll_delta_ = {};
  zoom_delta_ = 1.0f;

  for (const Event& ev : events_) {
    if (const auto* k = std::get_if<event::KeyEvent>(&ev)) {
      if (key_index(k->key) >= kKeyCount) continue;  // not a key of ours: never index by it
      if (k->pressed) {
        keys_held_[key_index(k->key)] = true;
        keys_pressed_this_frame_[key_index(k->key)] = true;
      } else {
        keys_held_[key_index(k->key)] = false;
      }
    } else if (const auto* m = std::get_if<event::PointerMoved>(&ev)) {
      pointer_.on_move(m->pos, options_);
    } else if (const auto* b = std::get_if<event::PointerButtonEvent>(&ev)) {
      pointer_.on_button(*b, time_, options_);
    } else if (std::holds_alternative<event::PointerGone>(ev)) {
      pointer_.on_gone();
    } else if (const auto* t = std::get_if<event::Touch>(&ev)) {
      if (t->phase == TouchPhase::Start && !touch_id_) {
        touch_id_ = t->id;
        touch_start_pos_ = t->pos;
        touch_start_time_ = time_;
        long_touch_fired_ = false;
        pointer_.on_button({t->pos, PointerButton::Primary, true, modifiers_}, time_, options_);
      } else if (touch_id_ == t->id && t->phase == TouchPhase::Move) {
        pointer_.on_move(t->pos, options_);
      } else if (touch_id_ == t->id && t->phase == TouchPhase::End) {
        pointer_.on_button({t->pos, PointerButton::Primary, false, modifiers_}, time_, options_);
        pointer_.on_gone();  // a lifted finger hovers nothing
        touch_id_.reset();
      } else if (touch_id_ == t->id && t->phase == TouchPhase::Cancel) {
        pointer_.release_all();
        pointer_.on_gone();
        touch_id_.reset();
      }
    } else if (const auto* w = std::get_if<event::MouseWheel>(&ev)) {
      Vec2 d = w->delta;
      if (w->unit == MouseWheelUnit::Line) d = d * options_.line_scroll_points;
      if (w->unit == MouseWheelUnit::Page) d = d * screen_rect_.height();
      if (d.is_finite()) scroll_delta_ += d;
    } else if (const auto* z = std::get_if<event::Zoom>(&ev)) {
      if (std::isfinite(z->factor) && z->factor > 0.0f) zoom_delta_ *= z->factor;
    } else if (const auto* f = std::get_if<event::WindowFocused>(&ev)) {
      // Releases made while another window has focus never arrive.
      if (!f->focused) {
        keys_held_.fill(false);
        pointer_.release_all();
      }
    }
  }
  long_touched_ = false;
  if (touch_id_ && !long_touch_fired_ && !pointer_.moved_too_much_ &&
      time_ - touch_start_time_ >= options_.long_touch_duration) {
    long_touched_ = true;
    long_touch_fired_ = true;
    pointer_.moved_too_much_ = true;  // the release that follows is no click
  }
  if (pointer_.latest_pos_ && pointer_.frame_start_pos_) {
    pointer_.delta_ = *pointer_.latest_pos_ - *pointer_.frame_start_pos_;
  }
}

bool InputState::key_down(Key key) const {
  if (key_index(key) >= kKeyCount) return false;
  return keys_held_[key_index(key)] || keys_pressed_this_frame_[key_index(key)];
}

bool InputState::key_released(Key key) const {
  return std::any_of(events_.begin(), events_.end(), [key](const Event& ev) {
    const auto* k = std::get_if<event::KeyEvent>(&ev);
    return k && k->key == key && !k->pressed;
  });
}

std::size_t InputState::num_presses(Key key) const {
  return static_cast<std::size_t>(
      std::count_if(events_.begin(), events_.end(), [key](const Event& ev) {
        const auto* k = std::get_if<event::KeyEvent>(&ev);
        return k && k->key == key && k->pressed;
      }));
}

template <class Pred>
std::size_t InputState::consume_presses(Key key, Pred matches) {
  std::size_t n = 0;
  std::erase_if(events_, [&](const Event& ev) {
    const auto* k = std::get_if<event::KeyEvent>(&ev);
    if (k && k->key == key && k->pressed && matches(k->modifiers)) {
      ++n;
      return true;
    }
    return false;
  });
  return n;
}

std::size_t InputState::count_and_consume_key(Modifiers modifiers, Key key) {
  return consume_presses(key, [&](Modifiers m) { return m.matches_logically(modifiers); });
}

bool InputState::consume_key_exact(Modifiers modifiers, Key key) {
  return consume_presses(key, [&](Modifiers m) { return m.matches_exact(modifiers); }) > 0;
}

std::string InputState::consume_text() {
  std::string out;
  std::erase_if(events_, [&](const Event& ev) {
    const auto* t = std::get_if<event::Text>(&ev);
    if (!t) return false;
    out += t->text;
    return true;
  });
  return out;
}

}  // namespace vexil::ui
