#include "vexil/ui/widgets/combo_box.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/unicode.h"
#include "vexil/ui/containers.h"
#include "vexil/ui/scroll_area.h"
#include "vexil/ui/text_edit/text_edit.h"
#include "vexil/ui/widgets/common.h"
#include "vexil/ui/widgets/selectable_label.h"

namespace vexil::ui {

Id combo_box_popup_id(Id id) { return id.with("combo.popup"); }

Response combo_box(Ui& ui, Id id, std::string_view label, std::size_t& selected,
                   std::span<const std::string> items, const ComboBoxOptions& o) {
  using namespace widget_detail;
  Context& ctx = ui.ctx();
  const Style& st = ui.style();
  const Id popup_id = combo_box_popup_id(id);
  const Id filter_key = id.with("combo.filter");
  const Id highlight_key = id.with("combo.highlight");
  const bool was_open = is_popup_open(ctx, popup_id);
  const float width = o.width > 0.0f ? o.width : st.spacing.combo_width;
  const Vec2 size{width, st.spacing.interact_height};
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());

  auto open = [&] {
    open_popup(ctx, popup_id);
    ctx.data().insert<std::string>(filter_key, {});
    ctx.data().insert<std::size_t>(highlight_key, selected);
    if (o.filterable) TextEdit::request_focus(ctx, id.with("combo.filter_edit"));
  };
  if (r.clicked()) {
    if (was_open) {
      close_popup(ctx);
    } else {
      open();
    }
  } else if (r.has_focus && !was_open && ctx.input_mut().consume_key({}, Key::ArrowDown)) {
    open();
  }
  const bool is_open = is_popup_open(ctx, popup_id);

  const WidgetVisuals& look = look_of(ui, r, is_open);
  ui.painter().rect(r.rect.expand(look.expansion), look.corner_radius, look.weak_bg_fill,
                    look.bg_stroke, StrokeKind::Inside);
  const Color32 fg = text_color(ui, r, look);
  const std::string current = selected < items.size() ? items[selected] : std::string();
  base::Arc<Galley> g = body_text(ui, current, fg);
  const float arrow = st.spacing.icon_width;
  Painter inner = ui.painter().with_clip_rect(r.rect.shrink(1.0f).with_max_x(r.rect.max.x - arrow));
  inner.galley({r.rect.min.x + st.spacing.button_padding.x, r.rect.center().y - g->size().y * 0.5f},
               g, fg);
  const Pos2 ac{r.rect.max.x - arrow * 0.5f - 2.0f, r.rect.center().y};
  ui.painter().add(Shape::convex_polygon(
      {{ac.x - 4, ac.y - 2}, {ac.x + 4, ac.y - 2}, {ac.x, ac.y + 3}}, fg, {}));

  PopupPlacement pl;
  pl.id = popup_id;
  pl.anchor = r.rect;
  pl.width = width;
  std::optional<std::size_t> chosen;
  show_popup(ui, pl, PopupCloseBehavior::CloseOnClickOutside, [&](Ui& p) {
    std::string filter = ctx.data().get_or<std::string>(filter_key);
    // Keys first, so the filter field never sees them.
    InputState& in = ctx.input_mut();
    const std::size_t downs = in.count_and_consume_key({}, Key::ArrowDown);
    const std::size_t ups = in.count_and_consume_key({}, Key::ArrowUp);
    const bool enter = in.consume_key({}, Key::Enter);
    if (o.filterable) {
      TextEdit::single_line(filter)
          .id(id.with("combo.filter_edit"))
          .desired_width(std::max(p.available_rect().width(), 40.0f))
          .hint_text("Filter")
          .show(p);
      ctx.data().insert<std::string>(filter_key, filter);
    }
    std::vector<std::size_t> shown;
    const std::string folded = base::case_fold(filter);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (folded.empty() || base::case_fold(items[i]).find(folded) != std::string::npos)
        shown.push_back(i);
    }
    std::size_t hl = ctx.data().get_or<std::size_t>(highlight_key, selected);
    auto pos = std::find(shown.begin(), shown.end(), hl);
    if (pos == shown.end() && !shown.empty()) pos = shown.begin();
    if (!shown.empty()) {
      auto at = static_cast<std::ptrdiff_t>(pos - shown.begin());
      at = std::clamp<std::ptrdiff_t>(
          at + static_cast<std::ptrdiff_t>(downs) - static_cast<std::ptrdiff_t>(ups), 0,
          static_cast<std::ptrdiff_t>(shown.size()) - 1);
      hl = shown[static_cast<std::size_t>(at)];
      if (enter) chosen = hl;
    }
    const float row_w = p.available_rect().width();
    ScrollArea{id.with("combo.scroll"), st.spacing.combo_height}.show(p, [&](Ui& list) {
      for (std::size_t i : shown) {
        Response row =
            selectable_row(list, id.with("combo.item").with(i), i == hl, items[i], row_w);
        if (row.hovered && ctx.input().pointer().delta() != Vec2{0, 0}) hl = i;
        if (row.clicked()) chosen = i;
      }
    });
    ctx.data().insert<std::size_t>(highlight_key, hl);
  });
  if (chosen) {
    if (*chosen != selected) r.mark_changed();
    selected = *chosen;
    close_popup(ctx);
  }
  ctx.widget_info(r, WidgetInfo::labeled(WidgetRole::ComboBox, r.enabled, label)
                         .with_text_value(selected < items.size() ? items[selected] : "")
                         .with_selected(is_popup_open(ctx, popup_id)));
  return r;
}

}  // namespace vexil::ui
