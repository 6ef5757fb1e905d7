// Cell values, cells, formulas, Python cells, pictures and the cell store in JSON.

#include "tabulorix/json/cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json/reader.h"
#include "tabulorix/json/entries.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace core = tabulorix::core;
namespace model = tabulorix::model;

// The value read back, written compactly, or the error.
std::string value(std::string_view text) {
  auto v = json::read_json<core::Value>(text);
  if (!v) return v.error().display();
  return *json::write_json(*v, json::Layout::Compact);
}

TEST(EngineJsonCells, ValueForms) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {R"({"t": "Number", "v": 3})", R"({"t":"Number","v":3.0})"},
      {R"({"v": 2, "t": "Number"})", R"({"t":"Number","v":2.0})"},
      {R"({"v": "x", "t": "Text"})", R"({"t":"Text","v":"x"})"},
      {R"({"t": "Text", "x": [1, {}], "v": "y"})", R"({"t":"Text","v":"y"})"},
      {R"({"t": "Empty"})", R"({"t":"Empty"})"},
      {R"({"t": "Empty", "v": null})", R"({"t":"Empty"})"},
      {R"(["Empty", null])", R"({"t":"Empty"})"},
      {R"(["Error", "NA"])", R"({"t":"Error","v":"NA"})"},
      {R"({"t": "Error", "v": {"Div0": null}})", R"({"t":"Error","v":"Div0"})"},
      {R"({"v": {"Div0": null}, "t": "Error"})", R"({"t":"Error","v":"Div0"})"},
      {R"({"t": "Error", "v": "GettingData"})", R"({"t":"Error","v":"GettingData"})"},
      {R"({"t": "Bool", "v": true})", R"({"t":"Bool","v":true})"},
      {R"({"t": "Array", "v": {"rows": 1, "cols": 2, "data": [["Number", 1], {"t": "Empty"}]}})",
       R"({"t":"Array","v":{"rows":1,"cols":2,"data":[{"t":"Number","v":1.0},{"t":"Empty"}]}})"},
      {R"({"v": [1, 1, [["Bool", false]]], "t": "Array"})",
       R"({"t":"Array","v":{"rows":1,"cols":1,"data":[{"t":"Bool","v":false}]}})"},
      // Refusals.
      {R"({"t": "Empty", "v": 0})", "invalid type: integer `0`, expected unit at line 1 column 21"},
      {R"({"v": 0, "t": "Empty"})", "invalid type: integer `0`, expected unit at line 1 column 22"},
      {R"(["Empty"])",
       "invalid length 1, expected adjacently tagged enum Value at line 1 column 9"},
      {R"(["Number", 1, 2])", "trailing characters at line 1 column 15"},
      {R"({"t": "Error", "v": "div0"})",
       "unknown variant `div0`, expected one of `Null`, `Div0`, `Value`, `Ref`, `Name`, `Num`, "
       "`NA`, `GettingData`, `Spill`, `Calc`, `Circ`, `Python`, `Busy`, `Timeout`, `Blocked` at "
       "line 1 column 26"},
      {R"({"t": "number", "v": 1})",
       "unknown variant `number`, expected one of `Empty`, `Number`, `Text`, `Bool`, `Error`, "
       "`Array` at line 1 column 14"},
      {R"({"t": "Number", "v": null})", "invalid type: null, expected f64 at line 1 column 25"},
      {R"({"t": "Number", "v": "2"})",
       "invalid type: string \"2\", expected f64 at line 1 column 24"},
      {R"({"v": "2", "t": "Number"})",
       "invalid type: string \"2\", expected f64 at line 1 column 25"},
      {R"({"t": "Number"})", "missing field `v` at line 1 column 15"},
      {R"({"v": 1})", "missing field `t` at line 1 column 8"},
      {R"({"t": "Text", "t": "Text", "v": ""})", "duplicate field `t` at line 1 column 17"},
      {R"({"t": 1})", "invalid type: integer `1`, expected variant identifier at line 1 column 7"},
      {"3", "invalid type: integer `3`, expected adjacently tagged enum Value at line 1 column 1"},
      {R"({"t": "Array", "v": {"rows": 2, "cols": 2, "data": [["Empty", null]]}})",
       "invalid value: array of 2 × 2 with 1 values, expected rows × cols values with at least one "
       "row and column at line 1 column 69"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.text), c.expected) << c.text;
}

