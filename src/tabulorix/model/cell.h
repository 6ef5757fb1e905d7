#pragma once
// One stored cell and the shared records it may hold: the formula and the Python cell.

#include <cstdint>
#include <optional>
#include <string>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::model {

// A formula as written (no leading "=") with its parsed tree. Never changed once shared.
struct CellFormula {
  std::string text;
  base::Arc<formula::FormulaExpr> tree;  // empty when the text does not parse
  std::optional<core::RangeRef> array;   // legacy array-formula range
  bool dynamic = false;                  // a dynamic-array formula whose result spills
};

// The saved result of a Python cell.
struct PyOutput {
  core::Value value;
  std::string typeName;
  std::string preview;
  bool convertible = false;
};

// A Python cell's code and saved output; shown, never recomputed.
struct PyCode {
  std::string code;
  bool object = false;
  std::optional<PyOutput> output;
  bool stale = false;
};

struct Cell {
  core::Value value;
  base::Arc<CellFormula> formula;  // empty: no formula
  std::uint32_t style = 0;
  base::Arc<PyCode> py;  // empty: not a Python cell
};

// Empty value, no formula, no Python record and style 0: the store never keeps such a record.
inline bool cell_is_blank(const Cell& c) noexcept {
  return c.value.is_empty() && !c.formula && !c.py && c.style == 0;
}
// A value, a formula or a Python record; a style alone is not content.
inline bool cell_has_content(const Cell& c) noexcept {
  return !c.value.is_empty() || c.formula || c.py;
}

}  // namespace tabulorix::model
