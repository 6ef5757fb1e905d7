#include <gtest/gtest.h>

#include "tabulorix/engine/commands/sheets/sheet_table.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

model::Workbook book_of(std::initializer_list<const char*> names) {
  model::Workbook wb;
  for (const char* n : names)
    wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(n)));
  return wb;
}

void put_formula(model::Workbook& wb, std::size_t sheet, std::uint32_t row, const char* text) {
  model::Cell c;
  c.formula = model::share_formula(model::formula_from_text(text));
  model::cell_store_set(model::sheet_make_mut(wb, sheet).cells, row, 0, std::move(c));
}

const model::Workbook& book(EngineState& e) { return *active_document_or_null(e)->workbook; }

std::string formula_at(EngineState& e, std::size_t sheet, std::uint32_t row) {
  const model::Cell* c = model::cell_store_get(book(e).sheets.at(sheet)->cells, row, 0);
  return c && c->formula ? c->formula->text : std::string("(none)");
}

std::vector<std::string> sheet_names(EngineState& e) {
  std::vector<std::string> out;
  for (const auto& s : book(e).sheets) out.push_back(s->name);
  return out;
}

TEST(SheetTable, EighteenInOrder) {
  auto t = register_sheet_commands();
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(t.front().id, "home.insertRows");
  EXPECT_EQ(t[6].enabled, EnabledPredicate::needs_clipboard);
  for (std::size_t i = 15; i < 18; ++i) {
    EXPECT_TRUE(t[i].recordable);
    EXPECT_FALSE(t[i].undoable) << t[i].id;
  }
  EXPECT_EQ(t.back().shortcut, "Ctrl+PageUp");
}

TEST(SheetTabs, InsertDeleteRename) {
  EngineState e = engine_with(book_of({"Sheet1", "Sheet3"}));
  EXPECT_EQ(run(e, "home.insertSheet"), R"({"index":1,"name":"Sheet2"})");
  EXPECT_EQ(run(e, "home.insertSheet", R"({"name":" Data ","before":50})"),
            R"({"index":3,"name":" Data "})");
  EXPECT_EQ(run(e, "home.insertSheet", R"({"name":"sheet1"})"),
            "error: That name is already taken. Try a different one.");

  model::Workbook wb = book_of({"Jan", "Feb", "Mar", "Sum"});
  put_formula(wb, 3, 0, "Feb!A1");
  put_formula(wb, 3, 1, "SUM(Jan:Feb!A1)");
  put_formula(wb, 3, 2, "SUM(Jan:Mar!A1)");
  wb.names = std::vector<model::DefinedName>{{"OnFeb", 1, "Feb!$A$1", {}, false},
                                             {"OnMar", 2, "Mar!$A$1", {}, false}};
  e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.deleteSheet", R"({"sheet":"Feb"})"), "null");
  EXPECT_EQ(formula_at(e, 2, 0), "#REF!");
  EXPECT_EQ(formula_at(e, 2, 1), "SUM(Jan!A1)");
  EXPECT_EQ(formula_at(e, 2, 2), "SUM(Jan:Mar!A1)");
  ASSERT_EQ(book(e).names.size(), 1u);
  EXPECT_EQ(book(e).names[0].name, "OnMar");
  EXPECT_EQ(book(e).names[0].scope, 1u);

  model::Workbook sales = book_of({"Sales", "Other"});
  put_formula(sales, 1, 0, "Sales!A1+Sales2!A1");
  e = engine_with(std::move(sales));
  EXPECT_EQ(run(e, "sheet.rename", R"({"sheet":0,"name":" Q1 Sales "})"), "null");
  EXPECT_EQ(sheet_names(e), (std::vector<std::string>{"Q1 Sales", "Other"}));
  EXPECT_EQ(formula_at(e, 1, 0), "'Q1 Sales'!A1+Sales2!A1");
  EXPECT_EQ(run(e, "sheet.rename", R"({"sheet":0})"),
            "error: invalid parameters for `sheet.rename`: missing `name`");
}

