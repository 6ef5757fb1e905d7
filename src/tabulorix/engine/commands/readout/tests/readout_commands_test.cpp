#include <gtest/gtest.h>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

void put(model::Workbook& wb, std::size_t sheet, std::string_view a1, core::Value v) {
  auto at = core::parse_cell_a1(a1);
  ASSERT_TRUE(at);
  model::set_cell_value(model::sheet_make_mut(wb, sheet), at->row, at->col, std::move(v));
}

void put_formula(model::Workbook& wb, std::string_view a1, std::string_view formula) {
  auto at = core::parse_cell_a1(a1);
  model::Cell c;
  c.formula = model::share_formula(model::formula_from_text(formula));
  model::set_cell(model::sheet_make_mut(wb, 0), at->row, at->col, std::move(c));
}

TEST(SheetRead, RangesAndLimits) {
  EXPECT_EQ(run(*std::make_unique<EngineState>(engine_with(model::new_workbook())), "sheet.read"),
            R"({"range":null,"values":[]})");
  model::Workbook wb = model::new_workbook();
  put(wb, 0, "B2", core::Value::number(1));
  put(wb, 0, "D9", core::Value::text("x"));
  EngineState e = engine_with(std::move(wb));
  const std::string too_large =
      "error: invalid parameters for `sheet.read`: range larger than 1,000,000 cells; read it in "
      "parts";
  struct Case {
    const char* params;
    std::string expected_prefix;
  } cases[] = {
      {R"({"range":"B:C"})", R"({"range":"B2:C9","sheet":"Sheet1","values":[[1.0,null],)"},
      {R"({"range":"A:A"})", too_large},
      {R"({"range":"A1:ALL1000"})", R"({"range":"A1:ALL1000")"},
      {R"({"range":"A1:ALM1000"})", too_large},
      {R"({})", R"({"range":"B2:D9")"},
  };
  for (const Case& c : cases) {
    std::string out = run(e, "sheet.read", c.params);
    EXPECT_EQ(out.substr(0, c.expected_prefix.size()), c.expected_prefix) << c.params;
  }
}

TEST(SheetRead, FormulasFormattedAndOtherSheets) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  put(wb, 0, "A1", core::Value::number(0.5));
  put_formula(wb, "B1", "A1+1");
  put(wb, 1, "A1", core::Value::text("two"));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "sheet.read", R"({"range":"A1:B1"})"),
            R"({"range":"A1:B1","sheet":"Sheet1","values":[[0.5,1.5]]})");
  EXPECT_EQ(run(e, "sheet.read", R"({"range":"A1:B1","formulas":true})"),
            R"({"range":"A1:B1","sheet":"Sheet1","values":[[0.5,"=A1+1"]]})");
  EXPECT_EQ(run(e, "sheet.read", R"({"range":"A1:B1","formulas":true,"formatted":true})"),
            R"({"range":"A1:B1","sheet":"Sheet1","values":[["0.5","=A1+1"]]})");
  EXPECT_EQ(run(e, "sheet.read", R"({"range":"Sheet2!A1"})"),
            R"({"range":"A1","sheet":"Sheet2","values":[["two"]]})");
}

TEST(CellGet, SpillsStylesAndActiveCell) {
  model::Workbook wb = model::new_workbook();
  put_formula(wb, "A1", "SEQUENCE(3)");
  model::Style s;
  s.num_fmt = base::SharedText("0.00");
  std::uint32_t idx = model::intern_style(wb.styles, s);
  model::sheet_make_mut(wb, 0).rows.get_or_insert(6).style = idx;
  EngineState e = engine_with(std::move(wb));
  std::string anchor = run(e, "cell.get", R"({"cell":"A1"})");
  EXPECT_NE(anchor.find(R"("spill":"A1:A3","spilledFrom":null)"), std::string::npos) << anchor;
  std::string inside = run(e, "cell.get", R"({"cell":"A2"})");
  EXPECT_NE(inside.find(R"("spill":null,"spilledFrom":"A1")"), std::string::npos) << inside;
  EXPECT_NE(inside.find(R"("text":"2","type":"number","value":2.0})"), std::string::npos);
  std::string empty = run(e, "cell.get", R"({"cell":"C7"})");
  EXPECT_NE(empty.find(R"("formula":null)"), std::string::npos);
  EXPECT_NE(empty.find(R"("input":"")"), std::string::npos);
  EXPECT_NE(empty.find(R"("num_fmt":"0.00")"), std::string::npos) << empty;
  EXPECT_NE(empty.find(R"("type":"empty","value":null})"), std::string::npos);
  EXPECT_EQ(run(e, "cell.get", R"({"sheet":"Sheet1"})").substr(0, 12), R"({"cell":"A1")");
}

