// Filter criteria in JSON: the seven variants, their record forms and their refusals.

#include "tabulorix/json/filters.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace model = tabulorix::model;

std::string round(std::string_view text) {
  auto v = json::read_json<model::FilterCriterion>(text);
  if (!v) return v.error().display();
  std::string out = *json::write_json(*v, json::Layout::Compact);
  // The value form says the same, keys sorted.
  auto value = json::to_json_value(*v);
  auto back = json::from_json_value<model::FilterCriterion>(*value);
  EXPECT_TRUE(back && back->data == v->data) << text;
  return out;
}

TEST(EngineJsonFilters, VariantsAndRecords) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {R"({"Values": {"blanks": true, "values": []}})",
       R"({"Values":{"values":[],"blanks":true}})"},
      {R"({"Values": [["a", "b"], false]})", R"({"Values":{"values":["a","b"],"blanks":false}})"},
      {R"({"Custom": {"a": [">", "5"], "and": true}})",
       R"({"Custom":{"a":[">","5"],"b":null,"and":true}})"},
      {R"({"Custom": [["=", "x"], ["<>", "y"], false]})",
       R"({"Custom":{"a":["=","x"],"b":["<>","y"],"and":false}})"},
      {R"({"Top10": {"bottom": false, "percent": true, "count": 10}})",
       R"({"Top10":{"bottom":false,"percent":true,"count":10}})"},
      {R"({"AboveAverage": false})", R"({"AboveAverage":false})"},
      {R"({"FillColor": {"Rgb": 255}})", R"({"FillColor":{"Rgb":255}})"},
      {R"({"FontColor": "Auto"})", R"({"FontColor":"Auto"})"},
      {R"({"Icon": {"set": "3Arrows"}})", R"({"Icon":{"set":"3Arrows","id":null}})"},
      {R"({"Icon": ["3Arrows", null]})", R"({"Icon":{"set":"3Arrows","id":null}})"},
      {R"({"Icon": ["3Arrows", 2]})", R"({"Icon":{"set":"3Arrows","id":2}})"},
      // Refusals.
      {R"({"Icon": ["3Arrows"]})",
       "invalid length 1, expected struct variant FilterCriterion::Icon with 2 elements at line 1 "
       "column 20"},
      {R"({"Values": {"values": []}})", "missing field `blanks` at line 1 column 25"},
      {R"({"Values": {"values": [], "blanks": true, "blanks": true}})",
       "duplicate field `blanks` at line 1 column 50"},
      {R"({"Custom": {"a": [">"], "and": true}})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 22"},
      {R"({"AboveAverage": "yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 22"},
      {R"("Values")", "invalid type: unit variant, expected struct variant at line 1 column 8"},
      {R"("FillColor")",
       "invalid type: unit variant, expected newtype variant at line 1 column 11"},
      {R"({"Colour": 1})",
       "unknown variant `Colour`, expected one of `Values`, `Custom`, `Top10`, `AboveAverage`, "
       "`FillColor`, `FontColor`, `Icon` at line 1 column 9"},
      {R"({"Values": 5})",
       "invalid type: integer `5`, expected struct variant FilterCriterion::Values at line 1 "
       "column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(round(c.text), c.expected) << c.text;
}

}  // namespace
