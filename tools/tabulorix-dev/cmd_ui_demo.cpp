// tabulorix-dev ui-demo --screenshot OUT.png [--rtl] [--size WxH] [--zoom F]: draws the interface
// kit's demo (a menu bar, a formula text field with its caret, a side panel of widgets with an
// open combo list, a sheet of cells in several scripts and a floating window) and writes its
// screenshot, in physical pixels at the interface zoom F. It runs in a hidden SDL window
// (SDL_VIDEODRIVER=offscreen needs no display) through the screenshot command, else on a headless
// EGL context.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dev_command.h"
#include "vexil/ui/context.h"
#include "vexil/ui/system_fonts.h"
#include "vexil/ui/testing/demo.h"
#include "vexil/ui/transform.h"
#include "vexil/window/headless.h"
#include "vexil/window/png.h"
#include "vexil/window/shell.h"

namespace tabulorix::dev {
namespace {

using namespace vexil::ui;
namespace win = vexil::window;

int run(std::span<const std::string_view> args) {
  std::string out;
  bool rtl = false;
  int width = 1280, height = 800;
  float zoom = 1.0f;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screenshot" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--zoom" && i + 1 < args.size()) {
      char* end = nullptr;
      const std::string z(args[++i]);
      zoom = std::strtof(z.c_str(), &end);
      if (end == z.c_str() || *end != '\0' || !(zoom >= 0.2f && zoom <= 5.0f)) {
        std::fprintf(stderr, "ui-demo: --zoom takes a factor from 0.2 to 5\n");
        return 2;
      }
    } else if (args[i] == "--rtl") {
      rtl = true;
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      if (std::sscanf(std::string(args[++i]).c_str(), "%dx%d", &width, &height) != 2 || width < 1 ||
          height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "ui-demo: --size takes WxH, each 1 to 8192\n");
        return 2;
      }
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr,
                 "usage: tabulorix-dev ui-demo --screenshot OUT.png [--rtl] [--size WxH] "
                 "[--zoom F]\n");
    return 2;
  }
  Context ctx;
  ctx.set_fonts(default_font_definitions());
  ctx.set_zoom_factor(zoom);
  vexil::ui_testing::DemoState state;
  auto frame = [&state](Context& c) { vexil::ui_testing::demo_frame(c, state); };
  // A right-to-left sheet is the same frame mirrored; text stays readable.
  auto finish = [&](FullOutput& output) {
    if (rtl) mirror_shapes(output.shapes, ctx.screen_rect());
  };
  ColorImage image;
  win::ViewportBuilder builder;
  builder.title = "ui-demo";
  builder.inner_size = {float(width), float(height)};
  builder.visible = false;
  if (auto shell = win::Shell::create(builder)) {
    // The screenshot command answers with the frame presented after it; areas settle their
    // size in the first frames.
    std::optional<ColorImage> shot;
    for (int i = 0; i < 6 && !shot; ++i) {
      (*shell)->pump_events(0);
      RawInput raw = (*shell)->take_raw_input(ViewportId::ROOT);
      for (const Event& e : raw.events)
        if (const auto* s = std::get_if<event::Screenshot>(&e)) shot = *s->image;
      FullOutput output = ctx.run(std::move(raw), [&](Context& c) {
        frame(c);
        if (c.frame_nr() == 3) c.send_viewport_cmd(viewport_command::Screenshot{1});
      });
      finish(output);
      (*shell)->present(ViewportId::ROOT, ctx, output);
    }
    if (!shot) {
      std::fprintf(stderr, "ui-demo: the screenshot did not arrive\n");
      return 1;
    }
    image = std::move(*shot);
  } else {
    auto gl = win::HeadlessGl::create({{width, height}, true});
    if (!gl) {
      std::fprintf(stderr, "ui-demo: no window (%s) and no headless OpenGL (%s)\n",
                   shell.error().c_str(), gl.error().c_str());
      return 1;
    }
    RawInput raw;
    raw.screen_rect = Rect::from_min_size({0, 0}, {float(width), float(height)});
    FullOutput output;
    for (int i = 0; i < 5; ++i) output = ctx.run(raw, frame);
    finish(output);
    image = (*gl)->render(ctx, output, ctx.style().visuals.panel_fill);
  }
  if (auto w = win::write_png(out, image); !w) {
    std::fprintf(stderr, "ui-demo: %s\n", w.error().c_str());
    return 1;
  }
  std::printf("%zux%zu frame written to %s\n", image.width, image.height, out.c_str());
  return 0;
}

TBX_DEV_COMMAND("ui-demo", "--screenshot OUT.png [--rtl] [--size WxH] [--zoom F]", run);

}  // namespace
}  // namespace tabulorix::dev
