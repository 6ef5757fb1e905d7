#pragma once
// The headless harness of interface tests: a context with the test fonts, an injected clock,
// whole-gesture helpers that each run one frame, and a finder of widgets by their
// accessibility role and name. Every frame's `FullOutput` is kept, shapes and clip rects with it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/ui/context.h"
#include "vexil/ui/ui.h"

namespace vexil::ui_testing {

using ui::Context;
using ui::Event;
using ui::FontDefinitions;
using ui::FullOutput;
using ui::Id;
using ui::Key;
using ui::Modifiers;
using ui::PointerButton;
using ui::Pos2;
using ui::RawInput;
using ui::Rect;
using ui::Ui;
using ui::Vec2;
using ui::ViewportId;
using ui::WidgetInfo;
using ui::WidgetRole;

// DejaVu Sans as the proportional family (Debian's fonts-dejavu-core), so sizes are the same
// on every machine.
FontDefinitions dejavu_sans_fonts();

// A widget as the last frame reported it.
struct Found {
  Id id;
  Rect rect;
  WidgetInfo info;
  bool enabled = true;
  bool focused = false;
};

class FrameDriver {
 public:
  // `screen` is the window in points as the shell reports it (before the interface zoom).
  explicit FrameDriver(Vec2 screen = {800, 600}, bool with_fonts = true);

  Context& ctx() { return ctx_; }
  // The interface: a root region over the screen, or the whole frame.
  void set_ui(std::function<void(Ui&)> ui);
  void set_frame(std::function<void(Context&)> frame) { frame_ = std::move(frame); }
  void set_screen(Vec2 screen) { screen_ = Rect::from_min_size({0, 0}, screen); }
  // Any rectangle, however odd (hostile-input tests).
  void set_screen_rect(Rect screen) { screen_ = screen; }
  // The viewport the following frames' input is for (the root by default).
  void set_viewport(ViewportId viewport) { viewport_ = viewport; }
  // Seconds between frames (1 by default, so gestures in separate frames never double-click).
  void set_frame_interval(double dt) { dt_ = dt; }
  double time() const { return time_; }
  Pos2 pointer() const { return pointer_; }

  // Each runs one frame with the gesture's events.
  const FullOutput& frame(std::vector<Event> events = {});
  // One frame at the given time (the clock goes on from there).
  const FullOutput& frame_at(double time, std::vector<Event> events = {});
  // One frame with this input as it stands: no clock, screen or viewport of the driver's.
  const FullOutput& frame_raw(RawInput raw);
  // One frame that runs `once` instead of the interface (say, code acting between two frames
  // of it), with the driver's clock, screen and viewport.
  const FullOutput& frame_running(const std::function<void(Context&)>& once,
                                  std::vector<Event> events = {});
  const FullOutput& move(Pos2 pos);
  const FullOutput& click(Pos2 pos, PointerButton button = PointerButton::Primary,
                          Modifiers mods = {});
  const FullOutput& double_click(Pos2 pos);
  // Press at `from`, `steps` moves to `to` (one frame each), release there: steps + 2 frames.
  const FullOutput& drag(Pos2 from, Pos2 to, int steps);
  // Press and release of `key`.
  const FullOutput& press(Key key, Modifiers mods = {});
  const FullOutput& type(std::string_view text);
  // The composition `preedit` (empty: none), then `commit` when given, in one frame.
  const FullOutput& ime(std::string_view preedit, std::optional<std::string_view> commit = {});
  const FullOutput& wheel(Vec2 delta_points);

  const FullOutput& output() const { return output_; }
  // The last frame's widget with this role whose label (else text value) is `name`.
  std::optional<Found> find(WidgetRole role, std::string_view name) const;
  // Clicks the centre of the widget found (nothing when absent); returns whether it was found.
  bool click_widget(WidgetRole role, std::string_view name);

 private:
  Context ctx_;
  Rect screen_;
  ViewportId viewport_ = ViewportId::ROOT;
  double time_ = 0.0;
  double dt_ = 1.0;
  Pos2 pointer_{-1, -1};
  std::function<void(Context&)> frame_;
  FullOutput output_;
};

}  // namespace vexil::ui_testing
