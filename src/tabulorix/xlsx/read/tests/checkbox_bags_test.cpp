#include "tabulorix/xlsx/read/checkbox_bags.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/xlsx/read/tests/style_xml_support.h"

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
