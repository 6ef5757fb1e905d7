#pragma once
// Raw input: what the window shell (or a test, or an agent's synthetic batch) hands the kit for
// one frame. Events are kept in arrival order; a frame may hold a press and its release, or
// all four events of a double click.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"
#include "vexil/ui/id.h"

namespace vexil::ui {

// Modifier keys at the time of an event. `command` is the platform's command key (Ctrl on
// Windows and Linux, ⌘ on macOS); `mac_cmd` is ⌘ itself and is only ever set on macOS.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;

  static constexpr Modifiers none() { return {}; }
  static constexpr Modifiers make_alt() { return {true, false, false, false, false}; }
  static constexpr Modifiers make_ctrl() { return {false, true, false, false, false}; }
  static constexpr Modifiers make_shift() { return {false, false, true, false, false}; }
  // The command key as a pattern: matches Ctrl on Windows and Linux, ⌘ on macOS.
  static constexpr Modifiers make_command() { return {false, false, false, false, true}; }
  constexpr Modifiers operator|(Modifiers o) const {
    return {alt || o.alt, ctrl || o.ctrl, shift || o.shift, mac_cmd || o.mac_cmd,
            command || o.command};
  }
  constexpr bool is_none() const { return !alt && !ctrl && !shift && !mac_cmd && !command; }
  constexpr bool any() const { return !is_none(); }
  // Only Shift (or nothing): typing text.
  constexpr bool shift_only() const { return shift && !(alt || command || ctrl || mac_cmd); }
  // Ctrl, Command and ⌘ as a pattern asks: no command key when the pattern has none; the
  // requested ones present otherwise (Ctrl may come with Command and the other way round).
  constexpr bool cmd_ctrl_matches(Modifiers pattern) const {
    if (pattern.mac_cmd) return mac_cmd && pattern.ctrl == ctrl;
    if (!pattern.ctrl && !pattern.command) return !ctrl && !command;
    if (pattern.ctrl && !ctrl) return false;
    if (pattern.command && !command) return false;
    return true;
  }
  // Alt and Shift required when the pattern has them, tolerated otherwise (so "+" typed with
  // Shift still matches a plain "+" shortcut).
  constexpr bool matches_logically(Modifiers pattern) const {
    if (pattern.alt && !alt) return false;
    if (pattern.shift && !shift) return false;
    return cmd_ctrl_matches(pattern);
  }
  // Alt and Shift exactly as in the pattern.
  constexpr bool matches_exact(Modifiers pattern) const {
    return alt == pattern.alt && shift == pattern.shift && cmd_ctrl_matches(pattern);
  }
  constexpr bool operator==(const Modifiers&) const = default;
};

// The kit's named keys, in this order: arrows, editing and navigation keys, the clipboard keys,
// punctuation, digits, letters, function keys, the modifier keys.
// clang-format off
enum class Key : std::uint8_t {
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
  Escape, Tab, Backspace, Enter, Space,
  Insert, Delete, Home, End, PageUp, PageDown,
  Copy, Cut, Paste,
  Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark,
  OpenBracket, CloseBracket, OpenCurlyBracket, CloseCurlyBracket,
  Backtick, Minus, Period, Plus, Equals, Semicolon, Quote,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
  AltLeft, AltRight, ControlLeft, ControlRight, ShiftLeft, ShiftRight, CommandLeft, CommandRight,
};
// clang-format on
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::CommandRight) + 1;

// The key's name ("ArrowDown", "Colon", "Num0", "A", "F12").
std::string_view key_name(Key key);
// A printable symbol where the key has one (":", "0", "A"), else its name.
std::string_view key_symbol(Key key);
// The key with this name or this single character (letters in either case, digits,
// punctuation); exact names only, no aliases.
std::optional<Key> key_from_name(std::string_view name);
constexpr bool is_arrow(Key k) { return k <= Key::ArrowUp; }
constexpr bool is_digit(Key k) { return k >= Key::Num0 && k <= Key::Num9; }
constexpr bool is_letter(Key k) { return k >= Key::A && k <= Key::Z; }
constexpr bool is_function_key(Key k) { return k >= Key::F1 && k <= Key::F35; }
// The modifier keys themselves (each side apart), pressed and released alone like any key.
constexpr bool is_modifier_key(Key k) { return k >= Key::AltLeft; }

// A key with its modifiers, for menus and the shortcut tables.
struct KeyboardShortcut {
  Modifiers modifiers;
  Key logical_key;
  constexpr bool operator==(const KeyboardShortcut&) const = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr std::size_t kPointerButtonCount = 5;

enum class MouseWheelUnit : std::uint8_t { Point, Line, Page };
enum class TouchPhase : std::uint8_t { Start, Move, End, Cancel };

class ViewportId {
 public:
  constexpr ViewportId() = default;
  constexpr explicit ViewportId(Id id) : id_(id) {}
  static const ViewportId ROOT;
  constexpr Id id() const { return id_; }
  constexpr bool operator==(const ViewportId&) const = default;
  template <class H>
  friend H AbslHashValue(H h, ViewportId v) {
    return H::combine(std::move(h), v.id_);
  }

