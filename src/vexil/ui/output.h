#pragma once
// What a frame gives back to the shell: platform requests, shapes, accessibility nodes and
// per-viewport commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/hash.h"
#include "vexil/ui/input.h"
#include "vexil/ui/shape.h"
#include "vexil/ui/texture.h"

namespace vexil::ui {

// clang-format off
enum class CursorIcon : std::uint8_t {
  Default, None, ContextMenu, Help, PointingHand, Progress, Wait, Cell, Crosshair, Text,
  VerticalText, Alias, Copy, Move, NoDrop, NotAllowed, Grab, Grabbing, AllScroll,
  ResizeHorizontal, ResizeNeSw, ResizeNwSe, ResizeVertical, ResizeEast, ResizeSouthEast,
  ResizeSouth, ResizeSouthWest, ResizeWest, ResizeNorthWest, ResizeNorth, ResizeNorthEast,
  ResizeColumn, ResizeRow, ZoomIn, ZoomOut,
};

enum class WidgetRole : std::uint8_t {
  Label, Button, Checkbox, RadioButton, SelectableLabel, ComboBox, Slider, DragValue,
  ColorButton, ImageButton, TextEdit, Link, CollapsingHeader, ProgressIndicator, Window, Menu,
  MenuItem, Tab, ListItem, Other,
};
// clang-format on

// What a widget tells assistive technology and agents about itself. Built by name, not by
// position: `WidgetInfo(WidgetRole::Button).with_label("Save").with_enabled(false)`.
struct WidgetInfo {
  WidgetRole role = WidgetRole::Other;
  bool enabled = true;
  std::optional<std::string> label;
  std::optional<std::string> current_text_value;
  std::optional<double> value;
  std::optional<bool> selected;  // on state of toggles

  WidgetInfo() = default;
  explicit WidgetInfo(WidgetRole r) : role(r) {}
  static WidgetInfo labeled(WidgetRole r, bool enabled, std::string_view label) {
    return WidgetInfo(r).with_enabled(enabled).with_label(label);
  }
  WidgetInfo& with_enabled(bool e) & {
    enabled = e;
    return *this;
  }
  WidgetInfo&& with_enabled(bool e) && { return std::move(with_enabled(e)); }
  WidgetInfo& with_label(std::string_view l) & {
    label = std::string(l);
    return *this;
  }
  WidgetInfo&& with_label(std::string_view l) && { return std::move(with_label(l)); }
  WidgetInfo& with_text_value(std::string_view t) & {
    current_text_value = std::string(t);
    return *this;
  }
  WidgetInfo&& with_text_value(std::string_view t) && { return std::move(with_text_value(t)); }
  WidgetInfo& with_value(double v) & {
    value = v;
    return *this;
  }
  WidgetInfo&& with_value(double v) && { return std::move(with_value(v)); }
  WidgetInfo& with_selected(bool v) & {
    selected = v;
    return *this;
  }
  WidgetInfo&& with_selected(bool v) && { return std::move(with_selected(v)); }
  bool operator==(const WidgetInfo&) const = default;
};

struct AccessNode {
  Id id;
  Rect rect;
  WidgetInfo info;
  std::optional<Id> labelled_by;  // the node whose name labels this one
};

// What happened to a widget this frame, for screen readers and agents: the first of click,
// double click, triple click, focus gained, value changed, with the widget's description.
struct OutputEvent {
  enum class Kind : std::uint8_t {
    Clicked,
    DoubleClicked,
    TripleClicked,
    FocusGained,
    ValueChanged
  };
  Kind kind;
  Id id;
  WidgetInfo info;
};

// Where the IME candidate window goes: the text cursor's rectangle in points.
struct ImeOutput {
  Rect rect;
  Rect cursor_rect;
};

struct PlatformOutput {
  CursorIcon cursor_icon = CursorIcon::Default;
  std::optional<std::string> copied_text;
  std::optional<std::string> open_url;
  std::optional<ImeOutput> ime;
  std::vector<AccessNode> accessibility_nodes;  // in the order widgets reported them
  std::vector<OutputEvent> events;
};

enum class ResizeDirection : std::uint8_t {
  North,
  South,
  East,
  West,
  NorthEast,
  SouthEast,
  NorthWest,
  SouthWest,
};

namespace viewport_command {
struct Close {};
struct CancelClose {};
struct Title {
  std::string title;
};
struct OuterPosition {
  Pos2 pos;
};
struct InnerSize {
  Vec2 size;
};
struct Focus {};
struct Visible {
  bool visible;
};
struct Minimized {
  bool minimized;
};
struct Maximized {
  bool maximized;
};
struct Decorations {
  bool decorations;
};
struct StartDrag {};
struct BeginResize {
  ResizeDirection direction;
};
// Keep giving the viewport frames while its window is hidden or minimised: asked in every
// frame that needs the next one (queued agent input, a pending capture).
struct PaintWhileHidden {};
// Capture the next presented frame; the image comes back as an event::Screenshot with `token`.
struct Screenshot {
  std::uint64_t token;
};
}  // namespace viewport_command

using ViewportCommand =
    std::variant<viewport_command::Close, viewport_command::CancelClose, viewport_command::Title,
                 viewport_command::OuterPosition, viewport_command::InnerSize,
                 viewport_command::Focus, viewport_command::Visible, viewport_command::Minimized,
                 viewport_command::Maximized, viewport_command::Decorations,
                 viewport_command::StartDrag, viewport_command::BeginResize,
                 viewport_command::PaintWhileHidden, viewport_command::Screenshot>;

// How an OS window for a viewport starts out.
struct ViewportBuilder {
  std::string title = "Tabulorix";
  Vec2 inner_size{1024, 768};  // points
  std::optional<Pos2> position;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool operator==(const ViewportBuilder&) const = default;
};

struct ViewportOutput {
  std::vector<ViewportCommand> commands;  // in the order they were sent
  // Set for the immediate viewports shown this frame: the window they need. The shell closes
  // windows of immediate viewports no frame of their parent showed.
  std::optional<ViewportBuilder> builder;
  // Seconds until the viewport wants its next frame; 0 is at once, absent is on input only.
  std::optional<double> repaint_delay;
};

struct FullOutput {
  PlatformOutput platform_output;
  // The application's texture changes of this frame; the font atlas comes from
  // Context::take_font_delta after tessellation.
  TexturesDelta textures_delta;
  std::vector<ClippedShape> shapes;  // in paint order
  float pixels_per_point = 1.0f;
  base::FlatMap<ViewportId, ViewportOutput> viewport_output;
};

}  // namespace vexil::ui
