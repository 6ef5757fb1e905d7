#include "vexil/chart_xml/drawing_colors.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil/chart_xml/tests/test_xml.h"
#include "vexil/chart_xml/text_props.h"

namespace vexil::chart_xml {
namespace {

using testing::parse;

Rgba rgb_of(std::string_view xml) {
  const auto color = read_drawing_color(parse(xml));
  EXPECT_TRUE(color.has_value()) << xml;
  const Rgba* rgba = color ? std::get_if<Rgba>(&color->base) : nullptr;
  EXPECT_NE(rgba, nullptr) << xml;
  return rgba ? *rgba : Rgba{1, 2, 3, 4};
}

TEST(DrawingColors, ResolvedBases) {
  const struct {
    std::string_view xml;
    Rgba expected;
  } cases[] = {
      {R"(<a:srgbClr val="#f80"/>)", {255, 136, 0, 255}},
      {R"(<a:srgbClr val="FF000080"/>)", {255, 0, 0, 128}},
      {R"(<a:srgbClr val="FF000"/>)", {0, 0, 0, 255}},
      {R"(<a:srgbClr val="GG0000"/>)", {0, 0, 0, 255}},
      {R"(<a:srgbClr/>)", {0, 0, 0, 255}},
      {R"(<a:scrgbClr r="50000" g="0" b="100000"/>)", {188, 0, 255, 255}},
      {R"(<a:hslClr hue="0" sat="100000" lum="50000"/>)", {255, 0, 0, 255}},
      {R"(<a:hslClr hue="-7200000" sat="100000" lum="50000"/>)", {0, 0, 255, 255}},
      {R"(<a:hslClr hue="0" sat="0" lum="50000"/>)", {128, 128, 128, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(rgb_of(c.xml), c.expected) << c.xml;
}

TEST(DrawingColors, SymbolicBasesAndTransforms) {
  EXPECT_EQ(read_drawing_color(parse(R"(<schemeClr val="accent2"/>)"))->base,
            ColorBase{SchemeColor::Accent2});
  EXPECT_EQ(read_drawing_color(parse(R"(<schemeClr val="Accent2"/>)"))->base,
            ColorBase{SchemeColor::Tx1});
  EXPECT_EQ(read_drawing_color(parse(R"(<sysClr val="highlight"/>)"))->base,
            ColorBase(SystemColor{"highlight", {0, 120, 215, 255}}));
  EXPECT_EQ(read_drawing_color(parse(R"(<sysClr val="highlight" lastClr="FFFF00"/>)"))->base,
            ColorBase(SystemColor{"highlight", {255, 255, 0, 255}}));
  EXPECT_EQ(read_drawing_color(parse(R"(<sysClr val="odd"/>)"))->base,
            ColorBase(SystemColor{"odd", {0, 0, 0, 255}}));
  EXPECT_EQ(read_drawing_color(parse(R"(<prstClr/>)"))->base, ColorBase(PresetColor{"black"}));
  EXPECT_FALSE(read_drawing_color(parse(R"(<a:solidFill/>)")));

  const auto t = read_drawing_color(parse(
      R"(<schemeClr val="bg1"><lumMod val="75000"/><x val="1"/><lumOff val="25000.7"/></schemeClr>)"));
  const std::vector<ColorTransform> expected = {{ColorTransformKind::LumMod, 75000},
                                                {ColorTransformKind::LumOff, 25000}};
  EXPECT_EQ(t->transforms, expected);
  std::string many = "<srgbClr val=\"000000\">";
  for (int i = 0; i < 40; ++i) many += "<alpha val=\"1\"/>";
  EXPECT_EQ(read_drawing_color(parse(many + "</srgbClr>"))->transforms.size(), 32u);
}

TEST(DrawingColors, Fills) {
  auto patt = read_drawing_fill(&static_cast<const XmlElement&>(
      parse(R"(<c:spPr><a:ln/><a:blipFill/><a:pattFill/></c:spPr>)")));
  ASSERT_TRUE(patt);
  const auto* p = std::get_if<PatternFill>(&*patt);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->preset, "pct5");
  EXPECT_EQ(p->background.base, ColorBase(Rgba{255, 255, 255, 255}));
  const auto empty_solid = parse(R"(<spPr><solidFill/><gradFill/></spPr>)");
  EXPECT_FALSE(read_drawing_fill(&empty_solid));
  const auto grad_el = parse(
      R"(<spPr><gradFill flip="xy"><gsLst><gs pos="150000"/></gsLst><path/><lin ang="5400000"/>)"
      R"(<tileRect l="-2000000"/></gradFill></spPr>)");
  const auto grad = read_drawing_fill(&grad_el);
  const auto& g = std::get<GradientFill>(*grad);
  ASSERT_EQ(g.stops.size(), 1u);
  EXPECT_EQ(g.stops[0].position, 1.0);
  EXPECT_EQ(g.shade, GradientShade(LinearShade{90.0, false}));
  EXPECT_EQ(g.tile_rect.left, -10.0);
  EXPECT_EQ(g.flip, TileFlip::XY);
}

TEST(DrawingColors, LineWidths) {
  EXPECT_EQ(read_line_props(parse(R"(<ln w="12700"/>)")).width_pt, 1.0);
  EXPECT_EQ(read_line_props(parse(R"(<ln w="9525.5"/>)")).width_pt, 0.75);
  EXPECT_EQ(read_line_props(parse(R"(<ln w="wide"/>)")).width_pt, std::nullopt);
}

TEST(TextProps, FirstStatedValueWins) {
  const auto sizes =
      parse(R"(<txPr><p><pPr><defRPr sz="1400"/></pPr><r><rPr sz="900"/></r></p></txPr>)");
  EXPECT_EQ(find_text_size(&sizes), 14.0);
  const struct {
    std::string_view sz;
    std::optional<double> expected;
  } cases[] = {{"50", 1.0}, {"100000", 400.0}, {"0", {}}, {"-5", {}}, {"x", {}}, {" 900", {}}};
  for (const auto& c : cases) {
    const auto e = parse("<txPr><defRPr sz=\"" + std::string(c.sz) + "\"/></txPr>");
    EXPECT_EQ(find_text_size(&e), c.expected) << c.sz;
  }
  const auto bold = parse(R"(<txPr><p><defRPr b="0"/><r><rPr b="1"/></r></p></txPr>)");
  EXPECT_EQ(find_text_bold(&bold), false);
  const auto color = parse(
      R"(<txPr><defRPr><noFill/></defRPr><rPr><solidFill><srgbClr val="00FF00"/></solidFill></rPr></txPr>)");
  EXPECT_EQ(find_text_color(&color)->base, ColorBase(Rgba{0, 255, 0, 255}));
  const auto self = parse(R"(<rPr sz="1200"/>)");
  EXPECT_FALSE(find_text_size(&self));
  const auto nest = [](int levels) {
    std::string s;
    for (int i = 1; i < levels; ++i) s += "<x>";
    s += "<rPr sz=\"1200\"/>";
    for (int i = 1; i < levels; ++i) s += "</x>";
    return parse("<root>" + s + "</root>");
  };
  const auto nine = nest(9);
  const auto ten = nest(10);
  EXPECT_EQ(find_text_size(&nine), 12.0);
  EXPECT_FALSE(find_text_size(&ten));
}

TEST(Tree, LocalNamesAndControlChars) {
  const auto sp = parse(R"(<r><SpPr/><a:spPr/></r>)");
  EXPECT_EQ(find_child(&sp, "spPr"), &*std::get_if<XmlElement>(&sp.children[1].value));
  const auto self = parse("<spPr/>");
  EXPECT_EQ(find_descendant(&self, "spPr"), nullptr);
  EXPECT_EQ(strip_control_chars("a\x01"
                                "b\tc",
                                2),
            "ab");
  EXPECT_EQ(strip_control_chars("a\x01"
                                "b\tc",
                                3),
            "ab\t");
}

}  // namespace
}  // namespace vexil::chart_xml
