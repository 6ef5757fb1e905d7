#pragma once
// Python cells in packages: a formula cell whose formula calls PY. The code lives in the
// workbook's Python part; PY(index,mode,…) names a script by position, and a script may name the
// call's further arguments with %Pn% placeholders. The older inline form PY("code",mode) carries
// its code in the formula.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::xlsx {

// The scripts of a workbook's Python part and the code budget shared by all its cells.
struct PythonScripts {
  static constexpr std::uint64_t kCodeBudget = 67'108'864;  // 64 MiB of code per workbook

  std::vector<std::string> scripts;
  std::uint64_t remaining_bytes = kCodeBudget;
  // Python cells whose code was not given (no such script, or over the budget).
  std::uint64_t dropped_cells = 0;
};

struct PythonCellResult {
  enum class Kind : std::uint8_t { NotPython, Dropped, Code };
  Kind kind = Kind::NotPython;
  base::Arc<model::PyCode> py;  // Code only
};

// `formula` is the cell's model formula, `file_text` its text as the worksheet part held it.
PythonCellResult python_cell_from_formula(PythonScripts& scripts, const model::CellFormula& formula,
                                          std::string_view file_text);

// The notice for a non-zero count of dropped cells.
std::string python_dropped_cells_notice(std::uint64_t dropped_cells);

}  // namespace tabulorix::xlsx
