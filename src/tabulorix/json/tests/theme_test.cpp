// The theme record in JSON.

#include "tabulorix/json/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

std::string read(std::string_view text) {
  json::Reader r(text);
  auto t = tjson::json_read_theme(r);
  if (!t) return t.error().display();
  json::Writer w(json::Layout::Compact);
  EXPECT_TRUE(tjson::json_write_theme(w, *t));
  return w.take();
}

constexpr std::string_view kColors = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16777215]";

TEST(EngineJsonTheme, FormsDefaultsAndRefusals) {
  const std::string c(kColors);
  const std::string defaults =
      R"("major_font_ea":"","minor_font_ea":"","major_font_cs":"","minor_font_cs":"",)"
      R"("major_font_scripts":[],"minor_font_scripts":[]})";
  const std::string head =
      R"({"name":"Vexil","colors":[1,2,3,4,5,6,7,8,9,10,11,16777215],"major_font":"Cambria",)"
      R"("minor_font":"Calibri",)";
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"minor_font": "Calibri", "x": {"y": [1]}, "colors": )" + c +
           R"(, "name": "Vexil", "major_font": "Cambria"})",
       head + defaults},
      {R"(["Vexil", )" + c + R"(, "Cambria", "Calibri"])", head + defaults},
      {R"(["Vexil", )" + c +
           R"(, "Cambria", "Calibri", "a", "b", "c", "d", [["Jpan", "MS Gothic"]], []])",
       head + R"("major_font_ea":"a","minor_font_ea":"b","major_font_cs":"c","minor_font_cs":"d",)"
              R"("major_font_scripts":[["Jpan","MS Gothic"]],"minor_font_scripts":[]})"},
      // Refusals.
      {R"(["Vexil", )" + c + R"(, "Cambria"])",
       "invalid length 3, expected struct Theme with 10 elements at line 1 column 67"},
      {R"({"name": "V", "colors": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]})",
       "invalid length 11, expected an array of length 12 at line 1 column 59"},
      {R"({"name": "V", "colors": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]})",
       "trailing characters at line 1 column 65"},
      {R"({"name": "V", "colors": [-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 27"},
      {R"({"name": "V", "colors": [1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 28"},
      {R"({"colors": )" + c + R"(})", "missing field `name` at line 1 column 57"},
      {R"({"name": "V", "colors": )" + c + R"(, "minor_font": ""})",
       "missing field `major_font` at line 1 column 88"},
      {R"(["V", )" + c + R"(, "M", "m", "", "", "", "", [["Jpan"]]])",
       "invalid length 1, expected a tuple of size 2 at line 1 column 88"},
      {R"(["V", )" + c + R"(, "M", "m", "", "", "", "", [["Jpan", "A", "B"]]])",
       "trailing characters at line 1 column 95"},
      {R"({"name": null})", "invalid type: null, expected a string at line 1 column 13"},
  };
  for (const auto& k : cases) EXPECT_EQ(read(k.text), k.expected) << k.text;

  auto v = tjson::theme_to_json_value(model::default_theme());
  ASSERT_TRUE(v);
  auto back = json::from_json_value<model::Theme>(*v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, model::default_theme());
}

}  // namespace
