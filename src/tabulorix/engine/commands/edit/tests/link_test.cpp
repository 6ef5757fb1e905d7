#include "tabulorix/engine/commands/edit/link.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

TEST(InsertLink, ExternalOrInternal) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  struct Case {
    const char* target;
    bool external;
  } cases[] = {{"https://example.org", true}, {"mailto:a@b.c", true}, {"Book.xlsx", true},
               {"Sheet2!A1", false},          {"B7", false},          {"#Sheet9!A1", false},
               {"Other!A1", false},           {"!A1", true},          {"a/b!A1", true}};
  for (const Case& c : cases)
    EXPECT_EQ(is_external_link_target(wb, 0, c.target), c.external) << c.target;
}

TEST(InsertLink, SetChangeRemoveAndDialog) {
  EngineState e = engine_with(model::new_workbook());
  auto sheet = [&]() -> const model::Sheet& {
    return *active_document_or_null(e)->workbook->sheets[0];
  };
  EXPECT_EQ(
      run(e, "insert.link", R"~({"cell":"A1","target":"https://example.org","tooltip":"t"})~"),
      "null");
  const model::Cell* a1 = model::cell_store_get(sheet().cells, 0, 0);
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->value.as_text(), "https://example.org");
  const model::Style& look =
      model::style_at(active_document_or_null(e)->workbook->styles, a1->style);
  EXPECT_EQ(look.font.underline, model::Underline::Single);
  EXPECT_EQ(look.font.color, model::Color::from_theme(10, 0));
  EXPECT_TRUE(sheet().hyperlinks.at({0, 0}).external);
  run(e, "cell.set", R"~({"cell":"B1","input":"5"})~");
  run(e, "insert.link", R"~({"cell":"B1","target":"A1"})~");
  EXPECT_EQ(model::cell_store_get(sheet().cells, 0, 1)->value.as_number(), 5);
  run(e, "insert.link", R"~({"cell":"A1","target":"Sheet1!C3","text":"go"})~");
  EXPECT_EQ(model::cell_store_get(sheet().cells, 0, 0)->value.as_text(), "go");
  EXPECT_FALSE(sheet().hyperlinks.at({0, 0}).tooltip.has_value());
  EXPECT_FALSE(sheet().hyperlinks.at({0, 0}).external);
  EXPECT_EQ(run(e, "insert.link", R"~({"cell":"A1","remove":true,"target":"x"})~"), "null");
  EXPECT_FALSE(sheet().hyperlinks.contains({0, 0}));
  const std::size_t undo = active_document_or_null(e)->undo.size();
  EXPECT_EQ(run(e, "insert.link", R"~({"remove":false})~"), "null");
  EXPECT_EQ(e.pending_effects.back().name, "insertLink");
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo);
}

}  // namespace
}  // namespace tabulorix::engine
