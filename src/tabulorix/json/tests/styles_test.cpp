// Styles and colours in JSON: text readers, the writer's layout, value forms and value readers.

#include "tabulorix/json/styles.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

template <class T>
std::string text_round(std::string_view text) {
  auto v = json::read_json<T>(text);
  if (!v) return v.error().display();
  return *json::write_json(*v, json::Layout::Compact);
}

template <class T>
std::string value_round(std::string_view text) {
  auto in = json::parse_value(text);
  EXPECT_TRUE(in) << text;
  auto v = json::from_json_value<T>(*in);
  if (!v) return v.error().display();
  return json::print_value(*json::to_json_value(*v), json::Layout::Compact);
}

constexpr std::string_view kFont8 =
    R"(["Arial", 10, true, false, "Single", false, "Auto", "Baseline")";

TEST(EngineJsonStyles, RecordTextForms) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case fonts[] = {
      {std::string(kFont8) + "]",
       R"({"name":"Arial","size":10.0,"bold":true,"italic":false,"underline":"Single",)"
       R"("strike":false,"color":"Auto","vert":"Baseline","charset":null,"family":null,)"
       R"("minor":true})"},
      {std::string(kFont8) + ", 2, null, false]",
       R"({"name":"Arial","size":10.0,"bold":true,"italic":false,"underline":"Single",)"
       R"("strike":false,"color":"Auto","vert":"Baseline","charset":2,"family":null,)"
       R"("minor":false})"},
      {R"(["Arial", 10, true, false, "Single", false, "Auto"])",
       "invalid length 7, expected struct Font with 11 elements at line 1 column 51"},
      {std::string(kFont8) + ", 256]",
       "invalid value: integer `256`, expected u8 at line 1 column 67"},
      {std::string(kFont8) + ", 2.0]",
       "invalid type: floating point `2.0`, expected u8 at line 1 column 67"},
      {std::string(kFont8) + ", 1, 2, true, 4]", "trailing characters at line 1 column 77"},
      {R"({"name": "A", "size": 11, "bold": false, "italic": false, "underline": "None", )"
       R"("strike": false, "color": {"Rgb": 255}, "vert": "Baseline", "charset": null, )"
       R"("colour": [1, {}]})",
       R"({"name":"A","size":11.0,"bold":false,"italic":false,"underline":"None",)"
       R"("strike":false,"color":{"Rgb":255},"vert":"Baseline","charset":null,"family":null,)"
       R"("minor":true})"},
  };
  for (const auto& c : fonts) EXPECT_EQ(text_round<model::Font>(c.text), c.expected) << c.text;

  const Case others[] = {
      {R"(["Left", "Top", true, false, 250, -90])",
       R"({"h":"Left","v":"Top","wrap":true,"shrink":false,"indent":250,"rotation":-90,)"
       R"("reading_order":null})"},
      {R"({"h": "Left", "v": "Top", "wrap": true, "shrink": false, "indent": 0, )"
       R"("rotation": 255, "reading_order": "RightToLeft"})",
       R"({"h":"Left","v":"Top","wrap":true,"shrink":false,"indent":0,"rotation":255,)"
       R"("reading_order":"RightToLeft"})"},
      {R"(["Left", "Top", true, false, 300, 0])",
       "invalid value: integer `300`, expected u8 at line 1 column 32"},
      {R"(["Left", "Top", true, false, 0, 40000])",
       "invalid value: integer `40000`, expected i16 at line 1 column 37"},
      {R"(["Left", "Top", true, false, 0, 45.5])",
       "invalid type: floating point `45.5`, expected i16 at line 1 column 36"},
  };
  for (const auto& c : others)
    EXPECT_EQ(text_round<model::Alignment>(c.text), c.expected) << c.text;

  const Case dxf[] = {
      {R"({"bold": true, "italic": false, "strike": false, "underline": false, "size": true, )"
       R"("name": false, "protection": false})",
       R"({"bold":true,"italic":false,"strike":false,"underline":false,"size":true,)"
       R"("name":false,"scheme":null,"protection":false})"},
      {R"([true, false, false, false, true, false, null])",
       "invalid length 7, expected struct DxfStated with 8 elements at line 1 column 46"},
      {R"([true, false, false, false, true, false, "minor", false])",
       R"({"bold":true,"italic":false,"strike":false,"underline":false,"size":true,)"
       R"("name":false,"scheme":"minor","protection":false})"},
  };
  for (const auto& c : dxf) EXPECT_EQ(text_round<model::DxfStated>(c.text), c.expected) << c.text;

  // A style without dxf_stated has every flag false; null is refused.
  const std::string style_head =
      std::string(R"({"font": )") + std::string(kFont8) +
      R"(], "fill": ["None", "Auto", "Auto"], "borders": )"
      R"({"left": ["None", "Auto"], "right": ["None", "Auto"], "top": ["None", "Auto"], )"
      R"("bottom": ["None", "Auto"], "diag_down": ["None", "Auto"], "diag_up": ["Thin", "Auto"]}, )"
      R"("align": ["General", "Bottom", false, false, 0, 0], "num_fmt": "0.00", )"
      R"("protection": [true, false])";
  auto plain = json::read_json<model::Style>(style_head + "}");
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_EQ(plain->dxf_stated, model::DxfStated{});
  EXPECT_EQ(plain->borders.diag_up.style, model::BorderStyle::Thin);
  EXPECT_EQ(plain->num_fmt.view(), "0.00");
  EXPECT_EQ(
      json::read_json<model::Style>(style_head + R"(, "dxf_stated": null})").error().display(),
      "invalid type: null, expected struct DxfStated at line 1 column 405");
  EXPECT_EQ(json::read_json<model::Borders>(R"({"left": ["None", "Auto"], "right": ["None", )"
                                            R"("Auto"], "top": ["None", "Auto"], "bottom": )"
                                            R"(["None", "Auto"], "diag_down": ["None", "Auto"]})")
                .error()
                .display(),
            "missing field `diag_up` at line 1 column 137");
  EXPECT_EQ(json::read_json<model::Fill>(R"(["None", "Auto"])").error().display(),
            "invalid length 2, expected struct Fill with 3 elements at line 1 column 16");

  auto table = [](std::string_view t) {
    json::Reader r(t);
    return tjson::json_read_style_table(r);
  };
  auto empty = table(R"({"styles": []})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  auto one = table("[[" + style_head + "}]]");
  ASSERT_TRUE(one) << one.error().display();
  EXPECT_EQ(one->size(), 1u);
  auto listed = table(R"({"styles": [)" + style_head + "}, " + style_head + "}]}");
  ASSERT_TRUE(listed) << listed.error().display();
  EXPECT_EQ(listed->size(), 2u);
}

