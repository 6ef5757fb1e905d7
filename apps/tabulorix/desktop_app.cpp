#include "desktop_app.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "settings.h"
#include "tabulorix/interface/frame/routing.h"
#include "vexil/window/shell.h"

namespace tabulorix::app {

using namespace vexil::ui;

DesktopApp::DesktopApp(std::unique_ptr<interface::UiApp> ui, ViewportBuilder window,
                       interface::FontSource fonts)
    : ui_(std::move(ui)), chrome_(interface::new_window_chrome(std::move(window))) {
  env_.fonts = std::move(fonts);
}

FullOutput DesktopApp::frame(RawInput raw) {
  std::vector<DroppedFile> dropped = std::move(raw.dropped_files);
  raw.dropped_files.clear();
  for (const DroppedFile& f : dropped)
    if (base::utf8_is_valid(f.path)) interface::open_workbook_file(*ui_, f.path);
  env_.close_requested = false;
  if (auto it = raw.viewports.find(ViewportId::ROOT); it != raw.viewports.end())
    env_.close_requested = it->second.close_requested;
  if (raw.system_theme) env_.system_theme = raw.system_theme;
  FullOutput out = ctx_.run(std::move(raw), [&](Context& c) {
    interface::app_frame(*ui_, c, env_);
    interface::extra_viewports(chrome_, *ui_, c);
    // A print job being handed to the printer keeps the window open until it is done.
    if (env_.close_requested && ui_->print_state.submission_pending)
      c.send_viewport_cmd(viewport_command::CancelClose{});
    interface::window_chrome(chrome_, *ui_, c, env_);
    if (screenshot_token_) c.send_viewport_cmd(viewport_command::Screenshot{*screenshot_token_});
    screenshot_token_.reset();
  });
  if (auto it = out.viewport_output.find(ViewportId::ROOT); it != out.viewport_output.end())
    for (const ViewportCommand& cmd : it->second.commands) {
      if (std::holds_alternative<viewport_command::Close>(cmd)) closing_ = true;
      if (std::holds_alternative<viewport_command::CancelClose>(cmd)) closing_ = false;
    }
  return out;
}

void DesktopApp::exit_hook() { save_settings(*ui_); }

std::optional<double> DesktopApp::repaint_delay(const FullOutput& output) {
  auto it = output.viewport_output.find(ViewportId::ROOT);
  if (it == output.viewport_output.end()) return std::nullopt;
  return it->second.repaint_delay;
}

ViewportBuilder window_builder(const WindowOptions& options) {
  ViewportBuilder b;
  b.title = options.title;
  b.inner_size = {options.width, options.height};
  b.decorations = options.decorations;
  return b;
}

std::string sample_folder() {
  if (const char* dir = std::getenv("TABULORIX_SAMPLES"); dir && *dir) return dir;
  return TBX_SAMPLE_DIR;
}

std::expected<void, ToolkitError> run_desktop(const RunContext& context,
                                              std::unique_ptr<interface::UiApp>& app) {
  if (!context.backends.gl)
    return std::unexpected(
        ToolkitError{ToolkitError::Kind::Renderer, "DirectX 12 is not available on this platform"});
  auto shell = vexil::window::Shell::create(window_builder(context.window));
  if (!shell) {
    const std::string& text = shell.error();
    const bool window_system =
        text.starts_with("cannot start SDL video") || text.starts_with("cannot open a window");
    return std::unexpected(ToolkitError{
        window_system ? ToolkitError::Kind::WindowSystem : ToolkitError::Kind::Renderer, text});
  }
  // Without a display SDL falls back to drawing off screen, which nobody would see.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      !(asked && *asked))
    return std::unexpected(
        ToolkitError{ToolkitError::Kind::WindowSystem,
                     "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)"});
  DesktopApp desktop(std::move(app), window_builder(context.window));
  (*shell)->attach(desktop.context());
  double timeout = 0;
  while ((*shell)->pump_events(timeout)) {
    if (!(*shell)->wants_frames(ViewportId::ROOT)) {
      timeout = 0.25;
      continue;
    }
    const FullOutput out = desktop.frame((*shell)->take_raw_input(ViewportId::ROOT));
    (*shell)->present(ViewportId::ROOT, desktop.context(), out);
    if (desktop.closing()) break;
    timeout = DesktopApp::repaint_delay(out).value_or(1.0);
  }
  desktop.exit_hook();
  return {};
}

}  // namespace tabulorix::app
