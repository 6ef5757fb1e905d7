#include "tabulorix/engine/commands/fill/flash_fill.h"

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

constexpr std::size_t kMaxLearningSteps = 64;
constexpr std::uint32_t kMaxBlockSpan = 1'000'000;

bool is_word_char(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
  return base::is_alphabetic(c) || base::is_numeric(c);
}

std::string_view first_char(std::string_view word) {
  std::size_t i = 0;
  (void)base::utf8_next(word, i);
  return word.substr(0, i);
}

std::optional<std::string_view> word_at(const std::vector<std::string_view>& words,
                                        std::int32_t index) {
  const std::int64_t c = std::int64_t(words.size());
  if (index >= 0) return index < c ? std::optional(words[std::size_t(index)]) : std::nullopt;
  return -std::int64_t(index) <= c ? std::optional(words[std::size_t(c + index)]) : std::nullopt;
}

FlashFillPattern learn(std::string_view input, std::string_view output, bool from_end) {
  const std::vector<std::string_view> words = split_words(input);
  const std::int32_t n = std::int32_t(words.size());
  auto index_of = [&](std::size_t i) { return from_end ? std::int32_t(i) - n : std::int32_t(i); };
  FlashFillPattern pattern;
  std::string_view rest = output;
  constexpr TextCase kTokenCases[] = {TextCase::Unchanged, TextCase::Upper, TextCase::Lower,
                                      TextCase::Capitalize};
  constexpr TextCase kInitialCases[] = {TextCase::Unchanged, TextCase::Upper, TextCase::Lower};
  for (std::size_t step = 0; step < kMaxLearningSteps && !rest.empty(); ++step) {
    FlashToken best;
    bool found = false;
    std::size_t best_len = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
      for (TextCase c : kTokenCases) {
        const std::string t = apply_text_case(words[i], c);
        if (!t.empty() && t.size() > best_len && rest.starts_with(t)) {
          best = FlashToken{index_of(i), c};
          found = true;
          best_len = t.size();
        }
      }
    if (found) {
      pattern.emplace_back(std::in_place_type<FlashToken>, best);
      rest.remove_prefix(best_len);
      continue;
    }
    FlashInitial initial;
    bool found_initial = false;
    std::size_t initial_len = 0;
    for (std::size_t i = 0; i < words.size() && !found_initial; ++i)
      for (TextCase c : kInitialCases) {
        const std::string t = apply_text_case(first_char(words[i]), c);
        if (!t.empty() && rest.starts_with(t)) {
          initial = FlashInitial{index_of(i), c};
          found_initial = true;
          initial_len = t.size();
          break;
        }
      }
    if (found_initial) {
      pattern.emplace_back(std::in_place_type<FlashInitial>, initial);
      rest.remove_prefix(initial_len);
      continue;
    }
    std::size_t len = 0;
    (void)base::utf8_next(rest, len);
    if (!pattern.empty() && std::holds_alternative<FlashLiteral>(pattern.back()))
      std::get<FlashLiteral>(pattern.back()).text += rest.substr(0, len);
    else
      pattern.push_back(FlashLiteral{std::string(rest.substr(0, len))});
    rest.remove_prefix(len);
  }
  return pattern;
}

}  // namespace

