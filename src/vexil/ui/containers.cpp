#include "vexil/ui/containers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexil/ui/animation.h"
#include "vexil/ui/scroll_area.h"

namespace vexil::ui {
namespace {

constexpr float kFrameMargin = 6.0f;
constexpr Vec2 kTooltipOffset{16.0f, 16.0f};

struct PopupMemory {
  std::optional<Id> open;
  std::uint64_t last_used_frame = 0;  // opened, shown or kept in this frame
  std::vector<Rect> extra;            // submenu areas shown from the popup this frame
};

PopupMemory& popups(Context& ctx) {
  PopupMemory& m = ctx.data().get_or_default<PopupMemory>(
      Id::from_source("vexil.ui.popup").with(ctx.input().viewport_id().id().value()));
  // A popup nobody showed in the previous frame is gone.
  if (m.open && m.last_used_frame + 1 < ctx.frame_nr()) m.open.reset();
  return m;
}

// When the widget's current hover began; `next_frame` is the frame that continues it.
struct TooltipHover {
  double since = 0.0;
  std::uint64_t next_frame = 0;
};

}  // namespace

Response Area::show(Context& ctx, const std::function<void(Ui&)>& contents) const {
  const LayerId layer{order, id};
  const Id rect_key = id.with("area.rect");
  // The frame registers first with last frame's rectangle, so the area's own widgets lie above
  // it and everything below it is covered.
  Rect prev = ctx.data().get_or_default<Rect>(rect_key);
  Response bg =
      ctx.interact(prev, id, interactable ? Sense{true, false, false} : Sense::hover(), layer);
  Painter painter = ctx.layer_painter(layer);
  ShapeIdx frame_idx = painter.add(Shape::noop());
  Rect screen = ctx.screen_rect();
  float margin = frame ? kFrameMargin : 0.0f;
  Pos2 inner_min = pos + Vec2::splat(margin);
  float w = width ? std::max(*width, 0.0f) : std::max(screen.max.x - inner_min.x - margin, 0.0f);
  if (!width && max_width) w = std::min(w, std::max(*max_width, 0.0f));
  Rect max_rect = Rect::from_min_size(inner_min, {w, std::max(screen.max.y - inner_min.y, 0.0f)});
  Ui ui(ctx, layer, id.with("contents"), max_rect);
  if (contents) contents(ui);
  Rect used = ui.min_rect().is_negative() ? Rect::from_min_size(inner_min, {0, 0}) : ui.min_rect();
  if (width) used = used.union_with(Rect::from_min_size(inner_min, {w, 0}));
  Rect outer = used.expand(margin);
  if (frame) {
    const Visuals& v = ctx.style().visuals;
    painter.set(frame_idx, RectShape{outer, CornerRadius::same(3), v.window_fill,
                                     v.noninteractive.bg_stroke, StrokeKind::Inside});
  }
  ctx.data().insert<Rect>(rect_key, outer);
  bg.rect = outer;
  return bg;
}

bool is_popup_open(Context& ctx, Id popup_id) { return popups(ctx).open == popup_id; }

void open_popup(Context& ctx, Id popup_id) {
  PopupMemory& m = popups(ctx);
  m.open = popup_id;
  m.last_used_frame = ctx.frame_nr();
}

void toggle_popup(Context& ctx, Id popup_id) {
  if (is_popup_open(ctx, popup_id)) {
    close_popup(ctx);
  } else {
    open_popup(ctx, popup_id);
  }
}

void close_popup(Context& ctx) { popups(ctx).open.reset(); }

namespace {

// The height the screen leaves on a side of the anchor.
float room(const Rect& screen, const Rect& anchor, const PopupSide& side) {
  const float y = side.anchor.pos_in_rect(anchor).y;
  switch (side.popup.y) {
    case Align::Min:
      return screen.max.y - y;
    case Align::Max:
      return y - screen.min.y;
    case Align::Center:
      break;
  }
  return screen.height();
}

// Moves `r` inside `screen` (its size already at most the screen's).
Rect keep_inside(Rect r, const Rect& screen) {
  Vec2 d{0, 0};
  if (r.max.x > screen.max.x) d.x = screen.max.x - r.max.x;
  if (r.min.x + d.x < screen.min.x) d.x = screen.min.x - r.min.x;
  if (r.max.y > screen.max.y) d.y = screen.max.y - r.max.y;
  if (r.min.y + d.y < screen.min.y) d.y = screen.min.y - r.min.y;
  return r.translate(d);
}

}  // namespace

PopupSide PopupSide::flipped_vertically() const {
  return {{anchor.x, flip(anchor.y)}, {popup.x, flip(popup.y)}};
}

Rect PopupSide::place(const Rect& a, Vec2 size) const {
  const Pos2 p = anchor.pos_in_rect(a);
  const Pos2 min{p.x - size.x * align_factor(popup.x), p.y - size.y * align_factor(popup.y)};
  return Rect::from_min_size(min, size);
}

void extend_popup_area(Context& ctx, const Rect& rect) { popups(ctx).extra.push_back(rect); }

PopupSideChoice choose_popup_side(Context& ctx, const PopupPlacement& pl, bool remeasure) {
  const Id side_key = pl.id.with("vexil-side");
  const Rect screen = ctx.screen_rect();
  const Rect* remembered = ctx.data().get<Rect>(pl.id.with("area.rect"));
  const bool has_size = remembered && remembered->is_positive();
  const Vec2 size = has_size ? remembered->size() : Vec2{pl.width.value_or(0.0f), 0.0f};
  auto fits = [&](const PopupSide& s) {
    const Rect r = s.place(pl.anchor, size);
    return r.min.x >= screen.min.x && r.min.y >= screen.min.y && r.max.x <= screen.max.x &&
           r.max.y <= screen.max.y;
  };
  PopupSide best = pl.preferred;
  if (!fits(best)) {
    for (const PopupSide& s : pl.alternatives) {
      if (fits(s)) {
        best = s;
        break;
      }
    }
  }
  if (!is_popup_open(ctx, pl.id) || !ctx.rect_last_frame(pl.id)) {
    ctx.data().remove<PopupSide>(side_key);
    return {best, false};
  }
  if (const PopupSide* stored = ctx.data().get<PopupSide>(side_key)) return {*stored, true};
  if (remeasure) return {best, false};
  if (has_size && pl.anchor.is_finite()) {
    const PopupSide flipped = best.flipped_vertically();
    const float r0 = room(screen, pl.anchor, best), r1 = room(screen, pl.anchor, flipped);
    if (size.y > r0 && r1 > r0) best = flipped;  // NaN compares false: keeps the best side
  }
  ctx.data().insert<PopupSide>(side_key, best);
  return {best, true};
}

std::optional<Response> popup_below_widget(Ui& ui, Id popup_id, const Response& anchor,
                                           PopupCloseBehavior close,
                                           const std::function<void(Ui&)>& contents) {
  PopupPlacement pl;
  pl.id = popup_id;
  pl.anchor = anchor.rect;
  pl.width = std::max(anchor.rect.width(), 2.0f * kFrameMargin);
  return show_popup(ui, pl, close, contents);
}

std::optional<Response> show_popup(Ui& ui, const PopupPlacement& pl, PopupCloseBehavior close,
                                   const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  const Id popup_id = pl.id;
  // Copies, not references: the memory map may move its values when the contents add to it.
  const Id shown_key = popup_id.with("popup.shown");
  const Id press_key = popup_id.with("popup.press");
  // The frame it was last shown in, one past it: "shown last frame" must not be a stale flag
  // from a frame long ago (the popup went away unshown, and this frame reopens it).
  const std::uint64_t shown_until = ctx.data().get_or_default<std::uint64_t>(shown_key);
  const bool shown_before = shown_until != 0 && shown_until == ctx.frame_nr();
  const PopupSideChoice side = choose_popup_side(ctx, pl);
  const Id scroll_key = popup_id.with("popup.scrolls");
  if (!is_popup_open(ctx, popup_id)) {
    ctx.data().insert<std::uint64_t>(shown_key, 0);
    ctx.data().remove<bool>(scroll_key);
    return std::nullopt;
  }
  popups(ctx).last_used_frame = ctx.frame_nr();
  popups(ctx).extra.clear();
  ctx.move_to_top({Order::Foreground, popup_id});

  // Last frame's size, else the asked width by nothing; never larger than the screen.
  const Rect screen = ctx.screen_rect();
  const Rect* prev = ctx.data().get<Rect>(popup_id.with("area.rect"));
  Vec2 size = prev && prev->is_positive() ? prev->size() : Vec2{pl.width.value_or(0.0f), 0.0f};
  // Once cut to the screen, a popup keeps scrolling while it stays open (its measured size is
  // then the cut one).
  const bool too_tall = size.y > screen.height() || ctx.data().get_or<bool>(scroll_key);
  if (too_tall) ctx.data().insert<bool>(scroll_key, true);
  size = {std::min(size.x, screen.width()), std::min(size.y, screen.height())};
  const Rect at = keep_inside(side.side.place(pl.anchor, size), screen);
  std::optional<float> inner_width;
  if (prev && prev->is_positive()) {
    inner_width = std::max(size.x - 2.0f * kFrameMargin, 0.0f);
  } else if (pl.width) {
    inner_width = std::max(*pl.width - 2.0f * kFrameMargin, 0.0f);
  }
  Area area{popup_id, Order::Foreground, at.min, inner_width, true, true, std::nullopt};
  std::function<void(Ui&)> body = contents;
  if (too_tall) {
    // Cut to the screen: the contents scroll.
    const float max_h = std::max(screen.height() - 2.0f * kFrameMargin, 0.0f);
    body = [&](Ui& inner) { ScrollArea{popup_id.with("scroll"), max_h}.show(inner, contents); };
  }
  Response r = area.show(ctx, body);

  bool press_marker = ctx.data().get_or_default<bool>(press_key);
  const PointerState& ptr = ctx.input().pointer();
  bool close_by_click = false;
  if (!shown_before) {
    press_marker = false;
  } else {
    std::optional<Pos2> click_pos;
    for (const PointerEvent& e : ptr.events()) {
      if (e.kind == PointerEvent::Kind::Released && e.click) click_pos = e.pos;
    }
    bool counts = false;
    if (ptr.any_pressed()) {
      press_marker = true;
      counts = true;
    } else {
      counts = press_marker;
    }
    if (click_pos && counts) {
      bool inside = r.rect.contains(*click_pos);
      for (const Rect& x : popups(ctx).extra) inside |= x.contains(*click_pos);
      switch (close) {
        case PopupCloseBehavior::CloseOnClick:
          close_by_click = true;
          break;
        case PopupCloseBehavior::CloseOnClickOutside:
          close_by_click = !inside;
          break;
        case PopupCloseBehavior::IgnoreClicks:
          break;
      }
    }
  }
  bool escape = ctx.input().key_pressed(Key::Escape);
  // The contents may have closed it themselves.
  bool still_open = is_popup_open(ctx, popup_id);
  bool closing = close_by_click || escape || !still_open;
  if (closing) {
    press_marker = false;
    if (still_open) close_popup(ctx);
  }
  ctx.data().insert<bool>(press_key, press_marker);
  ctx.data().insert<std::uint64_t>(shown_key, closing ? 0 : ctx.frame_nr() + 1);
  return r;
}

CollapsingResponse collapsing_header(Ui& ui, std::string_view title, bool default_open,
                                     const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  const Style& st = ui.style();
  const Id id = ui.make_id(title).with("collapsing");
  const Id open_key = id.with("open");
  bool open = ctx.data().get_or<bool>(open_key, default_open);
  base::Arc<Galley> g = ctx.layout(LayoutJob::simple(std::string(title), st.body, Color32::BLACK,
                                                     std::numeric_limits<float>::infinity()));
  const float icon = st.spacing.icon_width;
  Vec2 size{icon + st.spacing.icon_spacing + g->size().x, st.spacing.interact_height};
  const float room = ui.available_rect().width();
  if (std::isfinite(room)) size.x = std::max(size.x, room);
  Response h = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  if (h.clicked()) {
    open = !open;
    h.mark_changed();
  }
  ctx.data().insert<bool>(open_key, open);
  const float t = animate_bool(ctx, id, open);
  const WidgetVisuals& look = st.visuals.look(
      Visuals::state_of(ui.is_enabled(), h.hovered, h.is_pointer_button_down_on, false));
  if (h.hovered) ui.painter().rect_filled(h.rect, look.corner_radius, look.weak_bg_fill);
  // A triangle turning from pointing right to pointing down.
  const Pos2 c{h.rect.min.x + icon * 0.5f, h.rect.center().y};
  const float a = t * 1.5707964f;
  auto turn = [&](Vec2 v) {
    return c + Vec2{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
  };
  ui.painter().add(Shape::convex_polygon({turn({-3, -4}), turn({4, 0}), turn({-3, 4})},
                                         look.fg_stroke.color, {}));
  ui.painter().galley(
      {h.rect.min.x + icon + st.spacing.icon_spacing, h.rect.center().y - g->size().y * 0.5f}, g,
      look.fg_stroke.color);
  ctx.widget_info(h, WidgetInfo::labeled(WidgetRole::CollapsingHeader, ui.is_enabled(), title)
                         .with_selected(open));
  CollapsingResponse out{h, open, std::nullopt};
  if (t <= 0.0f) return out;
  // The body, cut to the part unfolded so far of last frame's height.
  const Id height_key = id.with("body_height");
  const float full = ctx.data().get_or<float>(height_key);
  const Rect avail = ui.available_rect();
  const Rect body_rect = avail.with_min_x(avail.min.x + st.spacing.indent);
  Ui body = ui.child_at(body_rect, Layout::top_down(Align::Min), id.with("body"));
  const float shown_h = t < 1.0f ? full * t : Rect::kInf;
  body.painter().set_clip_rect(body.painter().clip_rect().intersect(
      Rect::from_min_size(body_rect.min, {Rect::kInf, shown_h})));
  if (contents) contents(body);
  const Rect used =
      body.min_rect().is_negative() ? Rect::from_min_size(body_rect.min, {0, 0}) : body.min_rect();
  ctx.data().insert<float>(height_key, used.height());
  const float h_now = t < 1.0f ? used.height() * t : used.height();
  ui.allocate_space({used.max.x - avail.min.x, h_now});
  out.body = ui.interact(Rect::from_min_size(used.min, {used.width(), h_now}), id.with("body_area"),
                         Sense::hover());
  return out;
}

ModalResponse show_modal(Context& ctx, Id id, const std::function<void(Ui&)>& contents) {
  const LayerId backdrop{Order::Foreground, id.with("modal.backdrop")};
  Rect screen = ctx.screen_rect();
  const LayerId window{Order::Foreground, id};
  // The window above its backdrop, both above everything else of their order.
  ctx.move_to_top(backdrop);
  ctx.move_to_top(window);
  Response block = ctx.interact(screen, backdrop.id, Sense{true, true, false}, backdrop);
  ctx.layer_painter(backdrop).rect_filled(screen, {}, ctx.style().visuals.modal_dim);
  // Centre on last frame's size.
  Rect prev = ctx.data().get_or_default<Rect>(id.with("area.rect"));
  Pos2 pos = screen.center() - prev.size() * 0.5f;
  if (!prev.is_positive()) pos = screen.center();
  Area area{id, Order::Foreground, pos, std::nullopt, true, true, std::nullopt};
  area.width = std::max(prev.width() - 2.0f * kFrameMargin, 0.0f);
  if (!prev.is_positive()) area.width.reset();
  const std::size_t mark = ctx.widget_mark();
  Response r = area.show(ctx, contents);
  // Keys belong to the modal: focus left on a widget outside its contents (one the backdrop
  // covers) is dropped, so Enter or Space cannot click it.
  if (std::optional<Id> f = ctx.memory().interaction.focused;
      f && !ctx.registered_since(*f, mark)) {
    ctx.surrender_focus(*f);
  }
  return {r, block.clicked()};
}

bool show_tooltip(Context& ctx, const Response& response,
                  const std::function<void(Ui&)>& contents) {
  const Id hover_key = response.id.with("tooltip.hover");
  if (!response.hovered) {
    ctx.data().remove<TooltipHover>(hover_key);
    return false;
  }
  const double now = ctx.input().time();
  TooltipHover& h = ctx.data().get_or_default<TooltipHover>(hover_key);
  if (h.next_frame != ctx.frame_nr()) h.since = now;
  h.next_frame = ctx.frame_nr() + 1;
  const double waited = now - h.since;
  const double delay = ctx.style().tooltip_delay;
  // A microsecond's slack: a frame asked for when the delay runs out must show the tooltip,
  // whatever rounding the clock's sums carry.
  if (!(waited >= delay - 1e-6)) {
    ctx.request_repaint_after(delay - waited);
    return false;
  }
  std::optional<Pos2> p = ctx.input().pointer().hover_pos();
  if (!p) return false;
  Area area{
      response.id.with("tooltip"), Order::Tooltip, *p + kTooltipOffset, std::nullopt, true, false,
      ctx.style().tooltip_width};
  area.show(ctx, contents);
  return true;
}

bool show_tooltip_text(Context& ctx, const Response& response, std::string_view text) {
  return show_tooltip(ctx, response, [&](Ui& ui) { ui.label_wrapped(text); });
}

}  // namespace vexil::ui
