#include <gtest/gtest.h>

#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/edit/checkbox.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

core::CellRef at(std::string_view a1) { return *core::parse_cell_a1(a1); }

const model::Sheet& sheet0(EngineState& e) {
  return *active_document_or_null(e)->workbook->sheets[0];
}

const model::Cell* cell_at(EngineState& e, std::string_view a1) {
  return model::cell_store_get(sheet0(e).cells, at(a1).row, at(a1).col);
}

std::string text_at(EngineState& e, std::string_view a1) {
  const model::Cell* c = cell_at(e, a1);
  if (!c) return "-";
  return display::cell_display_text(*active_document_or_null(e)->workbook, sheet0(e), at(a1).row,
                                    at(a1).col);
}

std::string format_at(EngineState& e, std::string_view a1) {
  const model::Cell* c = cell_at(e, a1);
  return std::string(model::style_at(active_document_or_null(e)->workbook->styles, c ? c->style : 0)
                         .num_fmt.view());
}

TEST(Checkbox, InsertAndToggle) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues", R"~({"range":"A2","values":[[5],["x"],["=1+1"]]})~");
  EXPECT_EQ(run(e, "insert.checkbox", R"~({"range":"A1:A4"})~"), "null");
  EXPECT_EQ(text_at(e, "A1"), "FALSE");
  EXPECT_EQ(text_at(e, "A2"), "5");
  EXPECT_EQ(text_at(e, "A3"), "x");
  ASSERT_TRUE(cell_at(e, "A4")->formula);
  for (const char* c : {"A1", "A2", "A3", "A4"}) EXPECT_EQ(format_at(e, c), "checkbox") << c;
  EXPECT_EQ(run(e, "insert.checkbox", R"~({"range":"A1:A100001"})~"),
            "error: invalid parameters for `insert.checkbox`: range too large");
  EXPECT_EQ(run(e, "cell.toggleCheckbox", R"~({"cell":"A1"})~"), "null");
  EXPECT_EQ(text_at(e, "A1"), "TRUE");
  // Numbers, text and formulas do not flip; overlapping areas flip a cell twice.
  active_document_or_null(e)->selection =
      Selection{{core::RangeRef{at("A1"), at("A2")}, core::RangeRef{at("A2"), at("A4")}}, {}, {}};
  run(e, "cell.toggleCheckbox");
  EXPECT_EQ(text_at(e, "A1"), "FALSE");
  EXPECT_EQ(text_at(e, "A2"), "5");
}

TEST(Clear, ContentsUnchecksThenRemovesBoxes) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "insert.checkbox", R"~({"range":"A1:A3"})~");
  run(e, "cell.set", R"~({"cell":"B1","input":"keep out"})~");
  run(e, "cell.toggleCheckbox", R"~({"cell":"A2"})~");
  EXPECT_EQ(run(e, "edit.clearContents", R"~({"range":"A1:B3"})~"), "null");
  for (const char* c : {"A1", "A2", "A3"}) {
    EXPECT_EQ(text_at(e, c), "FALSE") << c;
    EXPECT_EQ(format_at(e, c), "checkbox") << c;
  }
  EXPECT_EQ(text_at(e, "B1"), "-");
  run(e, "edit.clearContents", R"~({"range":"A1:A3"})~");
  for (const char* c : {"A1", "A2", "A3"}) EXPECT_EQ(format_at(e, c), "General") << c;
  EXPECT_FALSE(cell_at(e, "A1") && model::cell_has_content(*cell_at(e, "A1")));
}

TEST(Clear, KindsMergesNotesAndFilteredRows) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < 6; ++r) model::set_cell_value(s, r, 0, core::Value::number(r + 1));
  model::set_cell_value(s, 2, 2, core::Value::text("c"));
  s.merges.push_back(core::RangeRef{at("B1"), at("C2")});  // inside the used part
  s.merges.push_back(core::RangeRef{at("C3"), at("D3")});  // straddles the edge
  s.comments[at("A10")] = model::Comment{};
  s.hyperlinks[at("A2")] = model::Hyperlink{};
  s.autofilter = model::AutoFilter{core::RangeRef{at("A1"), at("A6")}, {}};
  s.autofilter->criteria.push_back({});
  s.rows.get_or_insert(4).hidden = true;  // row 5, hidden by the filter
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "edit.clearAll", R"~({"range":"A:C"})~"), "null");
  EXPECT_EQ(text_at(e, "A1"), "-");
  EXPECT_EQ(text_at(e, "A5"), "5");
  EXPECT_EQ(text_at(e, "A6"), "-");
  EXPECT_TRUE(sheet0(e).comments.empty());
  EXPECT_TRUE(sheet0(e).hyperlinks.empty());
  ASSERT_EQ(sheet0(e).merges.size(), 1u);
  EXPECT_EQ(sheet0(e).merges[0].start, at("C3"));
}

TEST(Clear, FormatsKeepValuesAndProtectionRefuses) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.comments[at("B2")] = model::Comment{};
  s.protection = model::SheetProtection{};
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "edit.clearComments", R"~({"range":"B2"})~"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(sheet0(e).comments.size(), 1u);
  EXPECT_TRUE(active_document_or_null(e)->undo.empty());

  EngineState f = engine_with(model::new_workbook());
  run(f, "insert.checkbox", R"~({"range":"A1"})~");
  run(f, "cell.toggleCheckbox", R"~({"cell":"A1"})~");
  EXPECT_EQ(run(f, "edit.clearFormats", R"~({"range":"A1"})~"), "null");
  EXPECT_EQ(text_at(f, "A1"), "TRUE");
  EXPECT_EQ(format_at(f, "A1"), "General");
  EXPECT_EQ(run(f, "edit.clearContents", R"~({"range":"Z100"})~"), "null");
}

}  // namespace
}  // namespace tabulorix::engine
