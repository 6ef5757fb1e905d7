#include "tabulorix/engine/cell_collectors.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

inline constexpr std::size_t kFirstAllocation = 4;

template <class T>
std::vector<T> new_list() {
  std::vector<T> out;
  out.reserve(kFirstAllocation);
  return out;
}

template <class Fn>
void walk(const model::Sheet& sheet, const core::RangeRef& rect, Fn&& fn) {
  model::walk_cells_in(sheet.cells, rect,
                       [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                         fn(r, c, cell);
                         return true;
                       });
}

bool inside(const core::RangeRef& rect, core::CellRef at) {
  return at.row >= rect.start.row && at.row <= rect.end.row && at.col >= rect.start.col &&
         at.col <= rect.end.col;
}

}  // namespace

std::vector<CellStyleItem> collect_cell_styles(const model::Sheet& sheet,
                                               const core::RangeRef& rect) {
  auto out = new_list<CellStyleItem>();
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    out.push_back({r, c, cell.style});
  });
  return out;
}

void project_cells_to_line(const model::Sheet& sheet, const core::RangeRef& rect, bool to_row,
                           std::uint32_t fixed, std::vector<CellPosition>& out) {
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
    out.push_back(to_row ? CellPosition{fixed, c} : CellPosition{r, fixed});
  });
}

void collect_styled_rows(const model::Sheet* sheet, std::uint32_t fixed,
                         std::vector<CellPosition>& out) {
  if (!sheet) return;
  for (const auto& [row, info] : sheet->rows)
    if (info.style) out.push_back({row, fixed});
}

std::vector<CellPosition> collect_merge_followers(const model::Sheet& sheet,
                                                  const core::RangeRef& rect,
                                                  core::CellRef anchor) {
  auto out = new_list<CellPosition>();
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
    if (r != anchor.row || c != anchor.col) out.push_back({r, c});
  });
  return out;
}

std::vector<SnapshotCell> snapshot_cells_for_clear(const model::Sheet& sheet,
                                                   const core::RangeRef& rect,
                                                   const SkipRows& skip) {
  auto out = new_list<SnapshotCell>();
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (!skip.contains(r)) out.push_back({r, c, cell});
  });
  return out;
}

std::vector<SheetCellItem> collect_spill_error_cells(const model::Sheet& sheet,
                                                     std::uint64_t sheet_index, std::uint32_t r1,
                                                     std::uint32_t c1) {
  auto out = new_list<SheetCellItem>();
  walk(sheet, core::RangeRef{{0, 0}, {r1, c1}},
       [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
         if (cell.formula && cell.value.is_error() &&
             cell.value.as_error() == core::ErrorKind::Spill)
           out.push_back({sheet_index, r, c});
       });
  return out;
}

std::vector<CellPosition> collect_note_and_link_keys(
    const std::map<core::CellRef, model::Comment>* comments,
    const std::map<core::CellRef, model::Hyperlink>* hyperlinks, const core::RangeRef& rect,
    const SkipRows& skip) {
  auto out = new_list<CellPosition>();
  auto take = [&](const auto& map) {
    for (auto it = map.lower_bound(rect.start); it != map.end() && it->first.row <= rect.end.row;
         ++it)
      if (inside(rect, it->first) && !skip.contains(it->first.row))
        out.push_back({it->first.row, it->first.col});
  };
  if (comments) take(*comments);
  if (hyperlinks) take(*hyperlinks);
  return out;
}

std::vector<CellPosition> collect_paste_targets(const model::Sheet* sheet,
                                                const core::RangeRef& rect) {
  auto out = new_list<CellPosition>();
  if (!sheet) return out;
  walk(*sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
    out.push_back({r, c});
  });
  for (auto it = sheet->cell_pictures.lower_bound(rect.start);
       it != sheet->cell_pictures.end() && it->first.row <= rect.end.row; ++it)
    if (inside(rect, it->first)) out.push_back({it->first.row, it->first.col});
  return out;
}

std::vector<ArrayFormulaCell> collect_array_formula_cells(const model::Sheet& sheet) {
  auto out = new_list<ArrayFormulaCell>();
  walk(sheet, model::kWholeStore, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (cell.formula && cell.formula->array) out.push_back({r, c, cell.formula});
  });
  return out;
}

