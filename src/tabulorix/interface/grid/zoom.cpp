#include "tabulorix/interface/grid/zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tabulorix::interface::grid {

namespace {
constexpr std::array<std::uint16_t, 22> kStops = {10,  12,  15,  18,  21,  25,  30,  35,
                                                  42,  50,  60,  70,  85,  100, 120, 140,
                                                  170, 200, 240, 280, 340, 400};
}  // namespace

std::uint16_t next_zoom_preset(std::uint16_t percent, bool up) noexcept {
  const std::uint16_t p = std::clamp<std::uint16_t>(percent, 10, 400);
  auto far_enough = [&](std::uint16_t stop) {
    return stop == 100 || std::abs(double(stop) - double(p)) >= 0.05 * double(p);
  };
  if (up) {
    for (std::uint16_t s : kStops)
      if (s > p && far_enough(s)) return s;
    return kStops.back();
  }
  for (auto it = kStops.rbegin(); it != kStops.rend(); ++it)
    if (*it < p && far_enough(*it)) return *it;
  return kStops.front();
}

bool zoom_gesture_input(ZoomGesture& g, std::uint64_t document, std::uint64_t sheet,
                        std::uint16_t zoom, float steps, double now) noexcept {
  const bool same =
      g.state != ZoomGesture::State::None && g.document == document && g.sheet == sheet;
  float remainder = same ? g.remainder : 0.0f;
  if (same && now - g.last_input > 0.75) remainder = 0;
  std::uint16_t start = zoom;
  if (same && g.state == ZoomGesture::State::Pending && g.base == zoom) start = g.target;
  float a = std::isfinite(steps) ? std::clamp(steps + remainder, -32.0f, 32.0f) : remainder;
  std::uint16_t z = start;
  while (a >= 0.6f) {
    z = next_zoom_preset(z, true);
    a -= 1;
  }
  while (a <= -0.6f) {
    z = next_zoom_preset(z, false);
    a += 1;
  }
  const bool pending_before =
      same && g.state == ZoomGesture::State::Pending && g.base == zoom && g.target != zoom;
  g.document = document;
  g.sheet = sheet;
  g.last_input = now;
  g.remainder = a;
  if (z != start) {
    g.state = ZoomGesture::State::Pending;
    g.target = z;
    g.base = zoom;
    return true;
  }
  if (!pending_before) g.state = ZoomGesture::State::Idle;
  return pending_before;
}

std::uint16_t zoom_interpolate(std::uint16_t base, std::uint16_t target, float t) noexcept {
  if (base == target || base == 0) return target;
  const double v = double(base) * std::pow(double(target) / double(base), double(t));
  long z = std::lround(v);
  if (target > base) {
    z = std::clamp<long>(z, long(base) + 1, long(target));
  } else {
    z = std::clamp<long>(z, long(target), long(base) - 1);
  }
  return static_cast<std::uint16_t>(z);
}

std::optional<std::uint16_t> zoom_gesture_next(ZoomGesture& g, std::uint64_t document,
                                               std::uint64_t sheet, std::uint16_t zoom,
                                               bool animate, float dt) noexcept {
  if (g.state != ZoomGesture::State::Pending || g.document != document || g.sheet != sheet)
    return std::nullopt;
  if (g.base != zoom) {
    g.state = ZoomGesture::State::Idle;
    return std::nullopt;
  }
  std::uint16_t next = g.target;
  if (animate) {
    const float t = 1.0f - std::pow(0.1f, std::min(std::max(dt, 0.0f), 0.1f) / 0.1f);
    next = zoom_interpolate(g.base, g.target, t);
  }
  g.base = next;
  if (next == g.target) g.state = ZoomGesture::State::Idle;
  return next;
}

}  // namespace tabulorix::interface::grid
