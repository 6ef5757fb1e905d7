#pragma once
// The SDL2 shell: one OS window per viewport, all sharing one OpenGL 3.3 core context and one
// renderer. It turns SDL's events into each viewport's RawInput, paints frames, carries out the
// frame's platform output and viewport commands, and answers screenshot commands with an
// event carrying the captured frame. With SDL_VIDEODRIVER=offscreen it runs with no display.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil/ui/context.h"
#include "vexil/window/gl_renderer.h"

namespace vexil::window {

using ViewportBuilder = ui::ViewportBuilder;

// What a point of an undecorated window does when pressed: nothing special, move the window,
// or resize it from an edge or corner.
enum class HitTest : std::uint8_t {
  Normal,
  Draggable,
  ResizeTopLeft,
  ResizeTop,
  ResizeTopRight,
  ResizeRight,
  ResizeBottomRight,
  ResizeBottom,
  ResizeBottomLeft,
  ResizeLeft,
};
using HitTestFn = std::function<HitTest(ui::Pos2)>;  // the point in the window, in points

// Wakes a shell waiting in pump_events; may be copied to and called from any thread.
class Waker {
 public:
  void wake() const;

 private:
  friend class Shell;
  explicit Waker(std::uint32_t event_type) : event_type_(event_type) {}
  std::uint32_t event_type_;
};

class Shell {
 public:
  // Starts SDL's video, opens the root viewport's window and the GL context.
  static std::expected<std::unique_ptr<Shell>, std::string> create(ViewportBuilder root);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Opens a window for another viewport; an id already open is left as it is.
  std::expected<void, std::string> open_viewport(ui::ViewportId id, ViewportBuilder builder);
  // Closes the viewport's window; its pending input is dropped. The root closes last, with
  // the shell.
  void close_viewport(ui::ViewportId id);
  bool has_viewport(ui::ViewportId id) const;
  // Whether the application loop should run and present frames for the viewport: its window is
  // shown and not minimised, or its last frame asked to paint while hidden.
  bool wants_frames(ui::ViewportId id) const;
  std::vector<ui::ViewportId> viewports() const;

  // Waits up to `timeout` seconds for the first event (0: does not wait), then translates every
  // queued event into its viewport's pending input. False once the application was asked to
  // quit (the last window closed, or SDL_QUIT).
  bool pump_events(double timeout);
  // The viewport's input since the last take: its events in order, screen rect, time and the
  // state of every window. An unknown viewport gets an empty batch.
  ui::RawInput take_raw_input(ui::ViewportId id);

  // Paints `output` of `ctx` into the viewport's window after carrying out its viewport
  // commands, captures the frame for pending screenshots, presents it, and applies the
  // platform output (cursor, clipboard, URL, IME rectangle). Commands to a viewport whose
  // window is gone are ignored.
  void present(ui::ViewportId id, ui::Context& ctx, const ui::FullOutput& output);

  // Makes this shell the renderer of `ctx`'s immediate viewports: a viewport shown gets its
  // window (opened on first show), its input, a frame and a present, at once. Its window closes
  // when a present of its parent's frame no longer shows it. The shell must outlive `ctx`'s use.
  void attach(ui::Context& ctx);

  void set_hit_test(ui::ViewportId id, HitTestFn fn);
  Waker waker() const;
  GlRenderer& renderer();
  // Physical pixels per point of the viewport's window (1 when unknown).
  float native_pixels_per_point(ui::ViewportId id) const;

 private:
  Shell();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexil::window
