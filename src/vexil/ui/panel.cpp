#include "vexil/ui/panel.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {
namespace {

constexpr float kHandle = 6.0f;  // the resize handle's thickness, across the edge

struct Room {
  std::uint64_t frame = 0;
  Rect rect;
};

Id room_key(Context& ctx) {
  return Id::from_source("vexil.ui.panel_room").with(ctx.input().viewport_id().id().value());
}

void set_room(Context& ctx, const Rect& r) {
  ctx.data().insert<Room>(room_key(ctx), {ctx.frame_nr() + 1, r});
}

}  // namespace

Rect panel_room(Context& ctx) {
  const Room* r = ctx.data().get<Room>(room_key(ctx));
  return r && r->frame == ctx.frame_nr() + 1 ? r->rect : ctx.screen_rect();
}

Response Frame::show(Ui& ui, const std::function<void(Ui&)>& contents) const {
  const ShapeIdx bg = ui.painter().add(Shape::noop());
  const Rect room = ui.available_rect().shrink2(inner_margin);
  Ui inner = ui.child_at(room, ui.layout(), ui.next_auto_id());
  if (contents) contents(inner);
  const Rect used =
      inner.min_rect().is_negative() ? Rect::from_min_size(room.min, {0, 0}) : inner.min_rect();
  const Rect outer = used.expand2(inner_margin);
  ui.painter().set(bg, RectShape{outer, corner_radius, fill.value_or(ui.style().visuals.panel_fill),
                                 stroke, StrokeKind::Inside});
  ui.allocate_space(outer.size());
  return ui.interact(outer, ui.next_auto_id(), Sense::hover());
}

Response Panel::show(Context& ctx, const std::function<void(Ui&)>& contents) const {
  const Rect room = panel_room(ctx);
  const bool vertical = side == PanelSide::Top || side == PanelSide::Bottom;
  const float room_size = vertical ? room.height() : room.width();
  const Id size_key = id.with("panel.size");
  float want = resizable ? ctx.data().get_or<float>(size_key, size) : size;
  auto clamp_size = [&](float v) {
    if (!std::isfinite(v)) v = size;
    v = std::clamp(v, std::min(min_size, max_size), std::max(min_size, max_size));
    return std::clamp(v, 0.0f, std::max(room_size, 0.0f));
  };
  want = clamp_size(want);
  const LayerId layer{Order::Background, id};
  // The handle first: a drag on it this frame sizes the panel now.
  if (resizable) {
    Rect handle;
    switch (side) {
      case PanelSide::Top:
        handle = Rect::from_min_max({room.min.x, room.min.y + want - kHandle * 0.5f},
                                    {room.max.x, room.min.y + want + kHandle * 0.5f});
        break;
      case PanelSide::Bottom:
        handle = Rect::from_min_max({room.min.x, room.max.y - want - kHandle * 0.5f},
                                    {room.max.x, room.max.y - want + kHandle * 0.5f});
        break;
      case PanelSide::Left:
        handle = Rect::from_min_max({room.min.x + want - kHandle * 0.5f, room.min.y},
                                    {room.min.x + want + kHandle * 0.5f, room.max.y});
        break;
      case PanelSide::Right:
        handle = Rect::from_min_max({room.max.x - want - kHandle * 0.5f, room.min.y},
                                    {room.max.x - want + kHandle * 0.5f, room.max.y});
        break;
    }
    Response h = ctx.interact(handle, id.with("panel.handle"), Sense::drags(),
                              {Order::Foreground, id.with("panel.handle")});
    if (h.hovered || h.dragged)
      ctx.set_cursor_icon(vertical ? CursorIcon::ResizeVertical : CursorIcon::ResizeHorizontal);
    if (h.dragged) {
      const float d = vertical ? h.drag_delta.y : h.drag_delta.x;
      const bool grows_forward = side == PanelSide::Top || side == PanelSide::Left;
      want = clamp_size(want + (grows_forward ? d : -d));
    }
    ctx.data().insert<float>(size_key, want);
  }
  Rect r, rest = room;
  switch (side) {
    case PanelSide::Top:
      r = room.with_max_y(room.min.y + want);
      rest = room.with_min_y(r.max.y);
      break;
    case PanelSide::Bottom:
      r = room.with_min_y(room.max.y - want);
      rest = room.with_max_y(r.min.y);
      break;
    case PanelSide::Left:
      r = room.with_max_x(room.min.x + want);
      rest = room.with_min_x(r.max.x);
      break;
    case PanelSide::Right:
      r = room.with_min_x(room.max.x - want);
      rest = room.with_max_x(r.min.x);
      break;
  }
  set_room(ctx, rest);
  Painter p = ctx.layer_painter(layer);
  const Visuals& v = ctx.style().visuals;
  p.rect_filled(r, {}, frame.fill.value_or(v.panel_fill));
  // The edge toward the rest of the window.
  const Stroke edge = v.noninteractive.bg_stroke;
  switch (side) {
    case PanelSide::Top:
      p.hline(r.min.x, r.max.x, r.max.y - 0.5f, edge);
      break;
    case PanelSide::Bottom:
      p.hline(r.min.x, r.max.x, r.min.y + 0.5f, edge);
      break;
    case PanelSide::Left:
      p.vline(r.max.x - 0.5f, r.min.y, r.max.y, edge);
      break;
    case PanelSide::Right:
      p.vline(r.min.x + 0.5f, r.min.y, r.max.y, edge);
      break;
  }
  Response bg = ctx.interact(r, id, Sense::hover(), layer);
  Ui ui(ctx, layer, id.with("contents"), r.shrink2(frame.inner_margin),
        vertical ? Layout::left_to_right(Align::Center) : Layout::top_down(Align::Min));
  ui.painter().set_clip_rect(r);
  if (contents) contents(ui);
  return bg;
}

Response central_panel(Context& ctx, const std::function<void(Ui&)>& contents, const Frame& frame) {
  const Rect r = panel_room(ctx);
  const Id id = Id::from_source("vexil.ui.central_panel");
  const LayerId layer{Order::Background, id};
  Painter p = ctx.layer_painter(layer);
  p.rect_filled(r, {}, frame.fill.value_or(ctx.style().visuals.panel_fill));
  Response bg = ctx.interact(r, id, Sense::hover(), layer);
  Ui ui(ctx, layer, id.with("contents"), r.shrink2(frame.inner_margin));
  ui.painter().set_clip_rect(r);
  if (contents) contents(ui);
  return bg;
}

}  // namespace vexil::ui
