#include "vexil/ui/menu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vexil::ui {
namespace {

// The submenu open under a menu region.
Id open_sub_key(const Ui& menu) { return menu.id().with("menu.open_sub"); }

// A full-width row with the menu look: filled while hovered or open.
Response menu_row(Ui& ui, Id id, std::string_view label, bool enabled, bool open,
                  std::string_view suffix) {
  Context& ctx = ui.ctx();
  const Style& st = ui.style();
  const Color32 text = st.visuals.inactive.fg_stroke.color;
  base::Arc<Galley> g = ctx.layout(
      LayoutJob::simple(std::string(label), st.body, text, std::numeric_limits<float>::infinity()));
  const Vec2 pad = st.spacing.button_padding;
  float width = std::max(ui.available_rect().width(), g->size().x + 2.0f * pad.x + 16.0f);
  if (!std::isfinite(width)) width = g->size().x + 2.0f * pad.x + 16.0f;
  const Vec2 size{width, std::max(g->size().y + 2.0f * pad.y, st.spacing.interact_height)};
  enabled = enabled && ui.is_enabled();
  Response row = ctx.interact(ui.allocate_space(size), id, Sense::clicks(), ui.layer_id(), enabled,
                              ui.painter().clip_rect());
  const WidgetState state =
      Visuals::state_of(enabled, row.hovered, row.is_pointer_button_down_on, open);
  const WidgetVisuals& look = st.visuals.look(state);
  if (state != WidgetState::Inactive && state != WidgetState::Disabled)
    ui.painter().rect_filled(row.rect, look.corner_radius, look.weak_bg_fill);
  Color32 c = look.fg_stroke.color;
  if (!enabled) c = c.gamma_multiply(st.visuals.disabled_alpha);
  const Pos2 at{row.rect.min.x + pad.x, row.rect.center().y - g->size().y * 0.5f};
  ui.painter().galley(at, g, c);
  if (!suffix.empty()) {
    base::Arc<Galley> s = ctx.layout(
        LayoutJob::simple(std::string(suffix), st.body, c, std::numeric_limits<float>::infinity()));
    ui.painter().galley({row.rect.max.x - pad.x - s->size().x, at.y}, s, c);
  }
  ctx.widget_info(row, WidgetInfo::labeled(WidgetRole::MenuItem, enabled, label));
  return row;
}

}  // namespace

Response menu_bar(Ui& ui, const std::function<void(Ui&)>& contents) {
  return ui.horizontal(ui.make_id("menu_bar"), [&](Ui& bar) { contents(bar); });
}

std::optional<Response> menu_button(Ui& ui, std::string_view label,
                                    const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  const Style& st = ui.style();
  const Id id = ui.make_id(label);
  const Id popup_id = id.with("menu");
  const bool open = is_popup_open(ctx, popup_id);
  base::Arc<Galley> g = ctx.layout(LayoutJob::simple(std::string(label), st.body, Color32::BLACK,
                                                     std::numeric_limits<float>::infinity()));
  const Vec2 pad = st.spacing.button_padding;
  Vec2 size = g->size() + pad * 2.0f;
  size.y = std::max(size.y, st.spacing.interact_height);
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  const WidgetState state =
      Visuals::state_of(ui.is_enabled(), r.hovered, r.is_pointer_button_down_on, open);
  const WidgetVisuals& look = st.visuals.look(state);
  if (state != WidgetState::Inactive)
    ui.painter().rect(r.rect, look.corner_radius, look.weak_bg_fill, look.bg_stroke,
                      StrokeKind::Inside);
  ui.painter().galley(Align2::CENTER_CENTER.align_size_within_rect(g->size(), r.rect).min, g,
                      look.fg_stroke.color);
  if (r.clicked()) toggle_popup(ctx, popup_id);
  ctx.widget_info(r, WidgetInfo::labeled(WidgetRole::Menu, ui.is_enabled(), label)
                         .with_selected(is_popup_open(ctx, popup_id)));
  // Hovering another button of the bar while a menu is open moves the menu there.
  if (r.hovered && !open && ctx.data().get_or<bool>(ui.id().with("menu_bar.open"))) {
    if (std::optional<Id> cur =
            ctx.data().get_or<std::optional<Id>>(ui.id().with("menu_bar.which"));
        cur && *cur != popup_id && is_popup_open(ctx, *cur)) {
      open_popup(ctx, popup_id);
    }
  }
  PopupPlacement pl;
  pl.id = popup_id;
  pl.anchor = r.rect;
  pl.width = st.spacing.menu_width;
  std::optional<Response> shown =
      show_popup(ui, pl, PopupCloseBehavior::CloseOnClickOutside, contents);
  if (shown) {
    ctx.data().insert<bool>(ui.id().with("menu_bar.open"), true);
    ctx.data().insert<std::optional<Id>>(ui.id().with("menu_bar.which"), popup_id);
  }
  return shown;
}

