// Conditional formats and validations in JSON: the rule variants' short forms, the thresholds'
// two shapes, and the value forms. Error texts live in the fixture folders.

#include "tabulorix/json/rules.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/model/style.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

TEST(EngineJsonRules, ThresholdsReadInBothShapesAndWriteOneWay) {
  struct Case {
    std::string_view text;
    model::CfValueKind expected;
    std::string_view written;
  } cases[] = {
      {R"("Min")", model::CfValueKind::Min{}, R"("Min")"},
      {R"({"Max": null})", model::CfValueKind::Max{}, R"("Max")"},
      {R"({"Number": 10})", model::CfValueKind::Number{10}, R"({"Number":10.0})"},
      {R"({"Percent": 2.5})", model::CfValueKind::Percent{2.5}, R"({"Percent":2.5})"},
      {R"({"Percentile": -1})", model::CfValueKind::Percentile{-1}, R"({"Percentile":-1.0})"},
      {R"({"Formula": "=A1"})", model::CfValueKind::Formula{"=A1"}, R"({"Formula":"=A1"})"},
  };
  for (const Case& c : cases) {
    auto k = json::read_json<model::CfValueKind>(c.text);
    ASSERT_TRUE(k) << c.text << ": " << k.error().display();
    EXPECT_EQ(*k, c.expected) << c.text;
    EXPECT_EQ(*json::write_json(*k, json::Layout::Compact), c.written) << c.text;
    auto v = tjson::cf_value_kind_to_json_value(*k);
    ASSERT_TRUE(v);
    EXPECT_EQ(json::print_value(*v, json::Layout::Compact), c.written) << c.text;
  }
  json::Reader r("[]");
  auto empty = tjson::json_read_cf_value_kind_list(r);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(EngineJsonRules, CellIsWithoutSecondOperandWritesNull) {
  model::CfRule rule =
      model::CfRule::CellIs{model::CompareOp::Greater, "1", std::nullopt, model::default_style()};
  auto text = json::write_json(rule, json::Layout::Compact);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with(R"({"CellIs":{"op":"Greater","a":"1","b":null,"style":{)"))
      << *text;
  auto v = tjson::cf_rule_to_json_value(rule);
  ASSERT_TRUE(v);
  auto back = json::from_json_value<model::CfRule>(*v);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, rule);
  // A bare name in the value form is refused like in the text.
  auto bare = json::from_json_value<model::CfRule>(json::Value("Blanks"));
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().display(), "invalid type: unit variant, expected struct variant");
}

TEST(EngineJsonRules, ValueFormsSortKeys) {
  model::Validation v;
  v.kind = model::ValidationKind::List;
  v.f1 = "a,b";
  auto value = tjson::validation_to_json_value(v);
  ASSERT_TRUE(value);
  EXPECT_EQ(json::print_value(*value, json::Layout::Compact),
            R"({"allow_blank":false,"error_message":"","error_style":"Stop","error_title":"",)"
            R"("f1":"a,b","f2":null,"in_cell_dropdown":false,"input_message":"",)"
            R"("input_title":"","kind":"List","op":"Between","ranges":[],"show_error":false,)"
            R"("show_input":false})");
  EXPECT_EQ(tjson::validation_field_from_name("show_error"), 13u);
  EXPECT_FALSE(tjson::validation_field_from_name("Show_error"));
  EXPECT_EQ(tjson::cf_rule_kind_from_name("IconSet"), model::CfRule::Kind::IconSet);
  EXPECT_FALSE(tjson::compare_op_from_name("greater"));
}

}  // namespace
