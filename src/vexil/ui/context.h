#pragma once
// Context: runs one frame. `run` takes the frame's raw input, calls the interface function
// once, and returns everything the shell needs (shapes, platform requests, viewport commands).
// Widgets call `interact` to learn their response; hit testing uses the widget rectangles of
// the previous frame, so the widget painted on top gets the pointer.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vexil/ui/input_state.h"
#include "vexil/ui/layers.h"
#include "vexil/ui/memory.h"
#include "vexil/ui/output.h"
#include "vexil/ui/painter.h"
#include "vexil/ui/response.h"
#include "vexil/ui/style.h"
#include "vexil/ui/tessellator.h"
#include "vexil/ui/text.h"
#include "vexil/ui/texture.h"

namespace vexil::ui {

class Context;

// Runs an immediate viewport's frame at once: the shell takes the viewport's input, calls
// `Context::run` with it and `ui`, and paints the output in the viewport's window.
using ImmediateViewportRenderer =
    std::function<void(Context& ctx, ViewportId id, const ViewportBuilder& builder,
                       const std::function<void(Context&)>& ui)>;

class Context {
 public:
  explicit Context(InputOptions options = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  FullOutput run(RawInput raw, const std::function<void(Context&)>& ui);

  const InputState& input() const { return input_; }
  InputState& input_mut() { return input_; }
  Memory& memory() { return memory_; }
  IdTypeMap& data() { return memory_.data; }
  std::uint64_t frame_nr() const { return frame_nr_; }
  const Rect& screen_rect() const { return input_.screen_rect(); }

  // Fonts: installed as a whole; until then text lays out empty.
  void set_fonts(const FontDefinitions& definitions);
  Fonts* fonts() { return fonts_.get(); }
  // Lays out a job with the installed fonts (an empty galley without fonts).
  base::Arc<Galley> layout(const LayoutJob& job);
  // Lays out an edited text reusing the shaping of its previous galley (see
  // `Fonts::relayout_job`).
  base::Arc<Galley> relayout(const LayoutJob& job, const base::Arc<Galley>& previous);
  Style& style() { return style_; }
  // Interface zoom on top of the window's native scale (clamped to [0.2, 5]; NaN → 1). The
  // screen rectangle and every pointer, touch and wheel position are divided by it before the
  // frame, so widgets lay out and hit-test in zoomed points; shapes stay in those points and
  // `pixels_per_point` carries the zoom to the renderer.
  void set_zoom_factor(float zoom);
  float zoom_factor() const { return zoom_factor_; }
  // Physical pixels per point: the viewport's native scale times the zoom.
  float pixels_per_point() const;
  void set_visuals(Visuals visuals) { style_.visuals = std::move(visuals); }
  // The theme in force: the preferred one, or when following the system the theme it last
  // reported, else the fallback. Choosing the visuals for it is the application's.
  void set_theme_preference(ThemePreference preference) { theme_preference_ = preference; }
  ThemePreference theme_preference() const { return theme_preference_; }
  std::optional<Theme> system_theme() const { return system_theme_; }
  void set_fallback_theme(Theme theme) { fallback_theme_ = theme; }
  Theme fallback_theme() const { return fallback_theme_; }
  Theme theme() const;

  // A painter for `layer`, clipped to the screen.
  Painter layer_painter(LayerId layer);
  // Paint order of the areas within each Order: later entries paint above earlier ones.
  void move_to_top(LayerId layer);

  // Registers a widget for this frame and answers its interaction. Only the part of `rect`
  // inside `clip` can be hit. A disabled widget is hovered but never pressed, clicked, dragged
  // or focused.
  Response interact(const Rect& rect, Id id, Sense sense, LayerId layer, bool enabled = true,
                    const Rect& clip = Rect::EVERYTHING);
  // Records the widget's accessibility description for this frame, and announces what happened
  // to it (see OutputEvent).
  void widget_info(const Response& response, WidgetInfo info);
  // Marks the node of `widget` (reported this frame) as labelled by the node of `label`.
  void set_labelled_by(Id widget, Id label);

  // Anti-aliasing and other tessellation settings; edges feather over one pixel by default.
  TessellationOptions& tessellation_options() { return tessellation_options_; }
  // Shapes to meshes with the installed fonts; then `take_font_atlas` tells whether the atlas
  // must be uploaded again.
  std::vector<ClippedPrimitive> tessellate(std::span<const ClippedShape> shapes,
                                           float pixels_per_point);
  // The font atlas when it changed since the last call, else null.
  const AtlasImage* take_font_atlas();
  // The change to the font atlas (texture 0) since the last take, for the renderer: the whole
  // image when it is new or resized, else the band of rows glyphs were added to.
  std::optional<ImageDelta> take_font_delta();
  // Both glyph atlases' changes since the last take: texture 0 as `take_font_delta`, and the
  // colour atlas (texture 1) whole when it changed.
  TexturesDelta take_font_textures();
  // Textures of the application: set (whole or a region) and freed through the frame's output.
  void set_texture(TextureId id, ImageDelta delta);
  void free_texture(TextureId id);

  // The number of widgets registered so far this frame, as a mark for `registered_since`.
  std::size_t widget_mark() const { return widgets_.size(); }
  // The rectangle `id` registered with in the previous frame (its last registration), if any.
  std::optional<Rect> rect_last_frame(Id id) const;
  // Whether `id` registered this frame after `mark` was taken.
  bool registered_since(Id id, std::size_t mark) const;

  void request_focus(Id id) { memory_.interaction.focused = id; }
  void surrender_focus(Id id);
  bool has_focus(Id id) const { return memory_.interaction.focused == id; }
  std::optional<Id> focused() const { return memory_.interaction.focused; }

  void set_cursor_icon(CursorIcon icon) { output_.platform_output.cursor_icon = icon; }
  void copy_text(std::string text) { output_.platform_output.copied_text = std::move(text); }
  void open_url(std::string url) { output_.platform_output.open_url = std::move(url); }
  void set_ime(ImeOutput ime) { output_.platform_output.ime = ime; }

  void request_repaint() { request_repaint_after(0.0); }
  // The earliest request wins; negative or NaN delays mean at once.
  void request_repaint_after(double seconds);
  void send_viewport_cmd(ViewportCommand command);
  void send_viewport_cmd_to(ViewportId viewport, ViewportCommand command);

  // Several viewports: each keeps its own input, layers, widgets, interaction and frame
  // count, chosen by `RawInput::viewport_id` in `run`; memory (`data`) is shared.
  ViewportId viewport_id() const { return active_; }
  // Shows `id` as a window of its own now, in the middle of this frame: the installed renderer
  // runs a frame of `ui` for it and paints it. False (and `ui` does not run) without a renderer,
  // or when `id` is this viewport or one of the viewports showing it.
  bool show_viewport_immediate(ViewportId id, const ViewportBuilder& builder,
                               const std::function<void(Context&)>& ui);
  void set_immediate_viewport_renderer(ImmediateViewportRenderer renderer) {
    immediate_renderer_ = std::move(renderer);
  }

 private:
  struct WidgetRect {
    Id id;
    LayerId layer;
    Rect rect;
    Sense sense;
    bool enabled;
  };
  void begin_frame(RawInput raw);
  FullOutput end_frame();
  // Whether `w` contains `pos` with no interactive widget of the previous frame above it there.
  bool hits(const WidgetRect& w, Pos2 pos);
  const std::vector<std::size_t>& candidates_at(Pos2 pos);
  bool above(const WidgetRect& a, std::size_t a_index, const WidgetRect& b,
             std::size_t b_index) const;
  int layer_rank(LayerId layer) const;
  void move_focus_by_tab();
  void register_layer(LayerId layer);

  // The state of one viewport, parked while another one runs.
  struct ViewportState;
  void switch_to(ViewportId id);
  void swap_state(ViewportState& parked);

  InputState input_;
  Memory memory_;
  std::unique_ptr<Fonts> fonts_;
  Style style_;
  float zoom_factor_ = 1.0f;
  base::FlatMap<ViewportId, Rect> window_rects_;  // each viewport's screen rect, unzoomed
  ThemePreference theme_preference_ = ThemePreference::System;
  std::optional<Theme> system_theme_;
  Theme fallback_theme_ = Theme::Light;
  TessellationOptions tessellation_options_{1.0f};
  GraphicLayers layers_;
  std::vector<LayerId> area_order_;
  std::vector<WidgetRect> widgets_prev_;
  base::FlatMap<Id, std::size_t> prev_index_;  // last registration of each id last frame
  // Per point asked this frame: last frame's interactive widgets containing it.
  std::vector<std::pair<Pos2, std::vector<std::size_t>>> hit_cache_;
  std::vector<WidgetRect> widgets_;
  FullOutput output_;
  std::optional<Id> pressed_at_start_;
  std::optional<Id> dragged_at_start_;
  bool focus_taken_ = false;
  std::uint64_t frame_nr_ = 0;
  bool in_frame_ = false;
  ViewportId active_ = ViewportId::ROOT;
  std::vector<std::unique_ptr<ViewportState>> parked_;
  std::vector<ViewportId> running_;  // the viewports inside whose frames this one runs
  ImmediateViewportRenderer immediate_renderer_;
};

}  // namespace vexil::ui
