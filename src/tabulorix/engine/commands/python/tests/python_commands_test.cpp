#include "tabulorix/engine/commands/python/python_commands.h"

#include <gtest/gtest.h>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::run;
using command_testing::run_value;

base::json::Value set_params(std::string code) {
  base::json::Object o;
  o.set("cell", base::json::Value("A1"));
  o.set("code", base::json::Value(std::move(code)));
  return base::json::Value(std::move(o));
}

EngineState engine_with_doc() {
  EngineState e = new_engine_state();
  new_document(e);
  return e;
}

const model::Cell* cell_at(EngineState& e, std::uint32_t row, std::uint32_t col) {
  return model::cell_store_get(active_document_or_null(e)->workbook->sheets[0]->cells, row, col);
}

// A cached result as a run of the code would leave it.
void give_result(EngineState& e, std::uint32_t row, std::uint32_t col, double x) {
  Document& d = *active_document_or_null(e);
  model::Workbook wb = *d.workbook;
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Cell* c = model::cell_store_get_mut(s.cells, row, col);
  model::PyCode py = *c->py;
  py.output = model::PyOutput{core::Value::number(x), "int", "42", true};
  c->py = base::Arc<model::PyCode>::make(std::move(py));
  c->value = core::Value::number(x);
  d.workbook = base::Arc<model::Workbook>::make(std::move(wb));
}

TEST(PythonCells, CodeLimits) {
  EngineState e = engine_with_doc();
  const std::string limit =
      "error: invalid parameters for `python.set`: the code doesn't fit in one cell: written as "
      "PY(\xE2\x80\xA6) it would be longer than the workbook format's 8192-character formula limit";
  EXPECT_EQ(run_value(e, "python.set", set_params(std::string(8'192, 'a'))), limit);
  EXPECT_EQ(run_value(e, "python.set", set_params(std::string(7'000, '"'))), limit);
  EXPECT_EQ(run_value(e, "python.set", set_params(std::string(7'000, 'a'))),
            R"({"cell":"A1","value":{"error":"#BLOCKED!"}})");
}

TEST(PythonCells, BadParameters) {
  EngineState e = engine_with_doc();
  struct Case {
    const char* id;
    const char* params;
    const char* expected;
  } cases[] = {
      {"python.set", R"({"cell":"A1"})",
       "error: invalid parameters for `python.set`: missing `code`"},
      {"python.set", R"({"code":5})",
       "error: invalid parameters for `python.set`: `code` must be text"},
      {"python.set", R"({"code":"x","output":"objects"})",
       "error: invalid parameters for `python.set`: `output` is `object` or `value`, not "
       "`objects`"},
      {"python.set", R"({"code":"x","output":true})",
       "error: invalid parameters for `python.set`: `output` is `object` or `value`"},
      {"python.output", R"({"cell":"C3"})",
       "error: C3 isn't a Python cell, so it has no Python output to change"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(e, c.id, c.params), c.expected) << c.params;
  ASSERT_EQ(run(e, "python.set", R"({"cell":"A1","code":"x"})"),
            R"({"cell":"A1","value":{"error":"#BLOCKED!"}})");
  EXPECT_EQ(run(e, "python.output", R"({"cell":"A1","mode":"objects"})"),
            "error: invalid parameters for `python.output`: `mode` is `object` or `value`, not "
            "`objects`");
}

TEST(PythonCells, CachedResultStaysOnlyForTheSameCodeAndType) {
  EngineState e = engine_with_doc();
  ASSERT_EQ(run(e, "python.set", R"({"cell":"B2","code":"a\r\nb","output":"OBJECT"})"),
            R"({"cell":"B2","value":{"error":"#BLOCKED!"}})");
  EXPECT_EQ(cell_at(e, 1, 1)->py->code, "a\nb");
  give_result(e, 1, 1, 42);
  // Same code after line-end normalisation, type kept from the cell.
  EXPECT_EQ(run(e, "python.set", R"({"cell":"B2","code":"a\nb"})"),
            R"({"cell":"B2","value":42.0})");
  EXPECT_TRUE(cell_at(e, 1, 1)->py->object);
  EXPECT_TRUE(cell_at(e, 1, 1)->py->output.has_value());
  EXPECT_EQ(run(e, "python.output", R"({"cell":"B2","mode":"object"})"),
            R"({"cell":"B2","output":"object","value":42.0})");
  EXPECT_EQ(run(e, "python.output", R"({"cell":"B2"})"),
            R"({"cell":"B2","output":"value","value":{"error":"#BLOCKED!"}})");
  EXPECT_FALSE(cell_at(e, 1, 1)->py->output.has_value());
  EXPECT_EQ(
      run(e, "history.list", "{}"),
      R"({"grouping":false,"redo":[],"undo":["Python Output","Set Python Code","Set Python Code"]})");
}

TEST(PythonCells, FormulaGoesAndTableHeadersRefuse) {
  EngineState e = engine_with_doc();
  {
    Document& d = *active_document_or_null(e);
    model::Workbook wb = *d.workbook;
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    model::Cell f;
    f.formula = model::share_formula(model::formula_from_text("1+1"));
    model::set_cell(s, 5, 0, f);
    model::Table t;
    t.name = "T";
    t.range = core::RangeRef{{0, 0}, {3, 1}};
    t.columns.resize(2);
    t.columns[0].name = "a";
    t.columns[1].name = "b";
    s.tables.push_back(t);
    d.workbook = base::Arc<model::Workbook>::make(std::move(wb));
  }
  EXPECT_EQ(run(e, "python.set", R"({"cell":"B1","code":"x"})"),
            "error: B1 is a table header; Python cells can't go in a table's header row");
  ASSERT_EQ(run(e, "python.set", R"({"cell":"A6","code":"x"})"),
            R"({"cell":"A6","value":{"error":"#BLOCKED!"}})");
  EXPECT_FALSE(cell_at(e, 5, 0)->formula);
  {
    Document& d = *active_document_or_null(e);
    model::Workbook wb = *d.workbook;
    model::sheet_make_mut(wb, 0).tables[0].header_row = false;
    d.workbook = base::Arc<model::Workbook>::make(std::move(wb));
  }
  EXPECT_EQ(run(e, "python.set", R"({"cell":"B1","code":"x"})"),
            R"({"cell":"B1","value":{"error":"#BLOCKED!"}})");
}

}  // namespace
}  // namespace tabulorix::engine