TEST(SheetTabs, VisibilityAndColour) {
  model::Workbook wb = book_of({"A", "B"});
  model::sheet_make_mut(wb, 1).visibility = model::SheetVisibility::Hidden;
  EngineState e = engine_with(std::move(wb));
  for (const char* id : {"home.deleteSheet", "sheet.hide"})
    for (const char* sheet : {R"({"sheet":0})", R"({"sheet":1})"})
      EXPECT_EQ(run(e, id, sheet),
                "error: A workbook must contain at least one visible worksheet.");
  EXPECT_EQ(run(e, "sheet.unhide"), "null");
  ASSERT_EQ(e.pending_effects.size(), 1u);
  EXPECT_EQ(e.pending_effects[0].name, "unhideSheet");
  EXPECT_EQ(run(e, "sheet.unhide", R"({"sheet":"B"})"), "null");
  EXPECT_EQ(book(e).active_sheet, 1u);
  EXPECT_EQ(run(e, "sheet.hide", R"({"sheet":"B"})"), "null");
  EXPECT_EQ(book(e).active_sheet, 0u);

  model::Workbook locked = book_of({"A"});
  locked.protected_structure = true;
  e = engine_with(std::move(locked));
  EXPECT_EQ(run(e, "home.insertSheet"), "error: The workbook is protected and cannot be changed.");
  EXPECT_EQ(run(e, "sheet.tabColor", R"({"color":"#00B050"})"), "null");
  EXPECT_EQ(book(e).sheets[0]->tab_color, model::Color::from_rgb(0x00B050));
  EXPECT_EQ(run(e, "sheet.tabColor", R"({"color":"none"})"), "null");
  EXPECT_FALSE(book(e).sheets[0]->tab_color.has_value());
}

TEST(SheetTabs, Stepping) {
  model::Workbook wb = book_of({"A", "B", "C"});
  model::sheet_make_mut(wb, 2).visibility = model::SheetVisibility::Hidden;
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "sheet.next"), "null");
  EXPECT_EQ(book(e).active_sheet, 1u);
  EXPECT_EQ(run(e, "sheet.next"), "null");  // C is hidden: no wrap, no change
  EXPECT_EQ(book(e).active_sheet, 1u);
  EXPECT_EQ(run(e, "sheet.activate", R"({"sheet":"C"})"), R"({"name":"C","sheet":2})");
  EXPECT_EQ(run(e, "sheet.previous"), "null");
  EXPECT_EQ(book(e).active_sheet, 1u);

  // A file may name an active sheet past the last one.
  e = engine_with(book_of({"A", "B"}));
  set_snapshot_active_sheet(active_document_or_null(e)->workbook, 7);
  EXPECT_EQ(run(e, "sheet.next"), "null");
  EXPECT_EQ(book(e).active_sheet, 7u);
  EXPECT_EQ(run(e, "sheet.previous"), "null");
  EXPECT_EQ(book(e).active_sheet, 1u);
}

TEST(SheetMove, MoveAndCopy) {
  model::Workbook wb = book_of({"A", "Data", "C"});
  wb.names = std::vector<model::DefinedName>{{"Total", 1, "Data!$B$10", {}, false},
                                             {"OnA", 0, "A!$A$1", {}, false}};
  auto& data = model::sheet_make_mut(wb, 1);
  for (std::uint32_t id : {1u, 2u}) {
    model::Chart chart;
    chart.id = id;
    model::Series s1, s2;
    s1.values = "=Data!$A$1:$A$5";
    s2.values = "=Other!$B$1:$B$5";
    chart.series = {s1, s2};
    chart.title = "Data!A1";
    data.charts.push_back(chart);
  }
  model::Image image;
  image.id = 7;
  model::sheet_make_mut(wb, 2).images.push_back(image);
  data.images.push_back({});
  data.images.back().id = 3;
  EngineState e = engine_with(std::move(wb));

  EXPECT_EQ(run(e, "sheet.move", R"({"sheet":"Data","to":99,"copy":true})"), "null");
  EXPECT_EQ(run(e, "sheet.move", R"({"sheet":"Data","to":0,"copy":true})"), "null");
  EXPECT_EQ(sheet_names(e), (std::vector<std::string>{"Data (3)", "A", "Data", "C", "Data (2)"}));
  const model::Sheet& copy = *book(e).sheets[4];
  EXPECT_EQ(copy.charts[0].series[0].values, "='Data (2)'!$A$1:$A$5");
  EXPECT_EQ(copy.charts[0].series[1].values, "=Other!$B$1:$B$5");
  EXPECT_EQ(copy.charts[0].title, "Data!A1");
  EXPECT_EQ(book(e).sheets[2]->charts[0].series[0].values, "=Data!$A$1:$A$5");
  EXPECT_EQ((std::vector<std::uint32_t>{copy.charts[0].id, copy.charts[1].id, copy.images[0].id}),
            (std::vector<std::uint32_t>{8, 9, 10}));
  // Names: the source's shifted, each copy's appended.
  const auto& names = book(e).names;
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].scope, 2u);
  EXPECT_EQ(names[2].formula, "'Data (2)'!$B$10");
  EXPECT_EQ(names[2].scope, 5u - 1);
  EXPECT_EQ(names[3].formula, "'Data (3)'!$B$10");
  EXPECT_EQ(names[3].scope, 0u);

  EXPECT_EQ(run(e, "sheet.move", R"({"sheet":"A","to":2.5})"),
            "error: invalid parameters for `sheet.move`: missing `to`");
  EXPECT_EQ(run(e, "sheet.move", R"({"sheet":"A","to":4,"copy":"yes"})"), "null");
  EXPECT_EQ(sheet_names(e), (std::vector<std::string>{"Data (3)", "Data", "C", "Data (2)", "A"}));
  EXPECT_EQ(book(e).names[1].scope, 4u);  // OnA followed its sheet
  EXPECT_EQ(book(e).active_sheet, 4u);
}

}  // namespace
}  // namespace tabulorix::engine
