#include "tabulorix/engine/commands/edit/entry.h"

#include <gtest/gtest.h>

#include "base/json/reader.h"
#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

const model::Cell* cell_at(EngineState& e, std::string_view a1, std::size_t sheet = 0) {
  const Document* d = active_document_or_null(e);
  auto at = core::parse_cell_a1(a1);
  return model::cell_store_get(d->workbook->sheets.at(sheet)->cells, at->row, at->col);
}

// "=F" for a formula F, "#" plus the display text otherwise, "-" when no cell.
std::string content(EngineState& e, std::string_view a1) {
  const model::Cell* c = cell_at(e, a1);
  if (!c) return "-";
  if (c->formula) return "=" + c->formula->text;
  const Document* d = active_document_or_null(e);
  auto at = core::parse_cell_a1(a1);
  return "#" + display::cell_display_text(*d->workbook, *d->workbook->sheets[0], at->row, at->col);
}

std::string format_at(EngineState& e, std::string_view a1) {
  const model::Cell* c = cell_at(e, a1);
  const Document* d = active_document_or_null(e);
  return std::string(model::style_at(d->workbook->styles, c ? c->style : 0).num_fmt.view());
}

void set_format(EngineState& e, std::string_view a1, std::string_view format) {
  Document* d = active_document_or_null(e);
  model::Workbook wb = *d->workbook;
  auto at = core::parse_cell_a1(a1);
  std::uint32_t style = model::style_with_number_format(wb.styles, 0, format);
  model::set_cell_style(model::sheet_make_mut(wb, 0), at->row, at->col, style);
  d->workbook = base::Arc<model::Workbook>::make(std::move(wb));
}

TEST(CellEntry, FormulaDetection) {
  struct Case {
    const char* text;
    bool formula;
  } cases[] = {{"=1", true},  {"+A1", true},  {"-(1)", true},  {"+SUM(A1:A3)", true},
               {"+5", false}, {"-5", false},  {"+1+2", false}, {"+", false},
               {"", false},   {"abc", false}, {"-x", true}};
  for (const Case& c : cases) EXPECT_EQ(input_is_formula(c.text), c.formula) << c.text;
}

