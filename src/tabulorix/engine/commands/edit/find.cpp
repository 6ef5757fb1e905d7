#include "tabulorix/engine/commands/edit/find.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/edit/entry.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/formula_text.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

constexpr std::size_t kMaxCellChars = 32'767;
constexpr std::size_t kMaxReplaceBytes = 4 * kMaxCellChars;
constexpr std::uint64_t kMaxReplaceTotalBytes = 268'435'456;
constexpr std::size_t kMaxPythonCodeChars = 8'192;
constexpr std::size_t kMaxCachedLiteralMasks = 256;

struct Token {
  char32_t ch;
  bool escaped;
};

std::vector<Token> compile_pattern(std::string_view pattern) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char32_t c = base::utf8_next(pattern, i);
    if (c == U'~') {
      if (i >= pattern.size()) break;  // a final tilde is dropped
      out.push_back({base::utf8_next(pattern, i), true});
      continue;
    }
    if (c == U'*' && !out.empty() && out.back().ch == U'*' && !out.back().escaped) continue;
    out.push_back({c, false});
  }
  return out;
}

using Bits = std::vector<std::uint64_t>;

void set_bit(Bits& b, std::size_t i) { b[i / 64] |= std::uint64_t(1) << (i % 64); }
bool get_bit(const Bits& b, std::size_t i) { return (b[i / 64] >> (i % 64)) & 1; }

// ASCII folds to its lower case, which spares the full mapping for most cells.
std::string fold(std::string_view s) {
  return base::is_ascii(s) ? base::ascii_to_lower(s) : base::case_fold(s);
}

std::string a1(std::uint32_t row, std::uint32_t col) { return core::cell_to_a1({row, col}); }

}  // namespace

bool wildcard_match(std::string_view text, std::string_view pattern) {
  const std::vector<Token> tokens = compile_pattern(pattern);
  const std::size_t k = tokens.size();
  const std::size_t words = (k + 1 + 63) / 64;
  Bits star(words), any(words);
  std::unordered_map<char32_t, std::size_t> frequency;
  for (std::size_t i = 0; i < k; ++i) {
    if (!tokens[i].escaped && tokens[i].ch == U'*')
      set_bit(star, i);
    else if (!tokens[i].escaped && tokens[i].ch == U'?')
      set_bit(any, i);
    else
      ++frequency[tokens[i].ch];
  }
  // The most frequent literal characters keep a mask; the rest are rebuilt when read.
  std::vector<std::pair<char32_t, std::size_t>> by_count(frequency.begin(), frequency.end());
  std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  auto literal_mask = [&](char32_t c, Bits& into) {
    std::fill(into.begin(), into.end(), 0);
    for (std::size_t i = 0; i < k; ++i)
      if (tokens[i].ch == c && (tokens[i].escaped || (c != U'*' && c != U'?'))) set_bit(into, i);
  };
  std::unordered_map<char32_t, Bits> cached;
  for (std::size_t i = 0; i < by_count.size() && i < kMaxCachedLiteralMasks; ++i) {
    Bits m(words);
    literal_mask(by_count[i].first, m);
    cached.emplace(by_count[i].first, std::move(m));
  }
  Bits scratch(words), state(words), next(words), empty_mask(words);
  auto close = [&](Bits& s) {
    for (std::size_t i = 0; i < k; ++i)
      if (get_bit(s, i) && get_bit(star, i)) set_bit(s, i + 1);
  };
  set_bit(state, 0);
  close(state);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::utf8_next(text, pos);
    const Bits* lit = &empty_mask;
    if (auto it = cached.find(c); it != cached.end()) {
      lit = &it->second;
    } else if (frequency.contains(c)) {
      literal_mask(c, scratch);
      lit = &scratch;
    }
    std::uint64_t carry = 0;
    bool live = false;
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t moved = state[w] & (any[w] | (*lit)[w]);
      next[w] = (state[w] & star[w]) | (moved << 1) | carry;
      carry = moved >> 63;
      live = live || next[w] != 0;
    }
    if (!live) return false;
    state.swap(next);
    close(state);
  }
  return get_bit(state, k);
}

bool cell_text_matches(std::string_view text, std::string_view what, bool match_case,
                       bool whole_cell) {
  std::string t, w;
  if (!match_case) {
    t = fold(text);
    w = fold(what);
    text = t;
    what = w;
  }
  const bool wild = what.find_first_of("*?") != std::string_view::npos;
  if (!wild) return whole_cell ? text == what : text.find(what) != std::string_view::npos;
  if (whole_cell) return wildcard_match(text, what);
  return wildcard_match(text, "*" + std::string(what) + "*");
}

std::optional<std::string> replace_text_exact(std::string_view text, std::string_view what,
                                              std::string_view with, std::size_t max_bytes) {
  std::string out;
  std::size_t from = 0;
  if (what.empty()) return std::string(text);
  for (;;) {
    const std::size_t hit = text.find(what, from);
    const std::size_t upto = hit == std::string_view::npos ? text.size() : hit;
    if (out.size() + (upto - from) > max_bytes) return std::nullopt;
    out.append(text.substr(from, upto - from));
    if (hit == std::string_view::npos) break;
    if (out.size() + with.size() > max_bytes) return std::nullopt;
    out.append(with);
    from = hit + what.size();
  }
  return out;
}

