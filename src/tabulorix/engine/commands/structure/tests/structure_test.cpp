#include <gtest/gtest.h>

#include "tabulorix/engine/commands/structure/shifts.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/workbook.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

core::RangeRef rr(std::string_view a1) { return *core::parse_range_a1(a1); }
std::string a1(const core::RangeRef& r) { return core::range_to_a1(r); }

const model::Sheet& sheet0(EngineState& e) {
  return *active_document_or_null(e)->workbook->sheets.at(0);
}

model::Cell number(double v) {
  model::Cell c;
  c.value = core::Value::number(v);
  return c;
}

double number_at(EngineState& e, std::uint32_t row, std::uint32_t col) {
  const core::Value v = model::cell_value(sheet0(e), row, col);
  return v.kind() == core::ValueKind::Number ? v.as_number() : -1;
}

std::string formula_at(EngineState& e, std::string_view at) {
  const core::CellRef c = *core::parse_cell_a1(at);
  const model::Cell* cell = model::cell_store_get(sheet0(e).cells, c.row, c.col);
  return cell && cell->formula ? cell->formula->text : "(none)";
}

TEST(Structure, SpansAndLimits) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::cell_store_set(s.cells, 2, 0, number(3));
  model::cell_store_set(s.cells, 4, 0, number(5));
  s.rows.set(1, model::LineInfo{30.0f, true, 2, true, 1u, true});
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"3:5"})"), "null");
  EXPECT_EQ(number_at(e, 5, 0), 3);
  // New rows take the size, style and custom mark of the row above, nothing else.
  const model::LineInfo* copied = sheet0(e).rows.find(2);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(*copied, (model::LineInfo{30.0f, false, 0, false, 1u, true}));
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"1","count":0})"), "null");
  EXPECT_EQ(number_at(e, 6, 0), 3);
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"20","count":1048557})"), "null");
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"20","count":1048558})"),
            "error: invalid parameters for `home.insertRows`: the inserted lines would extend "
            "past the end of the worksheet");
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"3:5,4:8"})"), "null");
  EXPECT_EQ(number_at(e, 2, 0), 5);  // old row 9

  model::Workbook full = model::new_workbook();
  model::cell_store_set(model::sheet_make_mut(full, 0).cells, 1'048'575, 0, number(1));
  e = engine_with(std::move(full));
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"2"})"),
            "error: To prevent possible loss of data, Tabulorix cannot shift nonblank cells off "
            "of the worksheet.");

  model::Workbook order = model::new_workbook();
  for (std::uint32_t r = 0; r < 8; ++r)
    model::cell_store_set(model::sheet_make_mut(order, 0).cells, r, 0, number(r + 1));
  e = engine_with(std::move(order));
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"3:4,6"})"), "null");
  EXPECT_EQ(number_at(e, 2, 0), 5);
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"B"})"),
            "error: invalid parameters for `rows`: not a range: B");
  EXPECT_EQ(run(e, "home.deleteColumns", R"({"cols":"B2:D9"})"), "null");
}

TEST(Structure, ShiftRange) {
  const StructuralEdit insert = formula::InsertLines{4, 2, formula::Axis::Rows};
  const StructuralEdit remove = formula::DeleteLines{4, 2, formula::Axis::Rows};
  struct Case {
    const StructuralEdit* edit;
    const char* range;
    const char* expected;  // "" when gone
  } cases[] = {
      {&insert, "A4:B6", "A4:B8"}, {&insert, "A5:B6", "A7:B8"}, {&insert, "A1:B4", "A1:B4"},
      {&remove, "A5:B6", ""},      {&remove, "A4:B6", "A4:B4"}, {&remove, "A4:A6", "A4"},
      {&remove, "A4:B9", "A4:B7"},
  };
  for (const Case& c : cases) {
    auto out = shift_range(rr(c.range), *c.edit);
    EXPECT_EQ(out ? a1(*out) : "", c.expected) << c.range;
  }
}