bool menu_item(Ui& ui, std::string_view label, bool enabled) {
  const Id id = ui.make_id(label).with("item");
  Response r = menu_row(ui, id, label, enabled, false, {});
  // A plain item hovered closes any open sibling submenu.
  if (r.hovered) ui.ctx().data().remove<Id>(open_sub_key(ui));
  if (r.clicked()) {
    close_popup(ui.ctx());
    return true;
  }
  return false;
}

std::optional<Response> submenu(Ui& ui, std::string_view label,
                                const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  const Id id = ui.make_id(label).with("submenu");
  const Id* open_id = ctx.data().get<Id>(open_sub_key(ui));
  bool open = open_id && *open_id == id;
  Response r = menu_row(ui, id, label, true, open, "\u25B8");
  if (r.hovered || r.clicked()) {
    ctx.data().insert<Id>(open_sub_key(ui), id);
    open = true;
  }
  if (!open) return std::nullopt;
  // Beside the row, kept on the screen: to the right, else to the left.
  const Rect* prev = ctx.data().get<Rect>(id.with("area.rect"));
  const Vec2 size =
      prev && prev->is_positive() ? prev->size() : Vec2{ui.style().spacing.menu_width, 0.0f};
  const Rect screen = ctx.screen_rect();
  Rect at = PopupSide::right_of().place(r.rect, size);
  if (at.max.x > screen.max.x) at = PopupSide::left_of().place(r.rect, size);
  if (at.max.y > screen.max.y) at = at.translate({0, screen.max.y - at.max.y});
  if (at.min.y < screen.min.y) at = at.translate({0, screen.min.y - at.min.y});
  if (at.min.x < screen.min.x) at = at.translate({screen.min.x - at.min.x, 0});
  ctx.move_to_top({Order::Foreground, id});
  Area area{id,   Order::Foreground, at.min, std::max(size.x - 12.0f, 0.0f), true,
            true, std::nullopt};
  Response shown = area.show(ctx, contents);
  extend_popup_area(ctx, shown.rect);
  return shown;
}

std::optional<Response> context_menu(Ui& ui, const Response& response,
                                     const std::function<void(Ui&)>& contents) {
  Context& ctx = ui.ctx();
  const Id popup_id = response.id.with("context_menu");
  const Id pos_key = popup_id.with("pos");
  if (response.secondary_clicked() || response.long_touched) {
    std::optional<Pos2> p = response.long_touched ? ctx.input().touch_start_pos()
                                                  : ctx.input().pointer().interact_pos();
    for (const PointerEvent& e : ctx.input().pointer().events()) {
      if (e.kind == PointerEvent::Kind::Released && e.button == PointerButton::Secondary) p = e.pos;
    }
    if (p) {
      ctx.data().insert<Pos2>(pos_key, *p);
      open_popup(ctx, popup_id);
    }
  }
  if (!is_popup_open(ctx, popup_id)) return std::nullopt;
  const Pos2 at = ctx.data().get_or<Pos2>(pos_key);
  PopupPlacement pl;
  pl.id = popup_id;
  pl.anchor = Rect::from_min_max(at, at);
  pl.preferred = {Align2::LEFT_TOP, Align2::LEFT_TOP};
  pl.alternatives = {{Align2::LEFT_TOP, Align2::RIGHT_TOP},
                     {Align2::LEFT_TOP, Align2::LEFT_BOTTOM},
                     {Align2::LEFT_TOP, Align2::RIGHT_BOTTOM}};
  pl.width = ui.style().spacing.menu_width;
  return show_popup(ui, pl, PopupCloseBehavior::CloseOnClickOutside, contents);
}

}  // namespace vexil::ui