namespace {

// Folding that keeps each character as one character of the same UTF-8 length lets positions in
// the folded text address the stored text.
bool fold_keeps_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(s, i);
    const std::string one(s.substr(start, i - start));
    const std::string folded = fold(one);
    std::size_t j = 0;
    if (folded.empty()) return false;
    const char32_t f = base::utf8_next(folded, j);
    (void)f;
    (void)c;
    if (j != folded.size() || folded.size() != one.size()) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> replace_text_ignoring_case(std::string_view text, std::string_view what,
                                                      std::string_view with,
                                                      std::size_t max_bytes) {
  if (!fold_keeps_length(text) || !fold_keeps_length(what))
    return replace_text_exact(text, what, with, max_bytes);
  const std::string ft = fold(text);
  const std::string fw = fold(what);
  if (fw.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t hit = ft.find(fw, from);
    const std::size_t upto = hit == std::string::npos ? text.size() : hit;
    if (out.size() + (upto - from) > max_bytes) return std::nullopt;
    out.append(text.substr(from, upto - from));
    if (hit == std::string::npos) break;
    if (out.size() + with.size() > max_bytes) return std::nullopt;
    out.append(with);
    from = hit + fw.size();
  }
  return out;
}

namespace {

enum class Within : std::uint8_t { Sheet, Workbook, Selection };

Within within_of(const base::json::Value& params) {
  auto w = param_str(params, "within");
  if (w && *w == "workbook") return Within::Workbook;
  if (w && *w == "selection") return Within::Selection;
  return Within::Sheet;
}

bool in_selection(const Selection& sel, std::uint32_t row, std::uint32_t col) {
  for (const core::RangeRef& r : sel.ranges)
    if (model::range_contains(r, row, col)) return true;
  return false;
}

struct FindMatch {
  std::size_t sheet;
  std::uint32_t row;
  std::uint32_t col;
  std::string text;
};

std::expected<std::string, CommandError> required_what(const base::json::Value& params,
                                                       std::string_view id) {
  auto what = param_str(params, "what");
  if (!what || what->empty())
    return std::unexpected(CommandError::invalid_params(std::string(id), "missing `what`"));
  return std::string(*what);
}

}  // namespace

CommandResult edit_find(EngineState& engine, const base::json::Value& params) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto what = required_what(params, "edit.find");
  if (!what) return std::unexpected(what.error());
  const bool match_case = param_bool(params, "matchCase").value_or(false);
  const bool whole = param_bool(params, "wholeCell").value_or(false);
  const auto look_in = param_str(params, "lookIn");
  const bool values_mode = look_in && *look_in == "values";
  const bool by_columns = param_bool(params, "byColumns").value_or(false);
  const bool all = param_bool(params, "all").value_or(false);
  const Within within = within_of(params);
  const model::Workbook& wb = *d->workbook;
  const std::size_t active = snapshot_active_sheet(wb);
  std::vector<FindMatch> matches;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    if (within != Within::Workbook && si != active) continue;
    const model::Sheet& s = *wb.sheets[si];
    const std::size_t first = matches.size();
    model::cell_store_for_each(
        s.cells, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if (within == Within::Selection && !in_selection(d->selection, row, col)) return;
          std::string text;
          if (!values_mode && cell.formula && !display::is_formula_hidden(wb, s, row, col))
            text = model::cell_source_text(cell);
          else
            text = display::cell_display_text(wb, s, row, col);
          if (cell_text_matches(text, *what, match_case, whole))
            matches.push_back({si, row, col, std::move(text)});
        });
    if (by_columns)
      std::stable_sort(matches.begin() + std::ptrdiff_t(first), matches.end(),
                       [](const FindMatch& a, const FindMatch& b) {
                         return std::pair(a.col, a.row) < std::pair(b.col, b.row);
                       });
  }
  if (matches.empty())
    return std::unexpected(
        CommandError::message("We couldn't find what you were looking for: " + *what));
  base::json::Object out;
  out.set("count", base::json::Value::u64(matches.size()));
  if (all) {
    base::json::Array results;
    for (const FindMatch& m : matches) {
      base::json::Object o;
      o.set("sheet", wb.sheets[m.sheet]->name);
      o.set("cell", a1(m.row, m.col));
      o.set("value", m.text);
      results.push_back(base::json::Value(std::move(o)));
    }
    out.set("results", base::json::Value(std::move(results)));
    return base::json::Value(std::move(out));
  }
  const core::CellRef cur = d->selection.active;
  const FindMatch* chosen = &matches.front();
  for (const FindMatch& m : matches) {
    const bool after =
        m.sheet > active ||
        (m.sheet == active && (by_columns ? std::pair(m.col, m.row) > std::pair(cur.col, cur.row)
                                          : std::pair(m.row, m.col) > std::pair(cur.row, cur.col)));
    if (after) {
      chosen = &m;
      break;
    }
  }
  if (chosen->sheet != active) set_active_sheet(*d, chosen->sheet);
  const core::CellRef hit{chosen->row, chosen->col};
  if (within == Within::Selection)
    d->selection.active = hit;
  else
    d->selection = single_cell_selection(hit);
  out.set("cell", a1(chosen->row, chosen->col));
  out.set("sheet", base::json::Value::u64(chosen->sheet));
  out.set("value", chosen->text);
  return base::json::Value(std::move(out));
}