TEST(Structure, ShiftedRecords) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.merges = {rr("A4:B6"), rr("A5:B6"), rr("A1:B4")};
  model::CondFormat cf;
  cf.ranges = {rr("A5:A10")};
  model::CfRule::Expression expr;
  expr.formula = "A5>0";
  cf.rule = expr;
  s.cond_formats = {cf};
  model::Image image;
  image.anchor = model::Anchor{{1, 1}, 0, 0, 3 * 64.0f, 9 * 20.0f, model::AnchorMode::MoveAndSize};
  s.images.push_back(image);
  image.anchor.mode = model::AnchorMode::Absolute;
  s.images.push_back(image);
  s.hyperlinks[core::CellRef{1'048'575, 0}] = model::Hyperlink{"https://example.com", {}, true};
  s.comments[core::CellRef{6, 0}].text = "note";
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.insertRows", R"({"rows":"5:6"})"), "null");
  const model::Sheet& after = sheet0(e);
  EXPECT_EQ(a1(after.merges[0]), "A4:B8");
  EXPECT_EQ(a1(after.merges[1]), "A7:B8");
  EXPECT_EQ(a1(after.merges[2]), "A1:B4");
  EXPECT_EQ(a1(after.cond_formats[0].ranges[0]), "A7:A12");
  // Rule formulas are written for the top-left cell: they follow it.
  EXPECT_EQ(after.cond_formats[0].rule.get_if<model::CfRule::Expression>()->formula, "A7>0");
  EXPECT_FLOAT_EQ(after.images[0].anchor.height, 11 * 20.0f);
  EXPECT_EQ(after.images[1].anchor, image.anchor);
  EXPECT_TRUE(after.hyperlinks.empty());  // pushed off the grid: dropped
  EXPECT_EQ(after.comments.begin()->first, (core::CellRef{8, 0}));

  // The JSON round trip keeps the sheet readable.
  auto text = json::write_workbook_json(*active_document_or_null(e)->workbook, "", {});
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(json::read_workbook_json(*text).has_value());

  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"7"})"), "null");
  const model::CondFormat& rebased = sheet0(e).cond_formats[0];
  EXPECT_EQ(a1(rebased.ranges[0]), "A7:A11");
  EXPECT_EQ(rebased.rule.get_if<model::CfRule::Expression>()->formula, "A7>0");
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"8"})"), "null");
  EXPECT_TRUE(sheet0(e).comments.empty());

  // A pivot whose anchor row is deleted moves to the first row after the block.
  model::Workbook pv = model::new_workbook();
  model::PivotTable pivot;
  pivot.anchor = core::CellRef{4, 2};
  model::sheet_make_mut(pv, 0).pivots.push_back(pivot);
  e = engine_with(std::move(pv));
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"4:6"})"), "null");
  EXPECT_EQ(sheet0(e).pivots[0].anchor, (core::CellRef{3, 2}));
}

TEST(Structure, RuleFormulasReanchor) {
  // Row 5 deleted under a rule on A5:A10: the new anchor A5 stands where A6 stood.
  std::string text = "A5>0";
  std::string* texts[] = {&text};
  const core::RangeRef old[] = {rr("A5:A10")};
  const std::pair<core::RangeRef, core::RangeRef> pairs[] = {{rr("A5:A10"), rr("A5:A9")}};
  rebase_rule_formulas(texts, old, pairs, formula::DeleteLines{4, 1, formula::Axis::Rows});
  EXPECT_EQ(text, "A6>0");
}

TEST(Structure, TableColumns) {
  model::Table t;
  t.range = rr("B5:D8");
  t.columns.resize(3);
  t.columns[0].name = "A";
  t.columns[1].name = "column4";
  t.columns[2].name = "C";
  adjust_table_columns(t, 1, 1, true);  // at the first column: the table moves instead
  EXPECT_EQ(t.columns.size(), 3u);
  adjust_table_columns(t, 2, 2, true);
  ASSERT_EQ(t.columns.size(), 5u);
  EXPECT_EQ(t.columns[1].name, "Column5");
  EXPECT_EQ(t.columns[2].name, "Column6");
  adjust_table_columns(t, 0, 3, false);  // columns A:C: the table's B and C go
  EXPECT_EQ(t.columns.size(), 3u);
}

