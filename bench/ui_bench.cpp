// Interface kit: the CPU cost of building a grid-like 1920×1080 frame (about 5,000 rectangles
// and 2,000 text runs) through Context::run, with cached layouts and with every run laid out
// afresh (goals: 2 ms cached, 8 ms fresh); tessellating it (goal 2 ms), and with every text
// clipped to its cell (goal 2.5 ms, at most 64 draw calls); a keystroke in an 8,192-character
// text field of about 500 coloured sections, at its end and in its middle (goal 0.3 ms); the galley
// cache after ten 1,000,000-character galleys (goal: 64 MiB plus one galley); and the same frame
// tessellated, uploaded and drawn by the OpenGL renderer on Mesa's llvmpipe through EGL
// surfaceless, read back (printed only).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "vexil/ui/context.h"
#include "vexil/ui/text_edit/text_edit.h"
#include "vexil/ui/ui.h"
#include "vexil/window/headless.h"

namespace {

using namespace vexil::ui;

FontDefinitions fonts() {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.font_data["cjk"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
  defs.families["proportional"] = {"sans", "cjk"};
  return defs;
}

// 50 rows × 40 columns of cells: a fill and a border each (4,000) plus 1,000 header and
// gridline shapes, and text in 2,000 of the cells.
void grid_frame(Context& ctx, int salt, bool clip_cells = false) {
  const LayerId layer{Order::Middle, Id::from_source("grid")};
  Painter p = ctx.layer_painter(layer);
  const FontId font{11.0f, FontFamily::proportional()};
  const Stroke line{1.0f, Color32::LIGHT_GRAY};
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 40; ++c) {
      Rect cell = Rect::from_min_size({48.0f * c, 21.0f * r}, {48.0f, 21.0f});
      p.rect_filled(cell, {}, Color32::WHITE);
      p.rect_stroke(cell, {}, line, StrokeKind::Inside);
      if ((r * 40 + c) % 2 == 0) {
        std::string text = (c % 5 == 0 ? "漢字 " : "Cell ") + std::to_string(r * 40 + c + salt);
        auto g = ctx.layout(LayoutJob::simple(std::move(text), font, Color32::BLACK, 46.0f));
        if (clip_cells) {
          p.with_clip_rect(cell.shrink(1.0f)).galley(cell.min, g, Color32::BLACK);
        } else {
          p.galley(cell.min, g, Color32::BLACK);
        }
      }
    }
  }
  for (int i = 0; i < 1000; ++i) p.hline(0, 1920, 1.08f * i, line);
}

void BM_GridFrameCached(benchmark::State& state) {
  Context ctx;
  ctx.set_fonts(fonts());
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1920, 1080});
  ctx.run(raw, [](Context& c) { grid_frame(c, 0); });
  for (auto _ : state) {
    FullOutput out = ctx.run(raw, [](Context& c) { grid_frame(c, 0); });
    benchmark::DoNotOptimize(out.shapes.data());
  }
  state.SetLabel("goal <= 2 ms");
}
BENCHMARK(BM_GridFrameCached)->Unit(benchmark::kMillisecond);

