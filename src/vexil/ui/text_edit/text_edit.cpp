#include "vexil/ui/text_edit/text_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/unicode.h"
#include "base/utf8.h"

namespace vexil::ui {
namespace {

constexpr double kUndoMergeSeconds = 1.0;
constexpr std::size_t kMaxUndoSteps = 100;
constexpr std::size_t kMaxUndoBytes = 16u << 20;  // the history drops its oldest steps past this
constexpr const char* kBullet = "\u2022";

Id state_key(Id id) { return id.with("text_edit.state"); }

std::size_t byte_of(std::string_view s, std::size_t ci) { return base::utf8_offset_of_char(s, ci); }

// The text as scalars, for word moves.
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(base::utf8_next(s, i));
  return out;
}

bool is_word_char(char32_t c) { return c == U'_' || base::is_alphanumeric(c); }

std::size_t word_start(const std::u32string& cs, std::size_t ci) {
  ci = std::min(ci, cs.size());
  while (ci > 0 && !is_word_char(cs[ci - 1])) --ci;
  while (ci > 0 && is_word_char(cs[ci - 1])) --ci;
  return ci;
}

std::size_t word_end(const std::u32string& cs, std::size_t ci) {
  ci = std::min(ci, cs.size());
  while (ci < cs.size() && !is_word_char(cs[ci])) ++ci;
  while (ci < cs.size() && is_word_char(cs[ci])) ++ci;
  return ci;
}

// The row of a galley that holds char `ci` (the last row past the end).
const Row* row_of(const Galley& g, std::size_t ci) {
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    if (ci < g.rows[r].char_end || r + 1 == g.rows.size()) return &g.rows[r];
  }
  return nullptr;
}

std::size_t row_last(const Row& row) {
  return row.ends_with_newline ? row.char_end - 1 : row.char_end;
}

std::size_t undo_bytes(const TextEditState& st) {
  std::size_t n = 0;
  for (const auto& s : st.undo) n += s.text.size();
  return n;
}

// Keeps what is typed, pasted or composed: valid UTF-8 (bad bytes become U+FFFD), control
// characters other than tab and line feed dropped, line feeds turned into spaces in one line.
std::string clean_input(std::string_view in, bool multiline) {
  std::string s = base::utf8_is_valid(in) ? std::string(in) : base::utf8_lossy(in);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = base::utf8_next(s, i);
    if (c == U'\r') {
      if (i < s.size() && s[i] == '\n') continue;  // CR LF is one line feed
      c = U'\n';
    }
    if (c == U'\n') {
      out += multiline ? '\n' : ' ';
    } else if (c == U'\t' || !(c < 0x20 || c == 0x7F)) {
      out.append(s, start, i - start);
    }
  }
  return out;
}

struct Editor {
  std::string& text;
  TextEditState& st;
  std::optional<std::size_t> limit;
  double now;
  bool changed = false;

  std::size_t num_chars() const { return base::utf8_count_chars(text); }

  void snapshot() {
    st.undo.push_back({text, st.sel});
    st.redo.clear();
    while (st.undo.size() > kMaxUndoSteps ||
           (st.undo.size() > 1 && undo_bytes(st) > kMaxUndoBytes)) {
      st.undo.erase(st.undo.begin());
    }
  }

  // Replaces the selection with `insert`; `kind` decides whether this continues the last undo
  // step (a run of typing or of deleting, each within a second of the one before, the cursor
  // where the last one left it).
  void replace_selection(std::string_view insert, TextEditState::EditKind kind) {
    using K = TextEditState::EditKind;
    const std::size_t lo = st.sel.min(), hi = st.sel.max();
    std::string ins(insert);
    if (limit) {
      const std::size_t kept = num_chars() - (hi - lo);
      const std::size_t room = *limit > kept ? *limit - kept : 0;
      if (base::utf8_count_chars(ins) > room) ins.resize(byte_of(ins, room));
    }
    if (ins.empty() && lo == hi) return;
    const bool merge = kind != K::Other && kind == st.last_kind &&
                       now - st.last_edit_time < kUndoMergeSeconds &&
                       st.last_edit_cursor == st.sel.cursor && !st.sel.has_selection();
    if (!merge) snapshot();
    const std::size_t b0 = byte_of(text, lo);
    const std::size_t b1 = b0 + byte_of(std::string_view(text).substr(b0), hi - lo);
    text.replace(b0, b1 - b0, ins);
    st.sel.cursor = st.sel.anchor = lo + base::utf8_count_chars(ins);
    st.last_kind = kind;
    st.last_edit_time = now;
    st.last_edit_cursor = st.sel.cursor;
    changed = true;
  }

