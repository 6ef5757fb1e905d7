#include "tabulorix/files/infer_number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tabulorix::files {
namespace {

TEST(InferNumberFormat, FindsTheCodeThatRendersTheTextExactly) {
  struct Case {
    const char* text;
    double number;
    std::optional<std::string> code;
  } cases[] = {
      {"$1,234.50", 1234.5, "\"$\"#,##0.00"},
      {"12.5 %", 12.5, "0.0\" %\""},
      {"-3 kg", -3, "0\" kg\""},
      {"(3)", -3, std::nullopt},
      {"1.2.3", 1.2, std::nullopt},
      {"abc", 5, std::nullopt},
      {"12\xC2\xA0kg", 12, "0\" kg\""},
      {"  1,000  ", 1000, "#,##0"},
      {"-5", 5, "\"-\"0"},
      {"5 \"in\"", 5, std::nullopt},
      {"0.000000000000000000000000000000001", 1e-33, std::nullopt},
      {"-0", -0.0, "\"-\"0"},
      {"0", -0.0, "0"},
      {"1", std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(infer_number_format(c.text, c.number), c.code) << c.text;
}

TEST(InferNumberFormat, TextHelpers) {
  EXPECT_EQ(normalize_spaces(" \t a\xC2\xA0\xC2\xA0 b\n\xE2\x80\x83 c "), "a b c");
  EXPECT_EQ(normalize_spaces(""), "");
  EXPECT_EQ(quote_field_text(""), "");
  EXPECT_EQ(quote_field_text("a\"b"), "\"ab\"");
}

}  // namespace
}  // namespace tabulorix::files
