#include "tabulorix/xlsx/read/style_elements.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/read/tests/style_xml_support.h"

namespace tabulorix::xlsx {
namespace {

using model::Color;
using testing::color_text;
using testing::style_xml;

const std::span<const std::uint32_t> kPalette = default_indexed_palette();

TEST(StyleElements, ColorElement) {
  struct Case {
    const char* xml;
    const char* want;
  };
  const Case cases[] = {
      {R"(<color rgb="FF112233"/>)", "rgb:112233"},
      {R"(<color rgb="#112233"/>)", "rgb:112233"},
      {R"(<color rgb=" FF112233 "/>)", "rgb:112233"},  // trimmed like every attribute value
      {R"(<color rgb="12345"/>)", "auto"},
      // rgb wins over theme and indexed, even when it does not read.
      {R"(<color rgb="zz" theme="3" indexed="2"/>)", "auto"},
      {R"(<color auto="1" rgb="FF0000"/>)", "auto"},
      {R"(<color auto="0" rgb="FF0000"/>)", "rgb:FF0000"},
      {R"(<color theme="3" tint="-0.2499"/>)", "theme:3:-250"},
      {R"(<color theme="3" tint="0.0005"/>)", "theme:3:1"},
      {R"(<color theme="3" tint="-0.0005"/>)", "theme:3:-1"},
      {R"(<color theme="4" tint="7"/>)", "theme:4:1000"},
      {R"(<color theme="4" tint="abc"/>)", "theme:4:0"},
      {R"(<color theme="4" tint=" +0.25 "/>)", "theme:4:250"},
      {R"(<color theme=" +11 "/>)", "theme:11:0"},
      {R"(<color theme="12"/>)", "auto"},
      {R"(<color theme="x" indexed="2"/>)", "rgb:FF0000"},
      {R"(<color indexed="64"/>)", "auto"},
      {R"(<color indexed="10"/>)", "rgb:FF0000"},
      {R"(<color indexed="63"/>)", "rgb:333333"},
      {R"(<color/>)", "auto"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(color_text(read_color_element(style_xml(c.xml), kPalette)), c.want) << c.xml;
}

TEST(StyleElements, FontFields) {
  const auto font = read_font(style_xml(R"(<font><b/><i val="0"/><strike val="maybe"/>
      <u val="doubleAccounting"/><sz val="12.5"/><vertAlign val="subscript"/>
      <name val="Arial"/><rFont val="Ignored"/><charset val="204"/><family val="3"/>
      <scheme val="minor"/><color rgb="FF00AA00"/></font>)"),
                              kPalette);
  EXPECT_EQ(font.name, "Arial");
  EXPECT_EQ(font.size, 12.5f);
  EXPECT_TRUE(font.bold);
  EXPECT_FALSE(font.italic);
  EXPECT_TRUE(font.strike);  // an unreadable val is not a false text
  EXPECT_EQ(font.underline, model::Underline::DoubleAccounting);
  EXPECT_EQ(font.vert, model::VertAlign::Subscript);
  EXPECT_EQ(font.charset, 204);
  EXPECT_EQ(font.family, 3);
  EXPECT_TRUE(font.minor);
  EXPECT_EQ(color_text(font.color), "rgb:00AA00");

  const auto empty = read_font(style_xml("<font/>"), kPalette);
  EXPECT_EQ(empty.name, "Calibri");
  EXPECT_EQ(empty.size, 11.0f);
  EXPECT_FALSE(empty.bold || empty.italic || empty.strike || empty.minor);
  EXPECT_EQ(empty.underline, model::Underline::None);
  EXPECT_FALSE(empty.charset || empty.family);
  EXPECT_TRUE(empty.color.is_auto());
}

TEST(StyleElements, FontEdgeValues) {
  struct Case {
    const char* body;
    float size;
    model::Underline underline;
    const char* color;
  };
  using U = model::Underline;
  const Case cases[] = {
      {R"(<sz val="0.5"/>)", 1, U::None, "auto"},
      {R"(<sz val="500"/>)", 409, U::None, "auto"},
      {R"(<sz val="abc"/>)", 11, U::None, "auto"},
      {R"(<sz val="+14"/>)", 14, U::None, "auto"},
      {R"(<u/>)", 11, U::Single, "auto"},
      {R"(<u val="none"/>)", 11, U::None, "auto"},
      {R"(<u val="wavy"/>)", 11, U::Single, "auto"},
      {R"(<color theme="1"/>)", 11, U::None, "auto"},
      {R"(<color theme="1" tint="0.5"/>)", 11, U::None, "theme:1:500"},
      {R"(<color theme="0"/>)", 11, U::None, "theme:0:0"},
  };
  for (const auto& c : cases) {
    const auto font = read_font(style_xml(std::string("<font>") + c.body + "</font>"), kPalette);
    EXPECT_EQ(font.size, c.size) << c.body;
    EXPECT_EQ(font.underline, c.underline) << c.body;
    EXPECT_EQ(color_text(font.color), c.color) << c.body;
  }
  // rFont serves when there is no name; family 2 and charset 256 read as none.
  const auto f = read_font(
      style_xml(R"(<font><rFont val="Cambria"/><family val="2"/><charset val="256"/></font>)"),
      kPalette);
  EXPECT_EQ(f.name, "Cambria");
  EXPECT_FALSE(f.family);
  EXPECT_FALSE(f.charset);
  // A name child without val gives Calibri, not the rFont.
  EXPECT_EQ(read_font(style_xml(R"(<font><name/><rFont val="X"/></font>)"), kPalette).name,
            "Calibri");
  // Long names keep their first 255 characters, counted as characters, not bytes.
  std::string long_name;
  for (int i = 0; i < 300; ++i) long_name += "\xC3\xA9";  // é
  const auto cut =
      read_font(style_xml("<font><name val=\"" + long_name + "\"/></font>"), kPalette).name;
  EXPECT_EQ(cut, long_name.substr(0, 510));
}

TEST(StyleElements, Fills) {
  struct Case {
    const char* xml;
    FillMode mode;
    model::PatternType pattern;
    const char* fg;
    const char* bg;
  };
  using P = model::PatternType;
  const auto D = FillMode::Differential;
  const auto C = FillMode::Cell;
  const Case cases[] = {
      {R"(<fill><patternFill><bgColor rgb="FFFF0000"/></patternFill></fill>)", D, P::Solid,
       "rgb:FF0000", "auto"},
      {R"(<fill><patternFill><bgColor rgb="FFFF0000"/></patternFill></fill>)", C, P::None, "auto",
       "auto"},
      {R"(<fill><patternFill><fgColor indexed="4"/></patternFill></fill>)", D, P::Solid,
       "rgb:0000FF", "auto"},
      {R"(<fill><patternFill/></fill>)", D, P::None, "auto", "auto"},
      {R"(<fill><patternFill patternType="solid"><fgColor rgb="FF00FF00"/><bgColor rgb="FF0000FF"/></patternFill></fill>)",
       D, P::Solid, "rgb:0000FF", "auto"},
      {R"(<fill><patternFill patternType="solid"><fgColor rgb="FF00FF00"/><bgColor indexed="64"/></patternFill></fill>)",
       C, P::Solid, "rgb:00FF00", "auto"},
      {R"(<fill><patternFill patternType="darkTrellis"><fgColor rgb="FF00FF00"/><bgColor rgb="FF0000FF"/></patternFill></fill>)",
       D, P::DarkTrellis, "rgb:00FF00", "rgb:0000FF"},
      {R"(<fill><patternFill patternType="gray125"/></fill>)", C, P::Gray125, "auto", "auto"},
      {R"(<fill><patternFill patternType="mediumGray"/></fill>)", C, P::Gray50, "auto", "auto"},
      {R"(<fill><patternFill patternType="none"><fgColor rgb="FF00FF00"/></patternFill></fill>)", C,
       P::None, "auto", "auto"},
      {R"(<fill><patternFill patternType="Solid"><fgColor rgb="FF00FF00"/></patternFill></fill>)",
       C, P::None, "auto", "auto"},
      {R"(<fill><gradientFill><stop position="0"><color theme="4"/></stop><stop position="1"><color rgb="FF000000"/></stop></gradientFill></fill>)",
       C, P::Solid, "theme:4:0", "auto"},
      {R"(<fill><gradientFill><stop position="0"/></gradientFill></fill>)", C, P::None, "auto",
       "auto"},
      {R"(<fill/>)", C, P::None, "auto", "auto"},
  };
  for (const auto& c : cases) {
    const auto fill = read_fill(style_xml(c.xml), kPalette, c.mode);
    EXPECT_EQ(fill.pattern, c.pattern) << c.xml;
    EXPECT_EQ(color_text(fill.fg), c.fg) << c.xml;
    EXPECT_EQ(color_text(fill.bg), c.bg) << c.xml;
  }
}

TEST(StyleElements, Borders) {
  using S = model::BorderStyle;
  const auto b = read_border(style_xml(R"(<border diagonalUp="1">
      <start style="thin"><color rgb="FF112233"/></start><end style="mediumDashDotDot"/>
      <top style="none"><color rgb="FF112233"/></top><bottom style="Thick"/>
      <diagonal style="double"><color indexed="2"/></diagonal></border>)"),
                             kPalette);
  EXPECT_EQ(b.left.style, S::Thin);
  EXPECT_EQ(color_text(b.left.color), "rgb:112233");
  EXPECT_EQ(b.right.style, S::MediumDashDotDot);
  EXPECT_EQ(b.top, model::BorderLine{});  // "none" reads no colour
  EXPECT_EQ(b.bottom, model::BorderLine{});
  EXPECT_EQ(b.diag_up.style, S::Double);
  EXPECT_EQ(color_text(b.diag_up.color), "rgb:FF0000");
  EXPECT_EQ(b.diag_down, model::BorderLine{});

  // left wins over start; a diagonal without a direction is dropped.
  const auto c = read_border(
      style_xml(
          R"(<border><start style="thin"/><left style="hair"/><diagonal style="thin"/></border>)"),
      kPalette);
  EXPECT_EQ(c.left.style, S::Hair);
  EXPECT_EQ(c.diag_up, model::BorderLine{});
  EXPECT_EQ(c.diag_down, model::BorderLine{});
  EXPECT_EQ(read_border_line(nullptr, kPalette), model::BorderLine{});
}

TEST(StyleElements, Alignment) {
  struct Case {
    const char* attrs;
    model::HAlign h;
    model::VAlign v;
    int rotation;
    int indent;
  };
  using H = model::HAlign;
  using V = model::VAlign;
  const Case cases[] = {
      {R"(textRotation="135")", H::General, V::Bottom, -45, 0},
      {R"(textRotation="91")", H::General, V::Bottom, -1, 0},
      {R"(textRotation="90")", H::General, V::Bottom, 90, 0},
      {R"(textRotation="200")", H::General, V::Bottom, 0, 0},
      {R"(textRotation="255")", H::General, V::Bottom, 255, 0},
      {R"(textRotation="-30")", H::General, V::Bottom, 0, 0},
      {R"(indent="300")", H::General, V::Bottom, 0, 250},
      {R"(indent="-1")", H::General, V::Bottom, 0, 0},
      {R"(horizontal="centerContinuous" vertical="bottom")", H::CenterAcross, V::Bottom, 0, 0},
      {R"(horizontal="distributed" vertical="justify")", H::Distributed, V::Justify, 0, 0},
      {R"(horizontal="Left" vertical="middle")", H::General, V::Bottom, 0, 0},
  };
  for (const auto& c : cases) {
    const auto a = read_alignment(style_xml(std::string("<alignment ") + c.attrs + "/>"));
    EXPECT_EQ(a.h, c.h) << c.attrs;
    EXPECT_EQ(a.v, c.v) << c.attrs;
    EXPECT_EQ(a.rotation, c.rotation) << c.attrs;
    EXPECT_EQ(a.indent, c.indent) << c.attrs;
  }
  const auto a =
      read_alignment(style_xml(R"(<alignment wrapText="true" shrinkToFit="x" readingOrder="2"/>)"));
  EXPECT_TRUE(a.wrap);
  EXPECT_FALSE(a.shrink);
  EXPECT_EQ(a.reading_order, model::ReadingOrder::RightToLeft);
  EXPECT_FALSE(read_alignment(style_xml(R"(<alignment readingOrder="3"/>)")).reading_order);
}

TEST(StyleElements, NumberFormatResolution) {
  const NumberFormatMap formats{{164, base::SharedText::from("0.000")}};
  EXPECT_EQ(resolve_number_format(164, formats), "0.000");
  EXPECT_EQ(resolve_number_format(5, formats), R"("$"#,##0_);\("$"#,##0\))");
  EXPECT_EQ(resolve_number_format(49, formats), "@");
  EXPECT_EQ(resolve_number_format(30, formats), "General");
  EXPECT_EQ(resolve_number_format(165, formats), "General");
}

TEST(StyleElements, DifferentialFormatStatesDefaults) {
  FormatCodeCache cache;
  const NumberFormatMap formats;
  const auto stated = read_dxf(style_xml(R"(<dxf><font><b val="0"/><i/><u val="none"/>
      <sz val="11"/><name val="Calibri"/><scheme val="major"/></font><protection/></dxf>)"),
                               kPalette, formats, cache);
  EXPECT_FALSE(stated.font.bold);
  EXPECT_TRUE(stated.font.italic);
  EXPECT_TRUE(stated.font.minor);
  const model::DxfStated want{.bold = true,
                              .italic = false,
                              .strike = false,
                              .underline = true,
                              .size = true,
                              .name = true,
                              .scheme = "major",
                              .protection = true};
  EXPECT_EQ(stated.dxf_stated, want);

  // Only an explicit default is stated: a set flag, another size, rFont or a locked-off
  // protection are not.
  const auto plain = read_dxf(style_xml(R"(<dxf><font><b/><sz val="14"/><rFont val="Arial"/>
      <scheme val="minor"/></font><protection locked="0"/></dxf>)"),
                              kPalette, formats, cache);
  EXPECT_TRUE(plain.font.bold);
  EXPECT_EQ(plain.font.size, 14.0f);
  EXPECT_EQ(plain.font.name, "Calibri");
  EXPECT_FALSE(plain.protection.locked);
  EXPECT_EQ(plain.dxf_stated, (model::DxfStated{.scheme = "minor"}));

  const auto none = read_dxf(style_xml("<dxf/>"), kPalette, formats, cache);
  EXPECT_EQ(none, model::default_style());
}

TEST(StyleElements, DifferentialNumberFormats) {
  FormatCodeCache cache;
  const NumberFormatMap formats{{170, base::SharedText::from("0.0%")}};
  auto dxf = [&](const char* xml) { return read_dxf(style_xml(xml), kPalette, formats, cache); };
  const auto a = dxf(R"(<dxf><numFmt numFmtId="170" formatCode="#,##0.0"/></dxf>)");
  const auto b = dxf(R"(<dxf><numFmt numFmtId="171" formatCode="#,##0.0"/></dxf>)");
  EXPECT_EQ(a.num_fmt, "#,##0.0");
  EXPECT_TRUE(ptr_eq(a.num_fmt, b.num_fmt));  // equal codes share one text
  EXPECT_EQ(dxf(R"(<dxf><numFmt numFmtId="170"/></dxf>)").num_fmt, "0.0%");
  EXPECT_EQ(dxf(R"(<dxf><numFmt numFmtId="10"/></dxf>)").num_fmt, "0.00%");
  EXPECT_EQ(dxf(R"(<dxf><numFmt numFmtId="x"/></dxf>)").num_fmt, "General");

  const NumberFormatMap custom{{170, base::SharedText::from("0.0%")},
                               {171, base::SharedText::from("0.00")}};
  auto standalone = [&](const char* xml) {
    return read_standalone_dxf(style_xml(xml), kPalette, custom).num_fmt;
  };
  EXPECT_EQ(standalone(R"(<dxf><numFmt numFmtId="171"/></dxf>)"), "0.00");
  EXPECT_EQ(standalone(R"(<dxf><numFmt numFmtId="171" formatCode="[Red]0"/></dxf>)"), "[Red]0");
  EXPECT_EQ(standalone(R"(<dxf><numFmt numFmtId="3"/></dxf>)"), "#,##0");
  EXPECT_EQ(standalone(R"(<dxf><numFmt numFmtId="300"/></dxf>)"), "General");
  const auto fill = read_standalone_dxf(
      style_xml(R"(<dxf><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf>)"),
      kPalette, custom);
  EXPECT_EQ(fill.fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(color_text(fill.fill.fg), "rgb:FFC7CE");
}

}  // namespace
}  // namespace tabulorix::xlsx
