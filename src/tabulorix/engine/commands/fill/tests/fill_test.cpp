#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/fill/fill_pattern.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

core::CellRef at(std::string_view a1) { return *core::parse_cell_a1(a1); }

// "=F" for a formula, the display text otherwise, "-" for no cell.
std::string content(EngineState& e, std::string_view a1) {
  const Document* d = active_document_or_null(e);
  const model::Sheet& s = *d->workbook->sheets[0];
  const model::Cell* c = model::cell_store_get(s.cells, at(a1).row, at(a1).col);
  if (!c) return "-";
  if (c->formula) return "=" + c->formula->text;
  return display::cell_display_text(*d->workbook, s, at(a1).row, at(a1).col);
}

std::string column(EngineState& e, char col, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) {
    if (!out.empty()) out += "|";
    out += content(e, std::string(1, col) + std::to_string(r));
  }
  return out;
}

std::string set_values(std::string_view range, std::string_view values_json) {
  return std::string(R"~({"range":")~") + std::string(range) + R"~(","values":)~" +
         std::string(values_json) + "}";
}

TEST(FillPattern, SeriesTable) {
  struct Case {
    const char* values;  // JSON rows for A1 down
    const char* source;
    const char* target;
    const char* mode;
    const char* expected;  // the target cells below the source, "|"-joined
  } cases[] = {
      {R"~([[1],[3]])~", "A1:A2", "A1:A6", "series", "5|7|9|11"},
      {R"~([[1],[2],[4]])~", "A1:A3", "A1:A6", "series", "5.333333333|6.833333333|8.333333333"},
      {R"~([["Mon"],["Wed"]])~", "A1:A2", "A1:A5", "series", "Fri|Sun|Tue"},
      {R"~([["MON"],["WED"]])~", "A1:A2", "A1:A3", "series", "FRI"},
      {R"~([["May"]])~", "A1", "A1:A2", "series", "Jun"},
      {R"~([["Q4"]])~", "A1", "A1:A3", "series", "Q1|Q2"},
      {R"~([["Quarter 3"]])~", "A1", "A1:A3", "series", "Quarter 4|Quarter 1"},
      {R"~([["Item 09"],["Item 10"]])~", "A1:A2", "A1:A3", "series", "Item 11"},
      {R"~([["Item 007"]])~", "A1", "A1:A4", "series", "Item 008|Item 009|Item 010"},
      {R"~([["1st"]])~", "A1", "A1:A4", "series", "2nd|3rd|4th"},
      {R"~([["1ST"]])~", "A1", "A1:A2", "series", "2ND"},
      {R"~([["1stly"]])~", "A1", "A1:A2", "series", "2stly"},
      {R"~([["Item 1"],["x"]])~", "A1:A2", "A1:A6", "series", "Item 2|x|Item 3|x"},
      {R"~([[5]])~", "A1", "A1:A4", "series", "5|5|5"},
      {R"~([[5]])~", "A1", "A1:A4", "copy", "5|5|5"},
      {R"~([[5]])~", "A1", "A1:A4", "extend", "6|7|8"},
      {R"~([[5]])~", "A1", "A1:A4", "alternate", "6|7|8"},
      {R"~([["Item 1"]])~", "A1", "A1:A3", "alternate", "Item 1|Item 1"},
      {R"~([["=B1"]])~", "A1", "A1:A3", "series", "=B2|=B3"},
      {R"~([["=$B$1"]])~", "A1", "A1:A2", "series", "=$B$1"},
      {R"~([[1],[null]])~", "A1:A2", "A1:A4", "series", "1|-"},
      {R"~([[1],[3]])~", "A1:A2", "A1:A4", "nonsense", "5|7"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    ASSERT_FALSE(run(e, "range.setValues", set_values("A1", c.values)).starts_with("error"));
    std::string p = std::string(R"~({"source":")~") + c.source + R"~(","target":")~" + c.target +
                    R"~(","mode":")~" + c.mode + "\"}";
    ASSERT_EQ(run(e, "edit.autoFill", p), "null") << p;
    const int first = int(core::parse_range_a1(c.source)->end.row) + 2;
    const int last = int(core::parse_range_a1(c.target)->end.row) + 1;
    EXPECT_EQ(column(e, 'A', first, last), c.expected) << c.values << " " << c.mode;
  }
}

TEST(FillPattern, DatesAndBackwardFills) {
  EngineState e = engine_with(model::new_workbook());
  // 31 Jan 2024 stepped by months keeps the month end.
  run(e, "cell.set", R"~({"cell":"A1","input":"2024-01-31"})~");
  run(e, "edit.autoFill", R"~({"source":"A1","target":"A1:A4","mode":"months"})~");
  const Document* d = active_document_or_null(e);
  const model::Sheet& s = *d->workbook->sheets[0];
  auto serial = [&](std::uint32_t row) {
    return model::cell_store_get(s.cells, row, 0)->value.as_number();
  };
  auto expect_date = [&](std::uint32_t row, int y, int m, int day) {
    auto p = core::serial_to_date_parts(false, serial(row));
    ASSERT_TRUE(p);
    EXPECT_EQ(std::tuple(p->year, int(p->month), int(p->day)), std::tuple(y, m, day)) << row;
  };
  expect_date(1, 2024, 2, 29);
  expect_date(2, 2024, 3, 31);
  expect_date(3, 2024, 4, 30);
  // Upward from A5:A6 holding 1 and 3.
  EngineState f = engine_with(model::new_workbook());
  run(f, "range.setValues", set_values("A5", "[[1],[3]]"));
  run(f, "edit.autoFill", R"~({"source":"A5:A6","target":"A1:A6"})~");
  EXPECT_EQ(column(f, 'A', 1, 4), "-7|-5|-3|-1");
  EXPECT_EQ(core::cell_to_a1(active_document_or_null(f)->selection.active), "A5");
  // Item 2 filled backward runs through 0 and counts up again.
  EngineState g = engine_with(model::new_workbook());
  run(g, "cell.set", R"~({"cell":"A5","input":"Item 2"})~");
  run(g, "edit.autoFill", R"~({"source":"A5","target":"A1:A5"})~");
  EXPECT_EQ(column(g, 'A', 1, 4), "Item 2|Item 1|Item 0|Item 1");
  EXPECT_EQ(add_weekdays(false, 45296, 1), 45299.0);  // Fri 5 Jan 2024 → Mon 8 Jan
}

TEST(Fill, DirectionsAndRefusals) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues", set_values("A1", R"~([[1,"=A1*2"],[2],[3]])~"));
  EXPECT_EQ(run(e, "edit.fillDown", R"~({"range":"B1:B3"})~"), "null");
  EXPECT_EQ(column(e, 'B', 1, 3), "=A1*2|=A2*2|=A3*2");
  EXPECT_EQ(run(e, "edit.fillRight", R"~({"range":"C1:C3"})~"), "null");
  EXPECT_EQ(column(e, 'C', 1, 3), "=B1*2|=B2*2|=B3*2");
  EXPECT_EQ(run(e, "edit.fillDown", R"~({"range":"D:D"})~"), "null");
  EXPECT_EQ(run(e, "edit.fillUp", R"~({"range":"A1:A3"})~"), "null");
  EXPECT_EQ(column(e, 'A', 1, 3), "3|3|3");
  struct Case {
    const char* id;
    const char* params;
    const char* error;
  } cases[] = {
      {"edit.autoFill", R"~({"source":"A1:A2"})~",
       "error: invalid parameters for `edit.autoFill`: missing `target`"},
      {"edit.autoFill", R"~({"source":"A1:A2","target":"A3:A10"})~",
       "error: invalid parameters for `edit.autoFill`: the target must contain the source in one "
       "of its corners"},
      {"edit.autoFill", R"~({"source":"A1","target":"A1:E1048576"})~",
       "error: invalid parameters for `edit.autoFill`: range too large"},
      {"edit.fillDown", R"~({"range":"A1:E1048575"})~",
       "error: invalid parameters for `edit.fill`: range too large"},
  };
  const std::size_t undo = active_document_or_null(e)->undo.size();
  for (const Case& c : cases) EXPECT_EQ(run(e, c.id, c.params), c.error) << c.params;
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo);
  EngineState empty = engine_with(model::new_workbook());
  EXPECT_EQ(run(empty, "edit.fillDown", R"~({"range":"A:A"})~"), "null");
  EXPECT_TRUE(active_document_or_null(empty)->undo.empty());
}

