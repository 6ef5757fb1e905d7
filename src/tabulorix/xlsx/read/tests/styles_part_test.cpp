#include "tabulorix/xlsx/read/styles_part.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/tests/style_xml_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::color_text;
using testing::style_fixture;
using testing::style_xml;

constexpr const char* kCurrency5 = R"("$"#,##0_);\("$"#,##0\))";

StylesPartContent read(const std::string& body, const std::vector<bool>& flags = {},
                       std::string_view minor = "Calibri") {
  return read_styles_part(style_xml("<styleSheet xmlns=\"http://schemas.openxmlformats.org/"
                                    "spreadsheetml/2006/main\">" +
                                    body + "</styleSheet>"),
                          flags, minor);
}

TEST(StylesPart, CellFormatsPickTheirParts) {
  const auto part = read(R"(
    <numFmts><numFmt numFmtId="164" formatCode="0.000"/><numFmt numFmtId="x" formatCode="0.0"/>
      <numFmt numFmtId="165"/><numFmt numFmtId="164" formatCode="#,##0.000"/></numFmts>
    <fonts><font><name val="Arial"/></font><font><b/></font><font><i/></font></fonts>
    <fills><fill><patternFill/></fill><fill><patternFill patternType="gray125"/></fill></fills>
    <borders><border/><border><top style="thin"/></border></borders>
    <cellXfs>
      <xf fontId="7" fillId="1" borderId="1" numFmtId="5"/>
      <xf fontId="2" fillId="9" borderId="x" numFmtId="30"/>
      <xf fontId="1" numFmtId="164" applyNumberFormat="0" xfId="3">
        <alignment horizontal="right"/><protection locked="0"/></xf>
      <xf numFmtId="165"/>
    </cellXfs>)");
  ASSERT_EQ(part.cell_xfs.size(), 4u);
  const auto& a = part.cell_xfs[0];
  EXPECT_EQ(a.font.name, "Arial");  // fontId 7 of 3 fonts: the first font
  EXPECT_EQ(a.fill.pattern, model::PatternType::Gray125);
  EXPECT_EQ(a.borders.top.style, model::BorderStyle::Thin);
  EXPECT_EQ(a.num_fmt, kCurrency5);
  const auto& b = part.cell_xfs[1];
  EXPECT_TRUE(b.font.italic);
  EXPECT_EQ(b.fill, model::Fill{});
  EXPECT_EQ(b.borders, model::Borders{});
  EXPECT_EQ(b.num_fmt, "General");
  const auto& c = part.cell_xfs[2];
  EXPECT_TRUE(c.font.bold);
  EXPECT_EQ(c.num_fmt, "#,##0.000");  // the later numFmt of an id wins; apply flags are not read
  EXPECT_EQ(c.align.h, model::HAlign::Right);
  EXPECT_FALSE(c.protection.locked);
  EXPECT_EQ(part.cell_xfs[3].num_fmt, "General");  // a numFmt without formatCode is skipped
  EXPECT_EQ(part.number_formats.size(), 1u);
  EXPECT_EQ(part.number_formats.at(164), "#,##0.000");
}

TEST(StylesPart, MissingSectionsGiveEmptyListsAndDefaults) {
  const auto empty = read("");
  EXPECT_TRUE(empty.cell_xfs.empty());
  EXPECT_TRUE(empty.dxfs.empty());
  EXPECT_TRUE(empty.cell_styles.empty());
  EXPECT_EQ(empty.indexed_colors.size(), 64u);
  // Without fonts an xf takes the default font.
  const auto no_fonts = read(R"(<cellXfs><xf fontId="0"/></cellXfs>)");
  ASSERT_EQ(no_fonts.cell_xfs.size(), 1u);
  EXPECT_EQ(no_fonts.cell_xfs[0], model::default_style());
}

TEST(StylesPart, PaletteReplacesTheDefault) {
  const auto part = read(R"(
    <fonts><font><color indexed="3"/></font><font><color indexed="1"/></font></fonts>
    <cellXfs><xf fontId="0"/><xf fontId="1"/></cellXfs>
    <colors><indexedColors><rgbColor rgb="FF101010"/><rgbColor rgb="FF202020"/>
      <rgbColor theme="2"/></indexedColors></colors>)");
  EXPECT_EQ(part.indexed_colors, (std::vector<std::uint32_t>{0x101010, 0x202020, 0}));
  EXPECT_EQ(color_text(part.cell_xfs[0].font.color), "auto");
  EXPECT_EQ(color_text(part.cell_xfs[1].font.color), "rgb:202020");
}

