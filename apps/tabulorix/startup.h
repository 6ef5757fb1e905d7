#pragma once
// Process start-up: the launch profile, the version line, the option scan, the log file, the
// engine and the interface state, the settings, the first workbooks, then the window's event
// loop through a toolkit (the SDL shell in the product, a fake in tests).

#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics.h"
#include "tabulorix/interface/frame/ui_app.h"

namespace tabulorix::app {

inline constexpr std::string_view kAppId = "com.quenbysoftlabs.quenbyledger";

struct LaunchArgs {
  std::vector<std::string> arguments;
  std::optional<std::string> profile_root;
};
// The launch-profile grammar; arguments without it come back untouched.
std::expected<LaunchArgs, std::string> parse_launch_profile_args(std::vector<std::string> args);

// One optional "+", then decimal digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

struct StartupOptions {
  std::optional<std::uint16_t> control_port;
  std::optional<std::string> control_token;
  std::optional<std::string> sample;
  std::vector<std::string> files;
};
StartupOptions scan_options(const std::vector<std::string>& args,
                            std::optional<std::uint16_t> env_port,
                            std::optional<std::string> env_token);

struct WindowOptions {
  std::string title;
  std::string app_id;
  float width = 1440, height = 900;
  float min_width = 640, min_height = 420;
  bool decorations = true;
  bool drag_and_drop = true;
};

// What start-up hands to the event loop.
struct RunContext {
  WindowOptions window;
  BackendSet backends;
  std::optional<std::uint16_t> control_port;
  std::optional<std::string> control_token;
};

struct ToolkitError {
  // Renderer: the GPU renderer could not start (surface, context, device); the others are the
  // window system's, the event loop's or the application creator's.
  enum class Kind : std::uint8_t { Renderer, WindowSystem, EventLoop, Creator };
  Kind kind = Kind::EventLoop;
  std::string text;
};
// Runs the window's event loop. It takes the application out of `app` when it creates it, so an
// `app` still full afterwards means the application was never created.
using Toolkit = std::function<std::expected<void, ToolkitError>(
    const RunContext& context, std::unique_ptr<interface::UiApp>& app)>;

struct StartupEnv {
  std::function<std::optional<std::string>(const char*)> getenv;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool open_log = true;  // tests leave the log file alone
};
StartupEnv process_env();

// The sandbox switches as the first argument: the exit code when they were handled. This
// platform confines nothing: launching confined is refused (97), a probe child ends at once.
std::optional<int> sandbox_main(const std::vector<std::string>& args, std::FILE* err);

// The whole start-up after the arguments were collected; the process's exit status.
int run_main(const std::vector<std::string>& args, const Toolkit& toolkit, const StartupEnv& env);

// The platform services of this desktop: zenity file dialogs, xdg-open links, SDL's clipboard.
interface::PlatformHooks desktop_platform_hooks();

}  // namespace tabulorix::app