TEST(Fill, PaddedTextSeriesStopsAtItsTextBudget) {
  EngineState e = engine_with(model::new_workbook());
  const std::string padded = "Item " + std::string(32'750, '0') + "1";
  run(e, "range.setValues", set_values("A1", "[[\"" + padded + "\"]]"));
  // 8,200 texts of 32,756 bytes pass 256 MiB; 8,000 stay under it.
  EXPECT_EQ(run(e, "edit.autoFill", R"~({"source":"A1","target":"A1:A8200"})~"),
            "error: The fill is too large.");
  EXPECT_EQ(column(e, 'A', 2, 2), "-");
  EXPECT_EQ(run(e, "edit.autoFill", R"~({"source":"A1","target":"A1:A8000"})~"), "null");
  const std::string last = column(e, 'A', 8000, 8000);
  EXPECT_EQ(last.size(), padded.size());
  EXPECT_TRUE(last.ends_with("08000")) << last.substr(last.size() - 10);
}

TEST(Fill, WholeColumnCutToUsedRangeAndFilteredRows) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 0, 0, core::Value::number(7));
  model::set_cell_value(s, 9, 2, core::Value::number(1));  // used range A1:C10
  s.autofilter = model::AutoFilter{core::RangeRef{at("A1"), at("A10")}, {}};
  s.autofilter->criteria.push_back({});
  s.rows.get_or_insert(2).hidden = true;
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "edit.fillDown", R"~({"range":"A:A"})~"), "null");
  EXPECT_EQ(column(e, 'A', 1, 11), "7|7|-|7|7|7|7|7|7|7|-");
}

