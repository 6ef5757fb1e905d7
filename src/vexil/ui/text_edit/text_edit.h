#pragma once
// TextEdit: a single- or multi-line text field bound to the caller's string. Cursor and anchor
// are character indices (Unicode scalars) that never fall inside a grapheme cluster; the
// field's state (cursor, IME composition, undo history) is kept by id in the context's memory
// and can be read, set or reset from outside every frame.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// A selection: `cursor` moves, `anchor` stays; equal when nothing is selected.
struct TextCursor {
  std::size_t cursor = 0;
  std::size_t anchor = 0;
  std::size_t min() const { return cursor < anchor ? cursor : anchor; }
  std::size_t max() const { return cursor < anchor ? anchor : cursor; }
  bool has_selection() const { return cursor != anchor; }
  bool operator==(const TextCursor&) const = default;
};

struct TextEditState {
  TextCursor sel;
  std::string preedit;  // the IME's composition, shown at the cursor but not in the text
  float scroll_x = 0.0f;
  struct Snapshot {
    std::string text;
    TextCursor sel;
  };
  std::vector<Snapshot> undo, redo;
  // What the last edit was, so that runs of typing (or of deleting) undo as one step.
  enum class EditKind : std::uint8_t { None, Typing, Deleting, Other };
  EditKind last_kind = EditKind::None;
  double last_edit_time = 0.0;
  std::size_t last_edit_cursor = 0;
  bool cursor_to_end = false;  // set by `request_focus`: place the cursor after the text
  // The text's last layout: the next edit lays out only the sections it changed.
  base::Arc<Galley> galley;
};

// Lays out the field's text (the password's bullets never reach it) at a wrap width.
using Layouter = std::function<LayoutJob(std::string_view text, float wrap_width)>;

struct TextEditOutput {
  Response response;
  base::Arc<Galley> galley;         // the displayed text, composition included
  Pos2 galley_pos;                  // where the galley's top-left is, in screen points
  Rect caret_rect = Rect::NOTHING;  // the caret in screen points while focused
  TextCursor cursor;
  bool text_changed = false;
};

class TextEdit {
 public:
  static TextEdit single_line(std::string& text);
  static TextEdit multiline(std::string& text);

  TextEdit& id(Id id) {
    id_ = id;
    return *this;
  }
  TextEdit& id_salt(std::string_view salt) {
    salt_ = std::string(salt);
    return *this;
  }
  // Shown in the weak text colour while the text is empty.
  TextEdit& hint_text(std::string_view hint) {
    hint_ = std::string(hint);
    return *this;
  }
  // The most characters the text may hold; input past it is cut off.
  TextEdit& char_limit(std::size_t limit) {
    char_limit_ = limit;
    return *this;
  }
  TextEdit& password(bool on) {
    password_ = on;
    return *this;
  }
  // Tab inserts "\t" instead of moving the focus.
  TextEdit& tab_inserts(bool on) {
    tab_inserts_ = on;
    return *this;
  }
  TextEdit& desired_width(float width) {
    width_ = width;
    return *this;
  }
  TextEdit& desired_rows(std::size_t rows) {
    rows_ = rows;
    return *this;
  }
  TextEdit& font(FontId font) {
    font_ = font;
    return *this;
  }
  TextEdit& text_color(Color32 color) {
    color_ = color;
    return *this;
  }
  TextEdit& layouter(Layouter layouter) {
    layouter_ = std::move(layouter);
    return *this;
  }
  // The name assistive technology reads (the hint when not given).
  TextEdit& accessible_label(std::string_view label) {
    label_ = std::string(label);
    return *this;
  }
  // Draws the well behind the text and its outline.
  TextEdit& frame(bool on) {
    frame_ = on;
    return *this;
  }

  TextEditOutput show(Ui& ui);

  static std::optional<TextEditState> load_state(Context& ctx, Id id);
  static void store_state(Context& ctx, Id id, TextEditState state);
  static std::optional<TextCursor> cursor(Context& ctx, Id id);
  // Sets cursor and anchor (clamped and snapped to clusters when the field next shows).
  static void set_cursor(Context& ctx, Id id, TextCursor cursor);
  // Focus with the cursor after the text.
  static void request_focus(Context& ctx, Id id);
  // Focus only: the stored cursor and anchor stay as they are.
  static void request_focus_only(Context& ctx, Id id);
  // Forgets the stored state (cursor, composition, undo history).
  static void reset_state(Context& ctx, Id id);

 private:
  TextEdit(std::string& text, bool multiline) : text_(&text), multiline_(multiline) {}

  std::string* text_;
  bool multiline_;
  std::optional<Id> id_;
  std::optional<std::string> salt_;
  std::string hint_;
  std::optional<std::size_t> char_limit_;
  bool password_ = false;
  bool tab_inserts_ = false;
  std::optional<float> width_;
  std::size_t rows_ = 4;
  std::optional<FontId> font_;
  std::optional<Color32> color_;
  Layouter layouter_;
  std::optional<std::string> label_;
  bool frame_ = true;
};

}  // namespace vexil::ui