TEST(EngineJsonCells, ValueWritersAndValueForm) {
  const core::Value arr = core::array_value(*core::array_from_values(
      2, 3,
      {core::Value::number(1), core::Value::number(2), core::Value::number(3),
       core::Value::text("a"), core::Value(), core::Value::error(core::ErrorKind::NA)}));
  auto text = json::write_json(arr, json::Layout::Compact);
  EXPECT_EQ(*text, R"({"t":"Array","v":{"rows":2,"cols":3,"data":[{"t":"Number","v":1.0},)"
                   R"({"t":"Number","v":2.0},{"t":"Number","v":3.0},{"t":"Text","v":"a"},)"
                   R"({"t":"Empty"},{"t":"Error","v":"NA"}]}})");
  auto v = tjson::cell_value_to_json_value(arr);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact),
            R"({"t":"Array","v":{"cols":3,"data":[{"t":"Number","v":1.0},{"t":"Number","v":2.0},)"
            R"({"t":"Number","v":3.0},{"t":"Text","v":"a"},{"t":"Empty"},{"t":"Error","v":"NA"}],)"
            R"("rows":2}})");
  auto back = json::from_json_value<core::Value>(*v);
  ASSERT_TRUE(back);
  EXPECT_TRUE(tjson::value_eq(*back, arr));
  EXPECT_EQ(json::from_json_value<core::Value>(json::Value("x")).error().display(),
            "invalid type: string \"x\", expected adjacently tagged enum Value");
}

TEST(EngineJsonCells, ValueEq) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(tjson::value_eq(core::Value::number(nan), core::Value::number(nan)));
  EXPECT_TRUE(tjson::value_eq(core::Value::number(0.0), core::Value::number(-0.0)));
  EXPECT_FALSE(tjson::value_eq(core::Value::text("a"), core::Value::text("A")));
  const core::Value t = core::Value::text("same");
  EXPECT_TRUE(tjson::value_eq(t, t));
  EXPECT_TRUE(tjson::value_eq(core::Value::text("ab"), core::Value::text("ab")));
  EXPECT_FALSE(tjson::value_eq(core::Value(), core::Value::number(0)));
  EXPECT_TRUE(tjson::value_eq(core::Value(), core::Value()));
  auto arr = [](double last) {
    return core::array_value(
        *core::array_from_values(1, 2, {core::Value::text("x"), core::Value::number(last)}));
  };
  EXPECT_TRUE(tjson::value_eq(arr(1), arr(1)));
  EXPECT_FALSE(tjson::value_eq(arr(1), arr(2)));
  EXPECT_FALSE(tjson::value_eq(arr(nan), arr(nan)));
}

TEST(EngineJsonCells, Base64) {
  auto text = [](std::string_view in) {
    auto b = tjson::deserialize_base64_bytes(in);
    return b ? std::string(b->begin(), b->end()) : b.error();
  };
  EXPECT_EQ(text("QUJD"), "ABC");
  EXPECT_EQ(text(" QU\r\nJ D= ="), "ABC");
  EXPECT_EQ(text("QUJ").size(), 2u);
  EXPECT_EQ(text("Q"), "");
  EXPECT_EQ(text("QU-D"), "invalid base64");

  auto pic =
      json::read_json<model::CellPicture>(R"({"alt": "a", "mime": "image/png", "data": "QU\nJD"})");
  ASSERT_TRUE(pic);
  EXPECT_EQ(std::string(pic->data.begin(), pic->data.end()), "ABC");
  EXPECT_EQ(json::read_json<model::CellPicture>(R"({"data": "QU-D", "mime": "", "alt": ""})")
                .error()
                .display(),
            "invalid base64 at line 1 column 15");
  EXPECT_EQ(json::read_json<model::CellPicture>(R"({"data": "", "alt": ""})").error().display(),
            "missing field `mime` at line 1 column 23");
}

