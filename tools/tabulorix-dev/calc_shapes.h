#pragma once
// Generated workbooks for measuring recalculation (tabulorix-dev calc and bench_recalc), n rows on
// one sheet "Sheet1" (row k is 1-based below):
//   independent  A=k, B=A*2+1, C=B+A           (3 cells, 2 formulas per row)
//   chain        Ak = A(k+1)+1, An = 0         (n-1 formulas, each waiting on the next)
//   running      A=k, B = SUM($A$1:Ak)         (a running total)
//   columns      A=k, B..J each = previous column + 1
//   spills       A(10k+1) = SEQUENCE(10)       (n anchors, each filling the 10 rows below it)
// Formulas carry no values yet; a full recalculation computes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::dev {

// Keeps every shape within the sheet's 1,048,576 rows.
inline constexpr std::uint32_t kMaxShapeRows = 1'048'576;

inline std::optional<model::Workbook> generate_shape(std::string_view shape, std::uint32_t n) {
  if (n == 0) return std::nullopt;
  const bool spills = shape == "spills";
  if (spills ? n > kMaxShapeRows / 10 : n > kMaxShapeRows) return std::nullopt;
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  auto formula = [&](std::uint32_t row, std::uint32_t col, const std::string& text) {
    model::Cell cell;
    cell.formula = model::share_formula(model::formula_from_text(text));
    model::cell_store_set(sheet.cells, row, col, std::move(cell));
  };
  auto number = [&](std::uint32_t row, std::uint32_t col, double v) {
    model::Cell cell;
    cell.value = core::Value::number(v);
    model::cell_store_set(sheet.cells, row, col, std::move(cell));
  };
  for (std::uint32_t r = 0; r < n; ++r) {
    const std::string k = std::to_string(r + 1);
    if (shape == "independent") {
      number(r, 0, r + 1);
      formula(r, 1, "A" + k + "*2+1");
      formula(r, 2, "B" + k + "+A" + k);
    } else if (shape == "chain") {
      if (r + 1 == n)
        number(r, 0, 0);
      else
        formula(r, 0, "A" + std::to_string(r + 2) + "+1");
    } else if (shape == "running") {
      number(r, 0, r + 1);
      formula(r, 1, "SUM($A$1:A" + k + ")");
    } else if (shape == "columns") {
      number(r, 0, r + 1);
      for (std::uint32_t c = 1; c < 10; ++c)
        formula(r, c, std::string(1, char('A' + c - 1)) + k + "+1");
    } else if (spills) {
      formula(r * 10, 0, "SEQUENCE(10)");
    } else {
      return std::nullopt;
    }
  }
  return wb;
}

}  // namespace tabulorix::dev
