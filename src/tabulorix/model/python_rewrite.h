#pragma once
// Python cells quote worksheet references as text inside `xl("…")` calls. When an edit changes what
// those references must say (a sheet deleted or renamed, a table or name renamed, cells moved,
// code pasted from another sheet) the edit's formula rule is applied to each such literal and only
// the changed literals are replaced; every other character of the code stays as the user typed it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::model {

// The sheet `name` is gone; `sheet_names` are the sheets in tab order before the deletion.
struct PySheetDeleted {
  std::string name;
  std::vector<std::string> sheet_names;
};
struct PySheetRenamed {
  std::string old_name, new_name;
};
// A table or defined name renamed: the owner of the rename supplies the rule, which is told the
// sheet of the Python cell (so that it can decide where a name is visible).
using PyNameRule = std::function<formula::FormulaExpr(formula::FormulaExpr, std::string_view)>;
struct PyTableRenamed {
  PyNameRule rule;
};
struct PyNameRenamed {
  PyNameRule rule;
};
// Cells of `sheet` moved through each step in turn.
struct PyCellsMoved {
  std::string sheet;
  std::vector<formula::RefEdit> steps;
};
// Code pasted from the sheet `source`: unqualified references take its name. Never a shape change.
struct PyPasted {
  std::string source;
};
using PythonRefEdit = std::variant<PySheetDeleted, PySheetRenamed, PyTableRenamed, PyNameRenamed,
                                   PyCellsMoved, PyPasted>;

// The new code, or none when no literal changed. Sets (never clears) `shape_changed` when a
// reference turned into #REF! or its size in rows or columns changed.
std::optional<std::string> rewrite_python_references(std::string_view code,
                                                     const PythonRefEdit& edit,
                                                     std::string_view cell_sheet_name,
                                                     bool& shape_changed);

// Brings the code of every Python cell of the workbook along with the edit. A cell whose
// references changed shape loses its saved result and shows #BLOCKED!. On a refusal (a code
// grown past the formula limit) nothing of the workbook has been changed and the message is
// returned. Sheets without changed code stay shared.
std::optional<std::string> rewrite_python_cells_in_workbook(Workbook& workbook,
                                                            const PythonRefEdit& edit);

}  // namespace tabulorix::model