std::vector<CellTextItem> collect_replace_candidates(const model::Workbook& workbook,
                                                     const model::Sheet& sheet,
                                                     const core::RangeRef& rect) {
  auto out = new_list<CellTextItem>();
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if ((cell.formula || cell.py) && display::is_formula_hidden(workbook, sheet, r, c)) return;
    if (sheet.cell_pictures.contains(core::CellRef{r, c}))
      out.push_back({r, c, {}});
    else
      out.push_back({r, c, model::cell_source_text(cell)});
  });
  return out;
}

namespace {

struct PatternChar {
  char32_t ch = 0;
  enum class Kind : std::uint8_t { Literal, Any, Many } kind = Kind::Literal;
};

std::vector<char32_t> chars_of(std::string_view text, bool fold) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = base::utf8_next(text, i);
    out.push_back(fold ? base::char_to_lower(c) : c);
  }
  return out;
}

// Greedy matching with one backtrack point per "*": at most text × pattern steps.
bool glob_match(const std::vector<PatternChar>& p, const std::vector<char32_t>& t) {
  std::size_t pi = 0, ti = 0;
  std::optional<std::size_t> star_p;
  std::size_t star_t = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi].kind == PatternChar::Kind::Many) {
      star_p = pi++;
      star_t = ti;
    } else if (pi < p.size() && (p[pi].kind == PatternChar::Kind::Any || p[pi].ch == t[ti])) {
      ++pi;
      ++ti;
    } else if (star_p) {
      pi = *star_p + 1;
      ti = ++star_t;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == PatternChar::Kind::Many) ++pi;
  return pi == p.size();
}

}  // namespace

bool find_text_matches(std::string_view cell_text, const FindSettings& settings) {
  const bool fold = !settings.match_case;
  const std::vector<char32_t> text = chars_of(cell_text, fold);
  const std::vector<char32_t> find = chars_of(settings.text, fold);
  const bool wildcard = settings.text.find_first_of("*?") != std::string::npos;
  if (!wildcard) {
    if (settings.whole_cell) return text == find;
    return std::search(text.begin(), text.end(), find.begin(), find.end()) != text.end();
  }
  std::vector<PatternChar> pattern;
  if (!settings.whole_cell) pattern.push_back({0, PatternChar::Kind::Many});
  for (std::size_t i = 0; i < find.size(); ++i) {
    if (find[i] == U'~' && i + 1 < find.size()) {
      pattern.push_back({find[++i], PatternChar::Kind::Literal});
    } else if (find[i] == U'*') {
      pattern.push_back({0, PatternChar::Kind::Many});
    } else if (find[i] == U'?') {
      pattern.push_back({0, PatternChar::Kind::Any});
    } else {
      pattern.push_back({find[i], PatternChar::Kind::Literal});
    }
  }
  if (!settings.whole_cell) pattern.push_back({0, PatternChar::Kind::Many});
  return glob_match(pattern, text);
}

std::vector<CellTextItem> collect_find_matches(const model::Workbook& workbook,
                                               const model::Sheet& sheet,
                                               const core::RangeRef& rect,
                                               const FindSettings& settings) {
  auto out = new_list<CellTextItem>();
  walk(sheet, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
    if (settings.within && std::none_of(settings.within->begin(), settings.within->end(),
                                        [&](const core::RangeRef& s) {
                                          return inside(s, core::CellRef{r, c});
                                        }))
      return;
    std::string text = settings.look_in_values || !cell.formula ||
                               display::is_formula_hidden(workbook, sheet, r, c)
                           ? display::cell_display_text(workbook, sheet, r, c)
                           : model::cell_source_text(cell);
    if (find_text_matches(text, settings)) out.push_back({r, c, std::move(text)});
  });
  return out;
}

std::vector<CellPosition> collect_range_positions(const std::vector<core::RangeRef>& ranges) {
  auto out = new_list<CellPosition>();
  for (const core::RangeRef& range : ranges) {
    std::uint64_t taken = 0;
    for (std::uint64_t r = range.start.row; r <= range.end.row && taken < kMaxPositionsPerRange;
         ++r)
      for (std::uint64_t c = range.start.col; c <= range.end.col && taken < kMaxPositionsPerRange;
           ++c, ++taken)
        out.push_back({std::uint32_t(r), std::uint32_t(c)});
  }
  return out;
}

}  // namespace tabulorix::engine