TEST(CellGet, CommentsAndLinksInTheWorkbookFormat) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Comment c;
  c.author = "Ann";
  c.text = "Check";
  s.comments[{0, 0}] = c;
  model::Hyperlink link;
  link.target = "https://example.com";
  s.hyperlinks[{0, 0}] = link;
  EngineState e = engine_with(std::move(wb));
  std::string got = run(e, "cell.get", R"({"cell":"A1"})");
  EXPECT_NE(got.find(R"("comment":{"author":"Ann","replies":[],"resolved":false,"text":"Check",)"
                     R"("threaded":false,"visible":false})"),
            std::string::npos)
      << got;
  EXPECT_NE(got.find(R"("hyperlink":{"external":false,"target":"https://example.com",)"
                     R"("tooltip":null})"),
            std::string::npos)
      << got;
  EXPECT_NE(run(e, "cell.get", R"({"cell":"B1"})").find(R"("comment":null)"), std::string::npos);
}

TEST(Inspect, HistoryLabelsAndStats) {
  model::Workbook wb = model::new_workbook();
  put(wb, 0, "A1", core::Value::number(1));
  put(wb, 0, "A2", core::Value::number(2));
  put(wb, 0, "A3", core::Value::text("t"));
  model::sheet_make_mut(wb, 0).tab_color = model::Color::from_rgb(0x1F4E79);
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  model::sheet_make_mut(wb, 1).tab_color = model::Color::from_theme(12, 0);
  EngineState e = engine_with(std::move(wb));
  Document& d = *active_document_or_null(e);
  for (int i = 0; i < 30; ++i) d.undo.push_back(HistoryEntry{"L" + std::to_string(i), {}, {}, 0});
  d.selection.ranges = {core::RangeRef{{0, 0}, {2, 0}}, core::RangeRef{{1, 0}, {3, 0}}};
  std::string history = run(e, "history.list");
  EXPECT_EQ(history.substr(0, 48), R"({"grouping":false,"redo":[],"undo":["L29","L28",)");
  EXPECT_NE(history.find(R"("L1","L0"]})"), std::string::npos);
  std::string doc = run(e, "document.inspect");
  EXPECT_NE(doc.find(R"("L11","L10"]})"), std::string::npos) << doc;
  EXPECT_EQ(doc.find(R"("L9")"), std::string::npos);
  EXPECT_NE(doc.find(R"("tabColor":"#1F4E79")"), std::string::npos);
  EXPECT_NE(doc.find(R"("tabColor":"#000000")"), std::string::npos);
  EXPECT_NE(doc.find(R"("selection":"A1:A3,A2:A4")"), std::string::npos);
  EXPECT_EQ(run(e, "selection.stats"),
            R"({"average":1.5,"count":3,"max":2.0,"min":1.0,"numeric":2,"sum":3.0})");
}

TEST(Inspect, CommandListSearchesIdsAndLabels) {
  EngineState e = new_engine_state();
  std::string found = run(e, "app.commands", R"({"search":"INSPECT WORK"})");
  EXPECT_NE(found.find(R"("id":"document.inspect")"), std::string::npos);
  EXPECT_NE(found.find(R"("disabled_reason":"no workbook open")"), std::string::npos);
  EXPECT_EQ(found.find(R"("id":"sheet.read")"), std::string::npos);
  EXPECT_EQ(run(e, "app.commands", R"({"search":5})"), run(e, "app.commands"));
  EXPECT_NE(run(e, "history.list").find("no workbook open"), std::string::npos);
}

}  // namespace
}  // namespace tabulorix::engine