// A CJK sheet zoomed from 10 % to 400 % in steps of 10 %: every glyph of 2,000 distinct characters
// rasterised at each zoom. The atlas must stay bounded (it restarts at its largest side rather
// than growing); the peak and final sizes are printed.
void BM_CjkZoomAtlasMemory(benchmark::State& state) {
  for (auto _ : state) {
    Fonts f(fonts());
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) base::utf8_append(text, c);
    const FontId font{11.0f, FontFamily::proportional()};
    auto galley = f.layout_job(LayoutJob::simple(std::move(text), font, Color32::BLACK, 1e9f));
    std::size_t peak = 0;
    for (int zoom = 10; zoom <= 400; zoom += 10) {
      for (const auto& row : galley->rows)
        for (const Glyph& g : row.glyphs)
          benchmark::DoNotOptimize(
              f.atlas_glyph(g.font_index, g.glyph_id, g.font_size * float(zoom) / 100.0f));
      peak = std::max(peak, f.atlas().coverage.size());
    }
    state.counters["peak_atlas_MB"] = double(peak) / 1e6;
    state.counters["final_atlas_MB"] = double(f.atlas().coverage.size()) / 1e6;
    state.counters["restarts"] = double(f.atlas_generation());
  }
  state.SetLabel("goal: bounded");
}
BENCHMARK(BM_CjkZoomAtlasMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Tessellation alone of the grid frame with its layouts cached (the atlas already filled).
void tessellate_grid(benchmark::State& state, bool clip_cells) {
  Context ctx;
  ctx.set_fonts(fonts());
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1920, 1080});
  FullOutput out = ctx.run(raw, [&](Context& c) { grid_frame(c, 0, clip_cells); });
  std::size_t calls = ctx.tessellate(out.shapes, 1.0f).size();
  for (auto _ : state) {
    auto prims = ctx.tessellate(out.shapes, 1.0f);
    benchmark::DoNotOptimize(prims.data());
  }
  state.counters["draw_calls"] = double(calls);
  state.SetLabel(clip_cells ? "goal <= 2.5 ms, <= 64 draw calls" : "goal <= 2 ms");
}
void BM_GridTessellate(benchmark::State& state) { tessellate_grid(state, false); }
BENCHMARK(BM_GridTessellate)->Unit(benchmark::kMillisecond);
void BM_GridTessellateCellClipped(benchmark::State& state) { tessellate_grid(state, true); }
BENCHMARK(BM_GridTessellateCellClipped)->Unit(benchmark::kMillisecond);

// One typed character per frame in a focused 8,192-character multi-line field of about 500
// coloured sections. At the end, with a layouter that colours every 16 bytes (as the field's
// sections shift, everything after a middle edit would be shaped again); in the middle (a
// character typed, then erased), with one that colours each term of a formula by its content, as
// a highlighter does.
enum class Typing { AtEndFixedSections, InMiddleTermSections };

void keystroke(benchmark::State& state, Typing typing) {
  Context ctx;
  ctx.set_fonts(fonts());
  std::string text;
  const char* term = typing == Typing::AtEndFixedSections ? "=SUM(A1:B2)+" : "SUM(A1:B2)*1.5+";
  while (text.size() < 8192) text += term;
  text.resize(8192);
  const Id id = Id::from_source("field");
  auto fixed = [](std::string_view t, float wrap) {
    LayoutJob job;
    job.wrap.max_width = wrap;
    const std::size_t step = std::max<std::size_t>(t.size() / 500, 1);
    for (std::size_t i = 0; i < t.size(); i += step) {
      TextFormat f;
      f.color = (i / step) % 2 ? Color32::from_rgb(0, 0, 200) : Color32::BLACK;
      job.append(t.substr(i, std::min(step, t.size() - i)), 0, f);
    }
    return job;
  };
  auto terms = [](std::string_view t, float wrap) {
    LayoutJob job;
    job.wrap.max_width = wrap;
    for (std::size_t i = 0; i < t.size();) {
      std::size_t end = t.find('+', i);
      end = end == std::string_view::npos ? t.size() : end + 1;
      TextFormat f;  // by what the term is, as a highlighter colours
      f.color = t[i] == 'S' ? Color32::BLACK : Color32::from_rgb(0, 0, 200);
      job.append(t.substr(i, end - i), 0, f);
      i = end;
    }
    return job;
  };
  const Layouter layouter =
      typing == Typing::AtEndFixedSections ? Layouter(fixed) : Layouter(terms);
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1920, 1080});
  auto frame = [&](std::vector<Event> events) {
    RawInput r = raw;
    r.events = std::move(events);
    return ctx.run(r, [&](Context& c) {
      Ui ui(c, {Order::Middle, id}, id, c.screen_rect());
      TextEdit::multiline(text).id(id).desired_width(1200).layouter(layouter).show(ui);
    });
  };
  frame({});
  TextEdit::request_focus(ctx, id);
  frame({});
  if (typing == Typing::InMiddleTermSections) {
    TextEdit::set_cursor(ctx, id, {4096, 4096});
    frame({});
  }
  // In the middle a character is typed and taken back in turn, so the field keeps its size and
  // its sections (the earlier version is no longer cached, so each is laid out from the last).
  const Event type{event::Text{"7"}};
  const Event erase{event::KeyEvent{Key::Backspace, Key::Backspace, true, false, {}}};
  bool typed = false;
  for (auto _ : state) {
    const bool at_end = typing == Typing::AtEndFixedSections;
    FullOutput out = frame({at_end || !typed ? type : erase});
    typed = !typed;
    benchmark::DoNotOptimize(out.shapes.data());
  }
  state.SetLabel("goal <= 0.3 ms");
}

