#include "tabulorix/model/formula_text.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;

TEST(FormulaText, PrefixesAndLineEndings) {
  EXPECT_EQ(strip_function_prefixes("=_xlfn._xlws.FILTER"), "FILTER");
  EXPECT_EQ(strip_function_prefixes(" _XLFN.XLOOKUP"), "XLOOKUP");
  EXPECT_EQ(strip_function_prefixes("_xlws._xlfn.SORT"), "_xlfn.SORT");
  EXPECT_EQ(strip_function_prefixes("==_xlfn.IFS"), "IFS");
  EXPECT_EQ(strip_function_prefixes("xlfn.IFS"), "xlfn.IFS");
  EXPECT_EQ(normalize_line_endings("a\r\nb\rc\r\r\nd"), "a\nb\nc\n\nd");
}

TEST(FormulaText, PythonFormFitsAtTheLimit) {
  EXPECT_TRUE(python_formula_fits(std::string(8079, 'x')));
  EXPECT_FALSE(python_formula_fits(std::string(8080, 'x')));
  EXPECT_FALSE(python_formula_fits(std::string(8078, 'x') + "\"\""));  // each quote doubles
  EXPECT_TRUE(python_formula_fits(""));
  // Characters, not bytes: 8,079 two-byte characters still fit.
  std::string wide;
  for (int i = 0; i < 8079; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(python_formula_fits(wide));
}

TEST(FormulaText, QuoteTextLiteral) {
  auto a = quote_text_literal("it's", '\'');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, '"');
  EXPECT_EQ(a->second, "it's");
  auto b = quote_text_literal("it's \"x\" \\", '\'');
  ASSERT_TRUE(b);
  EXPECT_EQ(b->first, '\'');
  EXPECT_EQ(b->second, "it\\'s \"x\" \\\\");
  auto c = quote_text_literal("say \"hi\"", '"');
  ASSERT_TRUE(c);
  EXPECT_EQ(c->first, '\'');
  EXPECT_FALSE(quote_text_literal("a\nb", '\''));
}

TEST(FormulaText, PythonStringLiteralEnd) {
  struct Case {
    std::string_view code;
    std::size_t start, end;
  } cases[] = {
      {"x = 'abc' + y", 4, 9},
      {"'a\\'b' z", 0, 6},
      {R"(""" a"b """ tail)", 0, 11},
      {"'abc\ndef'", 0, 4},
      {"'' x", 0, 2},
      {"'abc", 0, 4},
      {"'ab\\", 0, 4},  // a trailing backslash never moves past the end
      {"abc", 7, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(python_string_literal_end(c.code, c.start), c.end) << c.code;
}

}  // namespace
