#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::interface {

namespace {

constexpr std::uint32_t kMaxRows = 1'048'576;
constexpr std::uint32_t kMaxCols = 16'384;

const model::Sheet* active_sheet(const engine::Document& doc) {
  const std::size_t i = engine::snapshot_active_sheet(*doc.workbook);
  return i < doc.workbook->sheets.size() ? doc.workbook->sheets[i].get() : nullptr;
}

std::pair<std::uint32_t, std::uint32_t> frozen(const model::Sheet& s) {
  return s.freeze.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
}

}  // namespace

std::pair<float, float> initial_sheet_scroll(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  const model::Sheet* s = doc ? active_sheet(*doc) : nullptr;
  if (!s || s->view != model::SheetViewMode::normal) return {0, 0};
  const auto [fr, fc] = frozen(*s);
  const double y =
      model::row_offset(*s, std::max(s->view_top_left.row, fr)) - model::row_offset(*s, fr);
  const double x =
      model::column_offset(*s, std::max(s->view_top_left.col, fc)) - model::column_offset(*s, fc);
  return {static_cast<float>(std::max(x, 0.0)), static_cast<float>(std::max(y, 0.0))};
}

std::pair<float, float> sheet_scroll_offset(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  const model::Sheet* s = doc ? active_sheet(*doc) : nullptr;
  if (app.engine.active_window && s)
    if (auto it = app.sheet_scroll.find({*app.engine.active_window, s->id});
        it != app.sheet_scroll.end())
      return it->second;
  return initial_sheet_scroll(app);
}

std::pair<float, float>* sheet_scroll_offset_mut(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  const model::Sheet* s = doc ? active_sheet(*doc) : nullptr;
  if (!app.engine.active_window || !s) return nullptr;
  const auto key = std::pair{*app.engine.active_window, s->id};
  auto it = app.sheet_scroll.find(key);
  if (it == app.sheet_scroll.end())
    it = app.sheet_scroll.emplace(key, initial_sheet_scroll(app)).first;
  return &it->second;
}

void store_scroll_positions(UiApp& app) {
  engine::Document* doc = active_doc(app);
  if (!doc) return;
  std::vector<engine::ViewPosition> positions;
  if (app.engine.active_window) {
    const auto& sheets = doc->workbook->sheets;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const model::Sheet& s = *sheets[i];
      auto it = app.sheet_scroll.find({*app.engine.active_window, s.id});
      if (it == app.sheet_scroll.end() || s.view != model::SheetViewMode::normal) continue;
      const auto [fr, fc] = frozen(s);
      const auto [x, y] = it->second;
      const std::uint32_t row =
          model::line_at_offset(model::row_offset(s, fr) + std::max<double>(y, 0) + 0.01,
                                s.default_row_height, s.rows, kMaxRows);
      const std::uint32_t col =
          model::line_at_offset(model::column_offset(s, fc) + std::max<double>(x, 0) + 0.01,
                                s.default_col_width, s.cols, kMaxCols);
      positions.push_back({i, core::CellRef{row, col}});
    }
  }
  engine::store_view_positions(*doc, positions);
}

std::string name_box_text(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  if (!doc) return {};
  const core::RangeRef sel = doc->selection.ranges.empty()
                                 ? core::RangeRef{doc->selection.active, doc->selection.active}
                                 : doc->selection.ranges.back();
  const model::Sheet* sheet = active_sheet(*doc);
  for (const model::DefinedName& n : doc->workbook->names) {
    std::string ref;
    for (char c : std::string_view(n.formula).substr(n.formula.starts_with('=') ? 1 : 0))
      if (c != '$') ref += c;
    std::string_view range = ref;
    if (const std::size_t bang = ref.rfind('!'); bang != std::string::npos) {
      if (!sheet ||
          !base::ascii_eq_ignore_case(core::unquote_sheet_name(ref.substr(0, bang)), sheet->name))
        continue;
      range = std::string_view(ref).substr(bang + 1);
    }
    if (auto parsed = core::parse_range_a1(range); parsed && *parsed == sel) return n.name;
  }
  if (app.grid_selecting && (sel.start != sel.end))
    return std::to_string(sel.end.row - sel.start.row + 1) + "R x " +
           std::to_string(sel.end.col - sel.start.col + 1) + "C";
  return core::column_letters(doc->selection.active.col) +
         std::to_string(doc->selection.active.row + 1);
}

}  // namespace tabulorix::interface
