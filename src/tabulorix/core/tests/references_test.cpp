#include "tabulorix/core/references.h"

#include <gtest/gtest.h>

namespace tabulorix::core {
namespace {

TEST(ColumnLetters, BijectiveBase26) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "A"},     {25, "Z"},      {26, "AA"},
      {51, "AZ"},   {52, "BA"},     {701, "ZZ"},
      {702, "AAA"}, {16383, "XFD"}, {4294967295u, "MWLQKWV"},
  };
  for (auto [col, letters] : cases) EXPECT_EQ(column_letters(col), letters) << col;
  EXPECT_EQ(cell_to_a1({6, 1}), "B7");
  EXPECT_EQ(cell_to_a1({kLastRow, kLastCol}), "XFD1048576");
}

TEST(ParseCellA1, AcceptsAndRejects) {
  const std::pair<const char*, CellRef> accepted[] = {
      {"a1", {0, 0}},
      {"$A$1", {0, 0}},
      {"A$1", {0, 0}},
      {"A01", {0, 0}},
      {"xfd1048576", {kLastRow, kLastCol}},
  };
  for (auto [text, cell] : accepted) {
    auto got = parse_cell_a1(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, cell) << text;
  }
  for (const char* text : {"XFE1", "A0", "A1048577", "AAAA1", "A12345678", "A1 ", " A1", "1A", "$",
                           "", "A", "$$A1", "A$$1", "A-1", "A+1"}) {
    EXPECT_FALSE(parse_cell_a1(text)) << text;
  }
}

TEST(ParseCellRefPrefix, ReturnsFlagsAndRest) {
  auto p = parse_cell_ref_prefix("B$3:C4");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->col, 1u);
  EXPECT_EQ(p->row, 2u);
  EXPECT_FALSE(p->col_absolute);
  EXPECT_TRUE(p->row_absolute);
  EXPECT_EQ(p->rest, ":C4");

  p = parse_cell_ref_prefix("$C10xyz");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->col_absolute);
  EXPECT_FALSE(p->row_absolute);
  EXPECT_EQ(p->rest, "xyz");
  // An eighth digit is not left over as rest: the whole run must be 1 to 7 digits.
  EXPECT_FALSE(parse_cell_ref_prefix("A00000012"));
}

TEST(RangeToA1, ShortestForm) {
  const std::pair<RangeRef, const char*> cases[] = {
      {{{0, 0}, {kLastRow, kLastCol}}, "A1:XFD1048576"},
      {{{0, 2}, {kLastRow, 2}}, "C:C"},
      {{{0, 0}, {kLastRow, 1}}, "A:B"},
      {{{6, 0}, {6, kLastCol}}, "7:7"},
      {{{2, 0}, {4, kLastCol}}, "3:5"},
      {{{1, 1}, {1, 1}}, "B2"},
      {{{0, 0}, {9, 3}}, "A1:D10"},
  };
  for (const auto& [range, text] : cases) {
    EXPECT_EQ(range_to_a1(range), text);
    auto back = parse_range_a1(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, range) << text;
  }
}

TEST(ParseRangeA1, Forms) {
  const std::pair<const char*, RangeRef> accepted[] = {
      {" B2:A1 ", {{0, 0}, {1, 1}}},        {"B5:A1", {{0, 0}, {4, 1}}},
      {"A5:B1", {{0, 0}, {4, 1}}},          {"$C:$A", {{0, 0}, {kLastRow, 2}}},
      {"5:$2", {{1, 0}, {4, kLastCol}}},    {"00000001:2", {{0, 0}, {1, kLastCol}}},
      {"\u3000C3\u00a0", {{2, 2}, {2, 2}}},
  };
  for (const auto& [text, range] : accepted) {
    auto got = parse_range_a1(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, range) << text;
  }
  for (const char* text : {"0:3", "A1:B", "A:2", "A1:B2:C3", ":", "A1:", ":B2", "A1 :B2", "XFE:A",
                           "1:1048577", "4294967297:1", "Sheet1!A1", "", "$:$"}) {
    EXPECT_FALSE(parse_range_a1(text)) << text;
  }
}

TEST(SheetNameQuoting, NeedsQuotes) {
  for (const char* name :
       {"Sheet1", "Données", "Q1_2024.data", "Cat", "R1X", "Ελλάδα", "表1", "Ab²"}) {
    EXPECT_FALSE(sheet_name_needs_quotes(name)) << name;
    EXPECT_EQ(quote_sheet_name(name), name);
  }
  const std::pair<const char*, const char*> quoted[] = {
      {"My Sheet", "'My Sheet'"},
      {"2024", "'2024'"},
      {".x", "'.x'"},
      {"A1", "'A1'"},
      {"xfd100", "'xfd100'"},
      {"$B$2", "'$B$2'"},
      {"R2C3", "'R2C3'"},
      {"rc", "'rc'"},
      {"R", "'R'"},
      {"c25", "'c25'"},
      {"TRUE", "'TRUE'"},
      {"false", "'false'"},
      {"Sales-East", "'Sales-East'"},
      {"", "''"},
      {"It's", "'It''s'"},
      {"a\xff", "'a\xff'"},
  };
  for (auto [name, want] : quoted) {
    EXPECT_TRUE(sheet_name_needs_quotes(name)) << name;
    EXPECT_EQ(quote_sheet_name(name), want) << name;
    EXPECT_EQ(unquote_sheet_name(want), name) << name;
  }
}

TEST(SheetNameQuoting, UnquoteAndPrefix) {
  EXPECT_EQ(unquote_sheet_name(" 'It''s' "), "It's");
  EXPECT_EQ(unquote_sheet_name("'"), "'");
  EXPECT_EQ(unquote_sheet_name(" Plain "), "Plain");

  const struct {
    const char* text;
    std::optional<std::string> sheet;
    const char* rest;
  } prefixes[] = {
      {"A1", std::nullopt, "A1"},
      {"Sheet1!", "Sheet1", ""},
      {"'My Sheet'!A1:B2", "My Sheet", "A1:B2"},
      {"'a!b'!C3", "a!b", "C3"},
  };
  for (const auto& c : prefixes) {
    auto got = split_sheet_prefix(c.text);
    EXPECT_EQ(got.sheet, c.sheet) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

TEST(SplitReferenceList, CommasOutsideQuotes) {
  using List = std::vector<std::string_view>;
  EXPECT_EQ(split_reference_list(""), List{""});
  EXPECT_EQ(split_reference_list("A1,"), (List{"A1", ""}));
  EXPECT_EQ(split_reference_list("Sheet1!A1,'A, B'!C3"), (List{"Sheet1!A1", "'A, B'!C3"}));
  EXPECT_EQ(split_reference_list(" A1 , B2"), (List{" A1 ", " B2"}));
}

}  // namespace
}  // namespace tabulorix::core

namespace tabulorix::core {
namespace {

TEST(References, StripDollarSigns) {
  EXPECT_EQ(strip_dollar_signs("$A$1:$B$2"), "A1:B2");
  EXPECT_EQ(strip_dollar_signs("Sheet1!A1"), "Sheet1!A1");
}

}  // namespace
}  // namespace tabulorix::core