CommandResult edit_replace(EngineState& engine, const base::json::Value& params) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto what = required_what(params, "edit.replace");
  if (!what) return std::unexpected(what.error());
  const std::string with(param_str(params, "with").value_or(""));
  const bool match_case = param_bool(params, "matchCase").value_or(false);
  const bool whole = param_bool(params, "wholeCell").value_or(false);
  const bool all = param_bool(params, "all").value_or(true);
  const Within within = within_of(params);
  const Selection selection = d->selection;
  std::uint64_t replaced = 0, skipped = 0;
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    const std::size_t active = snapshot_active_sheet(ctx.workbook);
    std::uint64_t total = 0;
    for (std::size_t si = 0; si < ctx.workbook.sheets.size(); ++si) {
      if (within != Within::Workbook && si != active) continue;
      // Decide every rewrite on the snapshot, then write.
      const base::Arc<model::Sheet> before = ctx.workbook.sheets[si];
      struct Rewrite {
        std::uint32_t row, col;
        std::string text;
        bool python;
      };
      std::vector<Rewrite> rewrites;
      std::optional<CommandError> failure;
      model::cell_store_for_each(before->cells, [&](std::uint32_t row, std::uint32_t col,
                                                    const model::Cell& cell) {
        if (failure) return;
        // With all false only the active cell of the active sheet is tried.
        if (!all && (si != active || row != selection.active.row || col != selection.active.col))
          return;
        if (within == Within::Selection && !in_selection(selection, row, col)) return;
        if ((cell.formula || cell.py) &&
            display::is_formula_hidden(ctx.workbook, *before, row, col))
          return;
        if (before->cell_pictures.contains(core::CellRef{row, col})) return;
        const std::string text = model::cell_source_text(cell);
        if (!cell_text_matches(text, *what, match_case, whole)) return;
        std::optional<std::string> next;
        if (whole)
          next = with.size() > kMaxReplaceBytes ? std::nullopt : std::optional(with);
        else if (match_case)
          next = replace_text_exact(text, *what, with, kMaxReplaceBytes);
        else
          next = replace_text_ignoring_case(text, *what, with, kMaxReplaceBytes);
        if (!next || base::utf8_count_chars(*next) > kMaxCellChars) {
          failure = CommandError::message("The replacement makes the text of " + a1(row, col) +
                                          " too long.");
          return;
        }
        if (__builtin_add_overflow(total, next->size(), &total)) total = UINT64_MAX;
        if (total > kMaxReplaceTotalBytes) {
          failure = CommandError::message(
              "The replacements make too much text. Replace in a smaller range.");
          return;
        }
        rewrites.push_back({row, col, std::move(*next), bool(cell.py)});
      });
      if (failure) return std::unexpected(*failure);
      for (Rewrite& r : rewrites) {
        const model::Cell* old = model::cell_store_get(before->cells, r.row, r.col);
        if (r.python) {
          std::string code = model::normalize_line_endings(r.text);
          if (code == old->py->code) continue;
          if (base::utf8_count_chars(code) > kMaxPythonCodeChars) {
            ++skipped;
            continue;
          }
          model::Cell c = *old;
          c.value = core::Value::error(core::ErrorKind::Blocked);
          c.formula = {};
          model::PyCode py{std::move(code), old->py->object, std::nullopt, false};
          c.py = base::make_arc<model::PyCode>(std::move(py));
          model::set_cell(model::sheet_make_mut(ctx.workbook, si), r.row, r.col, std::move(c));
          ctx.changed_cells.push_back(ChangedCell{si, r.row, r.col});
          ++replaced;
          continue;
        }
        ++replaced;
        // An unchanged text is not typed again: typing "00123" back would make it a number.
        if (r.text == model::cell_source_text(*old)) continue;
        auto typed = parse_cell_input(r.text, si, r.row, r.col, ctx.workbook);
        std::optional<model::Cell> cell;
        if (typed) {
          cell = std::move(*typed);
        } else {
          // A text that no longer parses as a formula is kept as text, in the cell's own style.
          cell = model::Cell{core::Value::text(r.text), {}, old->style, {}};
        }
        model::Sheet& w = model::sheet_make_mut(ctx.workbook, si);
        if (cell)
          model::set_cell(w, r.row, r.col, std::move(*cell));
        else
          model::remove_cell(w, r.row, r.col);
        ctx.changed_cells.push_back(ChangedCell{si, r.row, r.col});
      }
    }
    return base::json::Value();
  });
  if (!done) return done;
  base::json::Object out;
  out.set("replaced", base::json::Value::u64(replaced));
  if (skipped) out.set("skipped", base::json::Value::u64(skipped));
  return base::json::Value(std::move(out));
}

}  // namespace tabulorix::engine