TEST(Structure, CellsAndTables) {
  model::Workbook plain = model::new_workbook();
  model::cell_store_set(model::sheet_make_mut(plain, 0).cells, 1, 1, number(1));
  EngineState e = engine_with(std::move(plain));
  EXPECT_EQ(run(e, "home.insertCells", R"({"range":"B2:C3"})"), "null");
  EXPECT_EQ(number_at(e, 3, 1), 1);

  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Table t;
  t.range = rr("B5:D8");
  t.columns.resize(3);
  t.columns[0].name = "A";
  t.columns[1].name = "Column4";
  t.columns[2].name = "C";
  s.tables.push_back(t);
  for (std::uint32_t c = 0; c < 3; ++c) {
    model::Cell header;
    header.value = core::Value::text(t.columns[c].name);
    model::cell_store_set(s.cells, 4, 1 + c, header);
  }
  e = engine_with(std::move(wb));
  const char* table_refusal =
      "error: This operation isn't allowed: it would shift cells in a table on your worksheet.";
  EXPECT_EQ(run(e, "home.insertCells", R"({"range":"A6:A6","shift":"right"})"), table_refusal);
  EXPECT_EQ(run(e, "home.insertCells", R"({"range":"A5:A8","shift":"right"})"), "null");
  EXPECT_EQ(a1(sheet0(e).tables[0].range), "C5:E8");
  EXPECT_EQ(run(e, "home.deleteCells", R"({"range":"C5:E6","shift":"up"})"), table_refusal);
  EXPECT_EQ(run(e, "home.insertColumns", R"({"cols":"D"})"), "null");
  ASSERT_EQ(sheet0(e).tables[0].columns.size(), 4u);
  EXPECT_TRUE(sheet0(e).tables[0].columns[1].name.starts_with("Column"));
  EXPECT_EQ(run(e, "home.deleteCells", R"({"range":"C5:F8","shift":"up"})"), "null");
  EXPECT_TRUE(sheet0(e).tables.empty());

  model::Workbook edge = model::new_workbook();
  model::cell_store_set(model::sheet_make_mut(edge, 0).cells, 1, 16383, number(1));
  e = engine_with(std::move(edge));
  EXPECT_EQ(run(e, "home.insertCells", R"({"range":"B2:C3","shift":"right"})"),
            "error: To prevent possible loss of data, Tabulorix cannot shift nonblank cells off "
            "of the worksheet.");
  model::Workbook style_only = model::new_workbook();
  model::Cell styled_cell;
  styled_cell.style = 1;
  style_only.styles = model::StyleTable({model::Style(), model::Style()});
  model::cell_store_set(model::sheet_make_mut(style_only, 0).cells, 1, 16383, styled_cell);
  e = engine_with(std::move(style_only));
  EXPECT_EQ(run(e, "home.insertCells", R"({"range":"B2:C3","shift":"right"})"), "null");
}

TEST(Structure, FormulasFollow) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"B1","input":"=SUM(A5:A10)"})~"),
            R"({"cell":"B1","value":"0"})");
  EXPECT_EQ(run(e, "home.deleteRows", R"({"rows":"4:7"})"), "null");
  EXPECT_EQ(formula_at(e, "B1"), "SUM(A4:A6)");
  EXPECT_EQ(run(e, "home.insertColumns", R"({"cols":"A"})"), "null");
  EXPECT_EQ(formula_at(e, "C1"), "SUM(B4:B6)");
  EXPECT_EQ(run(e, "edit.undo"), R"({"undone":"Insert Sheet Columns"})");
  EXPECT_EQ(formula_at(e, "B1"), "SUM(A4:A6)");
}

}  // namespace
}  // namespace tabulorix::engine
