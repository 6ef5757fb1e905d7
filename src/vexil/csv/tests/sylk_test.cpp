#include "vexil/csv/sylk.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil::csv {
namespace {

std::expected<SylkSheet, SylkError> read(std::string_view text) {
  return sylk_read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const SylkCell* at(const SylkSheet& s, std::uint32_t row, std::uint32_t col) {
  for (const SylkCellEntry& e : s.cells)
    if (e.row == row && e.col == col) return &e.cell;
  return nullptr;
}

TEST(Sylk, ReadsCellsValuesAndCarriesTheRow) {
  const auto s = read(
      "ID;PWXL\nC;Y1;X1;K1\nC;X2;K\"a;;b\"\r\nC;Y2;X1;KTRUE\nC;X2;KfAlSe\n"
      "C;X3;K1e3\nC;X4;K\" 12 \"\nC;X5;K12abc\nC;X6;K#N/A\nC;X7;K\nC;X8;K\"\n"
      "C;Y1048576;X16384;K5\nE\nC;Y1;X9;K9\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(at(*s, 0, 0)->value, SylkValue(1.0));
  EXPECT_EQ(at(*s, 0, 1)->value, SylkValue(std::string("a;b")));
  EXPECT_EQ(at(*s, 1, 0)->value, SylkValue(SylkBool{true}));
  EXPECT_EQ(at(*s, 1, 1)->value, SylkValue(SylkBool{false}));
  EXPECT_EQ(at(*s, 1, 2)->value, SylkValue(1000.0));
  EXPECT_EQ(at(*s, 1, 3)->value, SylkValue(std::string(" 12 ")));
  EXPECT_EQ(at(*s, 1, 4)->value, SylkValue(std::string("12abc")));
  EXPECT_EQ(at(*s, 1, 5)->value, SylkValue(SylkErrorValue{"#N/A"}));
  EXPECT_EQ(at(*s, 1, 6)->value, SylkValue(std::string()));
  EXPECT_EQ(at(*s, 1, 7)->value, SylkValue(std::string()));
  EXPECT_NE(at(*s, 1'048'575, 16'383), nullptr);
  EXPECT_EQ(at(*s, 0, 8), nullptr);  // after the E record
  EXPECT_EQ(s->skipped, 0u);
}

TEST(Sylk, DropsBadCoordinatesAndCountsThem) {
  const auto s = read("ID\nC;X0;K5\nC;X16385;Y1;K5\nC;Y1;X1;K1\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->skipped, 2u);
  EXPECT_EQ(s->cells.size(), 1u);
}

TEST(Sylk, SharedExpressionsAreReadAtTheirNewCell) {
  const auto s = read("ID\nC;Y1;X1;K2;ER[1]C\nC;Y2;X1;S;R1;C1\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(at(*s, 0, 0)->formula, "A2");
  EXPECT_EQ(at(*s, 1, 0)->formula, "A3");
}

TEST(Sylk, FormatsAndWidths) {
  const auto s = read(
      "ID\nP;PGeneral\nP;P0.00\nP;FArial;M200\nP;P0.00;;[Red]-0.00\n"
      "F;P1;Y2;X3\nF;P0;Y1;X1\nF;P9;Y1;X2\nF;P2;Y5;X5\n"
      "F;W1 3 12.5\nF;W3 1 10\nF;W1 1 300\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(at(*s, 1, 2)->format, "0.00");
  EXPECT_EQ(at(*s, 0, 0), nullptr);  // General sets nothing
  EXPECT_EQ(at(*s, 0, 1), nullptr);  // no such format
  EXPECT_EQ(at(*s, 4, 4)->format, "0.00;[Red]-0.00");
  ASSERT_EQ(s->col_widths.size(), 1u);
  EXPECT_EQ(s->col_widths[0].first, 0u);
  EXPECT_EQ(s->col_widths[0].last, 2u);
  EXPECT_EQ(s->col_widths[0].width, 12.5);
}

TEST(Sylk, CellsComeOutInRowOrderWhateverTheFileOrder) {
  const auto s = read("ID\nC;Y3;X1;K3\nC;Y1;X2;K1\nC;Y3;X1;K4\nC;Y1;X1;K0\n");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->cells.size(), 3u);
  EXPECT_EQ(s->cells[0].col, 0u);
  EXPECT_EQ(s->cells[1].col, 1u);
  EXPECT_EQ(s->cells[2].row, 2u);
  EXPECT_EQ(s->cells[2].cell.value, SylkValue(4.0));
}

TEST(Sylk, RefusesWhatIsNotSylkOrTooLarge) {
  EXPECT_TRUE(read("ID"));
  EXPECT_TRUE(read("\xEF\xBB\xBFID"));
  EXPECT_EQ(read("id;P").error().kind, SylkError::Kind::NotSylk);
  EXPECT_EQ(read("I").error().kind, SylkError::Kind::NotSylk);
  EXPECT_EQ(format_sylk_error(read("x").error()),
            "it isn't a SYLK file (it doesn't start with an ID record)");
  // One cell past the limit is refused, naming the limit; the default limit is 16,000,000.
  EXPECT_EQ(SylkLimits{}.max_cells, 16'000'000u);
  std::string text = "ID\n";
  for (int c = 1; c <= 1001; ++c) text += "C;Y1;X" + std::to_string(c) + ";K1\n";
  const auto at_limit =
      sylk_read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size() - 14),
                SylkLimits{.max_cells = 1000});
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->cells.size(), 1000u);
  const auto big =
      sylk_read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                SylkLimits{.max_cells = 1000});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, SylkError::Kind::TooLarge);
  EXPECT_EQ(format_sylk_error(big.error()), "the SYLK file holds more than 1000 cells");
  std::string formats = "ID\nP;P0\nP;P0\nP;P0\n";
  EXPECT_EQ(
      format_sylk_error(sylk_read(std::span(reinterpret_cast<const std::uint8_t*>(formats.data()),
                                            formats.size()),
                                  SylkLimits{.max_formats = 2})
                            .error()),
      "the SYLK file holds more than 2 number formats");
}

TEST(SylkFormula, R1C1ToA1) {
  struct Case {
    const char* r1c1;
    const char* a1;
  } cases[] = {
      {"RC", "B3"},
      {"R[-1]C[1]", "C2"},
      {"R1C1", "$A$1"},
      {"R1C[-1]", "A$1"},
      {"SUM(R[-2]C:R[-1]C)", "SUM(B1:B2)"},
      {"R1:R3", "$1:$3"},
      {"R[-1]:R", "2:3"},
      {"R5", "$5:$5"},
      {"C2", "$B:$B"},
      {"C[1]", "C:C"},
      {"R[-3]C", "#REF!"},
      {"ROUND(RC,1)", "ROUND(B3,1)"},
      {"Sheet2!R1C1", "Sheet2!$A$1"},
      {"\"R1C1\"&'R2C2'!RC", "\"R1C1\"&'R2C2'!B3"},
      {"R[1", "R[1"},
      {"R1C99999999999", "#REF!"},
      {"RC_x+R1C1.5", "RC_x+R1C1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(sylk_formula_to_a1(c.r1c1, 2, 1), c.a1) << c.r1c1;
  EXPECT_EQ(column_ref_letters(26, true), "$AA");
  EXPECT_EQ(parse_sylk_index(" +3 ", 5), 2u);
  EXPECT_EQ(parse_sylk_index("-1", 5), std::nullopt);
  EXPECT_EQ(parse_sylk_index("+", 5), std::nullopt);
  EXPECT_EQ(parse_sylk_index("99999999999", 5), std::nullopt);
}

}  // namespace
}  // namespace vexil::csv
