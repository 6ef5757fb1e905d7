#include "tabulorix/xlsx/read/checkbox_bags.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "tabulorix/xlsx/read/tests/style_xml_support.h"
#include "tabulorix/xlsx/read/theme_part.h"

namespace tabulorix::xlsx {
namespace {

using testing::style_xml;

// Bags 0-3 as a save writes them, then the given extra bags, then the mapped array.
std::vector<bool> flags_of(const std::string& extra_bags, const std::string& mapped) {
  return read_feature_property_bags(style_xml(
      R"(<FeaturePropertyBags xmlns="http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag">
      <bag type="Checkbox"/>
      <bag type="XFControls"><bagId k="CellControl">0</bagId></bag>
      <bag type="XFComplement"><bagId k="XFControls">1</bagId></bag>)" +
      extra_bags + R"(<bag type="XFComplements" extRef="XFComplementsMapperExtRef">
      <a k="MappedFeaturePropertyBags">)" +
      mapped + "</a></bag></FeaturePropertyBags>"));
}

TEST(CheckboxBags, WrittenPartMapsOneCheckbox) {
  EXPECT_EQ(read_feature_property_bags(style_xml(feature_property_bag_part_text())),
            std::vector<bool>{true});
}

TEST(CheckboxBags, ChainsThatDoNotEndAtACheckbox) {
  // Bag 3: an XFComplement whose controls link names a bag of the wrong type; bag 4: controls
  // whose cell control is not a checkbox; bag 5: an XFComplement leading to bag 4.
  const std::string extra = R"(<bag type="XFComplement"><bagId k="XFControls">0</bagId></bag>
      <bag type="XFControls"><bagId k="CellControl">2</bagId></bag>
      <bag type="XFComplement"><bagId k="XFControls">4</bagId></bag>
      <bag type="XFComplement"><bagId k="Other">1</bagId><bagId k="XFControls">x</bagId>
        <bagId k="XFControls">1</bagId></bag>)";
  const auto flags =
      flags_of(extra,
               "<bagId>2</bagId><bagId>1</bagId><bagId>3</bagId><bagId>5</bagId>"
               "<bagId>99</bagId><bagId>-1</bagId><bagId> +2 </bagId><bagId>6</bagId>");
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false, false, false, true, false}));
}

TEST(CheckboxBags, PartsWithoutAMappedArray) {
  EXPECT_TRUE(read_feature_property_bags(style_xml("<FeaturePropertyBags/>")).empty());
  EXPECT_TRUE(read_feature_property_bags(
                  style_xml(R"(<FeaturePropertyBags><bag type="XFComplements"><a k="Other">
                      <bagId>0</bagId></a></bag></FeaturePropertyBags>)"))
                  .empty());
}

TEST(CheckboxBags, MappedArrayIsBounded) {
  std::string mapped;
  for (std::size_t i = 0; i < kMaxMappedBags + 5; ++i) mapped += "<bagId>2</bagId>";
  const auto flags = flags_of("", mapped);
  EXPECT_EQ(flags.size(), kMaxMappedBags);
  EXPECT_TRUE(flags.back());
}

TEST(CheckboxBags, CellFormatExtension) {
  const std::vector<bool> flags{false, true};
  auto xf = [](const std::string& uri, const std::string& i) {
    return style_xml(R"(<xf numFmtId="0"><extLst><ext uri="{00000000-0000-0000-0000-000000000000}">
        <xfpb:xfComplement xmlns:xfpb="urn:x" i="1"/></ext><ext uri=")" +
                     uri + R"(" xmlns:xfpb="urn:x"><xfpb:xfComplement i=")" + i +
                     R"("/></ext></extLst></xf>)");
  };
  const std::string uri(kXfComplementExtUri);
  EXPECT_TRUE(xf_is_checkbox(xf(uri, "1"), flags));
  EXPECT_TRUE(xf_is_checkbox(xf("{c7286773-470a-42a8-94c5-96b5cb345126}", "1"), flags));
  EXPECT_FALSE(xf_is_checkbox(xf(uri, "0"), flags));
  EXPECT_FALSE(xf_is_checkbox(xf(uri, "2"), flags));
  EXPECT_FALSE(xf_is_checkbox(xf(uri, "1"), {}));
  EXPECT_FALSE(xf_is_checkbox(style_xml(R"(<xf/>)"), flags));
  // The extension a save writes reads back against the part a save writes.
  const auto written = read_feature_property_bags(style_xml(feature_property_bag_part_text()));
  EXPECT_TRUE(xf_is_checkbox(style_xml("<xf>" + checkbox_xf_extension_xml() + "</xf>"), written));
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::rels_part;
using testing::workbook_xml;
using testing::worksheet_xml;

// A whole package: a theme, the feature bags a save writes and a styles part whose second xf is
// a checkbox; A1 uses it, A2 the plain xf.
TEST(CheckboxBags, PackageWithCheckboxCells) {
  model::Theme theme = model::default_theme();
  theme.name = "Harbour";
  theme.minor_font = "Aptos";
  const std::string styles = std::string("<styleSheet ") + std::string(testing::kMainNs) +
                             R"(><fonts><font><name val="Aptos"/></font></fonts><cellXfs>
      <xf fontId="0"/><xf fontId="0">)" +
                             checkbox_xf_extension_xml() + "</xf></cellXfs></styleSheet>";
  const auto bytes = make_zip({
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels",
       rels_part({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                  {"rId2", "styles", "styles.xml"},
                  {"rId3", "theme", "theme/theme1.xml"},
                  {"rId4", "FeaturePropertyBag", "featurePropertyBag/featurePropertyBag.xml"}})},
      {"xl/worksheets/sheet1.xml",
       worksheet_xml(R"(<row r="1"><c r="A1" s="1" t="b"><v>1</v></c></row>
           <row r="2"><c r="A2" s="0" t="b"><v>0</v></c></row>)")},
      {"xl/styles.xml", styles},
      {"xl/theme/theme1.xml", write_theme_part(theme)},
      {std::string(kFeaturePropertyBagPartName), feature_property_bag_part_text()},
  });
  const auto read = read_workbook_package(bytes);
  ASSERT_TRUE(read) << read.error().text;
  const model::Workbook& wb = read->workbook;
  EXPECT_EQ(wb.theme, theme);
  const model::Sheet& sheet = *wb.sheets.at(0);
  const auto& box = model::style_at(wb.styles, model::cell_style_index(sheet, 0, 0));
  const auto& plain = model::style_at(wb.styles, model::cell_style_index(sheet, 1, 0));
  EXPECT_EQ(box.num_fmt, "checkbox");
  EXPECT_EQ(plain.num_fmt, "General");
  // Named like the theme's minor font without a scheme: the minor flag stays clear.
  EXPECT_FALSE(plain.font.minor);
}

}  // namespace
}  // namespace tabulorix::xlsx
