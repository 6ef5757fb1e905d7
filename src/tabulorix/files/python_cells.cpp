#include "tabulorix/files/python_cells.h"

#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/python_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::files {
namespace {

std::uint64_t span_of(std::uint32_t first, std::uint32_t last) {
  return last < first ? 1 : std::uint64_t{last} - first + 1;
}

// Stops counting past the limit.
bool longer_than(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    if (chars == limit) return true;
    base::utf8_next(text, i);
  }
  return false;
}

bool output_is_sound(const model::PyOutput& out) {
  if (!out.value.is_array()) return true;
  const core::Array& a = out.value.as_array();
  std::uint64_t n = 0;
  return a.rows > 0 && a.cols > 0 && !__builtin_mul_overflow(a.rows, a.cols, &n) &&
         n <= kMaxPythonOutputElements && n == a.data.size();
}

}  // namespace

std::optional<std::string> restore_python_cells(model::Workbook& workbook) {
  std::uint64_t budget = kPythonRestoreBudget;
  std::uint64_t dropped = 0;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    std::vector<std::pair<core::CellRef, model::PyCode>> recognised;
    model::cell_store_for_each(workbook.sheets[s]->cells,
                               [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                                 if (!cell.formula || cell.py) return;
                                 if (auto py = model::parse_py_formula(cell.formula->text))
                                   recognised.emplace_back(core::CellRef{r, c}, std::move(*py));
                               });
    if (!recognised.empty()) {
      model::Sheet& sheet = model::sheet_make_mut(workbook, s);
      for (auto& [at, py] : recognised) {
        model::Cell* cell = model::cell_store_get_mut(sheet.cells, at.row, at.col);
        cell->formula = {};
        cell->py = base::make_arc<model::PyCode>(std::move(py));
      }
    }
    std::vector<std::pair<core::CellRef, core::RangeRef>> rebuild;
    std::vector<core::CellRef> clear;
    const model::Sheet& sheet = *workbook.sheets[s];
    for (const auto& [anchor, area] : sheet.spill_areas) {
      const model::Cell* cell = model::cell_store_get(sheet.cells, anchor.row, anchor.col);
      if (!cell || !cell->py || cell->py->output) continue;
      const std::uint64_t size =
          span_of(area.start.row, area.end.row) * span_of(area.start.col, area.end.col);
      if (size > kMaxPythonSpillCells) continue;
      if (size <= budget) {
        budget -= size;
        rebuild.emplace_back(anchor, area);
      } else {
        clear.push_back(anchor);
        ++dropped;
      }
    }
    if (rebuild.empty() && clear.empty()) continue;
    model::Sheet& mut = model::sheet_make_mut(workbook, s);
    for (const auto& [anchor, area] : rebuild) {
      const std::size_t rows = area.end.row - area.start.row + 1;
      const std::size_t cols = area.end.col - area.start.col + 1;
      std::vector<core::Value> values;
      values.reserve(rows * cols);
      for (std::uint32_t r = area.start.row; r <= area.end.row; ++r)
        for (std::uint32_t c = area.start.col; c <= area.end.col; ++c)
          values.push_back(model::cell_value(mut, r, c));
      auto array = core::array_from_values(rows, cols, std::move(values));
      if (!array) continue;
      model::Cell* cell = model::cell_store_get_mut(mut.cells, anchor.row, anchor.col);
      model::PyCode py = *cell->py;
      py.output = model::PyOutput{core::array_value(std::move(*array)), "list", {}, false};
      cell->py = base::make_arc<model::PyCode>(std::move(py));
    }
    for (const core::CellRef& anchor : clear) model::clear_spill_at(mut, anchor.row, anchor.col);
  }
  if (dropped == 0) return std::nullopt;
  return "The file's Python results are larger than " + std::to_string(kPythonRestoreBudget) +
         " cells in all, so " + std::to_string(dropped) +
         " Python cell(s) have no result until they run again; the values they spilled were kept "
         "as plain values.";
}

std::vector<std::string> check_python_code_lengths(model::Workbook& workbook) {
  std::vector<std::string> names;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    std::vector<core::CellRef> strip, drop_output;
    const model::Sheet& sheet = *workbook.sheets[s];
    model::cell_store_for_each(sheet.cells, [&](std::uint32_t r, std::uint32_t c,
                                                const model::Cell& cell) {
      if (!cell.py) return;
      if (longer_than(cell.py->code, kMaxFormulaChars) ||
          longer_than("_xlfn._xlws." + model::python_formula_text(*cell.py), kMaxFormulaChars)) {
        strip.push_back({r, c});
        names.push_back(sheet.name + "!" + core::cell_to_a1(core::CellRef{r, c}));
      } else if (cell.py->output && !output_is_sound(*cell.py->output)) {
        drop_output.push_back({r, c});
      }
    });
    if (strip.empty() && drop_output.empty()) continue;
    model::Sheet& mut = model::sheet_make_mut(workbook, s);
    for (const auto& at : strip) model::cell_store_get_mut(mut.cells, at.row, at.col)->py = {};
    for (const auto& at : drop_output) {
      model::Cell* cell = model::cell_store_get_mut(mut.cells, at.row, at.col);
      model::PyCode py = *cell->py;
      py.output.reset();
      cell->py = base::make_arc<model::PyCode>(std::move(py));
    }
    for (const auto& at : strip) model::clear_spill_at(mut, at.row, at.col);
    for (const auto& at : drop_output) model::clear_spill_at(mut, at.row, at.col);
  }
  if (names.empty()) return {};
  std::string more =
      names.size() > 1 ? " (and " + std::to_string(names.size() - 1) + " more)" : std::string();
  return {"A Python cell's code is longer than the workbook format's " +
          std::to_string(kMaxFormulaChars) + "-character formula limit, so " + names.front() +
          more + " kept only its last calculated value."};
}

}  // namespace tabulorix::files
