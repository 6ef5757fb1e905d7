#include "vexil/ui/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexil/ui/color.h"

namespace vexil::ui {
namespace {

TEST(Rect, ConstructionAndQueries) {
  Rect r = Rect::from_min_size({10, 20}, {30, 40});
  EXPECT_EQ(r.max, pos2(40, 60));
  EXPECT_EQ(r.center(), pos2(25, 40));
  EXPECT_EQ(Rect::from_center_size({25, 40}, {30, 40}), r);
  EXPECT_EQ(Rect::from_two_pos({40, 20}, {10, 60}), r);
  EXPECT_TRUE(r.contains({10, 20}));  // edges are inside
  EXPECT_TRUE(r.contains({40, 60}));
  EXPECT_FALSE(r.contains({40.5f, 60}));
  EXPECT_TRUE(r.is_positive());
  EXPECT_FALSE(Rect::from_min_size({0, 0}, {0, 5}).is_positive());
  EXPECT_TRUE(Rect::NOTHING.is_negative());
  EXPECT_EQ(Rect::NOTHING.union_with(r), r);
  EXPECT_EQ(Rect::EVERYTHING.intersect(r), r);
  // Disjoint rectangles intersect to a negative rectangle, never a positive one.
  Rect far = Rect::from_min_size({100, 100}, {5, 5});
  EXPECT_FALSE(r.intersects(far));
  EXPECT_FALSE(r.intersect(far).is_positive());
  EXPECT_EQ(r.expand(2), Rect::from_min_max({8, 18}, {42, 62}));
  EXPECT_EQ(r.shrink(2).expand(2), r);
  EXPECT_EQ(r.clamp({0, 100}), pos2(10, 60));
}

TEST(Rect, MirrorAboutAxis) {
  struct Case {
    Rect in;
    float axis;
    Rect out;
  };
  const Case cases[] = {
      {Rect::from_min_max({0, 0}, {10, 5}), 50, Rect::from_min_max({90, 0}, {100, 5})},
      {Rect::from_min_max({40, 1}, {60, 2}), 50, Rect::from_min_max({40, 1}, {60, 2})},
      {Rect::from_min_max({-5, 0}, {5, 1}), 0, Rect::from_min_max({-5, 0}, {5, 1})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.in.mirror_x(c.axis), c.out);
    EXPECT_EQ(c.in.mirror_x(c.axis).mirror_x(c.axis), c.in);
  }
}

TEST(Rect, NanIsReported) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  Rect r = Rect::from_min_max({nan, 0}, {1, 1});
  EXPECT_TRUE(r.any_nan());
  EXPECT_FALSE(r.is_finite());
  EXPECT_FALSE(r.is_positive());  // NaN compares false: nothing is drawn
  EXPECT_FALSE(r.contains({0.5f, 0.5f}));
  EXPECT_EQ(Vec2{}.normalized(), Vec2{});
}

TEST(Align2, AnchorsAndPositions) {
  Rect frame = Rect::from_min_max({0, 0}, {100, 50});
  struct Case {
    Align2 align;
    Pos2 point;
    Rect anchored;  // a 10×4 rectangle anchored at (50, 20)
  };
  const Case cases[] = {
      {Align2::LEFT_TOP, {0, 0}, Rect::from_min_max({50, 20}, {60, 24})},
      {Align2::CENTER_CENTER, {50, 25}, Rect::from_min_max({45, 18}, {55, 22})},
      {Align2::RIGHT_BOTTOM, {100, 50}, Rect::from_min_max({40, 16}, {50, 20})},
      {Align2::RIGHT_TOP, {100, 0}, Rect::from_min_max({40, 20}, {50, 24})},
      {Align2::LEFT_BOTTOM, {0, 50}, Rect::from_min_max({50, 16}, {60, 20})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.align.pos_in_rect(frame), c.point);
    EXPECT_EQ(c.align.anchor_size({50, 20}, {10, 4}), c.anchored);
  }
  EXPECT_EQ(Align2::LEFT_CENTER.flip_x(), Align2::RIGHT_CENTER);
  EXPECT_EQ(Align2::CENTER_TOP.flip_x(), Align2::CENTER_TOP);
  EXPECT_EQ(Align2::RIGHT_BOTTOM.align_size_within_rect({10, 10}, frame),
            Rect::from_min_max({90, 40}, {100, 50}));
}

TEST(Color32, PremultipliesAndRoundTrips) {
  struct Case {
    Color32::Rgba straight;
    Color32::Rgba stored;  // premultiplied bytes
    Color32::Rgba back;    // straight again (loses precision at low alpha)
  };
  const Case cases[] = {
      {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
      {{255, 128, 0, 128}, {128, 64, 0, 128}, {255, 128, 0, 128}},
      {{200, 100, 50, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{255, 255, 255, 1}, {1, 1, 1, 1}, {255, 255, 255, 1}},
      {{100, 100, 100, 3}, {1, 1, 1, 3}, {85, 85, 85, 3}},
  };
  for (const Case& c : cases) {
    Color32 col =
        Color32::from_rgba_unmultiplied(c.straight.r, c.straight.g, c.straight.b, c.straight.a);
    EXPECT_EQ((Color32::Rgba{col.r(), col.g(), col.b(), col.a()}), c.stored);
    EXPECT_EQ(col.to_rgba_unmultiplied(), c.back);
  }
  EXPECT_EQ(Color32::from_white_alpha(64), Color32::from_rgba_unmultiplied(255, 255, 255, 64));
  EXPECT_TRUE(Color32::TRANSPARENT.is_transparent());
  // Additive colours (alpha 0, colour > 0) are not transparent: they still light pixels.
  EXPECT_FALSE(Color32::from_rgba_premultiplied(10, 0, 0, 0).is_transparent());
}

TEST(Color32, OpacityAndBlending) {
  Color32 c = Color32::from_rgb(200, 100, 0);
  EXPECT_EQ(c.gamma_multiply(0.5f), Color32::from_rgba_premultiplied(100, 50, 0, 128));
  EXPECT_EQ(c.gamma_multiply(2.0f), c);
  EXPECT_EQ(c.gamma_multiply(std::numeric_limits<float>::quiet_NaN()), Color32::TRANSPARENT);
  EXPECT_EQ(c.with_alpha(255), c);
  // Half alpha keeps seven bits per channel: 200 comes back as 199.
  EXPECT_EQ(c.with_alpha(128).to_rgba_unmultiplied(), (Color32::Rgba{199, 100, 0, 128}));
  // Half-transparent white over opaque black gives mid grey.
  EXPECT_EQ(Color32::BLACK.blend(Color32::from_white_alpha(128)), Color32::from_gray(128));
  EXPECT_EQ(Color32::WHITE.blend(Color32::TRANSPARENT), Color32::WHITE);
  EXPECT_EQ(Color32::WHITE.blend(Color32::RED), Color32::RED);
}

TEST(Stroke, EmptinessAndCorners) {
  EXPECT_TRUE(Stroke::none().is_empty());
  EXPECT_TRUE((Stroke{1.0f, Color32::TRANSPARENT}).is_empty());
  EXPECT_TRUE((Stroke{std::numeric_limits<float>::quiet_NaN(), Color32::RED}).is_empty());
  EXPECT_FALSE((Stroke{0.5f, Color32::RED}).is_empty());
  CornerRadius cr{1, 2, 3, 4};
  EXPECT_EQ(cr.mirror_x(), (CornerRadius{2, 1, 4, 3}));
  EXPECT_EQ(CornerRadius::same(20).at_most(10, 30), CornerRadius::same(5));
  EXPECT_EQ((CornerRadius{-1, 2, 3, 4}).at_most(100, 100), (CornerRadius{0, 2, 3, 4}));
  EXPECT_TRUE(CornerRadius::same(3).is_same());
}

}  // namespace
}  // namespace vexil::ui
