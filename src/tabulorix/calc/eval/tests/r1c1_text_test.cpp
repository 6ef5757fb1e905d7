#include "tabulorix/calc/eval/r1c1_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulorix::calc {
namespace {

TEST(R1C1TextTest, ToA1) {
  struct Case {
    std::uint32_t row, col;
    std::string text;
    std::string want;  // "none" for not a reference, "#REF!" for outside the grid
  };
  const Case cases[] = {
      {0, 0, "r1c1", "$A$1"},
      {0, 0, "R2C3", "$C$2"},
      {4, 4, "RC", "E5"},
      {4, 4, "R[1]C[-1]", "D6"},
      {0, 0, "R[+2]C[3]", "D3"},
      {0, 0, "R1048576C16384", "$XFD$1048576"},
      {9, 2, "R1C", "C$1"},
      {9, 2, "RC1", "$A10"},
      {0, 0, "R0C1", "#REF!"},
      {0, 0, "R1048577C1", "#REF!"},
      {0, 0, "R1C16385", "#REF!"},
      {0, 0, "R[-1]C", "#REF!"},
      {1048575, 0, "R[1]C", "#REF!"},
      {0, 0, "R[9223372036854775807]C", "#REF!"},
      {5, 0, "R[-9223372036854775808]C", "#REF!"},
      {0, 0, "R[9223372036854775808]C", "none"},
      {0, 0, "C1R1", "none"},
      {0, 0, "R1", "none"},
      {0, 0, "R[1", "none"},
      {0, 0, "R[]C", "none"},
      {0, 0, "R[+]C", "none"},
      {0, 0, "R[1x]C", "none"},
      {0, 0, "R-1C1", "none"},
      {0, 0, "R+C1", "none"},
      {0, 0, "R+2C1", "$A$2"},
      {0, 0, "R5000000000C1", "none"},
      {0, 0, "A1", "none"},
      {0, 0, "", "none"},
  };
  for (const Case& c : cases) {
    const auto got = r1c1_to_a1(c.row, c.col, c.text);
    const std::string shown = !got ? "none" : got->has_value() ? **got : "#REF!";
    EXPECT_EQ(shown, c.want) << c.text << " from (" << c.row << ", " << c.col << ")";
  }
}

TEST(R1C1TextTest, PartKinds) {
  EXPECT_EQ(r1c1_part_to_index("", 3, 3).kind, R1C1PartKind::OutOfRange);
  EXPECT_EQ(r1c1_part_to_index("", 2, 3).kind, R1C1PartKind::Relative);
  EXPECT_EQ(r1c1_part_to_index("3", 0, 3).kind, R1C1PartKind::Absolute);
  EXPECT_EQ(r1c1_part_to_index("4", 0, 3).kind, R1C1PartKind::OutOfRange);
  EXPECT_EQ(r1c1_part_to_index("[-1]", 1, 3).index, 0u);
}

TEST(R1C1TextTest, FormatDecimalPlaces) {
  struct Case {
    std::string code;
    std::size_t want;
  };
  const Case cases[] = {
      {"0.00", 2}, {"#,##0.000_);(#,##0.000)", 3}, {"General", 0}, {"0.0%", 1}, {"0.#0", 0},
      {"0.", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(format_decimal_places(c.code), c.want) << c.code;
}

}  // namespace
}  // namespace tabulorix::calc
