#pragma once
// The sheet, the stored cell and the #SPILL! test the recalculation asks of the workbook it
// updates, by sheet index or CellKey. A key on a sheet past the sheet list finds nothing.

#include <cstdint>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc::detail {

inline const model::Sheet* sheet_at(const model::Workbook& wb, std::uint64_t sheet) noexcept {
  return sheet < wb.sheets.size() ? wb.sheets[sheet].get() : nullptr;
}

// The cell stored at the key, or null.
inline const model::Cell* stored_cell(const model::Workbook& wb, const CellKey& k) {
  const model::Sheet* s = sheet_at(wb, k.sheet);
  return s ? model::cell_store_get(s->cells, k.row, k.col) : nullptr;
}

inline bool is_spill_error(const core::Value& v) noexcept {
  return v.is_error() && v.as_error() == core::ErrorKind::Spill;
}

}  // namespace tabulorix::calc::detail
