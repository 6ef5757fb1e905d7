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
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::engine {
namespace {

constexpr std::size_t kMaxCellChars = 32'767;
constexpr std::size_t kMaxReplaceBytes = 4 * kMaxCellChars;
constexpr std::uint64_t kMaxReplaceTotalBytes = 268'435'456;
constexpr std::size_t kMaxPythonCodeChars = 8'192;

using Token = WildcardProgram::Token;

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

WildcardProgram::WildcardProgram(std::string_view pattern) {
  tokens_ = compile_pattern(pattern);
  const std::size_t k = tokens_.size();
  words_ = (k + 1 + 63) / 64;
  star_.assign(words_, 0);
  any_.assign(words_, 0);
  std::unordered_map<char32_t, std::size_t> frequency;
  for (std::size_t i = 0; i < k; ++i) {
    if (!tokens_[i].escaped && tokens_[i].ch == U'*')
      set_bit(star_, i);
    else if (!tokens_[i].escaped && tokens_[i].ch == U'?')
      set_bit(any_, i);
    else
      ++frequency[tokens_[i].ch];
  }
  // The most frequent literal characters keep a mask; the rest are rebuilt when read.
  std::vector<std::pair<char32_t, std::size_t>> by_count(frequency.begin(), frequency.end());
  std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  ascii_slot_.fill(kNoMask);
  for (const auto& [c, n] : by_count) {
    (void)n;
    if (cached_.size() / words_ >= kMaxCachedLiteralMasks) {
      uncached_.push_back(c);
      continue;
    }
    const std::size_t slot = cached_.size() / words_;
    cached_.resize(cached_.size() + words_, 0);
    literal_mask(c, std::span(cached_).subspan(slot * words_, words_));
    if (c < 128)
      ascii_slot_[c] = std::uint32_t(slot);
    else
      other_slot_.emplace(c, slot);
  }
  std::sort(uncached_.begin(), uncached_.end());
  scratch_.assign(words_, 0);
  state_.assign(words_, 0);
  next_.assign(words_, 0);
  empty_.assign(words_, 0);
}

void WildcardProgram::literal_mask(char32_t c, std::span<std::uint64_t> into) const {
  std::fill(into.begin(), into.end(), 0);
  for (std::size_t i = 0; i < tokens_.size(); ++i)
    if (tokens_[i].ch == c && (tokens_[i].escaped || (c != U'*' && c != U'?')))
      into[i / 64] |= std::uint64_t(1) << (i % 64);
}

const std::uint64_t* WildcardProgram::mask_of(char32_t c) {
  std::uint32_t slot = kNoMask;
  if (c < 128) {
    slot = ascii_slot_[c];
  } else if (auto it = other_slot_.find(c); it != other_slot_.end()) {
    slot = std::uint32_t(it->second);
  } else if (std::binary_search(uncached_.begin(), uncached_.end(), c)) {
    literal_mask(c, scratch_);
    return scratch_.data();
  }
  return slot == kNoMask ? empty_.data() : cached_.data() + std::size_t(slot) * words_;
}

bool WildcardProgram::matches(std::string_view text) {
  const std::size_t k = tokens_.size();
  auto close = [&](Bits& s) {
    for (std::size_t i = 0; i < k; ++i)
      if (get_bit(s, i) && get_bit(star_, i)) set_bit(s, i + 1);
  };
  std::fill(state_.begin(), state_.end(), 0);
  set_bit(state_, 0);
  close(state_);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::utf8_next(text, pos);
    const std::uint64_t* lit = mask_of(c);
    std::uint64_t carry = 0;
    bool live = false;
    for (std::size_t w = 0; w < words_; ++w) {
      const std::uint64_t moved = state_[w] & (any_[w] | lit[w]);
      next_[w] = (state_[w] & star_[w]) | (moved << 1) | carry;
      carry = moved >> 63;
      live = live || next_[w] != 0;
    }
    if (!live) return false;
    state_.swap(next_);
    close(state_);
  }
  return get_bit(state_, k);
}

bool wildcard_match(std::string_view text, std::string_view pattern) {
  return WildcardProgram(pattern).matches(text);
}

CellMatcher::CellMatcher(std::string_view what, bool match_case, bool whole_cell)
    : match_case_(match_case) {
  const std::string folded = match_case ? std::string(what) : fold(what);
  const bool wild = folded.find_first_of("*?") != std::string::npos;
  if (!wild) {
    needle_ = folded;
    kind_ = whole_cell ? Kind::Equal : Kind::Contains;
    return;
  }
  const std::string pattern = whole_cell ? folded : "*" + folded + "*";
  // Stars only at the ends around literal characters read as a plain comparison, which spares
  // the automaton for the commonest searches ("*foo*", "foo*").
  const std::vector<Token> tokens = compile_pattern(pattern);
  auto is_star = [](const Token& t) { return !t.escaped && t.ch == U'*'; };
  std::size_t first = 0, last = tokens.size();
  const bool lead = first < last && is_star(tokens[first]);
  if (lead) ++first;
  const bool trail = first < last && is_star(tokens[last - 1]);
  if (trail) --last;
  bool literal = true;
  std::string needle;
  for (std::size_t i = first; i < last && literal; ++i) {
    // The automaton reads malformed bytes as U+FFFD, which bytes alone cannot reproduce.
    if ((!tokens[i].escaped && (tokens[i].ch == U'*' || tokens[i].ch == U'?')) ||
        tokens[i].ch == 0xFFFD)
      literal = false;
    else
      base::utf8_append(needle, tokens[i].ch);
  }
  if (literal) {
    needle_ = std::move(needle);
    kind_ = lead && trail ? Kind::Contains
            : lead        ? Kind::Suffix
            : trail       ? Kind::Prefix
                          : Kind::Equal;
    return;
  }
  kind_ = Kind::Wildcard;
  program_.emplace(pattern);
}

bool CellMatcher::operator()(std::string_view text) {
  if (!match_case_) {
    // Full case folding maps each character on its own, so characters fold one by one, ASCII
    // inline and the others through a small cache, instead of converting every text whole.
    folded_.clear();
    std::size_t i = 0;
    while (i < text.size()) {
      const char b = text[i];
      if (static_cast<unsigned char>(b) < 0x80) {
        folded_.push_back(b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
        ++i;
        continue;
      }
      const std::size_t start = i;
      const char32_t c = base::utf8_next(text, i);
      const std::string_view bytes = text.substr(start, i - start);
      if (c == 0xFFFD) {
        folded_ += base::case_fold(bytes);
        continue;
      }
      auto it = fold_cache_.find(c);
      if (it == fold_cache_.end()) {
        if (fold_cache_.size() >= kMaxFoldCache) fold_cache_.clear();
        it = fold_cache_.emplace(c, base::case_fold(bytes)).first;
      }
      folded_ += it->second;
    }
    text = folded_;
  }
  switch (kind_) {
    case Kind::Equal:
      return text == needle_;
    case Kind::Contains:
      return text.find(needle_) != std::string_view::npos;
    case Kind::Prefix:
      return text.starts_with(needle_);
    case Kind::Suffix:
      return text.ends_with(needle_);
    case Kind::Wildcard:
      return program_->matches(text);
  }
  return false;
}

bool cell_text_matches(std::string_view text, std::string_view what, bool match_case,
                       bool whole_cell) {
  return CellMatcher(what, match_case, whole_cell)(text);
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

// The cell's source text, borrowed where the cell holds it and built into `buffer` otherwise.
std::string_view source_text(const model::Cell& cell, std::string& buffer) {
  if (cell.py) return cell.py->code;
  if (cell.value.is_text() && !cell.formula) return cell.value.as_text();
  buffer = model::cell_source_text(cell);
  return buffer;
}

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
  CellMatcher matcher(*what, match_case, whole);
  std::string text;
  // Most text cells show as they are stored; which styles' formats do that is decided once each,
  // so those cells are matched without formatting a copy of their text.
  const auto& styles = wb.styles.styles();
  std::vector<std::int8_t> shows_text_verbatim(styles.size(), -1);
  auto verbatim = [&](std::uint32_t style) {
    if (style >= shows_text_verbatim.size()) return false;
    std::int8_t& known = shows_text_verbatim[style];
    if (known < 0) {
      static constexpr std::string_view kProbe = "\x01probe";
      const numfmt::FormattedText shown =
          numfmt::format_cell_value(core::Value::text(std::string(kProbe)),
                                    display::number_format_cache(styles[style].num_fmt.view()),
                                    wb.date_system == model::DateSystem::D1904, false);
      known = shown.text == kProbe && !shown.fill_char ? 1 : 0;
    }
    return known == 1;
  };
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    if (within != Within::Workbook && si != active) continue;
    const model::Sheet& s = *wb.sheets[si];
    const std::size_t first = matches.size();
    model::cell_store_for_each(
        s.cells, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if (within == Within::Selection && !in_selection(d->selection, row, col)) return;
          if (!cell.formula && cell.value.is_text() && verbatim(cell.style)) {
            const std::string_view stored = cell.value.as_text();
            if (matcher(stored)) matches.push_back({si, row, col, std::string(stored)});
            return;
          }
          if (!values_mode && cell.formula && !display::is_formula_hidden(wb, s, row, col)) {
            text.assign("=");
            text += cell.formula->text;
          } else {
            text = display::cell_display_text(wb, s, row, col);
          }
          if (matcher(text)) matches.push_back({si, row, col, text});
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
  CellMatcher matcher(*what, match_case, whole);
  std::string buffer;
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
        const std::string_view text = source_text(cell, buffer);
        if (!matcher(text)) return;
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
