// Nested values in the pretty form: lists, pairs, margins, optional values, cells and their
// omissions, each laid out one member or element per line.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/elements.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/theme.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;
namespace core = tabulorix::core;

TEST(EngineJsonPretty, ListsPairsAndOptions) {
  model::Theme theme = model::default_theme();
  theme.major_font_scripts = {{"Jpan", "MS Gothic"}};
  theme.minor_font_scripts.clear();
  auto text = json::write_json(theme);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("  \"major_font_scripts\": [\n    [\n      \"Jpan\",\n      \"MS Gothic\"\n"
                       "    ]\n  ],\n  \"minor_font_scripts\": []\n}"),
            std::string::npos)
      << *text;

  // A colour-scale stop: the threshold on one line, the colour on the next.
  std::vector<std::pair<std::string, model::Color>> stops = {
      {"min", model::Color::from_theme(4, -250)}};
  EXPECT_EQ(*json::write_json(stops), R"([
  [
    "min",
    {
      "Theme": [
        4,
        -250
      ]
    }
  ]
])");

  model::FilterCriterion custom(model::FilterCriterion::Custom{{">", "5"}, std::nullopt, true});
  EXPECT_EQ(*json::write_json(custom), R"({
  "Custom": {
    "a": [
      ">",
      "5"
    ],
    "b": null,
    "and": true
  }
})");

  json::Writer w;
  ASSERT_TRUE(tjson::json_write_margins(w, model::Margins{0.7f, 1.0f, 0.75f, 1e-7f, 0.3f, 0}));
  EXPECT_EQ(w.text(), "[\n  0.7,\n  1.0,\n  0.75,\n  1e-7,\n  0.3,\n  0.0\n]");
  EXPECT_EQ(
      json::print_value(*tjson::margins_to_json_value(model::Margins{}), json::Layout::Compact),
      "[0.699999988079071,0.699999988079071,0.75,0.75,0.30000001192092896,"
      "0.30000001192092896]");

  EXPECT_EQ(*json::write_json(std::vector<std::uint32_t>{9, 19}), "[\n  9,\n  19\n]");
  EXPECT_EQ(*json::write_json(std::vector<std::uint32_t>{}), "[]");
}

TEST(EngineJsonPretty, CellsLeaveOutOnlyPython) {
  model::Cell cell;
  cell.value = core::Value::text("x");
  cell.style = 1;
  json::Writer w;
  ASSERT_TRUE(tjson::json_write_cell(w, cell));
  EXPECT_EQ(w.text(), R"({
  "value": {
    "t": "Text",
    "v": "x"
  },
  "formula": null,
  "style": 1
})");
  cell.formula = model::share_formula(model::formula_from_saved({"SUM(", std::nullopt, false}));
  cell.py = base::make_arc<model::PyCode>();
  json::Writer w2;
  ASSERT_TRUE(tjson::json_write_cell(w2, cell));
  EXPECT_EQ(w2.text(), R"({
  "value": {
    "t": "Text",
    "v": "x"
  },
  "formula": {
    "text": "SUM(",
    "array": null
  },
  "style": 1,
  "py": {
    "code": "",
    "object": false,
    "output": null,
    "stale": false
  }
})");
  auto v = tjson::cell_to_json_value(cell);
  ASSERT_TRUE(v);
  std::string keys;
  for (const auto& [k, _] : *v->as_object()) keys += k + ",";
  EXPECT_EQ(keys, "formula,py,style,value,");
}

}  // namespace
