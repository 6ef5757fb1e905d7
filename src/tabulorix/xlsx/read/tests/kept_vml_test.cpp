#include "tabulorix/xlsx/read/kept_vml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulorix::xlsx {
namespace {

TEST(KeptVml, MaxIdBlock) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"", 0},
      {R"(<v:shape id="_x0000_s1023"/>)", 0},
      {R"(<v:shape id="_x0000_s1025"/><v:shape id="_x0000_s3072"/>)", 3},
      {R"(<o:shapelayout><o:idmap v:ext="edit" data="1,5"/></o:shapelayout>)", 5},
      {R"(<o:idmap data = '7' v:ext="edit"/><v:shape id="_x0000_s2049"/>)", 7},
      {R"(<idmap data="4"/>)", 4},
      {R"(<o:idmap xdata="9" data="2"/>)", 2},                    // only the attribute named data
      {R"(<o:myidmap data="9"/>)", 0},                            // another element
      {R"(<v:shape id="_x0000_s99999999999999999999999"/>)", 0},  // too large to be an id
      {"_x0000_s", 0},
      {R"(<o:idmap data="3)", 3}};  // cut off inside the tag
  for (const auto& [text, block] : cases) EXPECT_EQ(kept_vml_max_id_block(text), block) << text;
}

TEST(KeptVml, FoldOverKeptParts) {
  const auto part = [](std::string type, std::string text) {
    model::PassthroughPart p;
    p.content_type = std::move(type);
    p.data = base::Arc<std::vector<std::uint8_t>>::make(text.begin(), text.end());
    return p;
  };
  const std::string vml = R"(<v:shape id="_x0000_s5121"/>)";  // block 5
  EXPECT_EQ(fold_kept_vml_id_block(
                2, part("application/vnd.openxmlformats-officedocument.vmlDrawing", vml)),
            5u);
  EXPECT_EQ(fold_kept_vml_id_block(
                9, part("application/vnd.openxmlformats-officedocument.vmlDrawing", vml)),
            9u);
  EXPECT_EQ(fold_kept_vml_id_block(
                0, part("Application/VND.openxmlformats-officedocument.VmlDrawing", vml)),
            5u);
  EXPECT_EQ(fold_kept_vml_id_block(0, part("application/xml", vml)), 0u);
  // Invalid UTF-8 around the ids does not hide them.
  EXPECT_EQ(
      fold_kept_vml_id_block(0, part("application/vnd.openxmlformats-officedocument.vmlDrawing",
                                     "\xff\xfe" + vml + "\xc3")),
      5u);
  model::PassthroughPart empty;  // a kept drawing without bytes
  empty.content_type = "application/vnd.openxmlformats-officedocument.vmlDrawing";
  EXPECT_EQ(fold_kept_vml_id_block(4, empty), 4u);
}

}  // namespace
}  // namespace tabulorix::xlsx
