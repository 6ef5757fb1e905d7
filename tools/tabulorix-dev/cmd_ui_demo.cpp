// tabulorix-dev ui-demo --screenshot OUT.png [--rtl] [--size WxH]: draws the interface kit's demo
// frame (a sheet of cells with text in several scripts, an open popup and a modal) and writes
// its screenshot. It runs in a hidden SDL window (SDL_VIDEODRIVER=offscreen needs no display)
// through the screenshot command, else on a headless EGL context.
#include <cstdio>
#include <string>

#include "dev_command.h"
#include "vexil/ui/containers.h"
#include "vexil/ui/context.h"
#include "vexil/ui/system_fonts.h"
#include "vexil/ui/transform.h"
#include "vexil/window/headless.h"
#include "vexil/window/png.h"
#include "vexil/window/shell.h"

namespace tabulorix::dev {
namespace {

using namespace vexil::ui;
namespace win = vexil::window;

constexpr const char* kTexts[] = {
    "Revenue",    "Ελληνικά κείμενο", "Русский текст", "漢字とかな", "مرحبا بالعالم",
    "Emoji 😀 ok", "1 234,56",         "Total Σ",       "日本語 Ж",   "שלום",
};

void demo_frame(Context& ctx) {
  const LayerId sheet{Order::Background, Id::from_source("demo.sheet")};
  Painter p = ctx.layer_painter(sheet);
  const Rect screen = ctx.screen_rect();
  const float cw = 110.0f, rh = 24.0f, hw = 40.0f, top = 30.0f;
  const FontId font{13.0f, FontFamily::proportional()};
  const Stroke grid{1.0f, Color32::from_gray(210)};
  const Color32 header = Color32::from_gray(235);
  p.rect_filled(screen, {}, Color32::WHITE);
  p.rect_filled(Rect::from_min_max(screen.min, {screen.max.x, top}), {},
                Color32::from_rgb(33, 115, 70));
  p.galley(
      {8, 6},
      ctx.layout(LayoutJob::simple("Tabulorix — interface kit demo", {15}, Color32::WHITE, 1e9f)),
      Color32::WHITE);
  const int cols = int((screen.width() - hw) / cw) + 1;
  const int rows = int((screen.height() - top) / rh);
  for (int c = 0; c < cols; ++c) {
    Rect r = Rect::from_min_size({hw + cw * c, top}, {cw, rh});
    p.rect_filled(r, {}, header);
    p.rect_stroke(r, {}, grid, StrokeKind::Inside);
    std::string name(1, char('A' + c % 26));
    p.galley(r.center() - Vec2{4, 8},
             ctx.layout(LayoutJob::simple(name, font, Color32::DARK_GRAY, 1e9f)),
             Color32::DARK_GRAY);
  }
  std::size_t next_text = 0;
  for (int r = 1; r < rows; ++r) {
    Rect h = Rect::from_min_size({0, top + rh * r}, {hw, rh});
    p.rect_filled(h, {}, header);
    p.rect_stroke(h, {}, grid, StrokeKind::Inside);
    p.galley(h.min + Vec2{6, 4},
             ctx.layout(LayoutJob::simple(std::to_string(r), font, Color32::DARK_GRAY, 1e9f)),
             Color32::DARK_GRAY);
    for (int c = 0; c < cols; ++c) {
      Rect cell = Rect::from_min_size({hw + cw * c, top + rh * r}, {cw, rh});
      if ((r + c) % 7 == 0) p.rect_filled(cell, {}, Color32::from_rgb(255, 242, 204));
      p.rect_stroke(cell, {}, grid, StrokeKind::Inside);
      if ((r * 3 + c) % 4 == 0) {
        const char* text = kTexts[next_text++ % std::size(kTexts)];
        p.with_clip_rect(cell).galley(
            cell.min + Vec2{4, 4},
            ctx.layout(LayoutJob::simple(text, font, Color32::BLACK, cw - 8)), Color32::BLACK);
      }
    }
  }
  // The selected cell, with an open drop-down list below it.
  Rect selected = Rect::from_min_size({hw + cw * 2, top + rh * 3}, {cw, rh});
  p.rect_stroke(selected, {}, {2.0f, Color32::from_rgb(33, 115, 70)}, StrokeKind::Middle);
  Ui ui(ctx, sheet, Id::from_source("demo.ui"), selected);
  Response anchor = ui.allocate_rect(selected, Sense::clicks());
  const Id popup = Id::from_source("demo.popup");
  if (!is_popup_open(ctx, popup)) open_popup(ctx, popup);
  popup_below_widget(ui, popup, anchor, PopupCloseBehavior::CloseOnClickOutside, [](Ui& u) {
    u.label("Ascending");
    u.label("Descending");
    u.label("Фильтр…");
    u.label("تصفية");
  });
  show_modal(ctx, Id::from_source("demo.modal"), [](Ui& u) {
    u.label("Save changes to “Book1”?");
    u.label("Σ 漢字 مرحبا 😀");
    u.horizontal([](Ui& row) {
      row.button("Save");
      row.button("Don't Save");
      row.button("Cancel");
    });
  });
}

int run(std::span<const std::string_view> args) {
  std::string out;
  bool rtl = false;
  int width = 1280, height = 800;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screenshot" && i + 1 < args.size()) {
      out = args[++i];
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
                 "usage: tabulorix-dev ui-demo --screenshot OUT.png [--rtl] [--size WxH]\n");
    return 2;
  }
  Context ctx;
  ctx.set_fonts(default_font_definitions());
  auto frame = [](Context& c) { demo_frame(c); };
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
    for (int i = 0; i < 4 && !shot; ++i) {
      (*shell)->pump_events(0);
      RawInput raw = (*shell)->take_raw_input(ViewportId::ROOT);
      for (const Event& e : raw.events)
        if (const auto* s = std::get_if<event::Screenshot>(&e)) shot = *s->image;
      FullOutput output = ctx.run(std::move(raw), [&](Context& c) {
        frame(c);
        if (c.frame_nr() == 2) c.send_viewport_cmd(viewport_command::Screenshot{1});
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
    for (int i = 0; i < 3; ++i) output = ctx.run(raw, frame);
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

TBX_DEV_COMMAND("ui-demo", "--screenshot OUT.png [--rtl] [--size WxH]", run);

}  // namespace
}  // namespace tabulorix::dev
