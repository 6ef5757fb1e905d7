#include "tabulorix/formula/ref_adjust.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"

namespace tabulorix::formula {
namespace {

using Op = std::function<FormulaExpr(FormulaExpr)>;

std::string apply(std::string_view text, const Op& op) {
  auto tree = parse_formula(text);
  EXPECT_TRUE(tree) << text;
  if (!tree) return {};
  return "=" + formula_to_text(op(std::move(*tree)));
}

Op edit(RefEdit e, std::string host = "Sheet1", std::string edited = "Sheet1") {
  return [=](FormulaExpr t) { return adjust_formula_references(std::move(t), host, edited, e); };
}

struct Case {
  std::string_view before;
  Op op;
  std::string_view after;
};

TEST(RefAdjust, StructuralEdits) {
  const Op ins = edit(InsertLines{4, 2, Axis::Rows});
  const Op del = edit(DeleteLines{1, 2, Axis::Rows});
  const Op move = edit(MoveBlock{0, 0, 1, 1, 3, 3});
  const Op ins_down = edit(InsertCells{1, 1, 2, 2, InsertDirection::Down});
  const Case cases[] = {
      {"=A5", ins, "=A7"},
      {"=A4", ins, "=A4"},
      {"=SUM(A1:A10)", ins, "=SUM(A1:A12)"},
      {"=SUM(A5:A1048575)", ins, "=SUM(A7:A1048576)"},
      {"=A1048575", ins, "=#REF!"},
      {"=SUM(A1048575:A1048576)", ins, "=SUM(#REF!)"},
      {"=A1048575#", ins, "=#REF!"},
      {"=A10:A1", ins, "=A1:A12"},
      {"=A:A", ins, "=A:A"},
      {"=5:$9", ins, "=7:$11"},
      {"=Sheet2!A5", ins, "=Sheet2!A5"},
      {"=sheet1!A5", ins, "=sheet1!A7"},
      {"=Sheet1:Sheet2!A5", ins, "=Sheet1:Sheet2!A5"},
      {"=1:1", edit(InsertLines{0, 3, Axis::Columns}), "=1:1"},
      {"=C1:D1", edit(InsertLines{2, 3, Axis::Columns}), "=F1:G1"},
      {"=A2", del, "=#REF!"},
      {"=SUM(A1:A5)", del, "=SUM(A1:A3)"},
      {"=SUM(A2:A3)", del, "=SUM(#REF!)"},
      {"=$A$4", del, "=$A$2"},
      {"=A6:A11", edit(DeleteLines{8, 5, Axis::Rows}), "=A6:A8"},
      {"=A4:A7", edit(DeleteLines{5, 6, Axis::Rows}), "=A4:A5"},
      {"=A5", edit(DeleteLines{0, 0, Axis::Rows}), "=A5"},
      {"=A1", move, "=D4"},
      {"=$B$2", move, "=$E$5"},
      {"=A1:C3", move, "=A1:C3"},
      {"=Sheet2!A1", move, "=Sheet2!A1"},
      {"=A1", edit(MoveBlock{0, 0, 1, 1, 3, 3}, "Other", "Sheet1"), "=A1"},
      {"=Sheet1!A1", edit(MoveBlock{0, 0, 1, 1, 3, 3}, "Other", "Sheet1"), "=Sheet1!D4"},
      {"=1:2", edit(MoveBlock{0, 0, 1, 16383, 5, 0}), "=6:7"},
      {"=A1+B2", edit(MoveBlockToSheet{"Data", 0, 0, 1, 1, 2, 2}), "=Data!C3+Data!D4"},
      {"=B5", ins_down, "=B7"},
      {"=A5", ins_down, "=A5"},
      {"=B5:D5", ins_down, "=B5:D5"},
      {"=B5:C6", ins_down, "=B7:C8"},
      {"=B3", edit(DeleteCells{1, 1, 2, 2, DeleteDirection::Up}), "=#REF!"},
      {"=C5", edit(DeleteCells{1, 1, 2, 2, DeleteDirection::Up}), "=C3"},
      {"=D2", edit(InsertCells{1, 1, 2, 2, InsertDirection::Right}), "=F2"},
      {"=D2", edit(DeleteCells{1, 1, 2, 2, DeleteDirection::Left}), "=B2"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.before, c.op), c.after) << c.before;
}

TEST(RefAdjust, ShiftsAndSheets) {
  auto shift = [](std::int64_t r, std::int64_t c) -> Op {
    return [=](FormulaExpr t) { return shift_formula_references(std::move(t), r, c); };
  };
  auto offset = [](std::int64_t r, std::int64_t c) -> Op {
    return [=](FormulaExpr t) { return offset_formula_references(std::move(t), r, c); };
  };
  auto rename = [](std::string from, std::string to) -> Op {
    return [=](FormulaExpr t) { return rename_sheet_references(std::move(t), from, to); };
  };
  static const std::vector<std::string> kSheets{"Jan", "Feb", "Mar"};
  auto remove = [](std::string sheet) -> Op {
    return [=](FormulaExpr t) { return remove_sheet_references(std::move(t), sheet, kSheets); };
  };
  const Case cases[] = {
      {"=A1", shift(-1, -1), "=XFD1048576"},
      {"=$A1", shift(-1, -1), "=$A1048576"},
      {"=B2", shift(-1, -1), "=A1"},
      {"=A:B", shift(5, 1), "=B:C"},
      {"=A1", shift(INT64_MIN, INT64_MAX), "=XFD1"},
      {"=A1", offset(-1, 0), "=#REF!"},
      {"=A$1", offset(-1, 0), "=A$1"},
      {"=SUM(A1:B2)+C3", offset(1, 2), "=SUM(C2:D3)+E4"},
      {"=XFD1", offset(0, 1), "=#REF!"},
      {"=A1", offset(INT64_MAX, 0), "=#REF!"},
      {"=A1", offset(INT64_MIN, 0), "=#REF!"},
      {"=data!A1+Data!Total", rename("Data", "Sales"), "=Sales!A1+Sales!Total"},
      {"=Jan:Data!A1", rename("Data", "Sales"), "=Jan:Sales!A1"},
      {"=Data!A1", rename("Data", "My Sales"), "='My Sales'!A1"},
      {"=Other!A1+A1", rename("Data", "Sales"), "=Other!A1+A1"},
      {"=Jan!A1+A1", remove("Jan"), "=#REF!+A1"},
      {"=Jan:Mar!A1", remove("Jan"), "=Feb:Mar!A1"},
      {"=Feb:Mar!A1", remove("Mar"), "=Feb!A1"},
      {"=Mar:Jan!A1", remove("Mar"), "=Feb:Jan!A1"},
      {"=Jan:Mar!A1", remove("Feb"), "=Jan:Mar!A1"},
      {"=Jan:Jan!A1", remove("Jan"), "=#REF!"},
      {"=Jan:Zed!A1", remove("Jan"), "=Jan:Zed!A1"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.before, c.op), c.after) << c.before;
}

TEST(RefAdjust, ReferenceRuleKeepsFlagsAndSheet) {
  RefNode ref{RefSheet::one("S"), RefShape::area({9, 0, true, false}, {2, 3, false, true})};
  auto moved = adjust_reference_for_edit(ref, InsertLines{0, 1, Axis::Rows});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->sheet, ref.sheet);
  // Rows are reordered low to high; columns keep their order; flags stay with their corner.
  EXPECT_EQ(moved->shape, RefShape::area({3, 0, true, false}, {10, 3, false, true}));
  EXPECT_FALSE(adjust_reference_for_edit(ref, DeleteLines{0, 20, Axis::Rows}));
  EXPECT_EQ(adjust_reference_for_edit(ref, MoveBlock{5, 5, 1, 1, 0, 0}), ref);  // inverted block
}

}  // namespace
}  // namespace tabulorix::formula
