#include "tabulorix/engine/commands/edit/go_to_commands.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

model::Workbook book() {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("My Sheet")));
  auto name = [&](std::string n, std::string f, std::optional<std::uint64_t> scope = {}) {
    model::DefinedName d;
    d.name = std::move(n);
    d.formula = std::move(f);
    d.scope = scope;
    wb.names.push_back(d);
  };
  name("Price", "Sheet1!$A$1:$A$5");
  name("Type", "Sheet1!$C$1:$C$5");
  name("Far", "'My Sheet'!$A$1");
  name("Calc", "Sheet1!A1*2");
  name("Local", "'My Sheet'!$B$2", 1);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::set_cell_value(s, 0, 0, core::Value::number(1));
  model::set_cell_value(s, 2, 2, core::Value::text("x"));
  return wb;
}

TEST(GoTo, ReferencesNamesAndRecent) {
  EngineState e = engine_with(book());
  struct Case {
    const char* params;
    const char* expected;
  } cases[] = {
      {R"~({"reference":"Price, Type"})~", R"~({"active":"C1","selection":"A1:A5,C1:C5"})~"},
      {R"~({"reference":"B14:C22,F19:G30"})~",
       R"~({"active":"F19","selection":"B14:C22,F19:G30"})~"},
      {R"~({"reference":"Price, Far"})~", "error: Reference isn't valid."},
      {R"~({"reference":"Calc"})~", "error: Reference isn't valid."},
      {R"~({"reference":"Sheet1!Local"})~", "error: Reference isn't valid."},
      {R"~({"reference":"nowhere"})~", "error: Reference isn't valid."},
      {R"~({})~", "error: invalid parameters for `edit.goTo`: missing `reference`"},
      {R"~({"reference":"'My Sheet'!$B$5"})~", R"~({"active":"B5","selection":"B5"})~"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(e, "edit.goTo", c.params), c.expected) << c.params;
  EXPECT_EQ(snapshot_active_sheet(*active_document_or_null(e)->workbook), 1u);
  EXPECT_EQ(run(e, "edit.goTo", R"~({"list":true})~"),
            R"~({"names":["Far","Local","Price","Type"],"recent":[]})~");
  for (int i = 1; i <= 11; ++i)
    run(e, "edit.goTo",
        std::string(R"~({"record":true,"reference":"Sheet1!A)~") + std::to_string(i) + "\"}");
  run(e, "edit.goTo", R"~({"record":true,"reference":"sheet1!a5"})~");
  run(e, "edit.goTo", R"~({"record":true,"reference":"Price"})~");
  const auto& recent = active_document_or_null(e)->goto_recent;
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "Sheet1!A5");
  EXPECT_EQ(recent.back(), "Sheet1!A2");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "Sheet1!A5"), 1);
}

TEST(GoToSpecial, KindsAndLimits) {
  EngineState e = engine_with(book());
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"blanks"})~"),
            R"~({"count":7,"selection":"A2:A3,B1:B3,C1:C2"})~");
  EXPECT_EQ(core::cell_to_a1(active_document_or_null(e)->selection.active), "A2");
  run(e, "selection.set", R"~({"range":"A1"})~");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"constants"})~"),
            R"~({"count":2,"selection":"A1,C3"})~");
  run(e, "selection.set", R"~({"range":"A1"})~");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"numbers"})~"),
            R"~({"count":1,"selection":"A1"})~");
  run(e, "selection.set", R"~({"range":"A1"})~");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"formulas"})~"), "error: No cells were found.");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"x"})~"),
            "error: invalid parameters for `edit.goToSpecial`: unknown kind `x`");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"lastCell"})~"),
            R"~({"active":"C3","selection":"C3"})~");
  run(e, "selection.set", R"~({"range":"A1:D1048576"})~");
  EXPECT_EQ(run(e, "edit.goToSpecial", R"~({"kind":"blanks"})~"),
            "error: invalid parameters for `edit.goToSpecial`: range too large");
  // Many separate runs keep 2000 areas and count every cell.
  run(e, "selection.set", R"~({"range":"A1:A5000,B1"})~");
  std::string r = run(e, "edit.goToSpecial", R"~({"kind":"visible"})~");
  EXPECT_TRUE(r.starts_with(R"~({"count":10000,)~")) << r.substr(0, 40);
  EXPECT_TRUE(active_document_or_null(e)->undo.empty());
}

}  // namespace
}  // namespace tabulorix::engine
