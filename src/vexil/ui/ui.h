#pragma once
// Ui: a region that places widgets one after another along its layout, hands out ids and
// painters, and carries the enabled state down to its children.

#include <cstdint>
#include <string_view>
#include <utility>

#include "vexil/ui/context.h"

namespace vexil::ui {

enum class Direction : std::uint8_t { LeftToRight, RightToLeft, TopDown, BottomUp };

struct Layout {
  Direction main_dir = Direction::TopDown;
  Align cross_align = Align::Min;  // across the main direction, within the region

  static constexpr Layout top_down(Align a) { return {Direction::TopDown, a}; }
  static constexpr Layout bottom_up(Align a) { return {Direction::BottomUp, a}; }
  static constexpr Layout left_to_right(Align a) { return {Direction::LeftToRight, a}; }
  static constexpr Layout right_to_left(Align a) { return {Direction::RightToLeft, a}; }
  constexpr bool is_horizontal() const {
    return main_dir == Direction::LeftToRight || main_dir == Direction::RightToLeft;
  }
};

class Ui {
 public:
  Ui(Context& ctx, LayerId layer, Id id, const Rect& max_rect, Layout layout = {});

  Context& ctx() const { return *ctx_; }
  Id id() const { return id_; }
  // A child identity from a name: stable whatever else the region draws.
  Id make_id(std::string_view name) const { return id_.with(name); }
  // The next automatic identity: stable while the region draws the same widgets in order.
  Id next_auto_id() { return id_.with(auto_id_++); }
  Painter& painter() { return painter_; }
  LayerId layer_id() const { return painter_.layer_id(); }
  const Layout& layout() const { return layout_; }
  const Rect& max_rect() const { return max_rect_; }
  // What the widgets placed so far cover (Rect::NOTHING before the first).
  const Rect& min_rect() const { return min_rect_; }
  Pos2 cursor() const { return cursor_; }
  // Room left along the layout.
  Rect available_rect() const;
  bool is_enabled() const { return enabled_; }
  void disable() { enabled_ = false; }
  const Style& style() const { return ctx_->style(); }

  // The next rectangle of `size` along the layout (sizes clamp to ≥ 0, NaN to 0).
  Rect allocate_space(Vec2 size);
  Response allocate_response(Vec2 size, Sense sense);
  // A rectangle chosen by the caller; it counts towards min_rect but does not move the cursor.
  Response allocate_rect(const Rect& rect, Sense sense);
  Response interact(const Rect& rect, Id id, Sense sense);
  void add_space(float amount);

  Response label(std::string_view text);
  Response label(Id id, std::string_view text);
  // A label whose text wraps at the width left along the layout (unwrapped when none is left).
  Response label_wrapped(std::string_view text);
  Response button(std::string_view text);
  // With an id of the caller's: the widget keeps its identity (focus, memory) whatever is
  // inserted before it.
  Response button(Id id, std::string_view text);

  // A child region starting at the cursor with the room left.
  Ui child(Layout layout);
  Ui child(Layout layout, Id id);
  // A child region at a rectangle of the caller's, with this region's clip and enabled state.
  Ui child_at(const Rect& max_rect, Layout layout, Id id);
  // An id scope: widgets inside count their automatic ids afresh under `salt`, so a scope's
  // widgets keep their ids when scopes are inserted or removed before it.
  template <class F>
  Response push_id(std::string_view salt, F&& f) {
    return push_id(make_id(salt), std::forward<F>(f));
  }
  template <class F>
  Response push_id(Id scope, F&& f) {
    Ui c = child(layout_, scope);
    std::forward<F>(f)(c);
    return allocate_child(c);
  }
  template <class F>
  Response with_layout(Layout layout, F&& f) {
    Ui c = child(layout);
    std::forward<F>(f)(c);
    return allocate_child(c);
  }
  template <class F>
  Response horizontal(Id id, F&& f) {
    Ui c = child(Layout::left_to_right(Align::Min), id);
    std::forward<F>(f)(c);
    return allocate_child(c);
  }
  template <class F>
  Response horizontal(F&& f) {
    return with_layout(Layout::left_to_right(Align::Min), std::forward<F>(f));
  }
  template <class F>
  Response vertical(F&& f) {
    return with_layout(Layout::top_down(Align::Min), std::forward<F>(f));
  }
  // Widgets inside are disabled when `enabled` is false (or this region is disabled).
  template <class F>
  Response add_enabled_ui(bool enabled, F&& f) {
    Ui c = child(layout_);
    if (!enabled) c.disable();
    std::forward<F>(f)(c);
    return allocate_child(c);
  }

  // Places a finished child region's extent along this layout.
  Response allocate_child(const Ui& c);

 private:
  Response label_with_width(Id id, std::string_view text, float wrap_width);

  Context* ctx_;
  Id id_;
  Painter painter_;
  Rect max_rect_;
  Rect min_rect_ = Rect::NOTHING;
  Layout layout_;
  Pos2 cursor_;
  std::uint64_t auto_id_ = 0;
  bool enabled_ = true;
};

}  // namespace vexil::ui
