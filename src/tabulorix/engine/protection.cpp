#include "tabulorix/engine/protection.h"

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commit_passes.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::engine {

namespace {

bool contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

bool has_no_content(const model::Cell* c) {
  return !c || (c->value.is_empty() && !c->formula && !c->py);
}

}  // namespace

bool cell_locked(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                 std::uint32_t col) {
  return display::effective_cell_style(workbook, sheet, row, col).protection.locked;
}

std::expected<void, CommandError> protected_cell_error(const model::Sheet& sheet, std::uint32_t row,
                                                       std::uint32_t col,
                                                       const UnlockedEditRanges& unlocked) {
  std::optional<std::string> noted;
  for (const model::EditRange& er : sheet.edit_ranges) {
    if (std::none_of(er.ranges.begin(), er.ranges.end(),
                     [&](const core::RangeRef& r) { return contains(r, row, col); }))
      continue;
    if (!er.password && !er.security_descriptor) return {};
    if (!unlocked.empty() && std::find(unlocked.begin(), unlocked.end(),
                                       std::make_pair(sheet.name, er.title)) != unlocked.end())
      return {};
    if (er.password && !noted) noted = er.title;
  }
  if (noted)
    return std::unexpected(CommandError::message(
        "The range \"" + *noted +
        "\" needs its password before it can be changed (Review \xE2\x80\xBA Allow Edit Ranges)."));
  return std::unexpected(
      CommandError::message("The cell or chart you're trying to change is on a protected sheet."));
}

std::expected<void, CommandError> check_cell_editable(EngineState& engine, std::size_t sheet,
                                                      std::uint32_t row, std::uint32_t col) {
  const Document* d = active_document_or_null(engine);
  if (!d || sheet >= d->workbook->sheets.size()) return {};
  const model::Sheet& s = *d->workbook->sheets[sheet];
  if (!s.protection || !cell_locked(*d->workbook, s, row, col)) return {};
  return protected_cell_error(s, row, col, d->unlocked_edit_ranges);
}

bool value_equal(const core::Value& x, const core::Value& y) {
  if (x.kind() != y.kind()) return false;
  switch (x.kind()) {
    case core::ValueKind::Empty:
      return true;
    case core::ValueKind::Number:
      return x.as_number() == y.as_number();
    case core::ValueKind::Text:
      return x.as_text() == y.as_text();
    case core::ValueKind::Bool:
      return (x.as_number() != 0) == (y.as_number() != 0);
    case core::ValueKind::Error:
      return x.as_error() == y.as_error();
    case core::ValueKind::Array: {
      const core::Array& a = x.as_array();
      const core::Array& b = y.as_array();
      if (a.rows != b.rows || a.cols != b.cols || a.data.size() != b.data.size()) return false;
      for (std::size_t i = 0; i < a.data.size(); ++i)
        if (!value_equal(a.data[i], b.data[i])) return false;
      return true;
    }
  }
  return false;
}

bool cell_content_equal(const model::Cell* a, const model::Cell* b) {
  if (!a || !b) return has_no_content(a) && has_no_content(b);
  if (bool(a->formula) != bool(b->formula)) return false;
  if (a->formula)
    return a->formula->text == b->formula->text && a->formula->array == b->formula->array;
  if (bool(a->py) != bool(b->py)) return false;
  if (a->py) return a->py->code == b->py->code && a->py->object == b->py->object;
  return value_equal(a->value, b->value);
}

const model::Sheet* paired_sheet(const model::Sheet& old_sheet,
                                 const model::Workbook& new_workbook) {
  for (const auto& s : new_workbook.sheets)
    if (base::ascii_eq_ignore_case(s->name, old_sheet.name)) return &*s;
  for (const auto& s : new_workbook.sheets)
    if (s->id == old_sheet.id) return &*s;
  return nullptr;
}

std::optional<CommandError> check_locked_cells(const model::Workbook& old_wb,
                                               const model::Workbook& new_wb,
                                               const UnlockedEditRanges& unlocked) {
  for (const auto& old_sheet : old_wb.sheets) {
    if (!old_sheet->protection) continue;
    const model::Sheet* new_sheet = paired_sheet(*old_sheet, new_wb);
    if (!new_sheet || new_sheet == &*old_sheet || !new_sheet->protection) continue;
    for (const core::CellRef& at : model::diff_cell_stores(old_sheet->cells, new_sheet->cells)) {
      const model::Cell* before = model::cell_store_get(old_sheet->cells, at.row, at.col);
      const model::Cell* after = model::cell_store_get(new_sheet->cells, at.row, at.col);
      if (cell_locked(new_wb, *new_sheet, at.row, at.col) && cell_content_equal(before, after))
        continue;
      if (!cell_locked(old_wb, *old_sheet, at.row, at.col)) continue;
      if (auto err = protected_cell_error(*old_sheet, at.row, at.col, unlocked); !err)
        return err.error();
    }
  }
  return std::nullopt;
}

std::optional<CommandError> check_array_parts(const model::Workbook& old_wb,
                                              const model::Workbook& new_wb) {
  if (new_wb.sheets.empty()) return std::nullopt;
  for (const auto& old_sheet : old_wb.sheets) {
    if (old_sheet->spill_values.empty()) continue;
    const model::Sheet* new_sheet = paired_sheet(*old_sheet, new_wb);
    if (!new_sheet || new_sheet == &*old_sheet) continue;
    for (const core::CellRef& at : model::diff_cell_stores(old_sheet->cells, new_sheet->cells)) {
      const model::Cell* after = model::cell_store_get(new_sheet->cells, at.row, at.col);
      if (has_no_content(after) || !old_sheet->spill_values.contains(at)) continue;
      const model::Cell* before = model::cell_store_get(old_sheet->cells, at.row, at.col);
      if (cell_content_equal(before, after)) continue;
      for (const auto& [anchor, area] : old_sheet->spill_areas) {
        (void)area;
        if (anchor == at) continue;
        const model::Cell* a = model::cell_store_get(new_sheet->cells, anchor.row, anchor.col);
        if (a && a->formula && a->formula->array && a->formula->array->start == anchor &&
            contains(*a->formula->array, at.row, at.col))
          return CommandError::message("You can't change part of an array.");
      }
    }
  }
  return std::nullopt;
}

}  // namespace tabulorix::engine
