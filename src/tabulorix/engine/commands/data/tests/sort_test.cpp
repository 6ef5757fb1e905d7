#include "tabulorix/engine/commands/data/sort.h"

#include <gtest/gtest.h>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/engine/commands/data/data_args.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using core::Value;

using command_testing::engine_with;
using command_testing::run;

core::CellRef at(std::string_view a1) {
  auto c = core::parse_cell_a1(a1);
  EXPECT_TRUE(c) << a1;
  return c.value_or(core::CellRef{});
}

void put(model::Workbook& wb, std::string_view a1, Value v, std::size_t sheet = 0) {
  if (v.is_empty()) return;
  model::set_cell_value(model::sheet_make_mut(wb, sheet), at(a1).row, at(a1).col, std::move(v));
}

void put_formula(model::Workbook& wb, std::string_view a1, std::string_view formula) {
  model::Cell c;
  c.formula = model::share_formula(model::formula_from_text(formula));
  model::set_cell(model::sheet_make_mut(wb, 0), at(a1).row, at(a1).col, std::move(c));
}

const model::Sheet& sheet_of(EngineState& e, std::size_t index = 0) {
  return *active_document_or_null(e)->workbook->sheets.at(index);
}

// The display of a column's values: numbers, texts, TRUE/FALSE, error literals, "_" for empty.
std::string column_text(EngineState& e, std::uint32_t col, std::uint32_t first,
                        std::uint32_t last) {
  std::string out;
  for (std::uint32_t r = first; r <= last; ++r) {
    Value v = model::cell_value(sheet_of(e), r, col);
    if (!out.empty()) out += ",";
    if (v.is_empty())
      out += "_";
    else if (v.is_number())
      out += std::to_string(int(v.as_number()));
    else if (v.is_text())
      out += v.as_text();
    else if (v.is_bool())
      out += v.as_bool() ? "TRUE" : "FALSE";
    else if (v.is_error())
      out += v.as_error() == core::ErrorKind::NA ? "#N/A" : "#ERR";
  }
  return out;
}

std::string formula_at(EngineState& e, std::string_view a1) {
  const model::Cell* c = model::cell_store_get(sheet_of(e).cells, at(a1).row, at(a1).col);
  return c && c->formula ? c->formula->text : "";
}

void select(EngineState& e, std::string_view range, std::string_view active) {
  Document& d = *active_document_or_null(e);
  d.selection.ranges = {*core::parse_range_a1(range)};
  d.selection.active = at(active);
  d.selection.anchor = at(active);
}

TEST(DataSort, OrdersKindsBlanksAndDirections) {
  struct Case {
    std::vector<Value> column;
    const char* command;
    const char* expected;
  };
  auto na = Value::error(core::ErrorKind::NA);
  const Case cases[] = {
      {{Value::number(10), Value::text("apple"), Value::boolean(true), na, Value()},
       "data.sortAscending",
       "10,apple,TRUE,#N/A,_"},
      {{Value::number(10), Value::text("apple"), Value::boolean(true), na, Value()},
       "data.sortDescending",
       "#N/A,TRUE,apple,10,_"},
      {{Value::number(3), Value(), Value::number(1), Value::number(2)},
       "data.sortAscending",
       "1,2,3,_"},
      {{Value::number(3), Value(), Value::number(1), Value::number(2)},
       "data.sortDescending",
       "3,2,1,_"},
      // A and a tie and keep their order.
      {{Value::text("b"), Value::text("A"), Value::text("a")}, "data.sortAscending", "A,a,b"},
      {{Value::error(core::ErrorKind::Div0), na, Value::number(1)},
       "data.sortDescending",
       "#ERR,#N/A,1"},
  };
  for (const Case& c : cases) {
    model::Workbook wb = model::new_workbook();
    for (std::size_t i = 0; i < c.column.size(); ++i)
      put(wb, "A" + std::to_string(i + 1), c.column[i]);
    EngineState e = engine_with(std::move(wb));
    const std::string range = "A1:A" + std::to_string(c.column.size());
    EXPECT_EQ(run(e, c.command, R"({"range":")" + range + R"("})"),
              R"({"sorted":")" + range + R"("})");
    EXPECT_EQ(column_text(e, 0, 0, std::uint32_t(c.column.size() - 1)), c.expected)
        << c.command << " " << c.expected;
  }
}