void BM_TextEditKeystroke(benchmark::State& state) { keystroke(state, Typing::AtEndFixedSections); }
BENCHMARK(BM_TextEditKeystroke)->Unit(benchmark::kMillisecond);

void BM_TextEditKeystrokeMiddle(benchmark::State& state) {
  keystroke(state, Typing::InMiddleTermSections);
}
BENCHMARK(BM_TextEditKeystrokeMiddle)->Unit(benchmark::kMillisecond);

// Ten distinct 1,000,000-character galleys through a cache of 64 MiB.
void BM_GalleyCacheMillionCharGalleys(benchmark::State& state) {
  for (auto _ : state) {
    Fonts f(fonts());
    std::size_t peak = 0, largest = 0;
    for (int i = 0; i < 10; ++i) {
      f.begin_frame();
      std::string text(1'000'000, static_cast<char>('a' + i));
      for (std::size_t k = 80; k < text.size(); k += 81) text[k] = ' ';
      auto g = f.layout_job(LayoutJob::simple(std::move(text), {11.0f, FontFamily::proportional()},
                                              Color32::BLACK, 1000.0f));
      peak = std::max(peak, f.cache_bytes());
      largest = std::max(largest, f.cache_bytes());
    }
    state.counters["resident_MiB"] = double(f.cache_bytes()) / (1 << 20);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
  }
  state.SetLabel("goal <= 64 MiB + one galley");
}
BENCHMARK(BM_GalleyCacheMillionCharGalleys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GridFrameFresh(benchmark::State& state) {
  Context ctx;
  ctx.set_fonts(fonts());
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1920, 1080});
  int salt = 0;
  for (auto _ : state) {
    salt += 100000;  // new texts every frame: nothing comes from the cache
    FullOutput out = ctx.run(raw, [salt](Context& c) { grid_frame(c, salt); });
    benchmark::DoNotOptimize(out.shapes.data());
  }
  state.SetLabel("goal <= 8 ms");
}
BENCHMARK(BM_GridFrameFresh)->Unit(benchmark::kMillisecond);

// Tessellation, the font atlas's changes, drawing and glFinish through reading the pixels back:
// what one presented frame costs on the software rasteriser.
void BM_GridFrameLlvmpipe(benchmark::State& state) {
  auto gl = vexil::window::HeadlessGl::create({{1920, 1080}, true});
  if (!gl) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  Context ctx;
  ctx.set_fonts(fonts());
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1920, 1080});
  FullOutput out = ctx.run(raw, [](Context& c) { grid_frame(c, 0); });
  (*gl)->render(ctx, out, Color32::WHITE);  // the atlas's first upload is not a frame's cost
  for (auto _ : state) {
    ColorImage image = (*gl)->render(ctx, out, Color32::WHITE);
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetLabel((*gl)->renderer_name());
}
BENCHMARK(BM_GridFrameLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