std::string apply_text_case(std::string_view text, TextCase c) {
  switch (c) {
    case TextCase::Unchanged:
      return std::string(text);
    case TextCase::Lower:
      return base::to_lower(text);
    case TextCase::Upper:
      return base::to_upper(text);
    case TextCase::Capitalize: {
      if (text.empty()) return {};
      std::size_t i = 0;
      (void)base::utf8_next(text, i);
      return base::to_upper(text.substr(0, i)) + base::to_lower(text.substr(i));
    }
  }
  return std::string(text);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = base::utf8_next(text, i);
    if (is_word_char(c)) {
      if (start == std::string_view::npos) start = at;
    } else if (start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::optional<std::string> apply_flash_fill_pattern(const FlashFillPattern& pattern,
                                                    std::string_view text) {
  const std::vector<std::string_view> words = split_words(text);
  std::string out;
  for (const FlashFillPiece& piece : pattern) {
    if (const auto* l = std::get_if<FlashLiteral>(&piece)) {
      out += l->text;
    } else if (const auto* t = std::get_if<FlashToken>(&piece)) {
      auto w = word_at(words, t->index);
      if (!w) return std::nullopt;
      out += apply_text_case(*w, t->text_case);
    } else if (const auto* n = std::get_if<FlashInitial>(&piece)) {
      auto w = word_at(words, n->index);
      if (!w || w->empty()) return std::nullopt;
      out += apply_text_case(first_char(*w), n->text_case);
    }
  }
  return out;
}

std::vector<FlashFillPattern> flash_fill_candidates(std::string_view input,
                                                    std::string_view output) {
  return {learn(input, output, false), learn(input, output, true)};
}

std::uint64_t flash_fill_column(EditContext& ctx, std::size_t sheet, std::uint32_t row,
                                std::uint32_t col) {
  if (sheet >= ctx.workbook.sheets.size() || col == 0) return 0;
  const model::Sheet& s = *ctx.workbook.sheets[sheet];
  const std::uint32_t src = col - 1;
  auto filled = [&](std::uint32_t r) { return !model::cell_value(s, r, src).is_empty(); };
  std::uint32_t first = row, last = row;
  while (first > 0 && filled(first - 1)) --first;
  while (last < core::kLastRow && last - first < kMaxBlockSpan && filled(last + 1)) ++last;
  std::vector<std::pair<std::string, std::string>> examples;
  std::vector<std::pair<std::uint32_t, std::string>> to_fill;
  for (std::uint32_t r = first;; ++r) {
    std::string input = display::cell_display_text(ctx.workbook, s, r, src);
    if (model::cell_value(s, r, col).is_empty())
      to_fill.emplace_back(r, std::move(input));
    else
      examples.emplace_back(std::move(input), display::cell_display_text(ctx.workbook, s, r, col));
    if (r == last) break;
  }
  if (examples.empty()) return 0;
  std::optional<FlashFillPattern> chosen;
  for (FlashFillPattern& candidate :
       flash_fill_candidates(examples.front().first, examples.front().second)) {
    bool fits = true;
    for (const auto& [in, out] : examples)
      if (apply_flash_fill_pattern(candidate, in) != out) {
        fits = false;
        break;
      }
    if (fits) {
      chosen = std::move(candidate);
      break;
    }
  }
  if (!chosen) return 0;
  const std::uint32_t style = model::cell_style_index(s, first, col);
  std::vector<std::pair<std::uint32_t, std::string>> writes;
  for (auto& [r, input] : to_fill)
    if (auto text = apply_flash_fill_pattern(*chosen, input))
      writes.emplace_back(r, std::move(*text));
  if (writes.empty()) return 0;
  model::Sheet& w = model::sheet_make_mut(ctx.workbook, sheet);
  for (auto& [r, text] : writes) {
    model::set_cell(w, r, col, model::Cell{core::Value::text(text), {}, style, {}});
    ctx.changed_cells.push_back(ChangedCell{sheet, r, col});
  }
  return writes.size();
}

CommandResult edit_flash_fill(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const core::CellRef at = ranges->empty() ? core::CellRef{} : ranges->front().start;
  std::uint64_t count = 0;
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    count = flash_fill_column(ctx, *sheet, at.row, at.col);
    if (count == 0)
      return std::unexpected(CommandError::message(
          "We looked at all the data next to your selection and didn't see a pattern for filling "
          "in values for you."));
    return base::json::Value();
  });
  if (!done) return done;
  base::json::Object out;
  out.set("filled", base::json::Value::u64(count));
  return base::json::Value(std::move(out));
}

}  // namespace tabulorix::engine