TEST(StylesPart, NamedCellStyles) {
  const auto part = read(R"(
    <fonts><font/><font><b/></font></fonts>
    <cellStyleXfs><xf fontId="0"/><xf fontId="1" numFmtId="9"/></cellStyleXfs>
    <cellStyles><cellStyle name="Normal" xfId="0"/><cellStyle name="Strong" xfId="1"/>
      <cellStyle name="Lost" xfId="2"/><cellStyle xfId="1"/><cellStyle name="Bad" xfId="-1"/>
      <cellStyle name=" Spaced " xfId="0"/></cellStyles>)");
  ASSERT_EQ(part.cell_styles.size(), 2u);
  EXPECT_EQ(part.cell_styles[0].first, "Strong");
  EXPECT_TRUE(part.cell_styles[0].second.font.bold);
  EXPECT_EQ(part.cell_styles[0].second.num_fmt, "0%");
  EXPECT_EQ(part.cell_styles[1].first, " Spaced ");
}

TEST(StylesPart, MinorFlagFollowsTheThemeFont) {
  const std::string fonts = R"(<fonts><font><name val="Arial"/></font><font><name val="Calibri"/>
      </font><font><name val="Aptos"/><scheme val="minor"/></font></fonts>)";
  auto minor_flags = [&](std::string_view theme_minor) {
    std::vector<bool> out;
    const auto part = read(fonts + R"(<cellXfs><xf fontId="0"/><xf fontId="1"/><xf fontId="2"/>
        </cellXfs>)",
                           {}, theme_minor);
    for (const auto& s : part.cell_xfs) out.push_back(s.font.minor);
    return out;
  };
  EXPECT_EQ(minor_flags("Calibri"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(minor_flags("Aptos"), (std::vector<bool>{true, true, true}));
}

TEST(StylesPart, DifferentialFormatsShareCitedCodes) {
  const auto part = read(R"(
    <numFmts><numFmt numFmtId="170" formatCode="0.0%"/><numFmt numFmtId="171" formatCode="0.00"/>
    </numFmts>
    <dxfs><dxf><fill><patternFill><bgColor rgb="FFFF0000"/></patternFill></fill></dxf>
      <dxf><numFmt numFmtId="170"/></dxf><dxf><numFmt numFmtId="171" formatCode="0.00"/></dxf>
      <dxf><numFmt numFmtId="8"/></dxf></dxfs>)");
  ASSERT_EQ(part.dxfs.size(), 4u);
  EXPECT_EQ(part.dxfs[0].fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(color_text(part.dxfs[0].fill.fg), "rgb:FF0000");
  EXPECT_EQ(part.dxfs[1].num_fmt, "0.0%");
  EXPECT_EQ(part.dxfs[2].num_fmt, "0.00");
  EXPECT_EQ(part.dxfs[3].num_fmt, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))");
}

TEST(StylesPart, CheckboxCellFormat) {
  const auto flags = read_feature_property_bags(style_xml(feature_property_bag_part_text()));
  const std::string xfs = "<cellXfs><xf numFmtId=\"3\"/><xf numFmtId=\"3\">" +
                          checkbox_xf_extension_xml() + "</xf></cellXfs>";
  const auto part = read(xfs, flags);
  EXPECT_EQ(part.cell_xfs[0].num_fmt, "#,##0");
  EXPECT_EQ(part.cell_xfs[1].num_fmt, "checkbox");
  // Without the bag part nothing is a checkbox.
  EXPECT_EQ(read(xfs).cell_xfs[1].num_fmt, "#,##0");
  // Style xfs never read as checkboxes.
  const auto style_xf = read("<cellStyleXfs><xf>" + checkbox_xf_extension_xml() +
                                 "</xf></cellStyleXfs><cellStyles><cellStyle name=\"Box\" "
                                 "xfId=\"0\"/></cellStyles>",
                             flags);
  EXPECT_EQ(style_xf.cell_styles.at(0).second.num_fmt, "General");
}

TEST(StylesPart, WrittenByOpenpyxl) {
  const auto part =
      read_styles_part(style_xml(style_fixture("styles_openpyxl.xml")), {}, "Calibri");
  ASSERT_EQ(part.cell_xfs.size(), 9u);
  const auto& normal = part.cell_xfs[0];
  EXPECT_EQ(normal.font.name, "Calibri");
  EXPECT_TRUE(normal.font.minor);
  EXPECT_TRUE(normal.font.color.is_auto());  // theme 1 is the automatic text colour
  EXPECT_FALSE(normal.font.family);          // family 2 reads as none
  const auto& bold = part.cell_xfs[1].font;
  EXPECT_EQ(bold.name, "Arial");
  EXPECT_TRUE(bold.bold);
  EXPECT_EQ(bold.size, 14.0f);
  EXPECT_EQ(color_text(bold.color), "rgb:FF0000");
  EXPECT_EQ(part.cell_xfs[2].num_fmt, "#,##0.000");
  EXPECT_EQ(part.cell_xfs[3].num_fmt, "0.00%");
  EXPECT_EQ(part.cell_xfs[4].fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(color_text(part.cell_xfs[4].fill.fg), "rgb:00B050");
  const auto& box = part.cell_xfs[5].borders;
  EXPECT_EQ(box.left.style, model::BorderStyle::Thin);
  EXPECT_EQ(color_text(box.left.color), "rgb:0000FF");
  EXPECT_EQ(box.top.style, model::BorderStyle::Double);
  const auto& turned = part.cell_xfs[6].align;
  EXPECT_EQ(turned.h, model::HAlign::Center);
  EXPECT_EQ(turned.v, model::VAlign::Top);
  EXPECT_EQ(turned.rotation, 45);
  EXPECT_TRUE(turned.wrap);
  EXPECT_FALSE(part.cell_xfs[7].protection.locked);
  EXPECT_TRUE(part.cell_xfs[7].protection.hidden);
  EXPECT_EQ(part.cell_xfs[8].font.underline, model::Underline::Double);
  EXPECT_TRUE(part.cell_styles.empty());  // only "Normal"
  ASSERT_EQ(part.dxfs.size(), 1u);
  EXPECT_EQ(color_text(part.dxfs[0].font.color), "rgb:9C0006");
  EXPECT_EQ(part.dxfs[0].fill.pattern, model::PatternType::Solid);
  EXPECT_EQ(color_text(part.dxfs[0].fill.fg), "rgb:FFC7CE");
}

TEST(StylesPart, WrittenByLibreOffice) {
  const auto part =
      read_styles_part(style_xml(style_fixture("styles_libreoffice.xml")), {}, "Calibri");
  ASSERT_EQ(part.cell_xfs.size(), 9u);
  // LibreOffice states General as custom format 164.
  EXPECT_EQ(part.cell_xfs[0].num_fmt, "General");
  EXPECT_EQ(part.cell_xfs[0].font.charset, 1);
  EXPECT_EQ(color_text(part.cell_xfs[0].font.color), "rgb:000000");
  EXPECT_EQ(part.cell_xfs[1].font.name, "Arial");
  EXPECT_TRUE(part.cell_xfs[1].font.bold);
  EXPECT_EQ(part.cell_xfs[2].num_fmt, "#,##0.000");
  EXPECT_EQ(part.cell_xfs[3].num_fmt, "0.00%");
  EXPECT_EQ(color_text(part.cell_xfs[4].fill.bg), "rgb:008080");
  EXPECT_EQ(part.cell_xfs[5].borders.bottom.style, model::BorderStyle::Thin);
  EXPECT_EQ(part.cell_xfs[6].align.rotation, 45);
  EXPECT_FALSE(part.cell_xfs[7].protection.locked);
  EXPECT_EQ(part.cell_xfs[8].font.name, "Cambria");
  EXPECT_EQ(part.indexed_colors.size(), 56u);
  EXPECT_EQ(part.indexed_colors[8], 0x9C0006u);
  ASSERT_EQ(part.cell_styles.size(), 5u);
  EXPECT_EQ(part.cell_styles[0].first, "Comma");
  EXPECT_EQ(part.cell_styles[0].second.num_fmt,
            R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");
  EXPECT_EQ(part.cell_styles[4].first, "Percent");
  ASSERT_EQ(part.dxfs.size(), 1u);
  EXPECT_EQ(color_text(part.dxfs[0].fill.fg), "rgb:FFC7CE");
}

}  // namespace
}  // namespace tabulorix::xlsx