TEST(Fill, SeriesDialog) {
  struct Case {
    const char* start;
    const char* params;
    const char* expected;  // A2:A5
  } cases[] = {
      {"1", R"~({"range":"A1:A5","step":2})~", "3|5|7|9"},
      {"1", R"~({"range":"A1:A5","type":"growth","step":2})~", "2|4|8|16"},
      {"8", R"~({"range":"A1:A5","type":"growth","step":0.5})~", "4|2|1|0.5"},
      {"1", R"~({"range":"A1:A5","step":2,"stop":6})~", "3|5|-|-"},
      {"5", R"~({"range":"A1:A5","step":-1,"stop":3})~", "4|3|-|-"},
      {"x", R"~({"range":"A1:A5"})~", "-|-|-|-"},
      {"1/31/2024", R"~({"range":"A1:A4","type":"date","dateUnit":"month"})~",
       "2/29/2024|3/31/2024|4/30/2024|-"},
      {"2/29/2024", R"~({"range":"A1:A5","type":"date","dateUnit":"year"})~",
       "2/28/2025|2/28/2026|2/28/2027|2/29/2028"},
      {"1/5/2024", R"~({"range":"A1:A3","type":"date","dateUnit":"weekday"})~",
       "1/8/2024|1/9/2024|-|-"},
      {"1/5/2024", R"~({"range":"A1:A3","type":"Date","dateUnit":"month"})~",
       "1/6/2024|1/7/2024|-|-"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    run(e, "cell.set", std::string(R"~({"cell":"A1","input":")~") + c.start + "\"}");
    EXPECT_EQ(run(e, "edit.fillSeries", c.params), "null") << c.params;
    EXPECT_EQ(column(e, 'A', 2, 5), c.expected) << c.start << " " << c.params;
  }
  EngineState e = engine_with(model::new_workbook());
  run(e, "cell.set", R"~({"cell":"A1","input":"12/30/9999"})~");
  EXPECT_EQ(run(e, "edit.fillSeries", R"~({"range":"A1:A5","type":"date","dateUnit":"weekday"})~"),
            "error: The weekday series runs past the supported date range.");
  EXPECT_EQ(content(e, "A2"), "-");
  // Without a direction, a range wider than tall runs along its rows.
  run(e, "range.setValues", set_values("C1", "[[1]]"));
  run(e, "edit.fillSeries", R"~({"range":"C1:F1"})~");
  EXPECT_EQ(content(e, "F1"), "4");
}

}  // namespace
}  // namespace tabulorix::engine
