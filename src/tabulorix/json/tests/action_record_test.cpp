// The compact texts of the action history.

#include "tabulorix/json/action_record.h"

#include <gtest/gtest.h>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;

TEST(EngineActionRecord, CompactTexts) {
  tjson::ActionRecord rec;
  rec.doc = 1;
  rec.sheet_name = "Sheet1";
  rec.selection = {{{{1, 1}, {1, 1}}}, {1, 1}, {1, 1}};
  rec.id = "home.bold";
  rec.params = json::Object();
  EXPECT_EQ(
      tjson::action_record_json(rec).value(),
      R"({"doc":1,"sheet":0,"sheetName":"Sheet1","selection":{"active":{"row":1,"col":1},"anchor":{"row":1,"col":1},"ranges":[{"start":{"row":1,"col":1},"end":{"row":1,"col":1}}]},"id":"home.bold","params":{}})");

  rec.sheet_name = "a\"b";
  rec.selection = {};
  rec.params = *json::parse_value(R"({"b": 1, "a": 2, "c": [1.0, 3]})");
  EXPECT_EQ(
      tjson::action_record_json(rec).value(),
      R"({"doc":1,"sheet":0,"sheetName":"a\"b","selection":{"active":{"row":0,"col":0},"anchor":{"row":0,"col":0},"ranges":[]},"id":"home.bold","params":{"a":2,"b":1,"c":[1.0,3]}})");

  EXPECT_EQ(tjson::recorded_values_json({{"total", json::Value::u64(5)}, {"label", "ok"}}),
            R"([["total",5],["label","ok"]])");
  EXPECT_EQ(tjson::recorded_values_json({}), "[]");
}

}  // namespace
