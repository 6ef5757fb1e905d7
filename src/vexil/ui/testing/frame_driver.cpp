#include "vexil/ui/testing/frame_driver.h"

#include <utility>

namespace vexil::ui_testing {

using namespace vexil::ui;

FontDefinitions dejavu_sans_fonts() {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.families["proportional"] = {"sans"};
  defs.system_fallback = false;  // the same glyphs on every machine
  return defs;
}

FrameDriver::FrameDriver(Vec2 screen, bool with_fonts)
    : screen_(Rect::from_min_size({0, 0}, screen)) {
  if (with_fonts) ctx_.set_fonts(dejavu_sans_fonts());
}

void FrameDriver::set_ui(std::function<void(Ui&)> ui) {
  frame_ = [ui = std::move(ui)](Context& c) {
    const Id root = Id::from_source("test.root");
    Ui region(c, LayerId{Order::Middle, root}, root, c.screen_rect());
    ui(region);
  };
}

const FullOutput& FrameDriver::frame(std::vector<Event> events) {
  return frame_at(time_ + dt_, std::move(events));
}

const FullOutput& FrameDriver::frame_at(double time, std::vector<Event> events) {
  RawInput raw;
  time_ = time;
  raw.viewport_id = viewport_;
  raw.time = time_;
  raw.screen_rect = screen_;
  raw.events = std::move(events);
  return frame_raw(std::move(raw));
}

const FullOutput& FrameDriver::frame_running(const std::function<void(Context&)>& once,
                                             std::vector<Event> events) {
  std::function<void(Context&)> ui = std::exchange(frame_, once);
  frame(std::move(events));
  frame_ = std::move(ui);
  return output_;
}

const FullOutput& FrameDriver::frame_raw(RawInput raw) {
  static const std::function<void(Context&)> nothing = [](Context&) {};
  output_ = ctx_.run(std::move(raw), frame_ ? frame_ : nothing);
  return output_;
}

const FullOutput& FrameDriver::move(Pos2 pos) {
  pointer_ = pos;
  return frame({event::PointerMoved{pos}});
}

const FullOutput& FrameDriver::click(Pos2 pos, PointerButton button, Modifiers mods) {
  pointer_ = pos;
  return frame({event::PointerMoved{pos}, event::PointerButtonEvent{pos, button, true, mods},
                event::PointerButtonEvent{pos, button, false, mods}});
}

const FullOutput& FrameDriver::double_click(Pos2 pos) {
  pointer_ = pos;
  auto b = [&](bool down) {
    return event::PointerButtonEvent{pos, PointerButton::Primary, down, {}};
  };
  return frame({event::PointerMoved{pos}, b(true), b(false), b(true), b(false)});
}

const FullOutput& FrameDriver::drag(Pos2 from, Pos2 to, int steps) {
  const double dt = dt_;
  dt_ = 0.05;  // one held gesture: frames close together, no click timeout
  pointer_ = from;
  frame({event::PointerMoved{from},
         event::PointerButtonEvent{from, PointerButton::Primary, true, {}}});
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    pointer_ = from + (to - from) * t;
    frame({event::PointerMoved{pointer_}});
  }
  frame({event::PointerButtonEvent{to, PointerButton::Primary, false, {}}});
  dt_ = dt;
  return output_;
}

const FullOutput& FrameDriver::press(Key key, Modifiers mods) {
  return frame({event::KeyEvent{key, key, true, false, mods},
                event::KeyEvent{key, key, false, false, mods}});
}

const FullOutput& FrameDriver::type(std::string_view text) {
  return frame({event::Text{std::string(text)}});
}

const FullOutput& FrameDriver::ime(std::string_view preedit,
                                   std::optional<std::string_view> commit) {
  std::vector<Event> ev{event::Ime{event::Ime::Kind::Enabled, {}}};
  if (!preedit.empty()) ev.push_back(event::Ime{event::Ime::Kind::Preedit, std::string(preedit)});
  if (commit) ev.push_back(event::Ime{event::Ime::Kind::Commit, std::string(*commit)});
  return frame(std::move(ev));
}

const FullOutput& FrameDriver::wheel(Vec2 delta_points) {
  return frame({event::MouseWheel{MouseWheelUnit::Point, delta_points, {}}});
}

std::optional<Found> FrameDriver::find(WidgetRole role, std::string_view name) const {
  for (const AccessNode& n : output_.platform_output.accessibility_nodes) {
    if (n.info.role != role) continue;
    const bool named = n.info.label
                           ? *n.info.label == name
                           : n.info.current_text_value && *n.info.current_text_value == name;
    if (!named) continue;
    Found f{n.id, n.rect, n.info, n.info.enabled, false};
    f.focused = ctx_.has_focus(n.id);
    return f;
  }
  return std::nullopt;
}

bool FrameDriver::click_widget(WidgetRole role, std::string_view name) {
  std::optional<Found> f = find(role, name);
  if (!f) return false;
  click(f->rect.center());
  return true;
}

}  // namespace vexil::ui_testing
