// Python cells read from package formulas.

#include "tabulorix/xlsx/formula/python_cell.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/xlsx/formula/package_formula.h"

namespace tabulorix::xlsx {
namespace {

PythonCellResult from_file(PythonScripts& scripts, std::string_view file_text) {
  return python_cell_from_formula(scripts, cell_formula_from_ooxml(file_text), file_text);
}

TEST(PythonCell, IndexForm) {
  using Kind = PythonCellResult::Kind;
  PythonScripts scripts;
  scripts.scripts = {"x = 1\r\ny = 2", "df(%P2%, %P3%, %P7%, %P1%, %P0%)"};
  const auto object = from_file(scripts, "_xlfn._xlws.PY(0,1)");
  ASSERT_EQ(object.kind, Kind::Code);
  EXPECT_EQ(object.py->code, "x = 1\ny = 2");
  EXPECT_TRUE(object.py->object);
  EXPECT_FALSE(from_file(scripts, "_xlfn._xlws.PY(0,0)").py->object);

  const auto placed = from_file(scripts, "_xlfn._xlws.PY(1,0,Sheet2!A1:B3,\"t\")");
  ASSERT_EQ(placed.kind, Kind::Code);
  EXPECT_EQ(placed.py->code, "df(Sheet2!A1:B3, \"t\", %P7%, %P1%, %P0%)");

  EXPECT_EQ(from_file(scripts, "_xlfn._xlws.PY(2,0)").kind, Kind::Dropped);
  EXPECT_EQ(scripts.dropped_cells, 1u);
  for (const char* not_index : {"PY(0.5,1)", "PY(-1,1)", "PY(0,2)", "SUM(1)"})
    EXPECT_EQ(from_file(scripts, not_index).kind, Kind::NotPython) << not_index;
  // The inline form carries its code and takes nothing from the budget.
  const auto inline_code = from_file(scripts, "_xlfn._xlws.PY(\"1+1\",0)");
  ASSERT_EQ(inline_code.kind, Kind::Code);
  EXPECT_EQ(inline_code.py->code, "1+1");
}

TEST(PythonCell, BudgetIsSharedFirstComeFirstServed) {
  PythonScripts scripts;
  scripts.scripts = {std::string(40, 'x')};
  scripts.remaining_bytes = 60;
  EXPECT_EQ(from_file(scripts, "PY(0,0)").kind, PythonCellResult::Kind::Code);
  EXPECT_EQ(from_file(scripts, "PY(0,0)").kind, PythonCellResult::Kind::Dropped);
  EXPECT_EQ(scripts.remaining_bytes, 20u);
  EXPECT_EQ(scripts.dropped_cells, 1u);
}

TEST(PythonCell, ExpansionStopsAtThePieceThatCrossesTheLimit) {
  PythonScripts scripts;
  std::string script;
  for (int i = 0; i < 100; ++i) script += "%P2%";
  scripts.scripts = {script};
  const std::string arg = "\"" + std::string(98, 'a') + "\"";  // prints as 100 characters
  const auto r = from_file(scripts, "PY(0,0," + arg + ")");
  ASSERT_EQ(r.kind, PythonCellResult::Kind::Code);
  EXPECT_EQ(r.py->code.size(), 8200u);  // 82 pieces: the 82nd crossed 8,193
}

}  // namespace
}  // namespace tabulorix::xlsx
