#include "tabulorix/engine/protection.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/engine/tests/engine_fixture.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

const char* const kProtected = "The cell or chart you're trying to change is on a protected sheet.";
const char* const kBudget =
    "The range \"Budget\" needs its password before it can be changed (Review \xE2\x80\xBA Allow "
    "Edit Ranges).";

std::uint32_t unlocked_style(model::Workbook& wb) {
  model::Style s;
  s.protection.locked = false;
  return model::intern_style(wb.styles, s);
}

std::uint32_t red_locked_style(model::Workbook& wb) {
  model::Style s;
  s.fill.fg = model::Color::from_rgb(0xFF0000);
  return model::intern_style(wb.styles, s);
}

// Sheet1 protected: A1 locked holding 1, B1 unlocked; C1:C5 is the edit range "Budget" with a
// password and D1:D5 an open edit range.
EngineState protected_book() {
  model::Workbook wb = model::new_workbook();
  std::uint32_t open = unlocked_style(wb);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 0, 0, core::Value::number(1));
  model::set_cell_style(s, 0, 1, open);
  s.protection = model::SheetProtection{};
  model::EditRange budget;
  budget.title = "Budget";
  budget.ranges = {core::RangeRef{{0, 2}, {4, 2}}};
  budget.password = model::PasswordHash{};
  model::EditRange free_range;
  free_range.title = "Free";
  free_range.ranges = {core::RangeRef{{0, 3}, {4, 3}}};
  s.edit_ranges = {budget, free_range};
  return command_testing::engine_with(std::move(wb));
}

std::string commit(EngineState& e, const std::function<void(EditContext&)>& body) {
  auto r = commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    body(ctx);
    return base::json::Value();
  });
  return r ? "ok" : r.error().text;
}

void type_number(EditContext& ctx, std::uint32_t row, std::uint32_t col, double x) {
  model::Sheet& s = model::sheet_make_mut(ctx.workbook, 0);
  model::Cell c;
  if (const model::Cell* old = model::cell_store_get(s.cells, row, col)) c.style = old->style;
  c.value = core::Value::number(x);
  model::set_cell(s, row, col, std::move(c));
  ctx.changed_cells.push_back(ChangedCell{0, row, col});
}

TEST(Protection, LockedCellsAndEditRanges) {
  struct Case {
    const char* name;
    std::function<void(EditContext&)> body;
    std::string expected;
  } cases[] = {
      {"locked cell", [](EditContext& c) { type_number(c, 0, 0, 5); }, kProtected},
      {"unlocked cell", [](EditContext& c) { type_number(c, 0, 1, 5); }, "ok"},
      {"password range", [](EditContext& c) { type_number(c, 2, 2, 5); }, kBudget},
      {"open range", [](EditContext& c) { type_number(c, 2, 3, 5); }, "ok"},
      {"fill only",
       [](EditContext& c) {
         std::uint32_t red = red_locked_style(c.workbook);
         model::set_cell_style(model::sheet_make_mut(c.workbook, 0), 0, 0, red);
       },
       "ok"},
      {"unlocking",
       [](EditContext& c) {
         std::uint32_t open = unlocked_style(c.workbook);
         model::set_cell_style(model::sheet_make_mut(c.workbook, 0), 0, 0, open);
       },
       kProtected},
      {"renamed and changed",
       [](EditContext& c) {
         model::sheet_make_mut(c.workbook, 0).name = "Renamed";
         type_number(c, 0, 0, 5);
       },
       kProtected},
      {"renamed and its name given to a new sheet",
       [](EditContext& c) {
         model::sheet_make_mut(c.workbook, 0).name = "Renamed";
         type_number(c, 0, 0, 5);
         c.workbook.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("SHEET1")));
       },
       kProtected},
      {"a new sheet under the name of a deleted one",
       [](EditContext& c) {
         model::Sheet fresh = model::new_sheet("Sheet1");
         model::set_cell_value(fresh, 0, 0, core::Value::number(5));
         c.workbook.sheets[0] = base::Arc<model::Sheet>::make(std::move(fresh));
         c.structural = true;
       },
       "ok"},
      {"unprotected in the same edit",
       [](EditContext& c) {
         model::sheet_make_mut(c.workbook, 0).protection.reset();
         type_number(c, 0, 0, 5);
       },
       "ok"},
  };
  for (const Case& c : cases) {
    EngineState e = protected_book();
    auto before = active(e).workbook;
    std::string got = commit(e, c.body);
    EXPECT_EQ(got, c.expected) << c.name;
    if (got != "ok") {
      EXPECT_TRUE(ptr_eq(active(e).workbook, before)) << c.name;
    }
  }
  EngineState e = protected_book();
  active(e).unlocked_edit_ranges = {{"Sheet1", "Budget"}};
  EXPECT_EQ(commit(e, [](EditContext& c) { type_number(c, 2, 2, 5); }), "ok");
  EXPECT_TRUE(check_cell_editable(e, 0, 0, 1).has_value());
  EXPECT_EQ(check_cell_editable(e, 0, 0, 0).error().text, kProtected);
}

TEST(Protection, ArrayParts) {
  model::Workbook wb = model::new_workbook();
  model::Cell anchor;
  model::CellFormula f = model::formula_from_text("{1;2;3}");
  f.array = core::RangeRef{{0, 0}, {2, 0}};
  anchor.formula = model::share_formula(std::move(f));
  model::set_cell(model::sheet_make_mut(wb, 0), 0, 0, anchor);
  EngineState e = command_testing::engine_with(std::move(wb));
  ASSERT_FALSE(active(e).workbook->sheets[0]->spill_values.empty());
  EXPECT_EQ(commit(e, [](EditContext& c) { type_number(c, 1, 0, 9); }),
            "You can't change part of an array.");
  EXPECT_EQ(commit(e,
                   [](EditContext& c) {
                     model::remove_cell(model::sheet_make_mut(c.workbook, 0), 1, 0);
                     c.changed_cells.push_back(ChangedCell{0, 1, 0});
                   }),
            "ok");
  EXPECT_EQ(commit(e, [](EditContext& c) { type_number(c, 0, 0, 9); }), "ok");
}

TEST(Protection, ContentEquality) {
  model::Cell a, b;
  EXPECT_TRUE(cell_content_equal(nullptr, nullptr));
  b.style = 3;
  EXPECT_TRUE(cell_content_equal(nullptr, &b));
  a.value = core::Value::number(0.0);
  b.value = core::Value::number(-0.0);
  EXPECT_TRUE(cell_content_equal(&a, &b));
  b.value = core::Value::text("0");
  EXPECT_FALSE(cell_content_equal(&a, &b));
  EXPECT_FALSE(value_equal(core::Value::number(NAN), core::Value::number(NAN)));
  a.py = base::Arc<model::PyCode>::make(model::PyCode{"x", false, {}, false});
  b.py = base::Arc<model::PyCode>::make(model::PyCode{"x", true, {}, false});
  EXPECT_FALSE(cell_content_equal(&a, &b));
}

}  // namespace
}  // namespace tabulorix::engine