std::string cell(std::string_view text) {
  json::Reader r(text);
  auto c = tjson::json_read_cell(r);
  if (!c) return c.error().display();
  json::Writer w(json::Layout::Compact);
  EXPECT_TRUE(tjson::json_write_cell(w, *c));
  return w.take();
}

TEST(EngineJsonCells, CellsFormulasAndPythonRecords) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {R"({"value": {"t": "Number", "v": 1}, "style": 2})",
       R"({"value":{"t":"Number","v":1.0},"formula":null,"style":2})"},
      {R"([{"t": "Bool", "v": true}, null, 3])",
       R"({"value":{"t":"Bool","v":true},"formula":null,"style":3})"},
      {R"({"value": {"t": "Number", "v": 3}, "formula": {"text": "SUM("}, "style": 0})",
       R"({"value":{"t":"Number","v":3.0},"formula":{"text":"SUM(","array":null},"style":0})"},
      {R"({"value": ["Empty", null], "style": 0, "formula": ["A1:B2", {"start": [0, 0], )"
       R"("end": [1, 1]}, true]})",
       R"({"value":{"t":"Empty"},"formula":{"text":"A1:B2","array":{"start":{"row":0,"col":0},)"
       R"("end":{"row":1,"col":1}},"dynamic":true},"style":0})"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": {}})",
       R"({"value":{"t":"Empty"},"formula":null,"style":0,"py":{"code":"","object":false,)"
       R"("output":null,"stale":false}})"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": null})",
       R"({"value":{"t":"Empty"},"formula":null,"style":0})"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": ["x = 1", true]})",
       R"({"value":{"t":"Empty"},"formula":null,"style":0,"py":{"code":"x = 1","object":true,)"
       R"("output":null,"stale":false}})"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": {"code": "1+1", "output": {"value": )"
       R"({"t": "Number", "v": 2}}}})",
       R"({"value":{"t":"Empty"},"formula":null,"style":0,"py":{"code":"1+1","object":false,)"
       R"("output":{"value":{"t":"Number","v":2.0},"typeName":"","preview":"",)"
       R"("convertible":false},"stale":false}})"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": {"output": {}}})",
       R"({"value":{"t":"Empty"},"formula":null,"style":0,"py":{"code":"","object":false,)"
       R"("output":{"value":{"t":"Empty"},"typeName":"","preview":"","convertible":false},)"
       R"("stale":false}})"},
      // Refusals.
      {R"({"value": {"t": "Empty"}})", "missing field `style` at line 1 column 25"},
      {R"([{"t": "Empty"}, null])",
       "invalid length 2, expected struct Cell with 4 elements at line 1 column 22"},
      {R"({"value": {"t": "Empty"}, "style": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 37"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": {"object": "yes"}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 60"},
      {R"({"value": {"t": "Empty"}, "style": 0, "py": ["", false, null, false, 1]})",
       "trailing characters at line 1 column 70"},
      {R"({"value": {"t": "Empty"}, "style": 0, "formula": {"array": null}})",
       "missing field `text` at line 1 column 64"},
      {"5", "invalid type: integer `5`, expected struct Cell at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(cell(c.text), c.expected) << c.text;

  json::Reader r(R"({"value": {"t": "Empty"}, "style": 0, "formula": {"text": "=1+2"}})");
  auto parsed = tjson::json_read_cell(r);
  ASSERT_TRUE(parsed);
  ASSERT_TRUE(parsed->formula);
  EXPECT_TRUE(parsed->formula->tree);
  // Text longer than the formula limit keeps its text and has no tree.
  const std::string long_text = "1" + std::string(8'192, '0');
  const std::string long_cell =
      R"({"value": {"t": "Empty"}, "style": 0, "formula": {"text": ")" + long_text + R"("}})";
  json::Reader r2(long_cell);
  auto kept = tjson::json_read_cell(r2);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->formula->tree);
  EXPECT_EQ(kept->formula->text, long_text);
}

TEST(EngineJsonCells, CellStoreRefilesAndDropsOutsideTheGrid) {
  const std::string text = R"({"bands": {
    "0": {"rows": {"130": {"0": {"value": {"t": "Number", "v": 7}, "formula": null, "style": 0}},
                   "1": {"1": {"value": {"t": "Empty"}, "formula": null, "style": 0}}}},
    "9": {"rows": {"1048576": {"0": {"value": {"t": "Text", "v": "gone"}, "style": 0}},
                   "1048575": {"16383": {"value": {"t": "Bool", "v": true}, "style": 0},
                               "16384": {"value": {"t": "Bool", "v": true}, "style": 0}}}},
    "2": {"rows": {"130": {"1": {"value": {"t": "Number", "v": 1}, "style": 0},
                           "1": {"value": {"t": "Number", "v": 2}, "style": 0}}}}
  }, "len": 99})";
  json::Reader r(text);
  auto store = tjson::json_read_cell_store(r);
  ASSERT_TRUE(store) << store.error().display();
  EXPECT_EQ(tjson::cell_store_insert_all(*store), 2u);
  EXPECT_EQ(store->len, 3u);
  ASSERT_TRUE(store->bands.find(2));
  EXPECT_FALSE(store->bands.find(0));
  const model::Cell* c = model::cell_store_get(*store, 130, 0);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->value.as_number(), 7);
  EXPECT_EQ(model::cell_store_get(*store, 130, 1)->value.as_number(), 2);
  EXPECT_TRUE(model::cell_store_get(*store, 1'048'575, 16'383));
  EXPECT_EQ(tjson::outside_grid_notice("book.json", 1),
            "book.json: 1 cells outside the 1,048,576 × 16,384 grid were dropped");

  // Written back and read again, the store is the same.
  json::Writer w(json::Layout::Pretty);
  ASSERT_TRUE(tjson::json_write_cell_store(w, *store));
  json::Reader again(w.text());
  auto store2 = tjson::json_read_cell_store(again);
  ASSERT_TRUE(store2);
  EXPECT_TRUE(model::diff_cell_stores(*store, *store2).empty());

  auto error = [](std::string_view t) {
    json::Reader rr(t);
    auto s = tjson::json_read_cell_store(rr);
    return s ? std::string("ok") : s.error().display();
  };
  EXPECT_EQ(error(R"({"bands": {"0": {"rows": {"-1": {}}}}, "len": 0})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 30");
  EXPECT_EQ(error(R"({"bands": {"0": {"rows": {"A1": {}}}}, "len": 0})"),
            "invalid value: expected key to be a number in quotes at line 1 column 30");
  EXPECT_EQ(error(R"({"bands": {}})"), "missing field `len` at line 1 column 13");
  EXPECT_EQ(error(R"({"bands": {"0": {}}, "len": 0})"), "missing field `rows` at line 1 column 18");
}

TEST(EngineJsonCells, Pictures) {
  model::CellMap pictures;
  pictures[{2, 0}] = base::make_arc<model::CellPicture>(model::CellPicture{"image/png", "b", {65}});
  pictures[{0, 5}] = base::make_arc<model::CellPicture>(model::CellPicture{"image/gif", "a", {}});
  json::Writer w(json::Layout::Compact);
  ASSERT_TRUE(tjson::json_write_cell_pictures(w, pictures));
  EXPECT_EQ(w.text(), R"([[{"row":0,"col":5},{"data":"","mime":"image/gif","alt":"a"}],)"
                      R"([{"row":2,"col":0},{"data":"QQ==","mime":"image/png","alt":"b"}]])");
  json::Writer empty(json::Layout::Pretty);
  ASSERT_TRUE(tjson::json_write_cell_pictures(empty, {}));
  EXPECT_EQ(empty.text(), "[]");
}

}  // namespace