TEST(DataSort, HeaderRowsMoveWithFormulasRemarksAndUndo) {
  model::Workbook wb = model::new_workbook();
  put(wb, "A1", Value::text("Name"));
  put(wb, "B1", Value::text("Score"));
  const char* names[] = {"d", "b", "c", "a"};
  for (int i = 0; i < 4; ++i) {
    put(wb, "A" + std::to_string(i + 2), Value::text(names[i]));
    put(wb, "B" + std::to_string(i + 2), Value::number(i + 1));
  }
  put_formula(wb, "C2", "B2*2");    // row 2 moves to row 5
  put_formula(wb, "C3", "$B$2*2");  // absolute: stays
  put_formula(wb, "C5", "B1");      // row 5 moves to row 2: B1 would leave the grid
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.comments[at("A2")] = model::Comment{};
  s.comments[at("A2")].text = "first";
  s.rows.get_or_insert(2).hidden = true;  // row 3 stays hidden whatever lands there
  s.rows.get_or_insert(4).size = 30.0f;   // row 5's height travels with its data
  s.rows.get_or_insert(4).custom = true;
  EngineState e = engine_with(std::move(wb));
  select(e, "A1", "B1");
  EXPECT_EQ(run(e, "data.sortAscending", R"({"range":"A1:C5","column":0})"),
            R"({"sorted":"A2:C5"})");
  EXPECT_EQ(column_text(e, 0, 0, 4), "Name,a,b,c,d");
  EXPECT_EQ(column_text(e, 1, 1, 4), "4,2,3,1");
  EXPECT_EQ(formula_at(e, "C5"), "B5*2");
  EXPECT_EQ(formula_at(e, "C3"), "$B$2*2");
  EXPECT_EQ(formula_at(e, "C2"), "#REF!");
  EXPECT_EQ(sheet_of(e).comments.count(at("A5")), 1u);
  EXPECT_EQ(sheet_of(e).comments.count(at("A2")), 0u);
  EXPECT_TRUE(model::row_hidden(sheet_of(e), 2));
  ASSERT_NE(sheet_of(e).rows.find(1), nullptr);
  EXPECT_EQ(sheet_of(e).rows.find(1)->size, model::LineSize(30.0f));
  EXPECT_EQ(run(e, "history.list"), R"({"grouping":false,"redo":[],"undo":["Sort A to Z"]})");
  EXPECT_EQ(run(e, "edit.undo"), R"({"undone":"Sort A to Z"})");
  EXPECT_EQ(column_text(e, 0, 1, 4), "d,b,c,a");
  EXPECT_EQ(formula_at(e, "C2"), "B2*2");

  // Descending by the second column, with the key taken from the active cell.
  EXPECT_EQ(run(e, "data.sortDescending", R"({"range":"A1:B5"})"), R"({"sorted":"A2:B5"})");
  EXPECT_EQ(column_text(e, 1, 1, 4), "4,3,2,1");
  EXPECT_EQ(column_text(e, 0, 1, 4), "a,c,b,d");
}

TEST(DataSort, KeyColumnAndAlreadySorted) {
  model::Workbook wb = model::new_workbook();
  for (int i = 0; i < 3; ++i) {
    put(wb, "A" + std::to_string(i + 1), Value::number(i));       // ascending already
    put(wb, "C" + std::to_string(i + 1), Value::number(10 - i));  // descending
  }
  EngineState e = engine_with(std::move(wb));
  // Letters beyond the range clamp to its last column.
  EXPECT_EQ(run(e, "data.sortAscending", R"({"range":"A1:C3","column":"Z"})"),
            R"({"sorted":"A1:C3"})");
  EXPECT_EQ(column_text(e, 0, 0, 2), "2,1,0");
  EXPECT_EQ(run(e, "edit.undo"), R"({"undone":"Sort A to Z"})");
  // A range in order changes nothing.
  EXPECT_EQ(run(e, "data.sortAscending", R"({"range":"A1:C3","column":0})"),
            R"({"sorted":"A1:C3"})");
  EXPECT_EQ(column_text(e, 0, 0, 2), "0,1,2");
  EXPECT_EQ(column_text(e, 2, 0, 2), "10,9,8");
}

