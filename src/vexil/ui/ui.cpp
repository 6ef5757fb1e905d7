#include "vexil/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vexil::ui {
namespace {

float clean(float v) { return v > 0.0f ? v : 0.0f; }  // NaN and negatives → 0

Pos2 start_cursor(const Rect& r, Layout layout) {
  switch (layout.main_dir) {
    case Direction::RightToLeft:
      return {r.max.x, r.min.y};
    case Direction::BottomUp:
      return {r.min.x, r.max.y};
    default:
      return r.min;
  }
}

}  // namespace

Ui::Ui(Context& ctx, LayerId layer, Id id, const Rect& max_rect, Layout layout)
    : ctx_(&ctx),
      id_(id),
      painter_(ctx.layer_painter(layer)),
      max_rect_(max_rect),
      layout_(layout),
      cursor_(start_cursor(max_rect, layout)) {}

Rect Ui::available_rect() const {
  switch (layout_.main_dir) {
    case Direction::TopDown:
      return max_rect_.with_min_y(cursor_.y);
    case Direction::BottomUp:
      return max_rect_.with_max_y(cursor_.y);
    case Direction::LeftToRight:
      return max_rect_.with_min_x(cursor_.x);
    case Direction::RightToLeft:
      return max_rect_.with_max_x(cursor_.x);
  }
  return max_rect_;
}

Rect Ui::allocate_space(Vec2 size) {
  size = {clean(size.x), clean(size.y)};
  const Vec2 gap = style().spacing.item_spacing;
  float f = align_factor(layout_.cross_align);
  Rect r;
  switch (layout_.main_dir) {
    case Direction::TopDown:
    case Direction::BottomUp: {
      float x = max_rect_.min.x + (max_rect_.width() - size.x) * f;
      if (!std::isfinite(x)) x = max_rect_.min.x;
      if (layout_.main_dir == Direction::TopDown) {
        r = Rect::from_min_size({x, cursor_.y}, size);
        cursor_.y = r.max.y + gap.y;
      } else {
        r = Rect::from_min_size({x, cursor_.y - size.y}, size);
        cursor_.y = r.min.y - gap.y;
      }
      break;
    }
    case Direction::LeftToRight:
    case Direction::RightToLeft: {
      float y = max_rect_.min.y + (max_rect_.height() - size.y) * f;
      if (!std::isfinite(y)) y = max_rect_.min.y;
      if (layout_.main_dir == Direction::LeftToRight) {
        r = Rect::from_min_size({cursor_.x, y}, size);
        cursor_.x = r.max.x + gap.x;
      } else {
        r = Rect::from_min_size({cursor_.x - size.x, y}, size);
        cursor_.x = r.min.x - gap.x;
      }
      break;
    }
  }
  min_rect_ = min_rect_.union_with(r);
  return r;
}

Response Ui::allocate_response(Vec2 size, Sense sense) {
  Id id = next_auto_id();
  return interact(allocate_space(size), id, sense);
}

Response Ui::allocate_rect(const Rect& rect, Sense sense) {
  min_rect_ = min_rect_.union_with(rect);
  return interact(rect, next_auto_id(), sense);
}

Response Ui::interact(const Rect& rect, Id id, Sense sense) {
  return ctx_->interact(rect, id, sense, layer_id(), enabled_, painter_.clip_rect());
}

void Ui::add_space(float amount) {
  amount = clean(amount);
  switch (layout_.main_dir) {
    case Direction::TopDown:
      cursor_.y += amount;
      break;
    case Direction::BottomUp:
      cursor_.y -= amount;
      break;
    case Direction::LeftToRight:
      cursor_.x += amount;
      break;
    case Direction::RightToLeft:
      cursor_.x -= amount;
      break;
  }
}

Ui Ui::child(Layout layout) { return child(layout, next_auto_id()); }

Ui Ui::child_at(const Rect& max_rect, Layout layout, Id id) {
  Ui c(*ctx_, layer_id(), id, max_rect, layout);
  c.painter_ = painter_;
  c.enabled_ = enabled_;
  return c;
}

Ui Ui::child(Layout layout, Id id) {
  Ui c(*ctx_, layer_id(), id, available_rect(), layout);
  c.painter_ = painter_;
  c.enabled_ = enabled_;
  return c;
}

Response Ui::allocate_child(const Ui& c) {
  Rect used =
      c.min_rect_.is_negative() ? Rect::from_min_size(c.max_rect_.min, {0, 0}) : c.min_rect_;
  // Place the child's extent along this layout, where the child started.
  Vec2 size = used.size();
  Rect r = allocate_space(size);
  (void)r;
  return ctx_->interact(used, next_auto_id(), Sense::hover(), layer_id(), enabled_);
}

Response Ui::label(std::string_view text) {
  return label_with_width(next_auto_id(), text, std::numeric_limits<float>::infinity());
}

Response Ui::label(Id id, std::string_view text) {
  return label_with_width(id, text, std::numeric_limits<float>::infinity());
}

Response Ui::label_wrapped(std::string_view text) {
  float width = available_rect().width();
  return label_with_width(next_auto_id(), text,
                          width > 0.0f ? width : std::numeric_limits<float>::infinity());
}

Response Ui::label_with_width(Id id, std::string_view text, float wrap_width) {
  const Style& st = style();
  Color32 color = st.visuals.noninteractive.fg_stroke.color;
  if (!enabled_) color = color.gamma_multiply(st.visuals.disabled_alpha);
  base::Arc<Galley> g =
      ctx_->layout(LayoutJob::simple(std::string(text), st.body, color, wrap_width));
  Response r = interact(allocate_space(g->size()), id, Sense::hover());
  painter_.galley(r.rect.min, g, color);
  ctx_->widget_info(r, WidgetInfo::labeled(WidgetRole::Label, enabled_, text));
  return r;
}

Response Ui::button(std::string_view text) { return button(next_auto_id(), text); }

Response Ui::button(Id id, std::string_view text) {
  const Style& st = style();
  // Placeholder colour: the look is chosen after the response is known.
  base::Arc<Galley> g = ctx_->layout(LayoutJob::simple(std::string(text), st.body, Color32::BLACK,
                                                       std::numeric_limits<float>::infinity()));
  Vec2 pad = st.spacing.button_padding;
  Vec2 size = g->size() + pad * 2.0f;
  size.y = std::max(size.y, st.spacing.interact_height);
  Response r = interact(allocate_space(size), id, Sense::clicks());
  const WidgetVisuals& look =
      st.visuals.for_state(enabled_, r.hovered, r.is_pointer_button_down_on);
  painter_.rect(r.rect.expand(look.expansion), look.corner_radius, look.bg_fill, look.bg_stroke,
                StrokeKind::Inside);
  Color32 color = look.fg_stroke.color;
  if (!enabled_) color = color.gamma_multiply(st.visuals.disabled_alpha);
  Pos2 text_pos = Align2::CENTER_CENTER.align_size_within_rect(g->size(), r.rect).min;
  TextShape t{text_pos, g, color, color, {}, 0.0f};
  painter_.add(std::move(t));
  ctx_->widget_info(r, WidgetInfo::labeled(WidgetRole::Button, enabled_, text));
  return r;
}

}  // namespace vexil::ui
