#include <gtest/gtest.h>

#include <set>

#include "tabulorix/interface/i18n/language.h"
#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {
namespace {

TEST(Language, ParsesCodes) {
  const std::pair<std::string_view, int> cases[] = {
      {"de", 8}, {" De ", 8},  {"de_CH", 8},         {"zh-Hant", 3}, {"en-", 0},
      {"", 255}, {"eng", 255}, {"-de", 255},         {"pt-BR", 7},   {"tr", 12},
      {"Ja", 4}, {"xx", 255},  {"\u3000de\u00a0", 8}};
  for (auto [code, want] : cases) EXPECT_EQ(parse_language_code(code), want) << code;
}

TEST(Language, SystemPreferenceTakesTheFirstOnly) {
  EXPECT_EQ(ui_language_from_preferences({"sv-SE", "de-DE"}), Language::English);
  EXPECT_EQ(ui_language_from_preferences({"de_DE.UTF-8", "en-US"}), Language::German);
  EXPECT_EQ(ui_language_from_preferences({}), Language::English);
}

TEST(Language, PickerOrderAndCodeList) {
  const int want[] = {0, 8, 1, 10, 14, 17, 13, 7, 18, 11, 16, 12, 9, 2, 6, 15, 4, 3, 5};
  const auto got = language_choices();
  ASSERT_EQ(got.size(), 19u);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(int(got[i]), want[i]) << i;
  const std::string codes = language_codes_text(", ");
  EXPECT_TRUE(codes.starts_with("\"en\", \"es\"")) << codes;
  EXPECT_TRUE(codes.ends_with("\"nl\", \"ro\", \"tr\"")) << codes;
}

TEST(Lookup, ContextKeysFallBackToTheirText) {
  EXPECT_FALSE(tr(Language::English, "Cancel"));
  EXPECT_EQ(tr_or_english(Language::English, "Cancel"), "Cancel");
  EXPECT_EQ(tr_or_english(Language::English, "Sort|Column"), "Column");
  EXPECT_EQ(tr_or_english(Language::German, "a|b|c"), "c");
  EXPECT_EQ(tr_or_english(Language::English, "Tab|"), "");
  EXPECT_EQ(tr_tab_label(Language::Japanese, "Insert"), "Insert");
}

TEST(Templates, Fill) {
  EXPECT_EQ(fill_placeholders("Page {page} of {pages}", {{"page", "3"}, {"pages", "12"}}),
            "Page 3 of 12");
  EXPECT_EQ(fill_placeholders("\\begin{{name}}", {{"name", "array"}}), "\\begin{array}");
  EXPECT_EQ(fill_placeholders("{page} of {n}", {{"page", "{n}"}, {"n", "x"}}), "{n} of x");
  EXPECT_EQ(fill_placeholders("{n} min ago", {}), "{n} min ago");
  EXPECT_EQ(fill_placeholders("{a}{a}", {{"a", "1"}, {"a", "2"}}), "11");
  EXPECT_EQ(fill_placeholders("x{}y", {{"", "-"}}), "x-y");
  EXPECT_EQ(fill_placeholders("end {", {}), "end {");
  EXPECT_EQ(fill_placeholders("", {}), "");
}

TEST(Templates, Match) {
  EXPECT_FALSE(match_template("{page} of {page}", "2 of 3"));
  auto same = match_template("{page} of {page}", "2 of 2");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->size(), 2u);
  auto m = match_template("Page {page} of {pages}", "Page 3 of 12 x");
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)[1].second, "12 x");
  EXPECT_FALSE(match_template("Page {page} of {pages}", "Seite 3 von 12"));
  auto adjacent = match_template("{a}{b}", "xy");
  ASSERT_TRUE(adjacent);
  EXPECT_EQ((*adjacent)[0].second, "");
  EXPECT_EQ((*adjacent)[1].second, "xy");
  EXPECT_TRUE(match_template("{Name}", "{Name}"));
}

TEST(Templates, MessagesLoseTheCommandPrefix) {
  EXPECT_EQ(tr_message(Language::German, "command `home.bold`: No workbook is open."),
            "No workbook is open.");
  EXPECT_EQ(tr_message(Language::English, "a|b"), "a|b");
  EXPECT_EQ(tr_message(Language::English, "command x: y"), "command x: y");
  EXPECT_EQ(strip_command_prefix("missing `cell`: the selection"), "the selection");
}

}  // namespace
}  // namespace tabulorix::interface

#include "tabulorix/interface/i18n/catalogue.h"

namespace tabulorix::interface {
namespace {

TEST(Catalogue, TableCoverage) {
  auto count = [](Language l) {
    std::size_t n = 0;
    for (const CatalogueKey& k : interface_text_catalogue()) n += table_holds(l, k) ? 1 : 0;
    return n;
  };
  // Two keys are kept out of the catalogue because their texts name other products: the
  // community-chat invitation of the extended list and a description only the Russian table has.
  EXPECT_EQ(count(Language::German), 632u);
  EXPECT_EQ(count(Language::Korean), 610u);
  EXPECT_EQ(count(Language::SimplifiedChinese), 610u);
  EXPECT_EQ(count(Language::Turkish), 570u);
  EXPECT_EQ(count(Language::Polish), 1114u - 1);
  EXPECT_EQ(count(Language::Japanese), 1257u - 1);
  EXPECT_EQ(count(Language::Russian), 1153u - 2);
  EXPECT_EQ(count(Language::English), 0u);
  ASSERT_TRUE(find_catalogue_key("Sort|Column"));
  EXPECT_EQ(find_catalogue_key("Tab|Insert")->list, CatalogueList::Extended);
  EXPECT_EQ(find_catalogue_key("Data\nValidation")->list, CatalogueList::Common);
  // Keys are distinct and 2 to 202 bytes long.
  std::set<std::string_view> seen;
  for (const CatalogueKey& k : interface_text_catalogue()) {
    EXPECT_TRUE(seen.insert(k.key).second) << k.key;
    EXPECT_GE(k.key.size(), 2u);
    EXPECT_LE(k.key.size(), 202u);
  }
}

}  // namespace
}  // namespace tabulorix::interface
