// Peer-written packages with sheet features (make_feature_fixtures.sh): what we read matches what
// openpyxl reads back from the same files (5 rules, 3 validations, 2 hyperlinks, protection with
// the legacy password DAA7).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::xlsx {
namespace {

std::vector<std::uint8_t> load(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FeaturesFixture, PeerFilesReadAsTheirWriterMeant) {
  for (const char* name : {"features_openpyxl.xlsx", "features_libreoffice.xlsx"}) {
    SCOPED_TRACE(name);
    const auto r = read_workbook_package(load(name));
    ASSERT_TRUE(r) << r.error().text;
    const model::Sheet& s = *r->workbook.sheets.at(0);
    ASSERT_EQ(s.cond_formats.size(), 5u);
    std::vector<model::CfRule::Kind> kinds;
    for (const auto& cf : s.cond_formats) kinds.push_back(cf.rule.kind());
    std::ranges::sort(kinds);
    using K = model::CfRule::Kind;
    EXPECT_EQ(kinds,
              (std::vector<K>{K::CellIs, K::Expression, K::Top10, K::ColorScale, K::DataBar}));
    for (const auto& cf : s.cond_formats) {
      if (const auto* top = cf.rule.get_if<model::CfRule::Top10>()) {
        EXPECT_EQ(top->rank, 3u);
      }
      if (const auto* cell = cf.rule.get_if<model::CfRule::CellIs>()) {
        EXPECT_EQ(cell->op, model::CompareOp::Greater);
        EXPECT_EQ(cell->a, "20");
      }
    }
    ASSERT_EQ(s.validations.size(), 3u);
    EXPECT_EQ(s.validations[0].f1, "=$A$2:$A$11");
    EXPECT_EQ(s.validations[1].f1, "\"a,b,c\"");
    EXPECT_EQ(s.validations[2].kind, model::ValidationKind::Whole);
    EXPECT_EQ(s.validations[2].f2, "100");
    EXPECT_EQ(s.validations[2].error_style, model::ErrorStyle::Warning);
    ASSERT_EQ(s.hyperlinks.size(), 2u);
    EXPECT_EQ(s.hyperlinks.at({0, 0}).target, "https://example.com/items");
    EXPECT_TRUE(s.hyperlinks.at({0, 0}).external);
    EXPECT_EQ(s.hyperlinks.at({11, 0}).target, "Data!A1");
    EXPECT_FALSE(s.hyperlinks.at({11, 0}).external);
    ASSERT_TRUE(s.protection && s.protection->password);
    EXPECT_EQ(*s.protection->password, model::PasswordHash(model::PasswordHashLegacy{0xDAA7}));
    EXPECT_FALSE(s.protection->password_hash);
  }
}

}  // namespace
}  // namespace tabulorix::xlsx
