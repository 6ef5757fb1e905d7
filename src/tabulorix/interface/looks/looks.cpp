#include "tabulorix/interface/looks/looks.h"

#include "vexil/ui/id.h"

namespace tabulorix::interface {

using namespace vexil::ui;

namespace {

Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color32::from_rgb(r, g, b); }

struct LookColours {
  Color32 text, inactive_outline, hovered, active, selection_outline, selection_fill, recessed,
      window_fill, panel_fill;
  std::uint8_t shadow_alpha;
};

Visuals build(Visuals v, const LookColours& c) {
  v.noninteractive.fg_stroke = Stroke{1.0f, c.text};
  v.noninteractive.corner_radius = CornerRadius::same(2);
  v.inactive.bg_stroke = Stroke{1.0f, c.inactive_outline};
  v.inactive.fg_stroke = Stroke{1.0f, c.text};
  v.inactive.weak_bg_fill = Color32::TRANSPARENT;
  v.inactive.corner_radius = CornerRadius::same(2);
  v.hovered.weak_bg_fill = c.hovered;
  v.hovered.corner_radius = CornerRadius::same(3);
  v.active.weak_bg_fill = c.active;
  v.active.corner_radius = CornerRadius::same(2);
  v.open.corner_radius = CornerRadius::same(2);
  v.popup_shadow = Shadow{{0, 4}, 16, Color32::from_black_alpha(c.shadow_alpha)};
  v.selection.stroke = Stroke{1.0f, c.selection_outline};
  v.selection.bg_fill = c.selection_fill;
  v.hyperlink_color = c.selection_outline;
  v.extreme_bg_color = c.recessed;
  v.window_fill = c.window_fill;
  v.panel_fill = c.panel_fill;
  return v;
}

Id looks_id() { return Id::from_source("tabulorix.looks"); }

}  // namespace

Visuals light_visuals() {
  return build(Visuals::light(), {rgb(36, 36, 36), rgb(209, 209, 209), rgb(235, 235, 235),
                                  rgb(221, 221, 221), rgb(16, 124, 65), rgb(223, 241, 230),
                                  rgb(255, 255, 255), rgb(255, 255, 255), rgb(243, 243, 243), 40});
}

Visuals dark_visuals() {
  return build(Visuals::dark(), {rgb(238, 238, 238), rgb(80, 80, 80), rgb(66, 66, 66),
                                 rgb(77, 77, 77), rgb(92, 197, 135), rgb(35, 69, 49),
                                 rgb(31, 31, 31), rgb(48, 48, 48), rgb(41, 41, 41), 90});
}

void set_text_styles(Style& style) {
  style.spacing.item_spacing = {6.0f, 4.0f};
  style.spacing.button_padding = {6.0f, 3.0f};
  style.spacing.interact_height = 22.0f;
  style.body = TextStyles{}.body;
}

void apply_theme_visuals(Context& ctx, bool dark) {
  Looks looks;
  looks.light.visuals = light_visuals();
  looks.dark.visuals = dark_visuals();
  set_text_styles(looks.light);
  set_text_styles(looks.dark);
  ctx.data().insert(looks_id(), std::move(looks));
  ctx.set_fallback_theme(Theme::Light);
  ctx.set_theme_preference(dark ? ThemePreference::Dark : ThemePreference::Light);
  select_look(ctx, dark);
}

const Looks& stored_looks(Context& ctx) {
  if (const Looks* l = ctx.data().get<Looks>(looks_id())) return *l;
  static const Looks defaults = [] {
    Looks l;
    l.light.visuals = light_visuals();
    l.dark.visuals = dark_visuals();
    set_text_styles(l.light);
    set_text_styles(l.dark);
    return l;
  }();
  return defaults;
}

void select_look(Context& ctx, bool dark) {
  const Looks& looks = stored_looks(ctx);
  ctx.style() = dark ? looks.dark : looks.light;
}

}  // namespace tabulorix::interface
