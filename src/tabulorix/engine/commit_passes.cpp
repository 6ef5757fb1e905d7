#include "tabulorix/engine/commit_passes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/hash.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/display/text_width.h"
#include "tabulorix/engine/commit_lists.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::engine {

namespace {

const model::Sheet* old_partner(const model::Sheet& sheet, const model::Workbook& old_workbook) {
  for (const auto& s : old_workbook.sheets)
    if (base::ascii_eq_ignore_case(s->name, sheet.name)) return &*s;
  for (const auto& s : old_workbook.sheets)
    if (s->id == sheet.id) return &*s;
  return nullptr;
}

bool inside(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

}  // namespace

bool line_styles_differ(const model::LineMap& a, const model::LineMap& b, std::uint32_t first,
                        std::uint32_t last) {
  // Only lines with an entry in either map can differ.
  auto style_of = [](const model::LineMap& m, std::uint32_t i) -> std::optional<std::uint32_t> {
    const model::LineInfo* info = m.find(i);
    return info ? info->style : std::nullopt;
  };
  for (const model::LineMap* m : {&a, &b})
    for (const auto& [index, info] : *m) {
      (void)info;
      if (index < first || index > last) continue;
      if (style_of(a, index) != style_of(b, index)) return true;
    }
  return false;
}

void apply_precision_as_displayed(const model::Workbook& old_workbook, EditContext& context) {
  model::Workbook& wb = context.workbook;
  calc::FormatMemo memo;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const base::Arc<model::Sheet> sheet = wb.sheets[i];  // stays valid across copy-on-write
    const model::Sheet* partner = old_partner(*sheet, old_workbook);
    if (partner == &*sheet) continue;
    const std::vector<core::CellRef> changed =
        partner ? model::diff_cell_stores(partner->cells, sheet->cells)
                : all_cell_positions(*sheet);
    base::FlatSet<std::uint64_t> pushed;
    if (!context.structural)
      for (const core::CellRef& at : changed) {
        const model::Cell* cell = model::cell_store_get(sheet->cells, at.row, at.col);
        if (!cell || !cell->formula) continue;
        context.changed_cells.push_back(ChangedCell{i, at.row, at.col});
        pushed.insert((std::uint64_t(at.row) << 32) | at.col);
      }
    std::vector<PrecisionUpdate> updates =
        displayed_precision_updates(changed, *sheet, wb, i, memo);
    if (!context.structural && partner)
      for (const auto& [anchor, area] : partner->spill_areas) {
        if (pushed.contains((std::uint64_t(anchor.row) << 32) | anchor.col)) continue;
        bool touched =
            std::any_of(changed.begin(), changed.end(),
                        [&](const core::CellRef& at) { return inside(area, at.row, at.col); }) ||
            line_styles_differ(partner->rows, sheet->rows, area.start.row, area.end.row) ||
            line_styles_differ(partner->cols, sheet->cols, area.start.col, area.end.col);
        if (touched) context.changed_cells.push_back(ChangedCell{i, anchor.row, anchor.col});
      }
    if (updates.empty()) continue;
    model::Sheet& out = model::sheet_make_mut(wb, i);
    for (const PrecisionUpdate& u : updates) {
      model::Cell* cell = model::cell_store_get_mut(out.cells, u.row, u.col);
      if (!cell) continue;
      cell->value = core::Value::number(u.value);
      if (!context.structural) context.changed_cells.push_back(ChangedCell{i, u.row, u.col});
    }
  }
}

void sync_form_controls(model::Workbook&) {}

namespace {

// Heights never grow past this many pixels from one cell.
constexpr double kMaxCellHeight = 546;
constexpr float kBaseFontSize = 11;

const model::Style& own_style(const model::Workbook& wb, const model::Cell& cell) {
  const auto& styles = wb.styles.styles();
  if (styles.empty()) return model::default_style();
  return cell.style < styles.size() ? styles[cell.style] : styles[0];
}

bool charge(RowFitState& state, std::uint64_t units) {
  if (units > state.budget) {
    state.budget = 0;
    return false;
  }
  state.budget -= units;
  return true;
}

void store_row_size(model::Workbook& wb, std::uint64_t sheet, std::uint32_t row,
                    std::optional<float> size) {
  const model::LineInfo* now = wb.sheets[sheet]->rows.find(row);
  model::LineInfo info = now ? *now : model::LineInfo{};
  info.size = size;
  if (now ? info == *now : info == model::LineInfo{}) return;
  model::Sheet& s = model::sheet_make_mut(wb, sheet);
  if (info == model::LineInfo{})
    s.rows.erase(row);
  else
    s.rows.set(row, info);
}

std::uint32_t bit_length(std::uint64_t n) { return n == 0 ? 0 : 64 - std::countl_zero(n); }

}  // namespace

