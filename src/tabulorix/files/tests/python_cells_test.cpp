#include "tabulorix/files/python_cells.h"

#include <gtest/gtest.h>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::files {
namespace {

model::Cell py_cell(std::string code, std::optional<model::PyOutput> output = {}) {
  model::Cell c;
  c.value = core::Value::number(7);
  model::PyCode py;
  py.code = std::move(code);
  py.output = std::move(output);
  c.py = base::make_arc<model::PyCode>(std::move(py));
  return c;
}

// A Python anchor at (row, 0) whose formula spilled over rows×cols cells.
void spilled_formula(model::Sheet& s, std::uint32_t row, std::uint32_t rows, std::uint32_t cols) {
  model::Cell c;
  c.value = core::Value::number(1);
  c.formula = model::share_formula(model::formula_from_text("_xlfn._xlws.PY(\"x\",1)"));
  model::set_cell(s, row, 0, std::move(c));
  for (std::uint32_t r = row; r < row + rows; ++r)
    for (std::uint32_t k = 0; k < cols; ++k)
      if (r != row || k != 0) s.spill_values.insert_or_assign({r, k}, core::Value::number(r + k));
  s.spill_areas.insert_or_assign({row, 0}, core::RangeRef{{row, 0}, {row + rows - 1, cols - 1}});
}

TEST(PythonCells, FormulasBecomePythonCellsWithinTheBudget) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  spilled_formula(s, 0, 2, 3);
  const auto before = wb.sheets[0];
  EXPECT_EQ(restore_python_cells(wb), std::nullopt);
  const model::Cell* anchor = model::cell_store_get(wb.sheets[0]->cells, 0, 0);
  ASSERT_TRUE(anchor && anchor->py && anchor->py->output);
  EXPECT_FALSE(anchor->formula);
  EXPECT_EQ(anchor->py->code, "x");
  EXPECT_EQ(anchor->py->output->typeName, "list");
  const core::Array& a = anchor->py->output->value.as_array();
  EXPECT_EQ(a.rows * 10 + a.cols, 23u);
  EXPECT_EQ(a.data[5].as_number(), 3.0);
  // Nothing to do leaves every sheet shared.
  const auto after = wb.sheets[0];
  EXPECT_EQ(restore_python_cells(wb), std::nullopt);
  EXPECT_TRUE(ptr_eq(after, wb.sheets[0]));
  EXPECT_FALSE(ptr_eq(before, wb.sheets[0]));
}

TEST(PythonCells, BudgetDropsTheLastAreas) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t k = 0; k < 5; ++k) spilled_formula(s, k * 200'000, 200'000, 5);
  EXPECT_EQ(restore_python_cells(wb),
            "The file's Python results are larger than 4000000 cells in all, so 1 Python cell(s) "
            "have no result until they run again; the values they spilled were kept as plain "
            "values.");
  EXPECT_TRUE(wb.sheets[0]->spill_areas.find({800'000, 0}) == wb.sheets[0]->spill_areas.end());
}

TEST(PythonCells, OverlongCodeKeepsOnlyTheValue) {
  model::Workbook wb = model::new_workbook();
  model::sheet_make_mut(wb, 0).name = "Data";
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell(s, 1, 1, py_cell(std::string(9'000, 'x')));
  model::set_cell(s, 2, 1, py_cell(std::string(8'192, 'x')));  // its formula text is longer
  model::set_cell(s, 5, 0, py_cell(std::string(9'000, 'y')));
  core::Array bad{2, 3, std::vector<core::Value>(5)};
  model::set_cell(s, 9, 0,
                  py_cell("ok", model::PyOutput{core::array_value(bad), "list", {}, false}));
  model::set_cell(s, 10, 0, py_cell("fine"));
  s.spill_areas.insert_or_assign({1, 1}, core::RangeRef{{1, 1}, {2, 1}});
  const auto notices = check_python_code_lengths(wb);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "A Python cell's code is longer than the workbook format's 8192-character formula "
            "limit, so Data!B2 (and 2 more) kept only its last calculated value.");
  const model::Sheet& out = *wb.sheets[0];
  EXPECT_FALSE(model::cell_store_get(out.cells, 1, 1)->py);
  EXPECT_EQ(model::cell_store_get(out.cells, 1, 1)->value.as_number(), 7.0);
  EXPECT_TRUE(out.spill_areas.empty());
  ASSERT_TRUE(model::cell_store_get(out.cells, 9, 0)->py);
  EXPECT_FALSE(model::cell_store_get(out.cells, 9, 0)->py->output);
  EXPECT_TRUE(model::cell_store_get(out.cells, 10, 0)->py);
  const auto shared = wb.sheets[0];
  EXPECT_TRUE(check_python_code_lengths(wb).empty());
  EXPECT_TRUE(ptr_eq(shared, wb.sheets[0]));
}

}  // namespace
}  // namespace tabulorix::files