TEST(EngineJsonStyles, ColourTextForms) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {R"("Auto")", R"("Auto")"},
      {R"({"Auto": null})", R"("Auto")"},
      {R"({"Rgb": 16711680})", R"({"Rgb":16711680})"},
      {R"({"Rgb": 4294967295})", R"({"Rgb":4294967295})"},
      {R"({"Theme": [4, -250]})", R"({"Theme":[4,-250]})"},
      {R"({"Theme": [12, 0]})", R"({"Theme":[12,0]})"},
      {R"("Rgb")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {R"("Theme")", "invalid type: unit variant, expected tuple variant at line 1 column 7"},
      {R"({"Theme": [4]})",
       "invalid length 1, expected tuple variant Color::Theme with 2 elements at line 1 column 13"},
      {R"({"Theme": [4, 0, 0]})", "trailing characters at line 1 column 18"},
      {R"({"Theme": [256, 0]})", "invalid value: integer `256`, expected u8 at line 1 column 14"},
      {R"({"Theme": [1, 40000]})",
       "invalid value: integer `40000`, expected i16 at line 1 column 19"},
      {R"({"Theme": 4})",
       "invalid type: integer `4`, expected tuple variant Color::Theme with 2 elements at line 1 "
       "column 11"},
      {R"({"Rgb": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {R"({"Rgb": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {R"({"Auto": 1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {R"({"Rgb": 1, "Theme": [0, 0]})", "expected value at line 1 column 10"},
      {"null", "expected value at line 1 column 1"},
      {R"("auto")",
       "unknown variant `auto`, expected one of `Auto`, `Rgb`, `Theme` at line 1 column 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_round<model::Color>(c.text), c.expected) << c.text;
}

TEST(EngineJsonStyles, ValueReaderDialect) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case colours[] = {
      {R"("Auto")", R"("Auto")"},
      {R"({"Auto": null})", R"("Auto")"},
      {R"({"Rgb": 255})", R"({"Rgb":255})"},
      {R"({"Theme": [4, -250]})", R"({"Theme":[4,-250]})"},
      {R"("Rgb")", "invalid type: unit variant, expected newtype variant"},
      {R"("Theme")", "invalid type: unit variant, expected tuple variant"},
      {R"({"Theme": 4})", "invalid type: integer `4`, expected tuple variant"},
      {R"({"Theme": []})", "invalid type: sequence, expected tuple variant Color::Theme"},
      {R"({"Theme": [4]})",
       "invalid length 1, expected tuple variant Color::Theme with 2 elements"},
      {R"({"Theme": [4, 0, 1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"Rgb": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"Rgb": 1, "Theme": [0, 0]})", "invalid value: map, expected map with a single key"},
      {R"("auto")", "unknown variant `auto`, expected one of `Auto`, `Rgb`, `Theme`"},
  };
  for (const auto& c : colours) EXPECT_EQ(value_round<model::Color>(c.text), c.expected) << c.text;

  const Case underlines[] = {
      {R"("Single")", R"("Single")"},
      {R"({"Single": null})", R"("Single")"},
      {"2", "invalid type: integer `2`, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Single": 1})", "invalid type: integer `1`, expected unit"},
      {R"("single")",
       "unknown variant `single`, expected one of `None`, `Single`, `Double`, `SingleAccounting`, "
       "`DoubleAccounting`"},
  };
  for (const auto& c : underlines)
    EXPECT_EQ(value_round<model::Underline>(c.text), c.expected) << c.text;

  const Case fonts[] = {
      {R"(["A", 11, false, false, "None", false, "Auto", "Baseline"])",
       R"({"bold":false,"charset":null,"color":"Auto","family":null,"italic":false,"minor":true,)"
       R"("name":"A","size":11.0,"strike":false,"underline":"None","vert":"Baseline"})"},
      {R"(["A", 11, false, false, "None", false, "Auto"])",
       "invalid length 7, expected struct Font with 11 elements"},
      {R"(["A", 11, false, false, "None", false, "Auto", "Baseline", null, null, true, 1])",
       "invalid length 12, expected fewer elements in array"},
      {R"({"name": "A", "size": "11"})", "invalid type: string \"11\", expected f32"},
      {R"({"name": "A", "size": 11, "charset": 300})", "invalid value: integer `300`, expected u8"},
      {R"({"name": "A", "size": 11, "charset": 2.0})",
       "invalid type: floating point `2.0`, expected u8"},
      {R"({"name": "A", "size": 11})", "missing field `bold`"},
      {"5", "invalid type: integer `5`, expected struct Font"},
  };
  for (const auto& c : fonts) EXPECT_EQ(value_round<model::Font>(c.text), c.expected) << c.text;

  EXPECT_EQ(
      tjson::alignment_from_value(*json::parse_value(R"(["Left", "Top", true, false, -1, 0])"))
          .error()
          .display(),
      "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(
      tjson::dxf_stated_from_value(*json::parse_value("[false, false, false, false, false, false]"))
          .error()
          .display(),
      "invalid length 6, expected struct DxfStated with 8 elements");

  // The formatting commands' road: a partial style merged over the cell's style.
  const model::Style base = model::default_style();
  auto merged = tjson::style_merged_from_value(
      base, *json::parse_value(R"({"font": {"bold": true, "colour": 5}, "align": {"indent": 2}})"));
  ASSERT_TRUE(merged);
  EXPECT_TRUE(merged->font.bold);
  EXPECT_EQ(merged->align.indent, 2);
  auto bad = tjson::style_merged_from_value(
      base, *json::parse_value(R"({"font": {"underline": "Bold"}})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(),
            "unknown variant `Bold`, expected one of `None`, `Single`, `Double`, "
            "`SingleAccounting`, `DoubleAccounting`");
  EXPECT_EQ(
      tjson::style_merged_from_value(base, *json::parse_value(R"({"font": 5})")).error().display(),
      "invalid type: integer `5`, expected struct Font");
  EXPECT_EQ(tjson::style_merged_from_value(base, *json::parse_value(R"({"dxf_stated": null})"))
                .error()
                .display(),
            "invalid type: null, expected struct DxfStated");
  EXPECT_EQ(tjson::style_merged_from_value(base, *json::parse_value(R"({"borders": "x"})"))
                .error()
                .display(),
            "invalid type: string \"x\", expected struct Borders");
}

// The default style as a member of the workbook's style table: level 3, eight spaces before its
// keys and ten before its font's.
TEST(EngineJsonStyles, WriterLayoutOfTheDefaultStyle) {
  model::Style style = model::default_style();
  style.font.size = 8.43f;
  style.font.color = model::Color::from_theme(4, -250);
  style.fill.fg = model::Color::from_rgb(0xFF0000);
  style.align.rotation = -45;
  json::Writer w(json::Layout::Pretty);
  w.begin_object();
  w.key("styles");
  w.begin_object();
  w.key("styles");
  w.begin_array();
  ASSERT_TRUE(tjson::json_write_style(w, style));
  w.end_array();
  w.end_object();
  w.end_object();
  const std::string expected = R"({
  "styles": {
    "styles": [
      {
        "font": {
          "name": "Calibri",
          "size": 8.43,
          "bold": false,
          "italic": false,
          "underline": "None",
          "strike": false,
          "color": {
            "Theme": [
              4,
              -250
            ]
          },
          "vert": "Baseline",
          "charset": null,
          "family": null,
          "minor": true
        },
        "fill": {
          "pattern": "None",
          "fg": {
            "Rgb": 16711680
          },
          "bg": "Auto"
        },
        "borders": {
          "left": {
            "style": "None",
            "color": "Auto"
          },
          "right": {
            "style": "None",
            "color": "Auto"
          },
          "top": {
            "style": "None",
            "color": "Auto"
          },
          "bottom": {
            "style": "None",
            "color": "Auto"
          },
          "diag_down": {
            "style": "None",
            "color": "Auto"
          },
          "diag_up": {
            "style": "None",
            "color": "Auto"
          }
        },
        "align": {
          "h": "General",
          "v": "Bottom",
          "wrap": false,
          "shrink": false,
          "indent": 0,
          "rotation": -45,
          "reading_order": null
        },
        "num_fmt": "General",
        "protection": {
          "locked": true,
          "hidden": false
        },
        "dxf_stated": {
          "bold": false,
          "italic": false,
          "strike": false,
          "underline": false,
          "size": false,
          "name": false,
          "scheme": null,
          "protection": false
        }
      }
    ]
  }
})";
  EXPECT_EQ(w.text(), expected);

  json::Writer eleven(json::Layout::Compact);
  ASSERT_TRUE(tjson::json_write_style(eleven, model::default_style()));
  EXPECT_NE(eleven.text().find(R"("size":11.0,)"), std::string::npos);

  auto v = tjson::style_to_json_value(style);
  ASSERT_TRUE(v);
  const std::string printed = json::print_value(*v, json::Layout::Compact);
  EXPECT_TRUE(printed.starts_with(R"({"align":{)")) << printed;
  EXPECT_NE(printed.find(R"("size":8.430000305175781)"), std::string::npos) << printed;
  std::string keys;
  for (const auto& [k, _] : *v->as_object()) keys += k + ",";
  EXPECT_EQ(keys, "align,borders,dxf_stated,fill,font,num_fmt,protection,");
  auto back = tjson::style_from_value(*v);
  ASSERT_TRUE(back);
  EXPECT_TRUE(model::style_eq(*back, style));
}

}  // namespace