  void restore(std::vector<TextEditState::Snapshot>& from,
               std::vector<TextEditState::Snapshot>& to) {
    if (from.empty()) return;
    to.push_back({text, st.sel});
    text = std::move(from.back().text);
    st.sel = from.back().sel;
    from.pop_back();
    st.last_kind = TextEditState::EditKind::None;
    changed = true;
  }
  void undo() { restore(st.undo, st.redo); }
  void redo() {
    std::vector<TextEditState::Snapshot> redo = std::move(st.redo);
    restore(redo, st.undo);
    st.redo = std::move(redo);
  }

  std::string selected() const {
    const std::size_t b0 = byte_of(text, st.sel.min()), b1 = byte_of(text, st.sel.max());
    return text.substr(b0, b1 - b0);
  }
};

}  // namespace

TextEdit TextEdit::single_line(std::string& text) { return TextEdit(text, false); }
TextEdit TextEdit::multiline(std::string& text) { return TextEdit(text, true); }

std::optional<TextEditState> TextEdit::load_state(Context& ctx, Id id) {
  const TextEditState* s = ctx.data().get<TextEditState>(state_key(id));
  return s ? std::optional<TextEditState>(*s) : std::nullopt;
}

void TextEdit::store_state(Context& ctx, Id id, TextEditState state) {
  ctx.data().insert(state_key(id), std::move(state));
}

std::optional<TextCursor> TextEdit::cursor(Context& ctx, Id id) {
  const TextEditState* s = ctx.data().get<TextEditState>(state_key(id));
  return s ? std::optional<TextCursor>(s->sel) : std::nullopt;
}

void TextEdit::set_cursor(Context& ctx, Id id, TextCursor cursor) {
  TextEditState& s = ctx.data().get_or_default<TextEditState>(state_key(id));
  s.sel = cursor;
  s.cursor_to_end = false;
}

void TextEdit::request_focus(Context& ctx, Id id) {
  ctx.request_focus(id);
  ctx.data().get_or_default<TextEditState>(state_key(id)).cursor_to_end = true;
}

void TextEdit::request_focus_only(Context& ctx, Id id) { ctx.request_focus(id); }

void TextEdit::reset_state(Context& ctx, Id id) { ctx.data().remove<TextEditState>(state_key(id)); }

