#pragma once
// Shared by the recalculation graph tests: A1 text for keys and ranges, and small workbooks.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc::testing {

// "B3" or, off sheet 0, "1!B3".
inline std::string key_text(const CellKey& k) {
  std::string s = k.sheet ? std::to_string(k.sheet) + "!" : "";
  return s + core::cell_to_a1({k.row, k.col});
}

inline std::string keys_text(const std::vector<CellKey>& keys) {
  std::string s;
  for (const CellKey& k : keys) s += (s.empty() ? "" : ",") + key_text(k);
  return s;
}

// "A1:B3", "C4" or "1!A1".
inline std::string range_text(const RangeDep& r) {
  std::string s = r.sheet ? std::to_string(r.sheet) + "!" : "";
  if (r.row0 == r.row1 && r.col0 == r.col1) return s + core::cell_to_a1({r.row0, r.col0});
  return s + core::range_to_a1({{r.row0, r.col0}, {r.row1, r.col1}});
}

inline std::string ranges_text(std::span<const RangeDep> ranges) {
  std::string s;
  for (const RangeDep& r : ranges) s += (s.empty() ? "" : ",") + range_text(r);
  return s;
}

inline CellKey key(std::string_view a1, std::uint64_t sheet = 0) {
  auto c = core::parse_cell_a1(a1);
  EXPECT_TRUE(c) << a1;
  return {sheet, c ? c->row : 0, c ? c->col : 0};
}

inline RangeDep range(std::string_view a1, std::uint64_t sheet = 0) {
  auto r = core::parse_range_a1(a1);
  EXPECT_TRUE(r) << a1;
  if (!r) return {};
  return {r->start.row, r->start.col, r->end.row, r->end.col, sheet};
}

inline FormulaDeps reads(std::initializer_list<std::string_view> ranges, bool is_volatile = false) {
  FormulaDeps d;
  for (std::string_view r : ranges) d.ranges.push_back(range(r));
  d.is_volatile = is_volatile;
  return d;
}

// Stores a formula with a cached value on the sheet at that position.
inline void put_formula(model::Workbook& wb, std::size_t sheet, std::string_view a1,
                        std::string_view text, core::Value value = {}) {
  model::Cell cell;
  cell.value = value;
  cell.formula = model::share_formula(model::formula_from_text(text));
  const CellKey k = key(a1);
  model::set_cell(model::sheet_make_mut(wb, sheet), k.row, k.col, std::move(cell));
}

inline void put_cell(model::Workbook& wb, std::size_t sheet, std::string_view a1,
                     model::Cell cell) {
  const CellKey k = key(a1);
  model::set_cell(model::sheet_make_mut(wb, sheet), k.row, k.col, std::move(cell));
}

// A workbook with the named sheets, in order.
inline model::Workbook workbook_with_sheets(std::initializer_list<std::string_view> names) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.clear();
  for (std::string_view n : names) wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(n)));
  return wb;
}

}  // namespace tabulorix::calc::testing
