#pragma once
// Window chrome: each visible engine window is a window on screen. The main one is drawn in the
// root viewport, the others in viewports of their own; titles follow their workbooks, new windows
// cascade 28 points from the window used last, and a close button becomes "window.close".

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/interface/frame/app_frame.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "vexil/ui/context.h"

namespace tabulorix::interface {

// The layouts of "Arrange All": one rectangle per window, in points.
std::vector<vexil::ui::Rect> cascade_window_rects(std::size_t n, vexil::ui::Rect area,
                                                  vexil::ui::Vec2 size, vexil::ui::Pos2 start);
std::vector<vexil::ui::Rect> tile_window_rects(std::size_t n, vexil::ui::Rect area,
                                               std::size_t columns, std::size_t rows,
                                               float row_height);
// "tiled", "horizontal", "vertical" or "cascade" (anything else is tiled).
std::vector<vexil::ui::Rect> arrange_window_rects(std::string_view mode, std::size_t n,
                                                  vexil::ui::Rect area);

// "Budget:2 — Edited - Quenbyledger" for an engine window; empty base for an unknown one.
std::string window_title_for(const UiApp& app, std::uint64_t window_id);

struct ChromeWindow {
  std::uint64_t id = 0;             // the chrome's key, never 0
  std::uint64_t engine_window = 0;  // the engine window it shows
  std::optional<vexil::ui::Rect> outer;
};

// The lists the chrome matches the two sides with.
std::vector<std::uint64_t> visible_window_ids(const std::vector<engine::DocWindow>& windows);
std::vector<std::uint64_t> stale_window_keys(const std::vector<ChromeWindow>& table,
                                             const std::vector<std::uint64_t>& ids);
std::vector<std::uint64_t> extra_window_keys(const std::vector<ChromeWindow>& table,
                                             std::uint64_t main_key);
std::vector<std::uint64_t> arranged_window_keys(const std::vector<std::uint64_t>& ids,
                                                const std::vector<std::uint64_t>& order,
                                                const std::vector<ChromeWindow>& table);

struct ChromeWindowState {
  std::optional<std::string> last_title;
  std::optional<vexil::ui::Vec2> inner_size;
  std::optional<vexil::ui::Vec2> monitor_size;
  float pixels_per_point = 1.0f;
  bool focused = false;
  std::optional<vexil::ui::Pos2> position;  // chosen when it was first shown
};

using MonitorProvider = std::function<std::vector<vexil::ui::Rect>()>;  // physical pixels

struct WindowChrome {
  std::vector<ChromeWindow> windows;
  std::vector<std::uint64_t> recent;  // most recently used first
  std::uint64_t main = 0;
  std::map<std::uint64_t, ChromeWindowState> states;
  vexil::ui::ViewportBuilder base;
  MonitorProvider monitor_provider;
  std::optional<vexil::ui::Rect> work_area;
  float cascade_offset = 28.0f;
  bool close_with_last_window = true;
  bool root_hidden = false;
};

WindowChrome new_window_chrome(vexil::ui::ViewportBuilder base);
vexil::ui::ViewportId window_viewport_id(const WindowChrome& chrome, std::uint64_t key);
// Keeps the window records in step with the engine's windows.
void sync_windows_with_documents(WindowChrome& chrome, UiApp& app, vexil::ui::Context& ctx);
inline void extra_viewports(WindowChrome& chrome, UiApp& app, vexil::ui::Context& ctx) {
  sync_windows_with_documents(chrome, app, ctx);
}
// Draws every window with its workbook made active; close buttons become "window.close".
void window_chrome(WindowChrome& chrome, UiApp& app, vexil::ui::Context& ctx, const FrameEnv& env);
// Where a new window goes: 28 points right and down from the window used last, when it fits.
std::optional<vexil::ui::Pos2> place_new_window(const WindowChrome& chrome, std::uint64_t key,
                                                vexil::ui::Vec2 builder_size);
std::optional<vexil::ui::Rect> best_monitor_rect(const MonitorProvider& provider,
                                                 vexil::ui::Rect rect, float pixels_per_point);

}  // namespace tabulorix::interface
