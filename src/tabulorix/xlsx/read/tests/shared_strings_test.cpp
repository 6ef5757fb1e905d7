#include "tabulorix/xlsx/read/shared_strings.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::rels_part;

struct Read {
  std::expected<void, XlsxReadError> result;
  XlsxReader context;
};

// Reads a shared-string part given as text; `declared` false leaves the relationship out.
Read read_sst(const std::string& sst, bool declared = true, bool present = true) {
  testing::PartList parts = {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", "<workbook/>"}};
  if (present) parts.emplace_back("xl/sharedStrings.xml", sst);
  const auto zip = make_zip(parts);
  auto package = open_reader_package(zip);
  EXPECT_TRUE(package);
  Read r{{}, new_xlsx_reader(std::move(*package))};
  RelList rels;
  if (declared) rels.push_back({"rId9", "sharedStrings", "xl/sharedStrings.xml", false});
  r.result = read_shared_strings(r.context, rels);
  return r;
}

std::vector<std::string> texts(const XlsxReader& c) {
  std::vector<std::string> out;
  for (const auto& s : c.shared_strings) out.emplace_back(s.view());
  return out;
}

std::string sst(const std::string& items) { return "<sst>" + items + "</sst>"; }

TEST(SharedStrings, TextsRunsAndAbsence) {
  auto r = read_sst(
      sst("<si><t>plain</t></si>"
          "<si><r><t>Hello</t></r><r><rPr/><t xml:space=\"preserve\"> </t></r><r><t>World</t></r>"
          "<rPh sb=\"0\" eb=\"1\"><t>h</t></rPh></si>"
          "<si><t>a_x000D_b</t></si><si/>"));
  ASSERT_TRUE(r.result);
  EXPECT_EQ(texts(r.context), (std::vector<std::string>{"plain", "Hello World", "a\rb", ""}));
  EXPECT_TRUE(r.context.notices.empty());

  auto none = read_sst("", false);
  ASSERT_TRUE(none.result);
  EXPECT_TRUE(none.context.shared_strings.empty());
  EXPECT_TRUE(none.context.notices.empty());

  auto missing = read_sst("", true, false);
  ASSERT_TRUE(missing.result);
  EXPECT_EQ(missing.context.notices.items(),
            (std::vector<std::string>{"missing part xl/sharedStrings.xml"}));
}

TEST(SharedStrings, Limit) {
  std::string items;
  items.reserve(5 * 4'000'001);
  for (int i = 0; i < 4'000'000; ++i) items += "<si/>";
  auto ok = read_sst(sst(items));
  ASSERT_TRUE(ok.result);
  EXPECT_EQ(ok.context.shared_strings.size(), 4'000'000u);
  auto over = read_sst(sst(items + "<si/>"));
  ASSERT_FALSE(over.result);
  EXPECT_EQ(over.result.error(),
            (XlsxReadError{XlsxReadError::Kind::TooLarge,
                           "the workbook has more than 4000000 shared strings"}));
}

TEST(SharedStrings, DamageKeepsEarlierItems) {
  std::string items;
  for (int i = 1; i <= 9; ++i) items += "<si><t>s" + std::to_string(i) + "</t></si>";
  items += "<si><t>bad\xFF</t></si><si><t>after</t></si>";
  auto r = read_sst(sst(items));
  ASSERT_TRUE(r.result);
  ASSERT_EQ(r.context.shared_strings.size(), 9u);
  EXPECT_EQ(texts(r.context).back(), "s9");
  ASSERT_EQ(r.context.notices.size(), 1u);
  const std::string& notice = r.context.notices.items()[0];
  EXPECT_TRUE(notice.starts_with(
      "shared strings are damaged (the file contains invalid XML: cannot decode"))
      << notice;
  EXPECT_TRUE(notice.ends_with("); kept 9 strings")) << notice;
}

TEST(SharedStrings, Phonetics) {
  auto r = read_sst(sst(
      // sb 2 / eb 100 on five units ends at 5; sb 5 / eb 5 is dropped; no reading is dropped.
      "<si><t>abcde</t><rPh sb=\"2\" eb=\"100\"><t>x</t></rPh><rPh sb=\"5\" eb=\"5\"><t>y</t></rPh>"
      "<rPh sb=\"0\" eb=\"1\"/><phoneticPr fontId=\"3\" type=\" Hiragana \" alignment=\"x\"/></si>"
      // A character outside the BMP counts two units.
      "<si><t>\xF0\x9F\x98\x80</t><rPh sb=\"0\" eb=\"9\"><t>e</t></rPh></si>"
      // Same text, same reading: silent; different reading: counted.
      "<si><t>abcde</t><rPh sb=\"2\" eb=\"100\"><t>x</t></rPh><rPh sb=\"5\" eb=\"5\"><t>y</t></rPh>"
      "<rPh sb=\"0\" eb=\"1\"/><phoneticPr fontId=\"3\" type=\" Hiragana \" alignment=\"x\"/></si>"
      "<si><t>abcde</t><rPh sb=\"0\" eb=\"2\"><t>z</t></rPh></si>"
      "<si><t>kana</t><phoneticPr type=\"katakana\"/></si>"));
  ASSERT_TRUE(r.result);
  const auto& p = r.context.phonetics;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].runs, (std::vector<model::PhoneticRun>{{2, 5, "x"}}));
  EXPECT_EQ(p[0].props, (model::PhoneticProps{3, std::string("Hiragana"), std::nullopt}));
  EXPECT_EQ(p[1].runs, (std::vector<model::PhoneticRun>{{0, 2, "e"}}));
  EXPECT_EQ(p[2].text, "kana");
  EXPECT_TRUE(p[2].runs.empty());
  EXPECT_EQ(p[2].props, (model::PhoneticProps{0, std::nullopt, std::nullopt}));
  EXPECT_EQ(r.context.notices.items(),
            (std::vector<std::string>{
                "shared strings: 4 phonetic runs were dropped (bad sb/eb or no reading)",
                "shared strings: 1 phonetic readings were dropped because another <si> with the "
                "same text already had one"}));
}

}  // namespace
}  // namespace tabulorix::xlsx
