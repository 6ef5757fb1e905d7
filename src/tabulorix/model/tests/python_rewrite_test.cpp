#include "tabulorix/model/python_rewrite.h"

#include <gtest/gtest.h>

#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"

namespace tabulorix::model {
namespace {

struct Case {
  const char* code;
  PythonRefEdit edit;
  const char* sheet;
  std::optional<std::string> expected;  // none: the code stays
  bool shape;
};

PythonRefEdit renamed(const char* from, const char* to) { return PySheetRenamed{from, to}; }
PythonRefEdit rows_deleted(std::uint32_t at, std::uint32_t count) {
  return PyCellsMoved{"Sheet1", {formula::DeleteLines{at, count, formula::Axis::Rows}}};
}

TEST(PythonRewrite, EditKinds) {
  const Case cases[] = {
      {R"(df = xl("A1:B2", headers=True))", rows_deleted(0, 2), "Sheet1",
       R"(df = xl("#REF!", headers=True))", true},
      {R"(xl("A5:B6"))", rows_deleted(0, 2), "Sheet1", R"(xl("A3:B4"))", false},
      {R"(xl("A1:B6"))", rows_deleted(2, 2), "Sheet1", R"(xl("A1:B4"))", true},
      {R"(xl("A5"))", rows_deleted(0, 2), "Other", std::nullopt, false},
      {R"(xl("sheet2!a1"))", renamed("Sheet2", "Sheet2X"), "Sheet1", R"(xl("Sheet2X!A1"))", false},
      {R"(xl("Old!A1"))", renamed("Old", "A\rB"), "Sheet1", std::nullopt, false},
      {R"(xl("sheet3!a1"))", renamed("Sheet2", "Sheet2X"), "Sheet1", std::nullopt, false},
      {R"(xl("Old!A1"))", renamed("Old", "Say \"Hi\""), "Sheet1", R"(xl("'Say \"Hi\"'!A1"))",
       false},
      {R"(xl('Old!A1'))", renamed("Old", "It's"), "Sheet1", R"(xl("'It''s'!A1"))", false},
      {"obj.xl(\"Old!A1\") # xl(\"Old!A1\")\nmyxl(\"Old!A1\"); f\"{xl('x')}\"",
       renamed("Old", "New"), "Sheet1", std::nullopt, false},
      {R"(xl("Gone!A1:B2") + xl("Keep!A1"))", PySheetDeleted{"Gone", {"Keep", "Gone"}}, "Keep",
       R"(xl("#REF!") + xl("Keep!A1"))", true},
      {R"(xl("A1:B3") + xl("Other!A1"))", PyPasted{"Data"}, "Sheet2",
       R"(xl("Data!A1:B3") + xl("Other!A1"))", false},
  };
  for (const Case& c : cases) {
    bool shape = false;
    auto out = rewrite_python_references(c.code, c.edit, c.sheet, shape);
    EXPECT_EQ(out, c.expected) << c.code;
    EXPECT_EQ(shape, c.shape) << c.code;
  }
}

TEST(PythonRewrite, NameRulesComeFromTheCaller) {
  // A stand-in rule: rename the bare name Sales to Income except on the sheet "Shadow".
  PyNameRule rule = [](formula::FormulaExpr tree, std::string_view sheet) {
    if (sheet == "Shadow") return tree;
    return formula::rewrite_formula_tree(std::move(tree), [](formula::FormulaExpr node) {
      if (auto* n = node.get_if<formula::NameNode>(); n && n->name == "Sales") n->name = "Income";
      return node;
    });
  };
  bool shape = false;
  EXPECT_EQ(rewrite_python_references(R"(xl("Sales"))", PyTableRenamed{rule}, "Sheet1", shape),
            R"(xl("Income"))");
  EXPECT_EQ(rewrite_python_references(R"(xl("Sales"))", PyNameRenamed{rule}, "Shadow", shape),
            std::nullopt);
  EXPECT_FALSE(shape);
  // A new name holding a double quote switches a double-quoted literal to single quotes.
  PyNameRule quoting = [](formula::FormulaExpr tree, std::string_view) {
    return formula::rewrite_formula_tree(std::move(tree), [](formula::FormulaExpr node) {
      if (auto* n = node.get_if<formula::NameNode>()) n->name = "Q\"1";
      return node;
    });
  };
  EXPECT_EQ(rewrite_python_references(R"(xl("Sales"))", PyNameRenamed{quoting}, "S", shape),
            R"(xl('Q"1'))");
}

Workbook with_python(const std::string& code) {
  Workbook wb = new_workbook();
  wb.sheets.push_back(base::make_arc<Sheet>(new_sheet("Sheet2")));
  Cell cell;
  cell.value = core::Value::number(7);
  PyCode py{code, false, PyOutput{}, false};
  cell.py = base::make_arc<PyCode>(std::move(py));
  cell_store_set(sheet_make_mut(wb, 0).cells, 0, 0, std::move(cell));
  return wb;
}

TEST(PythonRewrite, WorkbookPass) {
  // A sheet renamed keeps the result when the shape holds.
  Workbook wb = with_python(R"(xl("sheet2!A1:B9"))");
  auto other = wb.sheets[1];
  EXPECT_EQ(rewrite_python_cells_in_workbook(wb, PySheetRenamed{"Sheet2", "Sheet2X"}),
            std::nullopt);
  const Cell* c = cell_store_get(wb.sheets[0]->cells, 0, 0);
  EXPECT_EQ(c->py->code, R"(xl("Sheet2X!A1:B9"))");
  EXPECT_TRUE(c->py->output.has_value());
  EXPECT_TRUE(ptr_eq(other, wb.sheets[1]));  // untouched sheets stay shared

  // A deleted sheet blocks the cell.
  Workbook del = with_python(R"(xl("Gone!A1"))");
  EXPECT_EQ(rewrite_python_cells_in_workbook(del, PySheetDeleted{"Gone", {"Sheet1", "Gone"}}),
            std::nullopt);
  c = cell_store_get(del.sheets[0]->cells, 0, 0);
  EXPECT_EQ(c->py->code, R"(xl("#REF!"))");
  EXPECT_FALSE(c->py->output.has_value());
  EXPECT_TRUE(c->value.is_error() && c->value.as_error() == core::ErrorKind::Blocked);

  // Code pushed past the limit refuses, and nothing changes.
  Workbook big = with_python(std::string(8100, '#') + "\nxl(\"S!A1\")");
  auto before = big.sheets[0];
  auto refusal =
      rewrite_python_cells_in_workbook(big, PySheetRenamed{"S", std::string(30, 'N') + " x"});
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(*refusal,
            "The edit would make the Python code in Sheet1!A1 longer than the workbook format's "
            "8192-character formula limit, so nothing was changed. Shorten the code first.");
  EXPECT_TRUE(ptr_eq(before, big.sheets[0]));

  // Rows deleted under the literal, through the structural rewrite of the workbook.
  Workbook rows = with_python(R"(xl("A1:B2"))");
  const formula::RefEdit edit = formula::DeleteLines{0, 2, formula::Axis::Rows};
  ASSERT_TRUE(rewrite_workbook_refs(rows, "Sheet1", std::span(&edit, 1)).has_value());
  c = cell_store_get(rows.sheets[0]->cells, 0, 0);
  EXPECT_EQ(c->py->code, R"(xl("#REF!"))");
  EXPECT_FALSE(c->py->output.has_value());

  // Nothing to do: no sheet copied.
  Workbook plain = new_workbook();
  auto only = plain.sheets[0];
  EXPECT_EQ(rewrite_python_cells_in_workbook(plain, PySheetRenamed{"Sheet1", "X"}), std::nullopt);
  EXPECT_TRUE(ptr_eq(only, plain.sheets[0]));
}

}  // namespace
}  // namespace tabulorix::model