std::uint32_t wrapped_line_count(std::string_view text, float available, float font_size,
                                 bool bold) {
  const double w = available;
  const double space = display::estimate_text_width(" ", font_size, bold);
  std::uint64_t total = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    std::string_view para =
        text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (lf != std::string_view::npos && !para.empty() && para.back() == '\r') para.remove_suffix(1);
    std::uint64_t lines = 1;
    double c = 0;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t word_start = i;
      std::size_t word_end = i;
      while (i < para.size()) {
        std::size_t at = i;
        char32_t ch = base::utf8_next(para, i);
        if (base::is_white_space(ch)) {
          word_end = at;
          break;
        }
        word_end = i;
      }
      if (word_end == word_start) continue;
      const double x = display::estimate_text_width(para.substr(word_start, word_end - word_start),
                                                    font_size, bold);
      if (x <= w) {
        const double a = c > 0 ? space : 0;
        if (c + a + x > w) {
          ++lines;
          c = x;
        } else {
          c = c + a + x;
        }
      } else {
        const double k = std::ceil(x / w);
        if (c > 0) ++lines;
        lines += std::uint64_t(k) - 1;
        c = x - (k - 1) * w;
      }
    }
    total += lines;
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::uint32_t(std::min<std::uint64_t>(std::max<std::uint64_t>(total, 1), UINT32_MAX));
}

void refresh_row_heights(model::Workbook& wb, std::uint64_t sheet_index, std::uint32_t row,
                         RowFitState& state) {
  if (state.budget == 0 || sheet_index >= wb.sheets.size()) return;
  const base::Arc<model::Sheet> sheet = wb.sheets[sheet_index];
  const model::LineInfo* info = sheet->rows.find(row);
  if (info && info->custom) return;
  const auto cells = model::row_cells_in_columns(sheet->cells, row, 0, core::kLastCol);
  const bool needs_fit = std::any_of(cells.begin(), cells.end(), [&](const model::ColumnCell& c) {
    const model::Style& st = own_style(wb, c.cell);
    return !(st.font.size <= kBaseFontSize) || st.align.wrap;
  });
  if (!needs_fit) {
    if (info && info->size) store_row_size(wb, sheet_index, row, std::nullopt);
    return;
  }
  std::vector<core::RangeRef> ranges;
  const std::uint64_t n = sheet->merges.size();
  if (!state.sorted && !state.first_row_done) {
    state.first_row_done = true;
    if (!charge(state, n)) return;
    ranges = merges_covering_row(sheet->merges, row);
  } else {
    if (!state.sorted) {
      std::uint64_t cost = 0;
      if (__builtin_mul_overflow(n, std::uint64_t(bit_length(n)), &cost)) cost = UINT64_MAX;
      if (!charge(state, cost)) return;
      std::vector<core::RangeRef> sorted = multi_cell_merges(sheet->merges);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const core::RangeRef& a, const core::RangeRef& b) {
                         return a.start.row < b.start.row;
                       });
      state.sorted = std::move(sorted);
      state.cursor = 0;
    }
    while (state.cursor < state.sorted->size() && (*state.sorted)[state.cursor].start.row <= row)
      state.active.push_back((*state.sorted)[state.cursor++]);
    if (!charge(state, state.active.size())) return;
    std::erase_if(state.active, [&](const core::RangeRef& r) { return r.end.row < row; });
    ranges = state.active;
  }
  double h = sheet->default_row_height;
  for (const model::ColumnCell& c : cells) {
    if (!charge(state, ranges.size())) return;
    if (std::any_of(ranges.begin(), ranges.end(),
                    [&](const core::RangeRef& r) { return inside(r, row, c.col); }))
      continue;
    const model::Style& st = own_style(wb, c.cell);
    const double s = st.font.size;
    const double by_points = std::round(s * 1.8);
    const double by_ratio = s * 20 / 11;
    const double single = std::isnan(by_ratio) ? by_points : std::max(by_points, by_ratio);
    const bool has_content = !c.cell.value.is_empty() || c.cell.formula;
    double cell_height = single;
    if (!has_content) {
      if (s <= kBaseFontSize) continue;
    } else if (st.align.wrap) {
      const float width = std::max(std::max(model::column_width(*sheet, c.col), 1.0f) - 6.0f, 1.0f);
      const std::uint32_t lines = wrapped_line_count(
          display::cell_display_text(wb, *sheet, row, c.col), width, st.font.size, st.font.bold);
      if (lines > 1) cell_height = std::ceil(s * 96 / 72 * 1.22 * lines + 5);
    }
    h = std::max(h, std::min(cell_height, kMaxCellHeight));
  }
  const bool differs = std::fabs(h - sheet->default_row_height) >= 0.5;
  store_row_size(wb, sheet_index, row, differs ? std::optional<float>(float(h)) : std::nullopt);
}

}  // namespace tabulorix::engine
