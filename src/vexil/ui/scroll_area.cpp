#include "vexil/ui/scroll_area.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {
namespace {

constexpr float kBarWidth = 6.0f;

struct ScrollState {
  float offset = 0.0f;
  float offset_x = 0.0f;
  Vec2 content_size;
  Pos2 content_origin;  // screen position of the contents' top-left last frame
  float viewport_height = 0.0f;
  std::optional<Rect> target;  // in content coordinates
  // While the bar is held: the offset when the press began (after a jump to the pointer).
  std::optional<float> bar_press_offset;
};

Id state_key(Id id) { return id.with("scroll.state"); }

}  // namespace

ScrollAreaOutput ScrollArea::show(Ui& ui, const std::function<void(Ui&)>& contents) const {
  Context& ctx = ui.ctx();
  ScrollState st = ctx.data().get_or_default<ScrollState>(state_key(id));
  Rect avail = ui.available_rect();
  float height = std::min(avail.height(), st.content_size.y);
  if (max_height && std::isfinite(*max_height))
    height = std::min(height, std::max(*max_height, 0.0f));
  if (!(height >= 0.0f)) height = 0.0f;
  float width = std::isfinite(avail.width()) ? std::max(avail.width(), 0.0f) : st.content_size.x;
  Rect viewport = ui.allocate_space({width, height});
  Response resp = ui.interact(viewport, id, Sense::hover());

  float max_offset = std::max(st.content_size.y - viewport.height(), 0.0f);
  if (st.target) {
    const Rect& t = *st.target;
    if (t.height() > viewport.height() || t.min.y < st.offset) {
      st.offset = t.min.y;
    } else if (t.max.y > st.offset + viewport.height()) {
      st.offset = t.max.y - viewport.height();
    }
    if (horizontal) {
      if (t.width() > viewport.width() || t.min.x < st.offset_x) {
        st.offset_x = t.min.x;
      } else if (t.max.x > st.offset_x + viewport.width()) {
        st.offset_x = t.max.x - viewport.width();
      }
    }
    st.target.reset();
  }
  if (horizontal) {
    if (resp.contains_pointer) st.offset_x -= ctx.input().scroll_delta().x;
    const float max_x = std::max(st.content_size.x - viewport.width(), 0.0f);
    st.offset_x = std::isfinite(st.offset_x) ? std::clamp(st.offset_x, 0.0f, max_x) : 0.0f;
  } else {
    st.offset_x = 0.0f;
  }
  if (resp.contains_pointer) st.offset -= ctx.input().scroll_delta().y;
  if (!std::isfinite(st.offset)) st.offset = 0.0f;
  st.offset = std::clamp(st.offset, 0.0f, max_offset);

  const float shown = st.offset;
  Pos2 origin = viewport.min - Vec2{st.offset_x, st.offset};
  Rect content_max =
      Rect::from_min_size(origin, {horizontal ? Rect::kInf : viewport.width(), Rect::kInf});
  Ui inner(ctx, ui.layer_id(), id.with("scroll.contents"), content_max);
  if (!ui.is_enabled()) inner.disable();
  inner.painter().set_clip_rect(ui.painter().clip_rect().intersect(viewport));
  if (contents) contents(inner);
  Rect used =
      inner.min_rect().is_negative() ? Rect::from_min_size(origin, {0, 0}) : inner.min_rect();
  Vec2 content_size{used.max.x - origin.x, used.max.y - origin.y};

  if (content_size.y > viewport.height() && viewport.height() > 0.0f) {
    const float frac = viewport.height() / content_size.y;
    const float bar_h = viewport.height() * frac;
    const float top = viewport.min.y + st.offset * frac;
    const Rect track =
        Rect::from_min_max({viewport.max.x - kBarWidth, viewport.min.y}, viewport.max);
    // Registered after the contents, so the bar lies above them.
    Response bar = ui.interact(track, id.with("scroll.bar"), Sense::click_and_drag());
    const PointerState& pointer = ctx.input().pointer();
    if (bar.is_pointer_button_down_on && pointer.press_origin() && pointer.hover_pos()) {
      const float press_y = pointer.press_origin()->y;
      if (!st.bar_press_offset) {
        // A press on the track beside the thumb brings the thumb's centre to it.
        float start = st.offset;
        if (press_y < top || press_y > top + bar_h)
          start = (press_y - viewport.min.y - bar_h * 0.5f) / frac;
        st.bar_press_offset =
            std::clamp(start, 0.0f, std::max(content_size.y - viewport.height(), 0.0f));
      }
      st.offset = *st.bar_press_offset + (pointer.hover_pos()->y - press_y) / frac;
    } else {
      st.bar_press_offset.reset();
    }
    const Visuals& v = ctx.style().visuals;
    const Color32 color = bar.is_pointer_button_down_on || bar.hovered
                              ? v.active.fg_stroke.color.gamma_multiply(0.7f)
                              : v.inactive.fg_stroke.color.gamma_multiply(0.5f);
    ui.painter().with_clip_rect(viewport).rect_filled(
        Rect::from_min_max({viewport.max.x - kBarWidth, top}, {viewport.max.x, top + bar_h}),
        CornerRadius::same(kBarWidth * 0.5f), color);
  } else {
    st.bar_press_offset.reset();
  }

  if (horizontal && content_size.x > viewport.width() && viewport.width() > 0.0f) {
    const float frac = viewport.width() / content_size.x;
    const float left = viewport.min.x + st.offset_x * frac;
    const Visuals& v = ctx.style().visuals;
    ui.painter().with_clip_rect(viewport).rect_filled(
        Rect::from_min_max({left, viewport.max.y - kBarWidth},
                           {left + viewport.width() * frac, viewport.max.y}),
        CornerRadius::same(kBarWidth * 0.5f), v.inactive.fg_stroke.color.gamma_multiply(0.5f));
  }
  const float max_next = std::max(content_size.y - viewport.height(), 0.0f);
  st.offset = std::isfinite(st.offset) ? std::clamp(st.offset, 0.0f, max_next) : 0.0f;
  st.content_size = content_size;
  st.content_origin = origin;
  st.viewport_height = viewport.height();
  ctx.data().insert<ScrollState>(state_key(id), st);
  return {resp, viewport, content_size, shown, st.offset_x};
}

void ScrollArea::scroll_to_rect(Context& ctx, Id id, const Rect& target) {
  ScrollState st = ctx.data().get_or_default<ScrollState>(state_key(id));
  st.target = target.translate(Pos2{} - st.content_origin);
  ctx.data().insert<ScrollState>(state_key(id), st);
}

void ScrollArea::set_offset(Context& ctx, Id id, float offset) {
  ScrollState st = ctx.data().get_or_default<ScrollState>(state_key(id));
  st.offset = offset;
  ctx.data().insert<ScrollState>(state_key(id), st);
}

}  // namespace vexil::ui
