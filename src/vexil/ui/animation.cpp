#include "vexil/ui/animation.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {
namespace {

struct Anim {
  float from = 0.0f;
  float to = 0.0f;
  double start = 0.0;
};

}  // namespace

float animate_value(Context& ctx, Id id, float target, float duration) {
  const Id key = id.with("animation");
  const double now = ctx.input().time();
  const Anim* a = ctx.data().get<Anim>(key);
  if (!a || !(duration > 0.0f) || std::isnan(target)) {
    ctx.data().insert<Anim>(key, {target, target, now});
    return target;
  }
  Anim st = *a;
  auto value_at = [&](double t) {
    const double k = std::clamp((t - st.start) / duration, 0.0, 1.0);
    return static_cast<float>(st.from + (st.to - st.from) * k);
  };
  if (st.to != target) st = {value_at(now), target, now};
  const float v = value_at(now);
  if (now - st.start < duration) ctx.request_repaint();
  ctx.data().insert<Anim>(key, st);
  return v;
}

float animate_bool(Context& ctx, Id id, bool on, float duration) {
  return animate_value(ctx, id, on ? 1.0f : 0.0f, duration);
}

}  // namespace vexil::ui
