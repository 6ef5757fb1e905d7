#include <gtest/gtest.h>

#include "tabulorix/engine/commit_lists.h"
#include "tabulorix/engine/commit_passes.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

// Table T on A1:C4 with the columns Sales, Cost, amount; E1 sums Sales to Cost, D2 is outside.
model::Workbook table_book() {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Table t;
  t.name = "T";
  t.range = core::RangeRef{{0, 0}, {3, 2}};
  const char* names[] = {"Sales", "Cost", "amount"};
  for (std::uint32_t c = 0; c < 3; ++c) {
    model::TableColumn col;
    col.name = names[c];
    t.columns.push_back(col);
    model::set_cell_value(s, 0, c, core::Value::text(names[c]));
  }
  s.tables.push_back(t);
  model::Cell f;
  f.formula = model::share_formula(model::formula_from_text("SUM(T[[Sales]:[Cost]])"));
  model::set_cell(s, 0, 4, f);
  model::Cell g;
  g.formula = model::share_formula(model::formula_from_text("[@Cost]*2"));
  model::set_cell(s, 1, 1, g);
  return wb;
}

struct Synced {
  model::Workbook wb;
  bool structural;
};

Synced sync(std::function<void(model::Sheet&)> edit, std::vector<ChangedCell> changed,
            bool structural = false) {
  Selection selection;
  EditContext ctx{table_book(), std::move(changed), {}, {}, selection};
  ctx.structural = structural;
  edit(model::sheet_make_mut(ctx.workbook, 0));
  sync_table_headers(ctx);
  return {std::move(ctx.workbook), ctx.structural};
}

std::string column(const Synced& r, std::size_t k) {
  return r.wb.sheets[0]->tables[0].columns[k].name;
}
std::string text_at(const Synced& r, std::uint32_t row, std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(r.wb.sheets[0]->cells, row, col);
  return c && c->value.is_text() ? std::string(c->value.as_text()) : "";
}
std::string formula_at(const Synced& r, std::uint32_t row, std::uint32_t col) {
  return model::cell_store_get(r.wb.sheets[0]->cells, row, col)->formula->text;
}

TEST(TableHeaders, NamesStayUniqueAndCellsFollow) {
  Synced amount =
      sync([](model::Sheet& s) { model::set_cell_value(s, 0, 1, core::Value::text("Amount")); },
           {{0, 0, 1}});
  EXPECT_EQ(column(amount, 1), "Amount2");
  EXPECT_EQ(text_at(amount, 0, 1), "Amount2");

  Synced cleared = sync([](model::Sheet& s) { model::remove_cell(s, 0, 2); }, {{0, 0, 2}});
  EXPECT_EQ(column(cleared, 2), "Column3");
  EXPECT_EQ(text_at(cleared, 0, 2), "Column3");

  Synced formula = sync(
      [](model::Sheet& s) {
        model::Cell f;
        f.value = core::Value::text("Net");
        f.formula = model::share_formula(model::formula_from_text("\"Net\""));
        model::set_cell(s, 0, 2, f);
      },
      {{0, 0, 2}});
  EXPECT_EQ(column(formula, 2), "Net");
  EXPECT_FALSE(model::cell_store_get(formula.wb.sheets[0]->cells, 0, 2)->formula);

  Synced not_header = sync(
      [](model::Sheet& s) { model::set_cell_value(s, 1, 0, core::Value::text("x")); }, {{0, 1, 0}});
  EXPECT_EQ(column(not_header, 0), "Sales");
}

TEST(TableHeaders, RenamesRewriteStructuredReferences) {
  Synced upper =
      sync([](model::Sheet& s) { model::set_cell_value(s, 0, 0, core::Value::text("SALES")); },
           {{0, 0, 0}});
  EXPECT_EQ(column(upper, 0), "SALES");
  EXPECT_FALSE(upper.structural);
  EXPECT_EQ(formula_at(upper, 0, 4), "SUM(T[[Sales]:[Cost]])");

  Synced renamed =
      sync([](model::Sheet& s) { model::set_cell_value(s, 0, 1, core::Value::text("Price")); },
           {{0, 0, 1}});
  EXPECT_TRUE(renamed.structural);
  EXPECT_EQ(formula_at(renamed, 0, 4), "SUM(T[[Sales]:[Price]])");
  EXPECT_EQ(formula_at(renamed, 1, 1), "[@Price]*2");

  // A structural edit compares every header cell with its column name.
  Synced caught_up = sync(
      [](model::Sheet& s) { model::set_cell_value(s, 0, 2, core::Value::text("Qty")); }, {}, true);
  EXPECT_EQ(column(caught_up, 2), "Qty");
}

TEST(TableHeaders, HeaderLists) {
  model::Workbook wb = table_book();
  auto headers = table_header_ranges(wb.sheets, 0, wb.sheets.size());
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(all_header_cells(headers).size(), 3u);
  EXPECT_TRUE(changed_header_cells({{1, 0, 0}, {0, 1, 0}}, headers).empty());
  EXPECT_EQ(formula_cells(*wb.sheets[0]).size(), 2u);
  model::sheet_make_mut(wb, 0).tables[0].header_row = false;
  EXPECT_TRUE(table_header_ranges(wb.sheets, 0, 1).empty());
}

}  // namespace
}  // namespace tabulorix::engine
