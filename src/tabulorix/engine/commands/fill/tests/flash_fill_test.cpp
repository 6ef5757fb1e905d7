#include "tabulorix/engine/commands/fill/flash_fill.h"

#include <gtest/gtest.h>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

TEST(FlashFill, WordsAndCases) {
  const auto words = split_words("O'Neil-Smith, Jr.");
  EXPECT_EQ(words, (std::vector<std::string_view>{"O'Neil", "Smith", "Jr"}));
  EXPECT_EQ(apply_text_case("straße", TextCase::Upper), "STRASSE");
  EXPECT_EQ(apply_text_case("mARY", TextCase::Capitalize), "Mary");
}

TEST(FlashFill, LearnsFromExamples) {
  struct Case {
    const char* values;    // rows of [source, target] from A1
    const char* expected;  // B column after the fill, rows "|"-joined
  } cases[] = {
      {R"~([["John Smith","Smith, John"],["Jane Doe",null]])~", "Smith, John|Doe, Jane"},
      {R"~([["john smith","J. Smith"],["mary jones",null]])~", "J. Smith|M. Jones"},
      {R"~([["Mary Ann Smith","Smith"],["Bob Jones","Jones"],["Li Wei",null]])~",
       "Smith|Jones|Wei"},
      {R"~([["John Smith","SMITH"],["Jane Doe",null]])~", "SMITH|DOE"},
      {R"~([["007 Bond","007"],["008 Bond",null]])~", "007|008"},
      {R"~([["a b","b"],["x",null],["p q",null]])~", "b|-|q"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(model::new_workbook());
    ASSERT_FALSE(run(e, "range.setValues",
                     std::string(R"~({"range":"A1","parse":false,"values":)~") + c.values + "}")
                     .starts_with("error"));
    std::string r = run(e, "edit.flashFill", R"~({"range":"B2"})~");
    EXPECT_FALSE(r.starts_with("error")) << c.values << " " << r;
    const model::Sheet& s = *active_document_or_null(e)->workbook->sheets[0];
    std::string got;
    for (std::uint32_t row = 0; model::cell_value(s, row, 0).kind() != core::ValueKind::Empty;
         ++row) {
      const model::Cell* cell = model::cell_store_get(s.cells, row, 1);
      if (!got.empty()) got += "|";
      got += cell ? std::string(cell->value.is_text() ? cell->value.as_text() : "#number") : "-";
    }
    EXPECT_EQ(got, c.expected) << c.values;
  }
}

TEST(FlashFill, NoPatternLeavesTheSheet) {
  const std::string message =
      "error: We looked at all the data next to your selection and didn't see a pattern for "
      "filling in values for you.";
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues", R"~({"range":"A1","values":[["a"],["b"]]})~");
  EXPECT_EQ(run(e, "edit.flashFill", R"~({"range":"A1"})~"), message);
  EXPECT_EQ(run(e, "edit.flashFill", R"~({"range":"B1"})~"), message);
  std::string long_target(70, '-');
  run(e, "cell.set", std::string(R"~({"cell":"B1","input":")~") + long_target + "\"}");
  EXPECT_EQ(run(e, "edit.flashFill", R"~({"range":"B2"})~"), message);
  EXPECT_EQ(run(e, "data.flashFill", R"~({"range":"B2"})~"), message);
}

}  // namespace
}  // namespace tabulorix::engine
