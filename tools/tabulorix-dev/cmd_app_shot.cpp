// tabulorix-dev app-shot [--sample NAME] [--script FILE] [--dark] [--frames N] [--size WxH]
// --out OUT.png: runs the application object on SDL's offscreen driver (SDL_VIDEODRIVER=offscreen
// needs no display) for N frames (default 6) and writes the last presented frame as PNG. The
// product binary has no such switch: its option scan takes every other argument as a file name. The
// script's lines "command ID [JSON]" run before the first frame ("#" starts a comment).
#include <cstdio>
#include <fstream>
#include <string>

#include "base/json/reader.h"
#include "desktop_app.h"
#include "dev_command.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/routing.h"
#include "vexil/window/png.h"
#include "vexil/window/shell.h"

namespace tabulorix::dev {
namespace {

using namespace vexil::ui;

constexpr const char* kUsage =
    "usage: tabulorix-dev app-shot [--sample NAME] [--script FILE] [--dark] [--frames N] "
    "[--size WxH] --out OUT.png\n";

int run(std::span<const std::string_view> args) {
  std::string out;
  std::optional<std::string> sample;
  std::optional<std::string> script;
  bool dark = false;
  int frames = 6, width = 1440, height = 900;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool next = i + 1 < args.size();
    if (args[i] == "--out" && next) {
      out = args[++i];
    } else if (args[i] == "--sample" && next) {
      sample = std::string(args[++i]);
    } else if (args[i] == "--script" && next) {
      script = std::string(args[++i]);
    } else if (args[i] == "--dark") {
      dark = true;
    } else if (args[i] == "--frames" && next) {
      frames = std::atoi(std::string(args[++i]).c_str());
      if (frames < 3 || frames > 1000) frames = 0;
    } else if (args[i] == "--size" && next) {
      if (std::sscanf(std::string(args[++i]).c_str(), "%dx%d", &width, &height) != 2 || width < 1 ||
          height < 1 || width > 8192 || height > 8192)
        frames = 0;
    } else {
      frames = 0;
    }
  }
  if (out.empty() || frames == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  interface::set_sample_folder(app::sample_folder());
  auto ui = interface::app_new(engine::new_engine_state(), {});
  if (sample) {
    base::json::Object p;
    p.set("sample", base::json::Value(*sample));
    if (auto r = interface::ui_execute_command(*ui, "file.new", base::json::Value(std::move(p)));
        !r) {
      std::fprintf(stderr, "app-shot: %s\n", r.error().c_str());
      return 1;
    }
  }
  if (!interface::active_doc(*ui)) engine::new_document(ui->engine);
  ui->prefs.dark = dark;
  if (script) {
    std::ifstream in(*script);
    if (!in) {
      std::fprintf(stderr, "app-shot: cannot read %s\n", script->c_str());
      return 1;
    }
    std::string line;
    for (int line_no = 1; std::getline(in, line); ++line_no) {
      if (line.empty() || line[0] == '#') continue;
      if (!line.starts_with("command ")) {
        std::fprintf(stderr, "app-shot: line %d: only command lines are known\n", line_no);
        return 1;
      }
      const std::string rest = line.substr(8);
      const std::size_t space = rest.find(' ');
      const std::string id = rest.substr(0, space);
      base::json::Value params = base::json::Object{};
      if (space != std::string::npos) {
        auto parsed = base::json::parse_value(std::string_view(rest).substr(space + 1));
        if (!parsed) {
          std::fprintf(stderr, "app-shot: line %d: the arguments are not JSON\n", line_no);
          return 1;
        }
        params = std::move(*parsed);
      }
      if (auto r = interface::ui_execute_command(*ui, id, params); !r) {
        std::fprintf(stderr, "app-shot: line %d: %s\n", line_no, r.error().c_str());
        return 1;
      }
    }
  }

  app::WindowOptions options;
  options.title = std::string(interface::kProductName);
  options.width = float(width);
  options.height = float(height);
  ViewportBuilder builder = app::window_builder(options);
  builder.visible = false;
  auto shell = vexil::window::Shell::create(builder);
  if (!shell) {
    std::fprintf(stderr, "app-shot: no window: %s\n", shell.error().c_str());
    return 1;
  }
  app::DesktopApp desktop(std::move(ui), app::window_builder(options));
  (*shell)->attach(desktop.context());
  std::optional<ColorImage> shot;
  for (int i = 0; i < frames + 3 && !shot; ++i) {
    (*shell)->pump_events(0);
    RawInput raw = (*shell)->take_raw_input(ViewportId::ROOT);
    for (const Event& e : raw.events)
      if (const auto* s = std::get_if<event::Screenshot>(&e)) shot = *s->image;
    if (shot) break;
    if (i == frames - 1) desktop.request_screenshot(1);
    const FullOutput output = desktop.frame(std::move(raw));
    (*shell)->present(ViewportId::ROOT, desktop.context(), output);
  }
  if (!shot) {
    std::fprintf(stderr, "app-shot: the screenshot did not arrive\n");
    return 1;
  }
  if (auto w = vexil::window::write_png(out, *shot); !w) {
    std::fprintf(stderr, "app-shot: %s\n", w.error().c_str());
    return 1;
  }
  std::printf("%zux%zu frame written to %s\n", shot->width, shot->height, out.c_str());
  return 0;
}

TBX_DEV_COMMAND("app-shot",
                "[--sample NAME] [--script FILE] [--dark] [--frames N] [--size WxH] --out OUT.png",
                run);

}  // namespace
}  // namespace tabulorix::dev