TEST(CellEntry, TypedInputTable) {
  struct Case {
    const char* format;  // of the target cell, "" for none
    const char* input;
    const char* expected;  // content()
  } cases[] = {
      {"", "+A1", "=+A1"},  // the sign stays, as typed
      {"", "+1+2", "#+1+2"},
      {"", "-5", "#-5"},
      {"", "=SUM(A1:A3", "=SUM(A1:A3)"},
      {"", "=IF(A1>0,MAX(B1,C1", "=IF(A1>0,MAX(B1,C1))"},
      {"", "'=1+1", "#=1+1"},
      {"@", "=1+1", "#=1+1"},
      {"0%", "5", "#5%"},
      {"0.00%", "0.5", "#50.00%"},
      {"0%", "-3", "#-3%"},
      {"0%", "7%", "#7%"},
      {"", "=nosuchfunction(1)", "=NOSUCHFUNCTION(1)"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    if (*c.format) set_format(e, "A2", c.format);
    std::string params = std::string(R"~({"cell":"A2","input":)~") +
                         base::json::print_value(base::json::Value(std::string(c.input)),
                                                 base::json::Layout::Compact) +
                         "}";
    std::string r = run(e, "cell.set", params);
    EXPECT_FALSE(r.starts_with("error")) << c.input << ": " << r;
    EXPECT_EQ(content(e, "A2"), c.expected) << c.input;
  }
}

TEST(CellEntry, RefusalsLeaveTheDocument) {
  const std::string python =
      "error: Python cells are made with the python.set command (the code as `code`), not by "
      "typing =PY(\xE2\x80\xA6).";
  struct Case {
    const char* params;
    std::string error;
  } cases[] = {
      {R"~({"cell":"A1","input":"=py(1)"})~", python},
      {R"~({"cell":"A1","input":"=_xlfn.PY(1)"})~", python},
      {R"~({"cell":"A1","input":"= PY(1)"})~", python},
      {R"~({"cell":"A1","input":"=SUM(((((((((1"})~",
       "error: There's a problem with this formula: "},
      {R"~({"cell":"A1","input":"=IF()"})~", "error: IF has too few arguments. Use "},
      {R"~({"cell":"A1","input":"=ABS(1,2)"})~", "error: ABS has too many arguments. Use "},
      {R"~({"cell":"A1"})~",
       "error: invalid parameters for `cell.set`: missing `input` (or `value`)"},
      {R"~({"cell":"A1","input":"1","sheet":"Nope"})~", "error:"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    const Document* d = active_document_or_null(e);
    auto before = d->workbook;
    std::string r = run(e, "cell.set", c.params);
    EXPECT_TRUE(r.starts_with(c.error)) << c.params << " -> " << r;
    EXPECT_TRUE(ptr_eq(active_document_or_null(e)->workbook, before));
    EXPECT_TRUE(active_document_or_null(e)->undo.empty());
  }
  EngineState none = new_engine_state();
  EXPECT_EQ(run(none, "cell.set", R"~({"cell":"A1","input":"1"})~"),
            "error: command `cell.set` is not available right now: no workbook open");
}

TEST(CellEntry, ValuesFormatsAndResult) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"A1","input":"=SUM(1,2"})~"),
            R"~({"cell":"A1","value":"3"})~");
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"B1","value":true})~"),
            R"~({"cell":"B1","value":"TRUE"})~");
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"C1","input":5})~"), R"~({"cell":"C1","value":"5"})~");
  run(e, "cell.set", R"~({"cell":"D1","input":"=TODAY()"})~");
  EXPECT_EQ(format_at(e, "D1"), "m/d/yyyy");
  run(e, "cell.set", R"~({"cell":"E1","input":"$1,234.50"})~");
  EXPECT_EQ(cell_at(e, "E1")->value.as_number(), 1234.5);
  EXPECT_NE(format_at(e, "E1"), "General");
  run(e, "cell.set", R"~({"cell":"F1","input":"a\nb"})~");
  EXPECT_TRUE(model::style_at(active_document_or_null(e)->workbook->styles, cell_at(e, "F1")->style)
                  .align.wrap);
  // Empty input removes an unstyled cell and keeps only the style of a styled one.
  run(e, "cell.set", R"~({"cell":"C1","input":null})~");
  EXPECT_EQ(cell_at(e, "C1"), nullptr);
  run(e, "cell.set", R"~({"cell":"D1","input":""})~");
  ASSERT_NE(cell_at(e, "D1"), nullptr);
  EXPECT_FALSE(model::cell_has_content(*cell_at(e, "D1")));
  EXPECT_EQ(active_document_or_null(e)->undo.size(), 8u);
}

TEST(CellEntry, ArrayEntry) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues", R"~({"range":"A1","values":[[1,2,3],[4,5,6],[7,8,9]]})~");
  set_format(e, "C3", "0.0");
  run(e, "selection.set", R"~({"range":"A1:C3","active":"B2"})~");
  Document* d = active_document_or_null(e);
  d->selection = Selection{{core::RangeRef{{0, 0}, {2, 2}}}, {1, 1}, {0, 0}};
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"B2","input":"=1","array":true})~"),
            R"~({"cell":"B2","value":"1"})~");
  const model::Cell* a1 = cell_at(e, "A1");
  ASSERT_TRUE(a1 && a1->formula);
  EXPECT_EQ(a1->formula->array, (core::RangeRef{{0, 0}, {2, 2}}));
  EXPECT_EQ(content(e, "B1"), "-");
  ASSERT_NE(cell_at(e, "C3"), nullptr);  // the style stays
  EXPECT_FALSE(model::cell_has_content(*cell_at(e, "C3")));
  // Not a JSON true: a plain entry.
  run(e, "cell.set", R"~({"cell":"E5","input":"=1","array":"yes"})~");
  EXPECT_FALSE(cell_at(e, "E5")->formula->array.has_value());
}

TEST(CellEntry, ArrayOverTableRefused) {
  model::Workbook wb = model::new_workbook();
  model::Table t;
  t.name = "T";
  t.range = core::RangeRef{{1, 1}, {4, 2}};
  model::sheet_make_mut(wb, 0).tables.push_back(t);
  EngineState e = engine_with(std::move(wb));
  active_document_or_null(e)->selection =
      Selection{{core::RangeRef{{0, 0}, {2, 2}}}, {0, 0}, {0, 0}};
  EXPECT_EQ(run(e, "cell.set", R"~({"cell":"A1","input":"=1","array":true})~"),
            "error: Multi-cell array formulas aren't allowed in tables.");
}

TEST(CellEntry, InsertSymbol) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "cell.set", R"~({"cell":"A1","input":"abc"})~");
  EXPECT_EQ(run(e, "insert.symbol", R"~({"char":"€"})~"), R"~({"cell":"A1","value":"abc€"})~");
}

