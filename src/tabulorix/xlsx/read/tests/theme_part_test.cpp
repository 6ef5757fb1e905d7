#include "tabulorix/xlsx/read/theme_part.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/xlsx/read/tests/style_xml_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::style_fixture;
using testing::style_xml;

constexpr const char* kOpen =
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)";

model::Theme read(const std::string& elements) {
  return read_theme_part(style_xml(std::string(kOpen) + "<a:themeElements>" + elements +
                                   "</a:themeElements></a:theme>"));
}

TEST(ThemePart, DefaultThemeRoundTrips) {
  const std::string text = write_theme_part(model::default_theme());
  EXPECT_TRUE(
      text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a:theme "));
  EXPECT_EQ(text.find('\n'), text.rfind('\n'));  // one line after the declaration
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_NE(
      text.find(R"(<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/>)"),
      std::string::npos);
  EXPECT_EQ(read_theme_part(style_xml(text)), model::default_theme());
}

TEST(ThemePart, CustomThemeRoundTrips) {
  model::Theme theme = model::default_theme();
  theme.name = "Ocean & \"Sea\"";
  for (std::size_t i = 0; i < theme.colors.size(); ++i)
    theme.colors[i] = 0x0A0B0C * std::uint32_t(i + 1) & 0xFFFFFF;
  theme.major_font = "Cambria <Headings>";
  theme.minor_font = "Aptos";
  theme.major_font_ea = "MS Gothic";
  theme.minor_font_cs = "Arial";
  theme.major_font_scripts = {{"Jpan", "\xEF\xBC\xAD\xEF\xBC\xB3"}, {"Hang", ""}};
  theme.minor_font_scripts = {{"Arab", "Times New Roman"}};
  const std::string text = write_theme_part(theme);
  const std::string name = R"(name="Ocean &amp; &quot;Sea&quot;")";
  for (const char* tag : {"/main\" ", "<a:clrScheme ", "<a:fontScheme "})
    EXPECT_NE(text.find(tag + name), std::string::npos) << tag;
  EXPECT_NE(text.find(R"(<a:fmtScheme name="Vexil">)"), std::string::npos);
  EXPECT_EQ(read_theme_part(style_xml(text)), theme);

  // An empty name is written as the default name.
  theme.name.clear();
  EXPECT_EQ(read_theme_part(style_xml(write_theme_part(theme))).name, "Vexil");
}

TEST(ThemePart, SchemeColors) {
  const auto theme = read(R"(<a:clrScheme name="x">
      <a:dk1><a:sysClr val="windowText" lastClr="102030"/></a:dk1>
      <a:lt1><a:sysClr val="window"/></a:lt1>
      <a:dk2><a:sysClr val="menu"/></a:dk2>
      <a:lt2><a:srgbClr val="FF123456"/></a:lt2>
      <a:accent1><a:srgbClr val="nope"/><a:sysClr val="window"/></a:accent1>
      <a:accent2><a:srgbClr/><a:sysClr val="windowText"/></a:accent2>
      <a:accent3><a:srgbClr val=" +abcdef "/></a:accent3>
      <a:accent4><a:srgbClr val="123456789"/></a:accent4>
      <a:hlink><a:srgbClr val="00FF00"/></a:hlink><a:hlink><a:srgbClr val="FF0000"/></a:hlink>
    </a:clrScheme>)");
  const auto& d = model::default_theme().colors;
  EXPECT_EQ(theme.colors[1], 0x102030u);  // dk1
  EXPECT_EQ(theme.colors[0], 0xFFFFFFu);  // lt1
  EXPECT_EQ(theme.colors[3], d[3]);       // dk2: an unknown system colour keeps the default
  EXPECT_EQ(theme.colors[2], 0x123456u);  // lt2: the low 24 bits
  EXPECT_EQ(theme.colors[4], d[4]);       // an unreadable srgbClr does not fall back
  EXPECT_EQ(theme.colors[5], 0x000000u);  // srgbClr without val does
  EXPECT_EQ(theme.colors[6], 0xABCDEFu);
  EXPECT_EQ(theme.colors[7], d[7]);  // more than 32 bits
  EXPECT_EQ(theme.colors[8], d[8]);  // not stated
  EXPECT_EQ(theme.colors[10], 0x00FF00u);
  EXPECT_EQ(theme.name, "Vexil");  // the root states no name
}

TEST(ThemePart, Fonts) {
  std::string scripts;
  for (int i = 0; i < 70; ++i)
    scripts += "<a:font script=\"S" + std::to_string(i) + "\" typeface=\"F\"/>";
  const std::string long_face(300, 'x');
  const auto theme =
      read(R"(<a:fontScheme name="f"><a:majorFont><a:latin typeface=""/>
      <a:ea typeface="Gulim"/><a:cs/>)" +
           scripts +
           R"(</a:majorFont><a:minorFont><a:latin typeface="Aptos"/>
      <a:font script="Long" typeface=")" +
           long_face + R"("/><a:font typeface="NoScript"/></a:minorFont></a:fontScheme>)");
  EXPECT_EQ(theme.major_font, "Calibri");  // an empty typeface keeps the default
  EXPECT_EQ(theme.major_font_ea, "Gulim");
  EXPECT_EQ(theme.major_font_cs, "");
  EXPECT_EQ(theme.minor_font, "Aptos");
  ASSERT_EQ(theme.major_font_scripts.size(), 64u);
  EXPECT_EQ(theme.major_font_scripts.back().first, "S63");
  ASSERT_EQ(theme.minor_font_scripts.size(), 2u);
  EXPECT_EQ(theme.minor_font_scripts[0].second, std::string(256, 'x'));
  EXPECT_EQ(theme.minor_font_scripts[1], (std::pair<std::string, std::string>{"", "NoScript"}));

  const auto no_fonts = read(R"(<a:clrScheme name="x"/>)");
  EXPECT_EQ(no_fonts.major_font, "Calibri");
  EXPECT_EQ(no_fonts.minor_font, "Calibri");
  EXPECT_EQ(read_theme_part(style_xml(R"(<theme name=""/>)")).name, "");
}

TEST(ThemePart, WrittenByOpenpyxl) {
  const auto theme = read_theme_part(style_xml(style_fixture("theme_openpyxl.xml")));
  EXPECT_EQ(theme.name, "Office Theme");
  EXPECT_EQ(theme.colors[1], 0x000000u);
  EXPECT_EQ(theme.colors[0], 0xFFFFFFu);
  EXPECT_EQ(theme.colors[3], 0x1F497Du);
  EXPECT_EQ(theme.colors[2], 0xEEECE1u);
  EXPECT_EQ(theme.colors[4], 0x4F81BDu);
  EXPECT_EQ(theme.colors[11], 0x800080u);
  EXPECT_EQ(theme.major_font, "Cambria");
  EXPECT_EQ(theme.minor_font, "Calibri");
  ASSERT_FALSE(theme.major_font_scripts.empty());
  EXPECT_EQ(theme.major_font_scripts[0].first, "Jpan");
  EXPECT_EQ(
      theme.major_font_scripts[0].second,
      "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
  // What is read is written back and read again unchanged.
  EXPECT_EQ(read_theme_part(style_xml(write_theme_part(theme))), theme);
}

}  // namespace
}  // namespace tabulorix::xlsx
