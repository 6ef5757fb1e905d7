#pragma once
// The application object: it runs the interface every frame inside the kit's context, hands
// dropped files to the interface, and shuts down in order when the window closes. run_desktop
// drives it from the SDL shell.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "startup.h"
#include "tabulorix/interface/frame/app_frame.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/frame/windows.h"
#include "vexil/ui/context.h"

namespace tabulorix::app {

class DesktopApp {
 public:
  explicit DesktopApp(std::unique_ptr<interface::UiApp> ui, vexil::ui::ViewportBuilder window = {},
                      interface::FontSource fonts = interface::system_font_source());
  // One frame of the main window.
  vexil::ui::FullOutput frame(vexil::ui::RawInput raw);
  // Captures the frame presented after the next one (answered with an event::Screenshot).
  void request_screenshot(std::uint64_t token) { screenshot_token_ = token; }
  // The window closes: the settings files are written.
  void exit_hook();
  // Seconds until the next frame is wanted; none: on input only.
  static std::optional<double> repaint_delay(const vexil::ui::FullOutput& output);

  vexil::ui::Context& context() { return ctx_; }
  interface::UiApp& ui() {
    return *ui_;
  }
  // The window asked to close and nothing cancelled it.
  bool closing() const { return closing_; }

 private:
  std::unique_ptr<interface::UiApp> ui_;
  vexil::ui::Context ctx_;
  interface::FrameEnv env_;
  interface::WindowChrome chrome_;
  bool closing_ = false;
  std::optional<std::uint64_t> screenshot_token_;
};

// The window settings of the main window as the kit's shell takes them.
vexil::ui::ViewportBuilder window_builder(const WindowOptions& options);

// The product's toolkit: opens the window on SDL and runs the event loop until it closes.
std::expected<void, ToolkitError> run_desktop(const RunContext& context,
                                              std::unique_ptr<interface::UiApp>& app);

// Where the sample workbooks are: TABULORIX_SAMPLES when set, else the source tree's folder.
std::string sample_folder();

}  // namespace tabulorix::app
