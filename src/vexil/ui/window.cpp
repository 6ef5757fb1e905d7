#include "vexil/ui/window.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {
namespace {

constexpr float kGrip = 12.0f;

Id rect_key(Id id) { return id.with("window.rect"); }

}  // namespace

std::optional<Rect> window_rect(Context& ctx, Id id) {
  const Rect* r = ctx.data().get<Rect>(rect_key(id));
  return r ? std::optional<Rect>(*r) : std::nullopt;
}

void set_window_rect(Context& ctx, Id id, const Rect& rect) {
  ctx.data().insert<Rect>(rect_key(id), rect);
}

std::optional<Response> Window::show(Context& ctx, const std::function<void(Ui&)>& contents) const {
  if (open && !*open) return std::nullopt;
  const Style& st = ctx.style();
  const Visuals& v = st.visuals;
  const LayerId layer{Order::Middle, id};
  const Rect screen = ctx.screen_rect();
  Rect r = ctx.data().get_or<Rect>(rect_key(id), Rect::from_min_size(default_pos, default_size));
  auto limit = [&](Vec2 s) {
    s.x = std::clamp(std::isfinite(s.x) ? s.x : default_size.x, min_size.x,
                     std::max(min_size.x, max_size.x));
    s.y = std::clamp(std::isfinite(s.y) ? s.y : default_size.y, min_size.y,
                     std::max(min_size.y, max_size.y));
    return s;
  };
  const float title_h = st.spacing.interact_height + 6.0f;
  // The background first, so the window's own widgets lie above it and it covers what is below.
  Response bg = ctx.interact(r, id, Sense{true, false, false}, layer);
  Response bar_r =
      ctx.interact(r.with_max_y(r.min.y + title_h), id.with("window.title"), Sense::drags(), layer);
  if (bar_r.dragged) r = r.translate(bar_r.drag_delta);
  if (resizable) {
    Response grip = ctx.interact(Rect::from_min_max(r.max - Vec2{kGrip, kGrip}, r.max),
                                 id.with("window.grip"), Sense::drags(), layer);
    if (grip.hovered || grip.dragged) ctx.set_cursor_icon(CursorIcon::ResizeSouthEast);
    if (grip.dragged) r = Rect::from_min_size(r.min, r.size() + grip.drag_delta);
  }
  r = Rect::from_min_size(r.min, limit(r.size()));
  // The title bar stays reachable: at least part of it on the screen.
  const float keep = std::min(r.width(), 40.0f);
  r = r.translate(
      {std::clamp(r.min.x, screen.min.x - r.width() + keep, screen.max.x - keep) - r.min.x,
       std::clamp(r.min.y, screen.min.y, std::max(screen.max.y - title_h, screen.min.y)) -
           r.min.y});
  if (bg.is_pointer_button_down_on || bar_r.is_pointer_button_down_on) ctx.move_to_top(layer);

  Painter p = ctx.layer_painter(layer);
  const Shadow& sh = v.popup_shadow;
  // A soft shadow: rings fading outwards from the window's edge, shifted by the offset.
  for (int k = 3; k >= 1; --k) {
    const float grow = sh.blur * static_cast<float>(k) / 3.0f;
    p.rect_filled(r.translate(sh.offset * 0.25f).expand(grow), CornerRadius::same(4 + grow),
                  sh.color.gamma_multiply(0.34f));
  }
  p.rect(r, CornerRadius::same(4), v.window_fill, v.noninteractive.bg_stroke, StrokeKind::Inside);
  const Rect bar = r.with_max_y(r.min.y + title_h);
  p.hline(r.min.x, r.max.x, bar.max.y - 0.5f, v.noninteractive.bg_stroke);
  base::Arc<Galley> g = ctx.layout(LayoutJob::simple(title, st.body, v.inactive.fg_stroke.color,
                                                     std::numeric_limits<float>::infinity()));
  p.with_clip_rect(bar).galley({bar.min.x + 8.0f, bar.center().y - g->size().y * 0.5f}, g,
                               v.inactive.fg_stroke.color);
  Ui ui(ctx, layer, id.with("contents"), r.with_min_y(bar.max.y).shrink(6.0f));
  ui.painter().set_clip_rect(r.with_min_y(bar.max.y).shrink(1.0f));
  if (open) {
    const Rect x = Rect::from_center_size({bar.max.x - title_h * 0.5f, bar.center().y},
                                          {title_h - 8.0f, title_h - 8.0f});
    Response close = ctx.interact(x, id.with("window.close"), Sense::clicks(), layer);
    const WidgetVisuals& look =
        v.look(Visuals::state_of(true, close.hovered, close.is_pointer_button_down_on, false));
    if (close.hovered) p.rect_filled(x, look.corner_radius, look.weak_bg_fill);
    const Rect m = x.shrink(4.0f);
    p.line_segment(m.min, m.max, {1.5f, look.fg_stroke.color});
    p.line_segment({m.min.x, m.max.y}, {m.max.x, m.min.y}, {1.5f, look.fg_stroke.color});
    ctx.widget_info(close, WidgetInfo::labeled(WidgetRole::Button, true, "Close"));
    if (close.clicked()) *open = false;
  }
  if (resizable) {
    const Pos2 c = r.max - Vec2{3, 3};
    for (float k : {4.0f, 8.0f})
      p.line_segment({c.x - k, c.y}, {c.x, c.y - k}, {1.0f, v.weak_text_color});
  }
  if (contents) contents(ui);
  ctx.data().insert<Rect>(rect_key(id), r);
  bg.rect = r;
  ctx.widget_info(bg, WidgetInfo::labeled(WidgetRole::Window, true, title));
  return bg;
}

}  // namespace vexil::ui
