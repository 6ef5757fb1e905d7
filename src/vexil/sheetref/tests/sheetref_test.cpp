#include "vexil/sheetref/sheetref.h"

#include <gtest/gtest.h>

#include "vexil/sheetref/file_codes.h"

namespace vexil::sheetref {
namespace {

constexpr std::uint32_t kLastRow = kGridRows - 1;
constexpr std::uint32_t kLastCol = kGridCols - 1;

TEST(SheetrefParse, CellPrefixRowFirstWithoutFlags) {
  auto p = sheetref_parse_cell_prefix("$B$3:C4");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->row, 2u);
  EXPECT_EQ(p->col, 1u);
  EXPECT_EQ(p->rest, ":C4");
  for (const char* text : {"XFE1", "A0", "A1048577", "AAAA1", "A12345678", "1A", "$", "A-1", ""})
    EXPECT_FALSE(sheetref_parse_cell_prefix(text)) << text;
}

TEST(SheetrefParse, Ranges) {
  const std::pair<const char*, RangeRef> accepted[] = {
      {" B2:A1 ", {{0, 0}, {1, 1}}},          {"B3", {{2, 1}, {2, 1}}},
      {"$C:$A", {{0, 0}, {kLastRow, 2}}},     {"5:$2", {{1, 0}, {4, kLastCol}}},
      {"0000001:2", {{0, 0}, {1, kLastCol}}},
  };
  for (const auto& [text, range] : accepted) {
    auto got = sheetref_parse_range(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, range) << text;
  }
  // Eight digits in a whole-row part are refused here, unlike the application's own reading.
  for (const char* text : {"00000001:2", "1:00000002", "0:3", "A1:B", "A:2", "A1:B2:C3", "", ":"})
    EXPECT_FALSE(sheetref_parse_range(text)) << text;
}

TEST(SheetrefWrite, NeverAbbreviates) {
  const std::pair<RangeRef, const char*> cases[] = {
      {{{0, 0}, {kLastRow, kLastCol}}, "A1:XFD1048576"},
      {{{0, 0}, {kLastRow, 1}}, "A1:B1048576"},
      {{{6, 0}, {6, kLastCol}}, "A7:XFD7"},
      {{{1, 1}, {1, 1}}, "B2"},
  };
  for (const auto& [range, text] : cases) EXPECT_EQ(sheetref_range_a1(range), text);

  std::string out = "=";
  sheetref_push_cell_a1(6, 27, out);
  sheetref_write_column_letters(out, 701);
  sheetref_write_column_letters(4294967295u, out);
  EXPECT_EQ(out, "=AB7ZZMWLQKWV");
  EXPECT_EQ(sheetref_column_letters(16383), "XFD");
}

TEST(SheetrefQuote, SameRulesAsReferences) {
  for (const char* name : {"Sheet1", "Données", "Q1_2024.data", "Cat", "R1X", "ªb"})
    EXPECT_EQ(sheetref_quote_sheet_name(name), name);
  const std::pair<const char*, const char*> quoted[] = {
      {"", "''"},
      {"2024", "'2024'"},
      {".x", "'.x'"},
      {"O'Neil", "'O''Neil'"},
      {"$B$2", "'$B$2'"},
      {"R2C3", "'R2C3'"},
      {"rc", "'rc'"},
      {"C", "'C'"},
      {"TRUE", "'TRUE'"},
      {"a b", "'a b'"},
      {"x\xc2\xa0", "'x\xc2\xa0'"},
  };
  for (auto [name, want] : quoted) EXPECT_EQ(sheetref_quote_sheet_name(name), want) << name;
}

TEST(FileCodes, ErrorCodesByLiteral) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"#NULL!", 0},  {"#div/0!", 1},    {"#n/a", 6},       {"#GETTING_DATA", 7},
      {"#CALC!", 9},  {"#blocked!", 10}, {"#TIMEOUT!", 13}, {"#CIRC!", 255},
      {" #N/A", 255}, {"#N/A ", 255},    {"", 255},         {"#N/A!", 255},
  };
  for (auto [text, code] : cases) EXPECT_EQ(sheetref_error_code(text), code) << text;
}

}  // namespace
}  // namespace vexil::sheetref