TEST(DataSort, ObjectsFollowTheirRows) {
  model::Workbook wb = model::new_workbook();
  const double values[] = {3, 4, 1, 2};  // rows 3 and 4 go to rows 1 and 2
  for (int i = 0; i < 4; ++i) put(wb, "A" + std::to_string(i + 1), Value::number(values[i]));
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (auto mode :
       {model::AnchorMode::MoveAndSize, model::AnchorMode::MoveOnly, model::AnchorMode::Absolute}) {
    model::Image image;
    image.anchor = {at("A3"), 5, 0, 50, 30, mode};  // from row 3 into row 4
    s.images.push_back(image);
  }
  s.images[1].anchor.height = 50;  // reaches row 5, outside the sorted rows
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "data.sortAscending", R"({"range":"A1:A4"})"), R"({"sorted":"A1:A4"})");
  const auto& images = sheet_of(e).images;
  EXPECT_EQ(images[0].anchor.cell, at("A1"));
  EXPECT_EQ(images[0].anchor.height, 30.0f);
  EXPECT_EQ(images[1].anchor.cell, at("A1"));
  EXPECT_EQ(images[1].anchor.height, 50.0f);
  EXPECT_EQ(images[2].anchor.cell, at("A3"));
}

TEST(DataSort, Refusals) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  put(wb, "A1", Value::number(2));
  put(wb, "A2", Value::number(1));
  put(wb, "A1", Value::number(2), 1);
  put(wb, "A2", Value::number(1), 1);
  model::sheet_make_mut(wb, 1).merges.push_back(*core::parse_range_a1("A2:B2"));
  EngineState e = engine_with(std::move(wb));
  struct Case {
    const char* command;
    const char* params;
    const char* error;
  } cases[] = {
      {"data.sortAscending", R"({"sheet":"Sheet2"})",
       "invalid parameters for `data.sort`: missing `range`: the selection is on the active sheet"},
      {"data.sortDescending", R"({"sheet":"Sheet1","range":"Sheet2!A1:B5"})",
       "invalid parameters for `data.sort`: `Sheet2!A1:B5` names a sheet other than `sheet`"},
      {"data.sortAscending", R"({"range":"'sheet2'!A1:A2"})",
       "To do this, all the merged cells need to be the same size."},
      {"data.sortAscending", R"({"sheet":"Nope","range":"A1"})",
       "invalid parameters for `data.sort`: no sheet named `Nope`"},
      {"data.sortAscending", R"({"range":"A1:XFD1048576"})",
       "invalid parameters for `data.sort`: range too large"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(e, c.command, c.params), std::string("error: ") + c.error);

  for (bool allowed : {false, true}) {
    model::Workbook locked = model::new_workbook();
    put(locked, "A1", Value::number(2));
    put(locked, "A2", Value::number(1));
    model::sheet_make_mut(locked, 0).protection = model::SheetProtection{};
    model::sheet_make_mut(locked, 0).protection->sort = allowed;
    EngineState p = engine_with(std::move(locked));
    EXPECT_EQ(run(p, "data.sortAscending", R"({"range":"A1:A2"})"),
              allowed ? R"({"sorted":"A1:A2"})"
                      : "error: Sorting isn't allowed on this protected sheet (Review \xE2\x80\xBA "
                        "Unprotect Sheet).");
    EXPECT_EQ(column_text(p, 0, 0, 1), allowed ? "1,2" : "2,1");
  }
}

TEST(DataSort, CompareLinesWithCustomListsAndCase) {
  auto order = [](std::vector<Value> values, SortKey key, bool match_case) {
    std::vector<KeyValue> kv;
    for (Value& v : values) kv.push_back({std::move(v), 0});
    std::vector<std::uint32_t> idx(kv.size());
    for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    const SortKey keys[] = {key};
    std::stable_sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare_sort_lines(kv, a, b, keys, match_case);
    });
    std::string out;
    for (std::uint32_t i : idx) {
      const Value& v = kv[i].value;
      out += out.empty() ? "" : ",";
      out += v.is_empty() ? "_" : (v.is_text() ? std::string(v.as_text()) : "n");
    }
    return out;
  };
  SortKey plain;
  EXPECT_EQ(order({Value::text("b"), Value::text("A"), Value::text("a")}, plain, true), "a,A,b");
  SortKey list;
  list.custom_list = std::vector<std::string>{"Low", "Medium", "High"};
  const std::vector<Value> mixed = {Value::text("zeta"), Value(),
                                    Value::text("high"), Value::text("alpha"),
                                    Value::text("LOW"),  Value::text("medium")};
  EXPECT_EQ(order(mixed, list, false), "LOW,medium,high,alpha,zeta,_");
  list.descending = true;
  EXPECT_EQ(order(mixed, list, false), "zeta,alpha,high,medium,LOW,_");
  SortKey color;
  color.by = "cellColor";
  std::vector<KeyValue> kv = {
      {Value::number(1), kNoColor}, {Value::number(2), 0x00FF00}, {Value::number(3), 0xFF0000}};
  const SortKey keys[] = {color};
  EXPECT_TRUE(compare_sort_lines(kv, 1, 2, keys, false));
  EXPECT_TRUE(compare_sort_lines(kv, 2, 0, keys, false));
}

