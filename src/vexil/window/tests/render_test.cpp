// The OpenGL renderer on Mesa's llvmpipe through EGL surfaceless: frames compared with committed
// PNGs at a tolerance of 1 per channel. TBX_UPDATE_FRAMES=1 rewrites the PNGs from the frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vexil/ui/context.h"
#include "vexil/ui/system_fonts.h"
#include "vexil/ui/testing/demo.h"
#include "vexil/ui/testing/frame_driver.h"
#include "vexil/ui/transform.h"
#include "vexil/window/headless.h"
#include "vexil/window/png.h"

namespace vexil::window {
namespace {

using namespace vexil::ui;
using vexil::ui_testing::FrameDriver;

constexpr SizePx kSize{96, 64};

std::unique_ptr<HeadlessGl> make_gl() {
  auto gl = HeadlessGl::create({kSize, true});
  return gl ? std::move(*gl) : nullptr;
}

// CI sets TABULORIX_REQUIRE_DISPLAY=1: a missing GL stack fails there instead of skipping.
bool display_required() {
  const char* v = std::getenv("TABULORIX_REQUIRE_DISPLAY");
  return v && std::string(v) == "1";
}

#define REQUIRE_GL(gl)                                                                   \
  auto gl = make_gl();                                                                   \
  if (!gl) {                                                                             \
    if (display_required())                                                              \
      FAIL() << "no headless OpenGL: " << HeadlessGl::create({kSize, true}).error();     \
    GTEST_SKIP() << "no headless OpenGL: " << HeadlessGl::create({kSize, true}).error(); \
  }

// Rectangles with rounded corners and strokes, a clipped rectangle, a translucent overlap, a
// circle, a dashed line: everything but text, so a mirrored frame is the flipped image.
void shapes_frame(Context& ctx) {
  Painter p = ctx.layer_painter({Order::Middle, Id::from_source("frame")});
  p.rect_filled(Rect::from_min_max({4, 4}, {40, 30}), CornerRadius::same(6), Color32::RED);
  p.rect_stroke(Rect::from_min_max({4, 4}, {40, 30}), {}, {2, Color32::BLACK}, StrokeKind::Inside);
  p.with_clip_rect(Rect::from_min_max({50, 0}, {70, 64}))
      .rect_filled(Rect::from_min_max({44, 8}, {90, 20}), {}, Color32::GREEN);
  p.rect_filled(Rect::from_min_max({30, 20}, {60, 50}), {},
                Color32::from_rgba_unmultiplied(0, 0, 255, 128));
  p.circle_filled({78, 44}, 10, Color32::from_rgb(200, 120, 0));
  p.add(Shape::dashed_line({{4, 58}, {90, 58}}, {2, Color32::DARK_GRAY}, 6, 3));
}

void text_frame(Context& ctx) {
  Painter p = ctx.layer_painter({Order::Middle, Id::from_source("frame")});
  p.rect_filled(Rect::from_min_max({0, 0}, {96, 22}), {}, Color32::LIGHT_GRAY);
  p.galley({4, 2}, ctx.layout(LayoutJob::simple("Tabulo 12", {14}, Color32::BLACK, 1e9f)),
           Color32::BLACK);
  p.galley({4, 30}, ctx.layout(LayoutJob::simple("Ωмa", {20}, Color32::BLUE, 1e9f)),
           Color32::BLACK);
}

const Vec2 kScreen{float(kSize.width), float(kSize.height)};

ColorImage flipped(const ColorImage& im) {
  ColorImage out = im;
  for (std::size_t y = 0; y < im.height; ++y)
    for (std::size_t x = 0; x < im.width; ++x)
      out.pixels[y * im.width + x] = im.pixels[y * im.width + (im.width - 1 - x)];
  return out;
}

// The first pixel off by more than 1 in a channel, or "" when the images match.
std::string difference(const ColorImage& got, const ColorImage& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "×" + std::to_string(got.height) + " vs " +
           std::to_string(want.width) + "×" + std::to_string(want.height);
  for (std::size_t i = 0; i < got.pixels.size(); ++i) {
    Color32 a = got.pixels[i], b = want.pixels[i];
    if (std::abs(a.r() - b.r()) > 1 || std::abs(a.g() - b.g()) > 1 || std::abs(a.b() - b.b()) > 1 ||
        std::abs(a.a() - b.a()) > 1)
      return "pixel (" + std::to_string(i % got.width) + ", " + std::to_string(i / got.width) + ")";
  }
  return "";
}

void expect_matches_file(const ColorImage& got, const std::string& name) {
  const std::string path = std::string(TBX_TEST_DATA) + "/" + name;
  if (std::getenv("TBX_UPDATE_FRAMES")) {
    ASSERT_TRUE(write_png(path, got).has_value());
  }
  auto want = read_png(path);
  ASSERT_TRUE(want.has_value()) << want.error();
  EXPECT_EQ(difference(got, *want), "") << name;
}

Color32 at(const ColorImage& im, std::size_t x, std::size_t y) {
  return im.pixels[y * im.width + x];
}

TEST(Render, ShapesMatchTheReferenceFrame) {
  REQUIRE_GL(gl);
  FrameDriver d(kScreen, false);
  Context& ctx = d.ctx();
  d.set_frame(shapes_frame);
  FullOutput out = d.frame_at(0.0);
  ColorImage frame = gl->render(ctx, out, Color32::WHITE);
  // A few pixels known without the reference: fill, clip, premultiplied blending.
  EXPECT_EQ(at(frame, 20, 15), Color32::RED);
  EXPECT_EQ(at(frame, 55, 14), Color32::GREEN);
  EXPECT_EQ(at(frame, 46, 14), Color32::WHITE);  // cut by the clip
  EXPECT_EQ(at(frame, 5, 40), Color32::WHITE);
  Color32 mix = at(frame, 45, 40);  // half blue over white
  EXPECT_NEAR(mix.r(), 127, 1);
  EXPECT_EQ(mix.b(), 255);
  expect_matches_file(frame, "shapes.png");
}

TEST(Render, MirroredFrameIsTheFlippedReference) {
  REQUIRE_GL(gl);
  FrameDriver d(kScreen, false);
  Context& ctx = d.ctx();
  d.set_frame(shapes_frame);
  FullOutput out = d.frame_at(0.0);
  mirror_shapes(out.shapes, Rect::from_min_size({0, 0}, {float(kSize.width), float(kSize.height)}));
  ColorImage frame = gl->render(ctx, out, Color32::WHITE);
  auto want = read_png(std::string(TBX_TEST_DATA) + "/shapes.png");
  ASSERT_TRUE(want.has_value()) << want.error();
  EXPECT_EQ(difference(frame, flipped(*want)), "");
}

TEST(Render, TextMatchesTheReferenceFrame) {
  REQUIRE_GL(gl);
  FrameDriver d(kScreen);
  Context& ctx = d.ctx();
  d.set_frame(text_frame);
  FullOutput out = d.frame_at(0.0);
  ColorImage frame = gl->render(ctx, out, Color32::WHITE);
  expect_matches_file(frame, "text.png");
}

// Glyphs added to the atlas after the first upload arrive as a band of rows; the frame equals
// the one a fresh context (whole atlas) draws.
TEST(Render, AtlasBandsEqualAWholeUpload) {
  REQUIRE_GL(gl);
  FrameDriver d(kScreen);
  Context& ctx = d.ctx();
  auto words = [](const char* s) {
    return [s](Context& c) {
      c.layer_painter({Order::Middle, Id::from_source("t")})
          .galley({2, 2}, c.layout(LayoutJob::simple(s, {16}, Color32::BLACK, 1e9f)),
                  Color32::BLACK);
    };
  };
  d.set_frame(words("abc"));
  gl->render(ctx, d.frame_at(0.0), Color32::WHITE);
  d.set_frame(words("xyz QW"));
  FullOutput second = d.frame_at(0.0);
  std::vector<ClippedPrimitive> prims = ctx.tessellate(second.shapes, second.pixels_per_point);
  auto band = ctx.take_font_delta();
  ASSERT_TRUE(band && band->pos) << "new glyphs give a band";
  gl->renderer().set_texture(TextureId::managed(0), *band);
  gl->renderer().paint(prims, kSize, Color32::WHITE);
  ColorImage incremental = gl->renderer().read_pixels(kSize);

  FrameDriver fresh(kScreen);
  fresh.set_frame(words("xyz QW"));
  gl->renderer().free_texture(TextureId::managed(0));
  ColorImage whole = gl->render(fresh.ctx(), fresh.frame_at(0.0), Color32::WHITE);
  EXPECT_EQ(difference(incremental, whole), "");
}

// User textures: set whole, overwrite a region, free; regions outside the texture and meshes
// on unknown textures are ignored.
TEST(Render, TexturesSetUpdatedAndFreed) {
  REQUIRE_GL(gl);
  GlRenderer& r = gl->renderer();
  const TextureId tex = TextureId::user(7);
  ColorImage red{2, 2, std::vector<Color32>(4, Color32::RED)};
  ColorImage blue{1, 1, {Color32::BLUE}};
  auto draw = [&](Context& c) {
    c.layer_painter({Order::Middle, Id::from_source("img")})
        .image(tex, Rect::from_min_max({0, 0}, {40, 40}), Rect::from_min_max({0, 0}, {1, 1}),
               Color32::WHITE);
  };
  struct Step {
    const char* name;
    std::vector<std::pair<TextureId, ImageDelta>> set;
    bool free;
    Color32 top_left, bottom_right;
  };
  const Step steps[] = {
      {"whole", {{tex, {red, std::nullopt}}}, false, Color32::RED, Color32::RED},
      {"region",
       {{tex, {blue, std::array<std::size_t, 2>{1, 1}}}},
       false,
       Color32::RED,
       Color32::BLUE},
      {"region outside",
       {{tex, {blue, std::array<std::size_t, 2>{2, 0}}}},
       false,
       Color32::RED,
       Color32::BLUE},
      {"freed", {}, true, Color32::WHITE, Color32::WHITE},
      {"region of a freed texture",
       {{tex, {blue, std::array<std::size_t, 2>{0, 0}}}},
       false,
       Color32::WHITE,
       Color32::WHITE},
  };
  FrameDriver drv(kScreen, false);
  drv.set_frame(draw);
  for (const Step& s : steps) {
    for (const auto& [id, d] : s.set) r.set_texture(id, d);
    if (s.free) r.free_texture(tex);
    ColorImage frame = gl->render(drv.ctx(), drv.frame_at(0.0), Color32::WHITE);
    EXPECT_EQ(at(frame, 5, 5), s.top_left) << s.name;
    EXPECT_EQ(at(frame, 35, 35), s.bottom_right) << s.name;
  }
}

// Colour emoji reach the screen in colour through texture 1.
TEST(Render, ColourEmojiKeepTheirColours) {
  REQUIRE_GL(gl);
  FontDefinitions defs = vexil::ui_testing::dejavu_sans_fonts();
  defs.font_data["emoji"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  defs.families["proportional"].push_back("emoji");
  FrameDriver d(kScreen, false);
  Context& ctx = d.ctx();
  ctx.set_fonts(defs);
  d.set_frame([](Context& c) {
    c.layer_painter({Order::Middle, Id::from_source("e")})
        .galley({4, 4}, c.layout(LayoutJob::simple("😀", {32}, Color32::BLACK, 1e9f)),
                Color32::BLACK);
  });
  FullOutput out = d.frame_at(0.0);
  ColorImage frame = gl->render(ctx, out, Color32::WHITE);
  int yellow = 0;
  for (Color32 p : frame.pixels) yellow += p.r() > 200 && p.g() > 140 && p.b() < 100;
  EXPECT_GT(yellow, 100);
}

// Text cut to its clip on the CPU (joining the primitive before it) draws the same pixels as text
// clipped by the renderer, for generated clips: fractional, partly and wholly outside, at
// several zooms, with underlined and struck-through sections.
TEST(Render, TextCutOnTheCpuMatchesRendererClipping) {
  REQUIRE_GL(gl);
  std::uint32_t seed = 12345;
  auto rnd = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (float zoom : {1.0f, 1.5f, 2.0f}) {
    std::vector<Rect> clips;
    std::vector<Pos2> at;
    for (int i = 0; i < 24; ++i) {
      Pos2 p{rnd(-10, 90), rnd(-6, 60)};
      at.push_back(p);
      clips.push_back(Rect::from_min_size({p.x + rnd(-4, 10), p.y + rnd(-4, 8)},
                                          {rnd(0.5f, 40), rnd(0.5f, 16)}));
    }
    auto draw = [&](Context& c) {
      Painter p = c.layer_painter({Order::Middle, Id::from_source("cells")});
      p.rect_filled(Rect::from_min_max({0, 0}, {96, 64}), {}, Color32::from_gray(240));
      for (std::size_t i = 0; i < at.size(); ++i) {
        LayoutJob job;
        TextFormat plain;
        plain.font_id = {11.0f};
        plain.color = Color32::BLACK;
        TextFormat lined = plain;
        lined.underline = {1.0f, Color32::BLUE};
        lined.strikethrough = {1.0f, Color32::RED};
        job.append("Cell ", 0, plain);
        job.append(std::to_string(i * 37), 0, lined);
        p.with_clip_rect(clips[i]).galley(at[i], c.layout(job), Color32::BLACK);
      }
    };
    ColorImage frames[2];
    for (bool cut : {true, false}) {
      FrameDriver d(kScreen);
      Context& ctx = d.ctx();
      ctx.set_zoom_factor(zoom);
      ctx.tessellation_options().cut_text = cut;
      d.set_frame(draw);
      d.frame_at(0.0);
      FullOutput out = d.frame_at(0.0);
      const std::size_t calls = ctx.tessellate(out.shapes, out.pixels_per_point).size();
      if (cut) {
        EXPECT_EQ(calls, 1u) << zoom;
      }
      frames[cut ? 0 : 1] = gl->render(ctx, out, Color32::WHITE);
    }
    EXPECT_EQ(difference(frames[0], frames[1]), "") << "zoom " << zoom;
  }
}

// The kit's demo (menus, text field with caret, widgets, open combo list, floating window, a
// sheet in several scripts) at interface zoom 1.5, against its reference frame.
TEST(Render, DemoAtZoomMatchesTheReferenceFrame) {
  const SizePx size{960, 600};
  auto made = HeadlessGl::create({size, true});
  if (!made) {
    if (display_required()) FAIL() << "no headless OpenGL: " << made.error();
    GTEST_SKIP() << "no headless OpenGL: " << made.error();
  }
  FrameDriver d({float(size.width), float(size.height)}, false);
  Context& ctx = d.ctx();
  FontDefinitions fonts = default_font_definitions();
  fonts.system_fallback = false;  // the chains of the packages the setup installs, nothing else
  ctx.set_fonts(fonts);
  ctx.set_zoom_factor(1.5f);
  vexil::ui_testing::DemoState state;
  d.set_frame([&](Context& c) { vexil::ui_testing::demo_frame(c, state); });
  FullOutput out;
  for (int i = 0; i < 5; ++i) out = d.frame_at(0.0);
  EXPECT_FLOAT_EQ(out.pixels_per_point, 1.5f);
  ColorImage frame = (*made)->render(ctx, out, Color32::WHITE);
  expect_matches_file(frame, "kit_demo_zoom150.png");
}

TEST(Render, PngRoundTripKeepsPremultipliedPixels) {
  ColorImage im{
      3,
      1,
      {Color32::RED, Color32::from_rgba_unmultiplied(10, 200, 30, 255), Color32::TRANSPARENT}};
  const std::string path = testing::TempDir() + "/round.png";
  ASSERT_TRUE(write_png(path, im).has_value());
  auto back = read_png(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, im);
  EXPECT_FALSE(read_png(std::string(TBX_TEST_DATA) + "/../render_test.cpp").has_value());
  EXPECT_FALSE(write_png(path, ColorImage{}).has_value());
}

}  // namespace
}  // namespace vexil::window