TextEditOutput TextEdit::show(Ui& ui) {
  using K = TextEditState::EditKind;
  Context& ctx = ui.ctx();
  const Style& style = ui.style();
  const Visuals& vis = style.visuals;
  const Id id = id_ ? *id_ : salt_ ? ui.make_id(*salt_) : ui.next_auto_id();
  std::string& text = *text_;
  // Text that is not UTF-8 is kept as U+FFFD per bad byte, so positions stay well defined.
  if (!base::utf8_is_valid(text)) text = base::utf8_lossy(text);
  // In place: a copy per frame would copy the whole undo history.
  TextEditState& st = ctx.data().get_or_default<TextEditState>(state_key(id));

  const FontId font = font_.value_or(style.body);
  const Color32 text_color = color_.value_or(
      ui.is_enabled() ? vis.inactive.fg_stroke.color
                      : vis.inactive.fg_stroke.color.gamma_multiply(vis.disabled_alpha));
  const Vec2 margin = style.spacing.text_edit_margin;
  const float row_height = ctx.fonts() ? ctx.fonts()->row_height(font) : font.size;
  float width =
      width_.value_or(multiline_ ? ui.available_rect().width() : style.spacing.text_edit_width);
  if (!(width > 2.0f * margin.x)) width = 2.0f * margin.x + row_height;
  const float inner_width = width - 2.0f * margin.x;
  const float wrap = multiline_ ? inner_width : std::numeric_limits<float>::infinity();

  auto layout = [&](std::string_view preedit, std::size_t at) {
    std::string shown;
    if (password_) {
      for (std::size_t i = 0, n = base::utf8_count_chars(text); i < n; ++i) shown += kBullet;
    } else {
      shown = text;
    }
    if (!preedit.empty()) shown.insert(byte_of(shown, at), preedit);
    LayoutJob job = layouter_ && !password_ ? layouter_(shown, wrap)
                                            : LayoutJob::simple(shown, font, text_color, wrap);
    base::Arc<Galley> laid_out = ctx.relayout(job, st.galley);
    if (preedit.empty()) st.galley = laid_out;
    return laid_out;
  };

  base::Arc<Galley> g = layout({}, 0);
  const std::size_t rows =
      multiline_ ? std::max<std::size_t>(std::max<std::size_t>(rows_, 1), g->rows.size()) : 1;
  const Vec2 size{width, static_cast<float>(rows) * row_height + 2.0f * margin.y};
  Response r = ui.interact(ui.allocate_space(size), id, Sense::click_and_drag());
  const Rect inner = r.rect.shrink2(margin);
  if (r.hovered) ctx.set_cursor_icon(CursorIcon::Text);

  auto clamp_sel = [&](const Galley& gal) {
    st.sel.cursor = gal.snap(std::min(st.sel.cursor, gal.num_chars));
    st.sel.anchor = gal.snap(std::min(st.sel.anchor, gal.num_chars));
  };
  clamp_sel(*g);
  if (r.has_focus && st.cursor_to_end) {
    st.sel = {g->num_chars, g->num_chars};
    st.cursor_to_end = false;
  }

  Editor ed{text, st, char_limit_, ctx.input().time()};
  const PointerState& ptr = ctx.input().pointer();
  Pos2 galley_pos{inner.min.x - st.scroll_x, inner.min.y};
  // The pointer places and drags the cursor; double clicks select a word, triple clicks all.
  if (ui.is_enabled()) {
    auto char_at = [&](Pos2 p) { return g->char_from_pos(p - galley_pos); };
    const bool shift = ctx.input().modifiers().shift;
    for (const PointerEvent& e : ptr.events()) {
      if (e.kind == PointerEvent::Kind::Pressed && e.button == PointerButton::Primary &&
          r.has_focus && r.interact_rect.contains(e.pos)) {
        std::size_t ci = char_at(e.pos);
        st.sel.cursor = ci;
        if (!shift) st.sel.anchor = ci;
      }
    }
    if (r.dragged && ptr.hover_pos()) st.sel.cursor = char_at(*ptr.hover_pos());
    if (r.double_clicked) {
      std::u32string cs = decode(text);
      std::size_t ci = st.sel.cursor;
      std::size_t a = ci < cs.size() && is_word_char(cs[ci]) ? word_start(cs, ci + 1) : ci;
      st.sel = {word_end(cs, a), a};
    }
    if (r.triple_clicked) st.sel = {g->num_chars, 0};
  }

  if (r.has_focus && ui.is_enabled()) {
    std::vector<Event>& events = ctx.input_mut().events_mut();
    for (std::size_t i = 0; i < events.size();) {
      bool taken = true;
      const Event& ev = events[i];
      if (const auto* t = std::get_if<event::Text>(&ev)) {
        std::string s = clean_input(t->text, multiline_);
        if (!s.empty()) ed.replace_selection(s, K::Typing);
      } else if (std::get_if<event::Copy>(&ev)) {
        if (st.sel.has_selection() && !password_) ctx.copy_text(ed.selected());
      } else if (std::get_if<event::Cut>(&ev)) {
        if (st.sel.has_selection() && !password_) {
          ctx.copy_text(ed.selected());
          ed.replace_selection({}, K::Other);
        }
      } else if (const auto* p = std::get_if<event::Paste>(&ev)) {
        std::string s = clean_input(p->text, multiline_);
        if (!s.empty()) ed.replace_selection(s, K::Other);
      } else if (const auto* ime = std::get_if<event::Ime>(&ev)) {
        switch (ime->kind) {
          case event::Ime::Kind::Preedit:
            st.preedit = clean_input(ime->text, false);
            break;
          case event::Ime::Kind::Commit: {
            st.preedit.clear();
            std::string s = clean_input(ime->text, multiline_);
            if (!s.empty()) ed.replace_selection(s, K::Other);
            break;
          }
          case event::Ime::Kind::Enabled:
          case event::Ime::Kind::Disabled:
            st.preedit.clear();
            break;
        }
      } else if (const auto* k = std::get_if<event::KeyEvent>(&ev); k && k->pressed) {
        base::Arc<Galley> cur = layout({}, 0);
        clamp_sel(*cur);
        const Modifiers m = k->modifiers;
        const bool word = m.command || m.ctrl || m.alt;
        const std::size_t n = cur->num_chars;
        auto move_to = [&](std::size_t ci) {
          st.sel.cursor = ci;
          if (!m.shift) st.sel.anchor = ci;
        };
        switch (k->key) {
          case Key::Tab:
            taken = tab_inserts_ && !m.any();
            if (taken) ed.replace_selection("\t", K::Typing);
            break;
          case Key::Enter:
            taken = multiline_ && !m.command && !m.ctrl && !m.alt;
            if (taken) {
              ed.replace_selection("\n", K::Typing);
            } else if (!multiline_ && m.is_none()) {
              ctx.surrender_focus(id);
            }
            break;
          case Key::Escape:
            taken = false;
            ctx.surrender_focus(id);
            break;
          case Key::Backspace:
          case Key::Delete: {
            if (!st.sel.has_selection()) {
              std::u32string cs = word ? decode(text) : std::u32string();
              if (k->key == Key::Backspace) {
                st.sel.anchor =
                    word ? word_start(cs, st.sel.cursor) : cur->prev_cursor(st.sel.cursor);
              } else {
                st.sel.anchor =
                    word ? word_end(cs, st.sel.cursor) : cur->next_cursor(st.sel.cursor);
              }
            }
            ed.replace_selection({}, K::Deleting);
            break;
          }
          case Key::ArrowLeft:
          case Key::ArrowRight: {
            const bool left = k->key == Key::ArrowLeft;
            if (st.sel.has_selection() && !m.shift) {
              move_to(left ? st.sel.min() : st.sel.max());
            } else if (word) {
              std::u32string cs = decode(text);
              move_to(
                  cur->snap(left ? word_start(cs, st.sel.cursor) : word_end(cs, st.sel.cursor)));
            } else {
              move_to(left ? cur->prev_cursor(st.sel.cursor) : cur->next_cursor(st.sel.cursor));
            }
            break;
          }
          case Key::ArrowUp:
          case Key::ArrowDown: {
            if (!multiline_) {
              move_to(k->key == Key::ArrowUp ? 0 : n);
              break;
            }
            Rect c = cur->pos_from_char(st.sel.cursor);
            const bool up = k->key == Key::ArrowUp;
            if (up && c.min.y <= cur->rect.min.y) {
              move_to(0);
            } else if (!up && c.max.y >= cur->rect.max.y) {
              move_to(n);
            } else {
              float y = up ? c.min.y - c.height() * 0.5f : c.max.y + c.height() * 0.5f;
              move_to(cur->char_from_pos({c.min.x, y}));
            }
            break;
          }
          case Key::Home:
          case Key::End: {
            const bool home = k->key == Key::Home;
            const Row* row = row_of(*cur, st.sel.cursor);
            if (m.command || m.ctrl || !row) {
              move_to(home ? 0 : n);
            } else {
              move_to(home ? row->char_start : cur->snap(row_last(*row)));
            }
            break;
          }
          case Key::A:
            taken = m.command || m.ctrl;
            if (taken) st.sel = {n, 0};
            break;
          case Key::Z:
            taken = m.command || m.ctrl;
            if (taken) m.shift ? ed.redo() : ed.undo();
            break;
          case Key::Y:
            taken = m.command || m.ctrl;
            if (taken) ed.redo();
            break;
          default:
            taken = false;
            break;
        }
      } else {
        taken = false;
      }
      if (taken) {
        events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  // Enter or Escape may have given the focus up.
  if (r.has_focus && !ctx.has_focus(id)) {
    r.has_focus = false;
    r.lost_focus = !r.gained_focus;
    r.gained_focus = false;
  }
  if (!r.has_focus) st.preedit.clear();

  // What is drawn: the text with the composition at the cursor.
  g = layout({}, 0);
  clamp_sel(*g);
  const std::size_t preedit_chars = base::utf8_count_chars(st.preedit);
  base::Arc<Galley> shown = preedit_chars ? layout(st.preedit, st.sel.cursor) : g;
  const std::size_t caret_char = st.sel.cursor + preedit_chars;
  // One line scrolls sideways to keep the caret in view.
  if (!multiline_) {
    const float caret_x = shown->pos_from_char(caret_char).min.x;
    if (caret_x - st.scroll_x > inner_width) st.scroll_x = caret_x - inner_width;
    if (caret_x < st.scroll_x) st.scroll_x = caret_x;
    st.scroll_x = std::clamp(st.scroll_x, 0.0f, std::max(shown->rect.width() - inner_width, 0.0f));
    if (!r.has_focus) st.scroll_x = 0.0f;
  }
  galley_pos = {inner.min.x - st.scroll_x, inner.min.y};

  Painter painter = ui.painter().with_clip_rect(r.rect);
  if (frame_) {
    Stroke outline = r.has_focus ? vis.selection.stroke
                     : r.hovered ? vis.hovered.bg_stroke
                                 : vis.noninteractive.bg_stroke;
    painter.rect(r.rect, vis.noninteractive.corner_radius, vis.extreme_bg_color, outline,
                 StrokeKind::Inside);
  }
  Painter text_painter = painter.with_clip_rect(r.rect.shrink(1.0f));
  if (r.has_focus && st.sel.has_selection()) {
    const std::size_t lo = st.sel.min(), hi = st.sel.max();
    for (const Row& row : g->rows) {
      const std::size_t a = std::max(lo, row.char_start), b = std::min(hi, row_last(row));
      if (a > b || (a == b && !(row.ends_with_newline && hi > row_last(row)))) continue;
      float x0 = g->pos_from_char(a).min.x, x1 = g->pos_from_char(b).min.x;
      if (x1 < x0) std::swap(x0, x1);
      if (hi > row_last(row) && row.ends_with_newline) x1 += row_height * 0.25f;
      text_painter.rect_filled(
          Rect::from_min_max({galley_pos.x + x0, galley_pos.y + row.rect.min.y},
                             {galley_pos.x + x1, galley_pos.y + row.rect.max.y}),
          {}, vis.selection.bg_fill);
    }
  }
  if (text.empty() && st.preedit.empty() && !hint_.empty()) {
    text_painter.galley(galley_pos,
                        ctx.layout(LayoutJob::simple(hint_, font, vis.weak_text_color, wrap)),
                        vis.weak_text_color);
  } else {
    text_painter.galley(galley_pos, shown, text_color);
  }
  if (preedit_chars) {
    // The composition is underlined, row by row.
    const std::size_t a = st.sel.cursor, b = caret_char;
    for (const Row& row : shown->rows) {
      const std::size_t ra = std::max(a, row.char_start), rb = std::min(b, row_last(row));
      if (ra >= rb) continue;
      float x0 = shown->pos_from_char(ra).min.x, x1 = shown->pos_from_char(rb).min.x;
      if (x1 < x0) std::swap(x0, x1);
      const float y = galley_pos.y + row.rect.max.y - 1.0f;
      text_painter.hline(galley_pos.x + x0, galley_pos.x + x1, y, {1.0f, text_color});
    }
  }
  TextEditOutput out;
  if (r.has_focus) {
    Rect c = shown->pos_from_char(caret_char);
    out.caret_rect = Rect::from_min_max(galley_pos + Vec2{c.min.x, c.min.y},
                                        galley_pos + Vec2{c.min.x, c.max.y});
    const float w = vis.text_cursor.width;
    text_painter.rect_filled(
        Rect::from_min_max({out.caret_rect.min.x - w * 0.5f, out.caret_rect.min.y},
                           {out.caret_rect.min.x + w * 0.5f, out.caret_rect.max.y}),
        {}, vis.text_cursor.color);
    ctx.set_ime(ImeOutput{r.rect, out.caret_rect});
  }

  if (ed.changed) r.mark_changed();
  WidgetInfo info(WidgetRole::TextEdit);
  info.with_enabled(ui.is_enabled()).with_label(label_.value_or(hint_));
  info.with_text_value(password_ ? std::string() : text);
  ctx.widget_info(r, std::move(info));

  out.response = r;
  out.galley = shown;
  out.galley_pos = galley_pos;
  out.cursor = st.sel;
  out.text_changed = ed.changed;
  return out;
}

}  // namespace vexil::ui
