#pragma once
// Formula text as a workbook package stores it, turned into the model's form, and the hooks
// through which array formulas, Python cells and wrapped formulas of a package reach the model.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/worksheet_context.h"

namespace tabulorix::xlsx {

// The model's formula text: one leading "=" dropped; when the rest parses, printed again without
// the "_xlfn."/"_xlws." function prefixes and the "_xlpm." parameter prefixes; otherwise the text
// unchanged. Never fails.
std::string formula_from_ooxml(std::string_view text);

// The same as a cell formula: the parsed tree (prefixes removed) with its printed text, or the
// text alone when it does not parse. Parses once.
model::CellFormula cell_formula_from_ooxml(std::string_view text);

// IFERROR(__xludf.DUMMYFUNCTION("<formula>"),<value>) -> <formula>, when the inner formula has at
// most 8192 characters, parses, and calls only functions `known` accepts; none otherwise.
std::optional<std::string> unwrap_dummy_function(
    std::string_view text, const std::function<bool(std::string_view)>& known);

// What a cell formula is when Python cells are taken into account.
struct PythonFormulaOutcome {
  enum class Kind : std::uint8_t { NotPython, PythonWithoutCode, PythonCell };
  Kind kind = Kind::NotPython;
  base::Arc<model::PyCode> py;  // PythonCell only
};

// Recognises a Python cell. A PY call that carries its code in the formula becomes a Python
// cell; one whose code lives in the workbook's Python part stays a plain formula until that part
// is read, with a notice, so that neither its formula nor its value is lost.
PythonFormulaOutcome strip_future_prefixes(const PythonData& python,
                                           const model::CellFormula& formula,
                                           std::string_view file_text,
                                           vexil::xlsx::ReaderNotices& notices);

// After all sheets are read: how array and dynamic-array formulas become model formulas. The
// formulas stay as read until the later pass is built.
void array_formula_on_read(model::Workbook& workbook,
                           const std::vector<SheetFormulaCells>& formula_cells);

}  // namespace tabulorix::xlsx