TEST(DataArgs, ColumnArgumentsAndHeaderGuess) {
  auto col = [](std::string_view json, std::uint32_t base) {
    auto v = base::json::parse_value(json);
    return parse_column_arg(&*v, base);
  };
  EXPECT_EQ(col(R"("B")", 0), 1u);
  EXPECT_EQ(col(R"("$B")", 7), 1u);
  EXPECT_EQ(col(R"("$$b")", 0), 1u);
  EXPECT_EQ(col(R"("XFD")", 0), 16383u);
  EXPECT_EQ(col("2", 3), 5u);
  for (std::string_view bad : {R"("XFE")", R"("B2")", R"("")", "-1", "1.5", "1.0", "true"})
    EXPECT_EQ(col(bad, 0), std::nullopt) << bad;
  EXPECT_EQ(parse_column_arg(nullptr, 0), std::nullopt);

  model::Workbook wb = model::new_workbook();
  put(wb, "A1", Value::text("t"));
  put(wb, "A2", Value::text("u"));
  put(wb, "B1", Value::number(1));
  put(wb, "B2", Value::number(2));
  put(wb, "C1", Value::text("h"));
  put(wb, "C2", Value::number(3));
  const model::Sheet& s = *wb.sheets[0];
  EXPECT_FALSE(guess_has_header(wb, s, *core::parse_range_a1("A1:C1")));
  EXPECT_FALSE(guess_has_header(wb, s, *core::parse_range_a1("A1:B2")));
  EXPECT_TRUE(guess_has_header(wb, s, *core::parse_range_a1("A1:C2")));
  // Two rows of numbers where only the first row is bold.
  model::Style bold;
  bold.font.bold = true;
  model::sheet_make_mut(wb, 0).rows.get_or_insert(5).style = model::intern_style(wb.styles, bold);
  put(wb, "B6", Value::number(1));
  put(wb, "B7", Value::number(2));
  EXPECT_TRUE(guess_has_header(wb, *wb.sheets[0], *core::parse_range_a1("B6:B7")));
  EXPECT_FALSE(guess_has_header(wb, *wb.sheets[0], *core::parse_range_a1("B7:B8")));
}

TEST(DataArgs, RangeFromTablesSelectionsAndRegions) {
  model::Workbook wb = model::new_workbook();
  for (int r = 1; r <= 10; ++r)
    for (char c : {'A', 'B', 'C', 'D'})
      put(wb, std::string(1, c) + std::to_string(r), Value::number(r));
  model::Table t;
  t.name = "T";
  t.range = *core::parse_range_a1("F1:G10");
  t.totals_row = true;
  model::sheet_make_mut(wb, 0).tables.push_back(t);
  t.range = *core::parse_range_a1("F20:G21");
  model::sheet_make_mut(wb, 0).tables.push_back(t);
  EngineState e = engine_with(std::move(wb));
  auto range = [&](std::string_view sel, std::string_view active) {
    select(e, sel, active);
    auto r = resolve_data_range(e, base::json::Value(base::json::Object()));
    return r ? core::range_to_a1(*r) : format_command_error(r.error());
  };
  EXPECT_EQ(range("G5", "G5"), "F1:G9");
  EXPECT_EQ(range("F20", "F20"), "F20:G21");
  EXPECT_EQ(range("C3:F20", "C3"), "C3:D10");
  EXPECT_EQ(range("H30:J40", "H30"), "H30:J40");
  EXPECT_EQ(range("B2", "B2"), "A1:D10");
  EXPECT_EQ(range("K5", "K5"), "K5");
  auto p = base::json::parse_value(R"({"range":"A1:B5,D1:D5"})");
  EXPECT_EQ(core::range_to_a1(*resolve_data_range(e, *p)), "A1:B5");
}

}  // namespace
}  // namespace tabulorix::engine
