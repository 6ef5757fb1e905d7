#include "startup.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "logger.h"
#include "settings.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/interface/frame/desktop_theme.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/release_channel.h"
#include "tabulorix/interface/frame/routing.h"

namespace tabulorix::app {

namespace json = base::json;

namespace {

bool absolute_without_parent(const std::string& root) {
  const std::filesystem::path p(root);
  if (!p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

std::expected<LaunchArgs, std::string> parse_launch_profile_args(std::vector<std::string> args) {
  std::optional<std::string> selector, root;
  bool dashdash = false, other_before = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& t = args[i];
    if (t == "--") {
      dashdash = true;
      files.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (t == "--launch-profile" || t == "--profile-root") {
      auto& slot = t == "--launch-profile" ? selector : root;
      if (slot)
        return std::unexpected(
            std::string("the profile selector and root must each occur exactly once"));
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--"))
        return std::unexpected(std::string("the profile selector/root needs a value"));
      slot = args[++i];
      continue;
    }
    if (t.starts_with("--launch-profile=") || t.starts_with("--profile-root="))
      return std::unexpected(std::string(
          "the nightly protocol requires separate literal selector/root argument tokens"));
    other_before = true;
  }
  if (!selector && !root) return LaunchArgs{std::move(args), std::nullopt};
  if (!selector || !root)
    return std::unexpected(
        std::string("--launch-profile and --profile-root must be supplied together"));
  if (*selector != "nightly-v1")
    return std::unexpected(std::string("unsupported launch profile (expected nightly-v1)"));
  if (!dashdash || other_before)
    return std::unexpected(
        std::string("nightly-v1 accepts only its selector/root followed by -- and file names"));
  if (!absolute_without_parent(*root))
    return std::unexpected(
        std::string("the nightly profile root must be absolute and contain no parent traversal"));
  std::vector<std::string> out{"--"};
  out.insert(out.end(), files.begin(), files.end());
  return LaunchArgs{std::move(out), root};
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

StartupOptions scan_options(const std::vector<std::string>& args,
                            std::optional<std::uint16_t> env_port,
                            std::optional<std::string> env_token) {
  StartupOptions o;
  o.control_port = env_port;
  o.control_token = std::move(env_token);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_next = i + 1 < args.size();
    if (a == "--sample") {
      o.sample = has_next ? args[++i] : std::string("sales");
    } else if (a == "--control") {
      o.control_port = has_next ? parse_port(args[++i]) : std::nullopt;
    } else if (a == "--control-token") {
      o.control_token = has_next ? std::optional(args[++i]) : std::nullopt;
    } else if (a.size() >= 5 && a.starts_with("-psn_")) {
      continue;
    } else {
      o.files.push_back(a);
    }
  }
  return o;
}

StartupEnv process_env() {
  StartupEnv e;
  e.getenv = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  return e;
}

std::optional<int> sandbox_main(const std::vector<std::string>& args, std::FILE* err) {
  if (args.empty()) return std::nullopt;
  const std::string& first = args.front();
  if (first == "--sandbox-probe-child") return 0;
  if (first == "--sandbox-launch" || first == "--sandbox-confined") {
    fmt::print(err,
               "tabulorix-sandbox: refused: the sandbox is not enforced: this system has no "
               "sandbox\n");
    return 97;
  }
  if (first == "--sandbox-report") {
    if (args.size() < 2) {
      fmt::print(err, "tabulorix-sandbox: --sandbox-report needs the canary's path\n");
      return 2;
    }
    // Nothing confines this process, so not every probe is denied.
    return 1;
  }
  return std::nullopt;
}

int run_main(const std::vector<std::string>& args, const Toolkit& toolkit, const StartupEnv& env) {
  if (auto code = sandbox_main(args, env.err)) return *code;
  auto launch = parse_launch_profile_args(args);
  if (!launch) {
    fmt::print(env.err, "Tabulorix launch profile: {}\n", launch.error());
    return 2;
  }
  if (launch->profile_root) {
    fmt::print(env.err,
               "Tabulorix launch profile: This is a stable Tabulorix build; nightly-v1 requires "
               "the nightly build\n");
    return 2;
  }
  // Once per process; a second start-up in the same process (tests) keeps the first choice.
  if (interface::release_channel() == interface::ReleaseChannel::Unselected)
    if (auto r = interface::select_channel_once(false, interface::kVersion); !r) {
      fmt::print(env.err, "Tabulorix launch profile: {}\n", r.error());
      return 2;
    }
  AppLogger* logger = env.open_log ? init_logging() : nullptr;
  for (const std::string& a : launch->arguments) {
    if (a == "--") break;
    if (a == "--version" || a == "-V") {
      fmt::print(env.out, "{} {}\n", interface::kProductName, interface::kVersion);
      return 0;
    }
  }
  std::optional<std::uint16_t> env_port;
  if (auto p = env.getenv("TABULORIX_CONTROL_PORT")) env_port = parse_port(*p);
  StartupOptions options =
      scan_options(launch->arguments, env_port, env.getenv("TABULORIX_CONTROL_TOKEN"));

  if (logger) {
    const auto logs = logs_dir();
    if (!logs || env.getenv("TABULORIX_NO_PREFS")) {
      logger->discard_early_log();
    } else if (auto path = logger->open_log_file(*logs)) {
      base::log_info("tabulorix", fmt::format("{} {}, log file {}", interface::kProductName,
                                              interface::kVersion, *path));
    } else {
      base::log_warn("tabulorix", "no log file: " + path.error());
    }
  }

  engine::EngineState engine = engine::new_engine_state();
  std::unique_ptr<interface::UiApp> app =
      interface::app_new(std::move(engine), desktop_platform_hooks());
  if (options.sample) {
    json::Object p;
    p.set("sample", json::Value(*options.sample));
    if (auto r = interface::ui_execute_command(*app, "file.new", json::Value(std::move(p))); !r)
      base::log_warn("tabulorix",
                     fmt::format("sample {}: {}", base::escape_for_log(*options.sample),
                                 base::escape_for_log(r.error())));
  }
  if (auto watcher = interface::start_desktop_theme_watcher()) {
    auto receiver = std::make_shared<interface::ThemeReceiver>(std::move(*watcher));
    app->desktop_theme_receiver = [receiver] { return receiver->try_recv(); };
  }
  load_settings(*app);
  if (!interface::active_doc(*app)) engine::new_document(app->engine);
  interface::sync_after_command(*app);
  for (const std::string& f : options.files) interface::open_workbook_file(*app, f);

  RunContext ctx;
  ctx.window.title = std::string(interface::kProductName);
  ctx.window.app_id = std::string(kAppId);
  if (auto flatpak = env.getenv("FLATPAK_ID"); flatpak && !flatpak->empty())
    ctx.window.app_id = *flatpak;
  ctx.control_port = options.control_port;
  ctx.control_token = options.control_token;
  std::optional<BackendSet> forced;
  if (auto v = env.getenv("TABULORIX_BACKENDS")) forced = parse_backend_set(*v);
  // No DirectX 12 adapters on this platform: the probe finds none.
  ctx.backends = choose_backends(forced, {});
  auto r = toolkit(ctx, app);
  if (!r && r.error().kind == ToolkitError::Kind::Renderer && app && !forced &&
      !(ctx.backends.dx12 && ctx.backends.gl)) {
    const BackendSet other = other_backend_set(ctx.backends);
    base::log_error(
        "tabulorix",
        fmt::format("graphics: the renderer didn't start on {} ({}); trying {}",
                    backend_set_text(ctx.backends), r.error().text, backend_set_text(other)));
    ctx.backends = other;
    r = toolkit(ctx, app);
  }
  if (!r) {
    fmt::print(env.err, "Error: {}\n", r.error().text);
    return 1;
  }
  return 0;
}

}  // namespace tabulorix::app