TEST(SetValues, BlocksAndConversions) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "range.setValues", R"~({"range":"B2","values":[[1,"x"],[true]]})~"),
            R"~({"cells":3,"converted":[],"convertedCount":0})~");
  EXPECT_EQ(content(e, "C2"), "#x");
  EXPECT_EQ(content(e, "B3"), "#TRUE");
  std::string r =
      run(e, "range.setValues", R"~({"range":"D1","values":[["2.500"],["#N/A"],["=1+1"]]})~");
  EXPECT_EQ(
      r,
      R"~({"cells":3,"converted":[{"cell":"D1","input":"2.500","stored":"2.5"},{"cell":"D2","input":"#N/A","stored":"#N/A"}],"convertedCount":2})~");
  EXPECT_EQ(run(e, "range.setValues",
                R"~({"range":"E1","values":["2.500","'x","=1",""],"parse":false})~"),
            R"~({"cells":4,"converted":[],"convertedCount":0})~");
  EXPECT_EQ(content(e, "E1"), "#2.500");
  EXPECT_EQ(content(e, "E2"), "#'x");
  EXPECT_EQ(content(e, "E3"), "=1");
  EXPECT_EQ(content(e, "E4"), "-");
  // Past the last column: dropped and not counted.
  EXPECT_EQ(run(e, "range.setValues", R"~({"range":"XFD1","values":[[1,2]]})~"),
            R"~({"cells":1,"converted":[],"convertedCount":0})~");
  std::string many = R"~({"range":"H1","values":[)~";
  for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + "\"" + std::to_string(i) + "\"";
  many += "]}";
  r = run(e, "range.setValues", many);
  EXPECT_TRUE(r.find(R"("convertedCount":30)") != std::string::npos);
  EXPECT_EQ(std::count(r.begin(), r.end(), '{') - 1, 20);
}

TEST(SetValues, Refusals) {
  EngineState e = engine_with(model::new_workbook());
  struct Case {
    const char* params;
    const char* error;
  } cases[] = {
      {R"~({"range":"A1"})~",
       "error: invalid parameters for `range.setValues`: missing `values` (array of rows)"},
      {R"~({"values":[[1]],"parse":"yes"})~",
       "error: invalid parameters for `range.setValues`: parse \"yes\": true or false"},
      {R"~({"values":[[1,"=SUM(((((((((1"]]})~", "error: There's a problem with this formula: "},
  };
  for (const Case& c : cases) {
    std::string r = run(e, "range.setValues", c.params);
    EXPECT_TRUE(r.starts_with(c.error)) << r;
  }
  EXPECT_EQ(content(e, "A1"), "-");
  EXPECT_TRUE(active_document_or_null(e)->undo.empty());
}

TEST(RangeFill, MovesRelativeReferences) {
  struct Case {
    const char* range;
    const char* input;
    std::vector<std::pair<const char*, const char*>> expected;
  } cases[] = {
      {"B2:C3", "=A1", {{"B2", "=A1"}, {"B3", "=A2"}, {"C2", "=B1"}, {"C3", "=B2"}}},
      {"B2:C3", "=$A$1", {{"C3", "=$A$1"}}},
      {"B2:C3", "=A$1", {{"C3", "=B$1"}}},
      {"A1", "=A1", {{"A1", "=#REF!"}}},
      {"B2,D2", "x", {{"B2", "#x"}, {"D2", "#x"}, {"C2", "-"}}},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    active_document_or_null(e)->selection =
        Selection{{core::RangeRef{{1, 1}, {1, 1}}}, {1, 1}, {1, 1}};
    std::string r =
        run(e, "range.fill",
            std::string(R"~({"range":")~") + c.range + R"~(","input":")~" + c.input + "\"}");
    EXPECT_EQ(r, "null") << c.range;
    for (auto [cell, want] : c.expected)
      EXPECT_EQ(content(e, cell), want) << c.range << " " << cell;
  }
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "range.fill", R"~({"range":"A:B","input":"1"})~"),
            "error: invalid parameters for `range.fill`: range too large");
  EXPECT_EQ(run(e, "range.fill", R"~({"range":"A1:A3,C:D","input":"1"})~"),
            "error: invalid parameters for `range.fill`: range too large");
  EXPECT_EQ(content(e, "A1"), "-");
}

TEST(RangeFill, SkipsFilteredRows) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.autofilter = model::AutoFilter{core::RangeRef{{0, 0}, {4, 0}}, {}};
  s.autofilter->criteria.push_back({});
  s.rows.get_or_insert(2).hidden = true;
  s.rows.get_or_insert(7).hidden = true;  // hidden by hand, outside the filter
  EngineState e = engine_with(std::move(wb));
  run(e, "range.fill", R"~({"range":"A2:A9","input":"v"})~");
  EXPECT_EQ(content(e, "A3"), "-");
  EXPECT_EQ(content(e, "A2"), "#v");
  EXPECT_EQ(content(e, "A8"), "#v");
}

}  // namespace
}  // namespace tabulorix::engine
