#include "vexil/ui/containers.h"

#include <algorithm>

namespace vexil::ui {
namespace {

constexpr float kFrameMargin = 6.0f;
constexpr Vec2 kTooltipOffset{16.0f, 16.0f};

struct PopupMemory {
  std::optional<Id> open;
  std::uint64_t last_used_frame = 0;  // opened, shown or kept in this frame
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

std::optional<Response> popup_below_widget(Ui& ui, Id popup_id, const Response& anchor,
                                           PopupCloseBehavior close,
                                           const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  // Copies, not references: the memory map may move its values when the contents add to it.
  const Id shown_key = popup_id.with("popup.shown");
  const Id press_key = popup_id.with("popup.press");
  // The frame it was last shown in, one past it: "shown last frame" must not be a stale flag
  // from a frame long ago (the popup went away unshown, and this frame reopens it).
  const std::uint64_t shown_until = ctx.data().get_or_default<std::uint64_t>(shown_key);
  const bool shown_before = shown_until != 0 && shown_until == ctx.frame_nr();
  if (!is_popup_open(ctx, popup_id)) {
    ctx.data().insert<std::uint64_t>(shown_key, 0);
    return std::nullopt;
  }
  popups(ctx).last_used_frame = ctx.frame_nr();
  ctx.move_to_top({Order::Foreground, popup_id});
  Area area{popup_id,
            Order::Foreground,
            anchor.rect.left_bottom(),
            std::max(anchor.rect.width() - 2.0f * kFrameMargin, 0.0f),
            true,
            true,
            std::nullopt};
  Response r = area.show(ctx, contents);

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
      switch (close) {
        case PopupCloseBehavior::CloseOnClick:
          close_by_click = true;
          break;
        case PopupCloseBehavior::CloseOnClickOutside:
          close_by_click = !r.rect.contains(*click_pos);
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
