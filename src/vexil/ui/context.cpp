#include "vexil/ui/context.h"

#include <algorithm>
#include <cmath>

namespace vexil::ui {

struct Context::ViewportState {
  ViewportId id;
  InputState input;
  GraphicLayers layers;
  std::vector<LayerId> area_order;
  std::vector<WidgetRect> widgets_prev;
  base::FlatMap<Id, std::size_t> prev_index;
  std::vector<std::pair<Pos2, std::vector<std::size_t>>> hit_cache;
  std::vector<WidgetRect> widgets;
  FullOutput output;
  std::optional<Id> pressed_at_start;
  std::optional<Id> dragged_at_start;
  bool focus_taken = false;
  std::uint64_t frame_nr = 0;
  bool in_frame = false;
  Interaction interaction;
  std::optional<Id> focus_at_frame_start;
};

Context::Context(InputOptions options) : input_(options) {}
Context::~Context() = default;

void Context::swap_state(ViewportState& p) {
  std::swap(input_, p.input);
  std::swap(layers_, p.layers);
  std::swap(area_order_, p.area_order);
  std::swap(widgets_prev_, p.widgets_prev);
  std::swap(prev_index_, p.prev_index);
  std::swap(hit_cache_, p.hit_cache);
  std::swap(widgets_, p.widgets);
  std::swap(output_, p.output);
  std::swap(pressed_at_start_, p.pressed_at_start);
  std::swap(dragged_at_start_, p.dragged_at_start);
  std::swap(focus_taken_, p.focus_taken);
  std::swap(frame_nr_, p.frame_nr);
  std::swap(in_frame_, p.in_frame);
  std::swap(memory_.interaction, p.interaction);
  std::swap(memory_.focus_at_frame_start, p.focus_at_frame_start);
  std::swap(active_, p.id);
}

void Context::switch_to(ViewportId id) {
  if (id == active_) return;
  auto it =
      std::find_if(parked_.begin(), parked_.end(), [&](const auto& st) { return st->id == id; });
  std::unique_ptr<ViewportState> next;
  if (it != parked_.end()) {
    next = std::move(*it);
    parked_.erase(it);
  } else {
    next = std::make_unique<ViewportState>();
    next->id = id;
    next->input = InputState(input_.options());
  }
  // After the swap `next` holds the state of the viewport that was active.
  swap_state(*next);
  parked_.push_back(std::move(next));
}

bool Context::show_viewport_immediate(ViewportId id, const ViewportBuilder& builder,
                                      const std::function<void(Context&)>& ui) {
  if (!immediate_renderer_ || id == active_ ||
      std::find(running_.begin(), running_.end(), id) != running_.end())
    return false;
  output_.viewport_output[id].builder = builder;
  const ViewportId parent = active_;
  running_.push_back(parent);
  immediate_renderer_(*this, id, builder, ui);
  running_.pop_back();
  switch_to(parent);
  return true;
}

FullOutput Context::run(RawInput raw, const std::function<void(Context&)>& ui) {
  begin_frame(std::move(raw));
  if (ui) ui(*this);
  return end_frame();
}

namespace {

// The shell speaks window points; the interface lays out in zoomed points.
void unzoom(RawInput& raw, float zoom) {
  if (zoom == 1.0f) return;
  const float k = 1.0f / zoom;
  auto scale = [k](Pos2 p) { return Pos2{p.x * k, p.y * k}; };
  if (raw.screen_rect)
    raw.screen_rect = Rect::from_min_max(scale(raw.screen_rect->min), scale(raw.screen_rect->max));
  for (Event& ev : raw.events) {
    if (auto* m = std::get_if<event::PointerMoved>(&ev)) {
      m->pos = scale(m->pos);
    } else if (auto* b = std::get_if<event::PointerButtonEvent>(&ev)) {
      b->pos = scale(b->pos);
    } else if (auto* t = std::get_if<event::Touch>(&ev)) {
      t->pos = scale(t->pos);
    } else if (auto* w = std::get_if<event::MouseWheel>(&ev)) {
      if (w->unit == MouseWheelUnit::Point) w->delta = w->delta * k;
    }
  }
}

}  // namespace

void Context::begin_frame(RawInput raw) {
  switch_to(raw.viewport_id);
  // The window's rectangle is remembered unzoomed, so a zoom change applies without a resize.
  if (raw.screen_rect) window_rects_[raw.viewport_id] = *raw.screen_rect;
  if (auto it = window_rects_.find(raw.viewport_id); it != window_rects_.end())
    raw.screen_rect = it->second;
  unzoom(raw, zoom_factor_);
  if (raw.system_theme) system_theme_ = raw.system_theme;
  if (fonts_) fonts_->begin_frame();
  input_.begin_frame(std::move(raw));
  widgets_prev_ = std::move(widgets_);
  widgets_.clear();
  prev_index_.clear();
  for (std::size_t i = 0; i < widgets_prev_.size(); ++i) prev_index_[widgets_prev_[i].id] = i;
  hit_cache_.clear();
  output_ = FullOutput{};
  memory_.focus_at_frame_start = memory_.interaction.focused;
  pressed_at_start_ = memory_.interaction.pressed;
  dragged_at_start_ = memory_.interaction.dragged;
  focus_taken_ = false;
  // A new press belongs to whichever widget it lands on; widgets claim it in interact().
  if (input_.pointer().any_pressed()) memory_.interaction.pressed.reset();
  in_frame_ = true;
}

FullOutput Context::end_frame() {
  Interaction& in = memory_.interaction;
  if (!input_.pointer().any_down()) {
    in.pressed.reset();
    in.dragged.reset();
  }
  // A press on nothing focusable takes focus away, as a click on the background does.
  if (input_.pointer().any_pressed() && !focus_taken_) in.focused.reset();
  move_focus_by_tab();
  output_.shapes = layers_.drain(area_order_);
  output_.viewport_output.try_emplace(input_.viewport_id());
  output_.pixels_per_point = pixels_per_point();
  in_frame_ = false;
  ++frame_nr_;
  return std::move(output_);
}

float Context::pixels_per_point() const {
  float native = 1.0f;
  auto it = input_.raw().viewports.find(input_.viewport_id());
  if (it != input_.raw().viewports.end() && it->second.native_pixels_per_point) {
    native = *it->second.native_pixels_per_point;
  }
  if (!(native > 0.0f) || !std::isfinite(native)) native = 1.0f;
  return native * zoom_factor_;
}

void Context::set_zoom_factor(float zoom) {
  // Interface zoom stays within what text and hit targets survive.
  zoom_factor_ = zoom > 0.0f && std::isfinite(zoom) ? std::clamp(zoom, 0.2f, 5.0f) : 1.0f;
}

void Context::set_fonts(const FontDefinitions& definitions) {
  fonts_ = std::make_unique<Fonts>(definitions);
}

base::Arc<Galley> Context::layout(const LayoutJob& job) {
  if (fonts_) return fonts_->layout_job(job);
  Galley empty;
  empty.text = job.text;
  return base::Arc<Galley>::make(std::move(empty));
}

base::Arc<Galley> Context::relayout(const LayoutJob& job, const base::Arc<Galley>& previous) {
  if (fonts_) return fonts_->relayout_job(job, previous);
  return layout(job);
}

void Context::register_layer(LayerId layer) {
  if (std::find(area_order_.begin(), area_order_.end(), layer) == area_order_.end()) {
    area_order_.push_back(layer);
  }
}

Painter Context::layer_painter(LayerId layer) {
  register_layer(layer);
  return Painter(layers_, layer, screen_rect());
}

void Context::move_to_top(LayerId layer) {
  std::erase(area_order_, layer);
  area_order_.push_back(layer);
}

int Context::layer_rank(LayerId layer) const {
  auto it = std::find(area_order_.begin(), area_order_.end(), layer);
  return static_cast<int>(it - area_order_.begin());
}

bool Context::above(const WidgetRect& a, std::size_t a_index, const WidgetRect& b,
                    std::size_t b_index) const {
  if (a.layer.order != b.layer.order) return a.layer.order > b.layer.order;
  int ra = layer_rank(a.layer), rb = layer_rank(b.layer);
  if (ra != rb) return ra > rb;
  return a_index > b_index;
}

const std::vector<std::size_t>& Context::candidates_at(Pos2 pos) {
  for (const auto& [p, list] : hit_cache_) {
    if (p == pos) return list;
  }
  std::vector<std::size_t> list;
  for (std::size_t i = 0; i < widgets_prev_.size(); ++i) {
    const WidgetRect& v = widgets_prev_[i];
    if (v.sense.interactive() && v.enabled && v.rect.contains(pos)) list.push_back(i);
  }
  hit_cache_.emplace_back(pos, std::move(list));
  return hit_cache_.back().second;
}

bool Context::hits(const WidgetRect& w, Pos2 pos) {
  if (!w.rect.contains(pos)) return false;
  // Widgets of the previous frame that sense input and lie above `w` take the pointer.
  auto it = prev_index_.find(w.id);
  // A widget new this frame counts as topmost.
  std::size_t w_index = it == prev_index_.end() ? widgets_prev_.size() : it->second;
  for (std::size_t i : candidates_at(pos)) {
    const WidgetRect& v = widgets_prev_[i];
    if (v.id != w.id && above(v, i, w, w_index)) return false;
  }
  return true;
}

Response Context::interact(const Rect& rect, Id id, Sense sense, LayerId layer, bool enabled,
                           const Rect& clip) {
  register_layer(layer);
  const Rect hit_rect = rect.intersect(clip);
  WidgetRect w{id, layer, hit_rect, sense, enabled};
  widgets_.push_back(w);
  Response r;
  r.id = id;
  r.rect = rect;
  r.interact_rect = hit_rect;
  r.layer_id = layer;
  r.sense = sense;
  r.enabled = enabled;

  const PointerState& ptr = input_.pointer();
  std::optional<Pos2> hover = ptr.hover_pos();
  r.contains_pointer = hover && hit_rect.contains(*hover);
  r.hovered = r.contains_pointer && hits(w, *hover);

  Interaction& in = memory_.interaction;
  bool was_focused = memory_.focus_at_frame_start == id;
  if (enabled && sense.interactive()) {
    // Replay the frame's pointer events in order, so a press and release (or a whole double
    // click) inside one frame reach the widget they landed on.
    bool pressed_here = pressed_at_start_ == id;
    for (const PointerEvent& e : ptr.events()) {
      if (e.kind == PointerEvent::Kind::Pressed) {
        pressed_here = hits(w, e.pos);
        if (pressed_here && sense.focusable) {
          in.focused = id;
          focus_taken_ = true;
        }
      } else if (e.kind == PointerEvent::Kind::Released && pressed_here) {
        if (sense.click && e.click && hits(w, e.pos)) {
          r.clicked_by[static_cast<std::size_t>(e.button)] = true;
          if (e.button == PointerButton::Primary) {
            r.double_clicked |= e.click->count == 2;
            r.triple_clicked |= e.click->count == 3;
          }
        }
        if (dragged_at_start_ == id) r.drag_stopped = true;
        pressed_here = false;
      }
    }
    if (sense.click && input_.long_touched() && input_.touch_start_pos() &&
        hits(w, *input_.touch_start_pos())) {
      r.long_touched = true;
    }
    if (pressed_here && ptr.any_down()) {
      in.pressed = id;
      r.is_pointer_button_down_on = true;
      if (sense.drag && ptr.is_decidedly_dragging(input_.time(), input_.options())) {
        r.dragged = true;
        r.drag_started = dragged_at_start_ != id;
        r.drag_delta = ptr.delta();
        in.dragged = id;
      }
    }
  }
  // Enter or Space on the focused widget is a click, as assistive activation is. The key stays
  // in the frame's events: widgets that take Enter themselves still see it.
  if (enabled && sense.click && in.focused == id) {
    for (const Event& ev : input_.events()) {
      const auto* k = std::get_if<event::KeyEvent>(&ev);
      // Once per press: a held key's repeats do not click again.
      if (k && k->pressed && !k->repeat && (k->key == Key::Enter || k->key == Key::Space) &&
          k->modifiers.matches_logically({})) {
        r.clicked_by[0] = true;
      }
    }
  }
  r.has_focus = in.focused == id;
  r.gained_focus = r.has_focus && !was_focused;
  r.lost_focus = was_focused && !r.has_focus;
  return r;
}

void Context::widget_info(const Response& response, WidgetInfo info) {
  info.enabled = info.enabled && response.enabled;
  using K = OutputEvent::Kind;
  std::optional<K> kind;
  if (response.clicked()) {
    kind = K::Clicked;
  } else if (response.double_clicked) {
    kind = K::DoubleClicked;
  } else if (response.triple_clicked) {
    kind = K::TripleClicked;
  } else if (response.gained_focus) {
    kind = K::FocusGained;
  } else if (response.changed) {
    kind = K::ValueChanged;
  }
  if (kind) output_.platform_output.events.push_back({*kind, response.id, info});
  output_.platform_output.accessibility_nodes.push_back(
      {response.id, response.rect, std::move(info), std::nullopt});
}

void Context::set_labelled_by(Id widget, Id label) {
  for (AccessNode& n : output_.platform_output.accessibility_nodes) {
    if (n.id == widget) n.labelled_by = label;
  }
}

std::vector<ClippedPrimitive> Context::tessellate(std::span<const ClippedShape> shapes,
                                                  float pixels_per_point) {
  return tessellate_shapes(shapes, pixels_per_point, fonts_.get(), tessellation_options_);
}

const AtlasImage* Context::take_font_atlas() {
  if (!fonts_ || !fonts_->take_atlas_changed()) return nullptr;
  return &fonts_->atlas();
}

std::optional<ImageDelta> Context::take_font_delta() {
  if (!fonts_) return std::nullopt;
  auto rows = fonts_->take_atlas_rows();
  if (!rows) return std::nullopt;
  const AtlasImage& atlas = fonts_->atlas();
  if (rows->whole) return ImageDelta{atlas, std::nullopt};
  AtlasImage band;
  band.width = atlas.width;
  band.height = rows->y1 - rows->y0;
  band.coverage.assign(
      atlas.coverage.begin() + static_cast<std::ptrdiff_t>(rows->y0 * atlas.width),
      atlas.coverage.begin() + static_cast<std::ptrdiff_t>(rows->y1 * atlas.width));
  return ImageDelta{std::move(band), std::array<std::size_t, 2>{0, rows->y0}};
}

TexturesDelta Context::take_font_textures() {
  TexturesDelta d;
  if (auto font = take_font_delta()) d.set.emplace_back(TextureId::managed(0), std::move(*font));
  if (fonts_ && fonts_->take_color_atlas_changed())
    d.set.emplace_back(kColorGlyphTexture, ImageDelta{fonts_->color_atlas(), std::nullopt});
  return d;
}

void Context::set_texture(TextureId id, ImageDelta delta) {
  output_.textures_delta.set.emplace_back(id, std::move(delta));
}

void Context::free_texture(TextureId id) { output_.textures_delta.free.push_back(id); }

Theme Context::theme() const {
  switch (theme_preference_) {
    case ThemePreference::Dark:
      return Theme::Dark;
    case ThemePreference::Light:
      return Theme::Light;
    case ThemePreference::System:
      break;
  }
  return system_theme_.value_or(fallback_theme_);
}

void Context::move_focus_by_tab() {
  // Tab presses no widget took (a text field that inserts tabs consumes them) walk the frame's
  // focusable widgets in the order they registered, wrapping at either end.
  std::vector<Id> order;
  for (const WidgetRect& w : widgets_) {
    if (w.sense.focusable && w.enabled && w.sense.interactive() &&
        std::find(order.begin(), order.end(), w.id) == order.end())
      order.push_back(w.id);
  }
  if (order.empty()) return;
  Interaction& in = memory_.interaction;
  for (const Event& ev : input_.events()) {
    const auto* k = std::get_if<event::KeyEvent>(&ev);
    if (!k || !k->pressed || k->key != Key::Tab || k->modifiers.alt || k->modifiers.ctrl ||
        k->modifiers.command || k->modifiers.mac_cmd)
      continue;
    auto it = in.focused ? std::find(order.begin(), order.end(), *in.focused) : order.end();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t i = it - order.begin();
    if (k->modifiers.shift) {
      i = it == order.end() ? n - 1 : (i + n - 1) % n;
    } else {
      i = it == order.end() ? 0 : (i + 1) % n;
    }
    in.focused = order[static_cast<std::size_t>(i)];
  }
}

std::optional<Rect> Context::rect_last_frame(Id id) const {
  auto it = prev_index_.find(id);
  if (it == prev_index_.end()) return std::nullopt;
  return widgets_prev_[it->second].rect;
}

bool Context::registered_since(Id id, std::size_t mark) const {
  for (std::size_t i = mark; i < widgets_.size(); ++i) {
    if (widgets_[i].id == id) return true;
  }
  return false;
}

void Context::surrender_focus(Id id) {
  if (memory_.interaction.focused == id) memory_.interaction.focused.reset();
}

void Context::request_repaint_after(double seconds) {
  if (!(seconds > 0.0)) seconds = 0.0;
  ViewportOutput& vo = output_.viewport_output[input_.viewport_id()];
  vo.repaint_delay = vo.repaint_delay ? std::min(*vo.repaint_delay, seconds) : seconds;
}

void Context::send_viewport_cmd(ViewportCommand command) {
  send_viewport_cmd_to(input_.viewport_id(), std::move(command));
}

void Context::send_viewport_cmd_to(ViewportId viewport, ViewportCommand command) {
  output_.viewport_output[viewport].commands.push_back(std::move(command));
}

}  // namespace vexil::ui
