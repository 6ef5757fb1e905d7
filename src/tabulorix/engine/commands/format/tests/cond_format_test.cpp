#include <gtest/gtest.h>

#include "tabulorix/engine/commands/format/cond_format_commands.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;
using model::CfRule;

const std::vector<model::CondFormat>& rules_of(EngineState& e) {
  return active_document_or_null(e)->workbook->sheets.at(0)->cond_formats;
}

model::CondFormat expression_rule(std::string_view ranges, std::string formula,
                                  std::uint32_t priority) {
  model::CondFormat cf;
  std::string_view rest = ranges;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    cf.ranges.push_back(*core::parse_range_a1(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  cf.rule = CfRule(CfRule::Expression{std::move(formula), model::Style{}});
  cf.priority = priority;
  return cf;
}

EngineState with_rules(std::vector<model::CondFormat> rules) {
  model::Workbook wb = model::new_workbook();
  model::sheet_make_mut(wb, 0).cond_formats = std::move(rules);
  return engine_with(std::move(wb));
}

TEST(CondFormat, ComparisonValues) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"100", "100"},         {" 1,000 ", " 1,000 "},
               {"=A1*2", "A1*2"},      {"==A1", "A1"},
               {"abc", R"("abc")"},    {R"(say "hi")", R"("say ""hi""")"},
               {R"("ok")", R"("ok")"}, {R"("a""b")", R"("a""b")"}};
  for (const Case& c : cases) EXPECT_EQ(cf_comparison_value(c.in), c.out) << c.in;
  using K = model::CfValueKind;
  const auto percent = base::json::parse_value(R"({"type":"percent","value":10})");
  EXPECT_EQ(cf_threshold_param(&*percent, K(K::Min{})), K(K::Percent{10}));
  const auto formula = base::json::parse_value(R"({"type":"formula","value":"=A1"})");
  EXPECT_EQ(cf_threshold_param(&*formula, K(K::Min{})), K(K::Formula{"=A1"}));
  const auto number = base::json::parse_value(R"({"value":3})");
  EXPECT_EQ(cf_threshold_param(&*number, K(K::Min{})), K(K::Number{3}));
  EXPECT_EQ(cf_threshold_param(nullptr, K(K::Max{})), K(K::Max{}));
}

TEST(CondFormat, AddPutsTheRuleFirst) {
  EngineState e = with_rules({expression_rule("A1:A3", "A1>1", 1), expression_rule("B1", "B1", 2)});
  EXPECT_EQ(
      run(e, "home.conditionalFormat",
          R"({"range":"C1:C5","rule":{"type":"cellIs","operator":"between","value":"1","value2":"=D1"}})"),
      R"({"rules":3})");
  const auto& rules = rules_of(e);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].priority, 1u);
  EXPECT_EQ(rules[1].priority, 2u);
  EXPECT_EQ(rules[2].priority, 3u);
  const auto* cell_is = rules[0].rule.get_if<CfRule::CellIs>();
  ASSERT_NE(cell_is, nullptr);
  EXPECT_EQ(cell_is->a, "1");
  EXPECT_EQ(cell_is->b, "D1");
  // The default preset: light red fill with dark red text.
  EXPECT_EQ(cell_is->style.fill.fg, model::Color::from_rgb(0xFFC7CE));
  EXPECT_EQ(cell_is->style.font.color, model::Color::from_rgb(0x9C0006));

  EXPECT_EQ(
      run(e, "home.conditionalFormat",
          R"({"range":"A1","rule":{"type":"expression","formula":"=A1>0","style":{"fill":"#00FF00","font":{"bold":true}}}})"),
      R"({"rules":4})");
  const auto* expr = rules_of(e)[0].rule.get_if<CfRule::Expression>();
  ASSERT_NE(expr, nullptr);
  EXPECT_EQ(expr->formula, "A1>0");
  EXPECT_EQ(expr->style.fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(expr->style.fill.fg, model::Color::from_rgb(0x00FF00));
  EXPECT_TRUE(expr->style.font.bold);

  EXPECT_EQ(run(e, "home.conditionalFormat", R"({"range":"A1","rule":{"type":"colorScale"}})"),
            R"({"rules":5})");
  const auto* scale = rules_of(e)[0].rule.get_if<CfRule::ColorScale>();
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->stops.size(), 3u);
}

TEST(CondFormat, BadRules) {
  EngineState e = with_rules({});
  struct Case {
    const char* rule;
    const char* error;
  } cases[] = {
      {R"({"type":"x"})", "unknown rule type `x`"},
      {R"({"type":"cellIs","operator":"above"})", "unknown operator `above`"},
      {R"({"type":"cellIs","style":5})", R"(`style` must be an object, e.g. {"fill": "#FFC7CE"})"},
      {R"({"type":"cellIs","style":{"preset":"redText"}})",
       "unknown key `preset` in `style` (known: font, fill, borders, align, num_fmt, protection); "
       "a preset goes in `rule.preset`"},
      {R"({"type":"cellIs","style":{"font":{"color":"red"}}})",
       R"(invalid colour "red" for `font.color`)"},
      {R"({"type":"expression","formula":"=SUM(("})",
       "invalid rule formula `SUM((` \xE2\x80\x94 it does not parse; other programs would reject "
       "the saved file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(
        run(e, "home.conditionalFormat", std::string(R"({"range":"A1","rule":)") + c.rule + "}"),
        std::string("error: invalid parameters for `home.conditionalFormat`: ") + c.error);
  }
  EXPECT_TRUE(rules_of(e).empty());
  EXPECT_TRUE(active_document_or_null(e)->undo.empty());
}

TEST(CondFormat, ClearAndManage) {
  EngineState e = with_rules({expression_rule("A1:A10,C1:C10", "A1>5", 1),
                              expression_rule("B1:B2", "B1", 2), expression_rule("E1", "E1", 3)});
  EXPECT_EQ(run(e, "home.clearRules", R"({"range":"A1,B2"})"), "null");
  ASSERT_EQ(rules_of(e).size(), 2u);
  ASSERT_EQ(rules_of(e)[0].ranges.size(), 1u);
  EXPECT_EQ(core::range_to_a1(rules_of(e)[0].ranges[0]), "C1:C10");
  EXPECT_EQ(rules_of(e)[0].rule.get_if<CfRule::Expression>()->formula, "C1>5");

  EXPECT_EQ(run(e, "home.manageRules", R"({"moveUp":1})"), "null");
  EXPECT_EQ(core::range_to_a1(rules_of(e)[0].ranges[0]), "E1");
  EXPECT_EQ(rules_of(e)[0].priority, 1u);
  EXPECT_EQ(rules_of(e)[1].priority, 2u);
  EXPECT_EQ(run(e, "home.manageRules", R"({"delete":-1,"moveDown":"0"})"), "null");
  EXPECT_EQ(rules_of(e).size(), 2u);
  EXPECT_EQ(run(e, "home.manageRules", R"({"delete":0})"), "null");
  EXPECT_EQ(rules_of(e).size(), 1u);
  EXPECT_EQ(run(e, "home.manageRules").substr(0, 10), R"({"rules":[)");
  EXPECT_EQ(run(e, "home.clearRules", R"({"sheet":true})"), "null");
  EXPECT_TRUE(rules_of(e).empty());
}

}  // namespace
}  // namespace tabulorix::engine