 private:
  Id id_;
};
inline constexpr ViewportId ViewportId::ROOT{};

// An RGBA image of premultiplied pixels, row-major from the top-left.
struct ColorImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<Color32> pixels;
  bool operator==(const ColorImage&) const = default;
};

namespace event {
struct Copy {
  bool operator==(const Copy&) const = default;
};
struct Cut {
  bool operator==(const Cut&) const = default;
};
struct Paste {
  std::string text;
  bool operator==(const Paste&) const = default;
};
// Typed text (UTF-8), after the keyboard layout and dead keys.
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
// `key` is the logical key (after the layout), `physical_key` the key's place on a US layout.
struct KeyEvent {
  Key key;
  std::optional<Key> physical_key;
  bool pressed = true;
  bool repeat = false;
  Modifiers modifiers;
  bool operator==(const KeyEvent&) const = default;
};
struct PointerMoved {
  Pos2 pos;
  bool operator==(const PointerMoved&) const = default;
};
struct PointerButtonEvent {
  Pos2 pos;
  PointerButton button = PointerButton::Primary;
  bool pressed = true;
  Modifiers modifiers;
  bool operator==(const PointerButtonEvent&) const = default;
};
// The pointer left the window.
struct PointerGone {
  bool operator==(const PointerGone&) const = default;
};
struct MouseWheel {
  MouseWheelUnit unit = MouseWheelUnit::Point;
  Vec2 delta;
  Modifiers modifiers;
  bool operator==(const MouseWheel&) const = default;
};
// Pinch or platform zoom: multiply the zoom by `factor`.
struct Zoom {
  float factor = 1.0f;
  bool operator==(const Zoom&) const = default;
};
struct Ime {
  enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
  Kind kind = Kind::Enabled;
  std::string text;
  bool operator==(const Ime&) const = default;
};
struct Touch {
  std::uint64_t device_id = 0;
  std::uint64_t id = 0;
  TouchPhase phase = TouchPhase::Start;
  Pos2 pos;
  float force = 0.0f;
  bool operator==(const Touch&) const = default;
};
struct WindowFocused {
  bool focused = true;
  bool operator==(const WindowFocused&) const = default;
};
// A captured frame, answering a screenshot command that carried `token`.
struct Screenshot {
  ViewportId viewport_id;
  std::uint64_t token = 0;
  base::Arc<ColorImage> image;
  bool operator==(const Screenshot& o) const {
    return viewport_id == o.viewport_id && token == o.token && ptr_eq(image, o.image);
  }
};
}  // namespace event

using Event = std::variant<event::Copy, event::Cut, event::Paste, event::Text, event::KeyEvent,
                           event::PointerMoved, event::PointerButtonEvent, event::PointerGone,
                           event::MouseWheel, event::Zoom, event::Ime, event::Touch,
                           event::WindowFocused, event::Screenshot>;

// What the shell knows of one OS window.
struct ViewportInfo {
  std::optional<std::string> title;
  std::optional<Rect> inner_rect;  // in points, on the desktop
  std::optional<Rect> outer_rect;
  std::optional<Vec2> monitor_size;
  std::optional<float> native_pixels_per_point;
  std::optional<bool> minimized;
  std::optional<bool> maximized;
  std::optional<bool> fullscreen;
  bool focused = false;
  bool close_requested = false;  // the user asked to close the window this frame
};

struct DroppedFile {
  std::string path;
  std::string name;
  std::string mime;
  std::optional<base::Arc<std::string>> bytes;  // where the platform gives bytes, not a path
};

// A light or dark look, as the system reports it.
enum class Theme : std::uint8_t { Dark, Light };

struct RawInput {
  ViewportId viewport_id = ViewportId::ROOT;  // the viewport this input is for
  base::FlatMap<ViewportId, ViewportInfo> viewports;
  std::optional<Rect> screen_rect;  // the drawable area in points; unchanged when absent
  std::optional<double> time;       // seconds since an arbitrary start; injected by tests
  float predicted_dt = 1.0f / 60.0f;
  Modifiers modifiers;  // held at the end of the batch
  std::vector<Event> events;
  std::vector<DroppedFile> hovered_files;
  std::vector<DroppedFile> dropped_files;
  bool focused = true;
  // The system's light or dark setting, when the platform reports one; unchanged when absent.
  std::optional<Theme> system_theme;
};

}  // namespace vexil::ui
