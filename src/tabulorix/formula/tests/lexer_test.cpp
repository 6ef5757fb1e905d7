#include "tabulorix/formula/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/decimal.h"

namespace tabulorix::formula {
namespace {

// Token descriptions joined by spaces, without the final Eof; checks that spans tile the text.
std::string lex(std::string_view text, bool localized = false) {
  auto tokens = tokenize_formula(text, localized);
  if (!tokens)
    return "error: " + tokens.error().message + " @" + std::to_string(tokens.error().position);
  std::string out;
  std::size_t at = 0;
  for (const auto& t : *tokens) {
    EXPECT_EQ(t.start, at) << text;
    at = t.end;
    if (t.kind == TokenKind::Eof) {
      EXPECT_EQ(t.start, text.size());
      EXPECT_EQ(t.end, text.size());
      break;
    }
    if (!out.empty()) out += ' ';
    out += describe_token(t);
  }
  return out;
}

struct LexCase {
  std::string_view text;
  bool localized;
  std::string_view tokens;
};

TEST(Lexer, TokenTable) {
  const LexCase cases[] = {
      {"SUM(A1:B2)", false, R"(Func("SUM") Word("A1") Colon Word("B2") `)`)"},
      {"'It''s'!A1", false, R"(Sheet("It's", None) Word("A1"))"},
      {"'Jan:Mar'!B2", false, R"(Sheet("Jan", Some("Mar")) Word("B2"))"},
      {"Jan:Mar!B2", false, R"(Sheet("Jan", Some("Mar")) Word("B2"))"},
      {"Sheet1!A1:Sheet1!B2", false,
       R"(Sheet("Sheet1", None) Word("A1") Colon Sheet("Sheet1", None) Word("B2"))"},
      {"Sheet1!A1:Sheet2!B2", false,
       R"(Sheet("Sheet1", None) Sheet("A1", Some("Sheet2")) Word("B2"))"},
      {"A1:Sheet2!B2", false, R"(Sheet("A1", Some("Sheet2")) Word("B2"))"},
      {"1:3", false, R"(Word("1") Colon Number(3.0))"},
      {"2.:.9", false, R"(Word("2") Trim(All) Number(9.0))"},
      {".5+1e3+1E+2", false, R"(Number(0.5) Op("+") Number(1000.0) Op("+") Number(100.0))"},
      {"1e", false, R"(Number(1.0) Word("e"))"},
      {"1e-999", false, "Number(0.0)"},
      {"1e16+0.00001", false, R"(Number(1e16) Op("+") Number(1e-5))"},
      {"A1.:B9", false, R"(Word("A1") Trim(Leading) Word("B9"))"},
      {"A1:.B9", false, R"(Word("A1") Trim(Trailing) Word("B9"))"},
      {"A1.:.B9", false, R"(Word("A1") Trim(All) Word("B9"))"},
      {"A1:.5", false, R"(Word("A1") Trim(Trailing) Number(5.0))"},
      {"A1#", false, R"(Word("A1") Op("#"))"},
      {"#n/a", false, "Error(NA)"},
      {"a  b", false, R"(Word("a") Space Word("b"))"},
      {"\"a\"\"b\"", false, R"(Text("a\"b"))"},
      {"true", false, "Bool(true)"},
      {"TRUE(", false, R"(Func("TRUE"))"},
      {"true[x]", false, R"(Word("true") Struct("x"))"},
      {"Table1[[#Headers],[Q'[1']]]", false, R"(Word("Table1") Struct("[#Headers],[Q'[1']]"))"},
      {"a<=b<>c>=d", false,
       R"(Word("a") Op("<=") Word("b") Op("<>") Word("c") Op(">=") Word("d"))"},
      {"\"\t\"", false, R"(Text("\t"))"},
      {"Ünïcode_1", false, R"(Word("Ünïcode_1"))"},
      {"SUMA(1,5;2)", true, R"(Func("SUMA") Number(1.5) `,` Number(2.0) `)`)"},
      {"{1\\2;3\\4}", true,
       "LBrace Number(1.0) `,` Number(2.0) Semicolon Number(3.0) `,` Number(4.0) RBrace"},
      {"1,a", true, R"(Number(1.0) Word("a"))"},
      {"{1,2;3}", false, "LBrace Number(1.0) `,` Number(2.0) Semicolon Number(3.0) RBrace"},
      {"", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lex(c.text, c.localized), c.tokens) << c.text;
}

TEST(Lexer, Errors) {
  const LexCase cases[] = {
      {"'Jan'", false, "error: expected ! after sheet name @5"},
      {"'Jan'x", false, "error: expected ! after sheet name @5"},
      {"'Jan", false, "error: unterminated sheet name @0"},
      {"1+\"abc", false, "error: unterminated text @2"},
      {"1e999", false, "error: number too large `1e999` @0"},
      {"A1 #", false, "error: unknown error literal @3"},
      {"(A1)#", false, "error: unknown error literal @4"},
      {"#CIRC!", false, "error: unknown error literal @0"},
      {"x[a", false, "error: unbalanced [ @1"},
      {"A1,B1", true, "error: unexpected character `,` @2"},
      {"1~", false, "error: unexpected character `~` @1"},
      {"a€", false, "error: unexpected character `€` @1"},
  };
  for (const auto& c : cases) EXPECT_EQ(lex(c.text, c.localized), c.tokens) << c.text;
}

// Short numerals take a shortcut past the general decimal reader; both must give the same double,
// on either side of the 15-digit boundary the shortcut stops at.
TEST(Lexer, NumbersMatchTheDecimalReader) {
  const std::string_view numerals[] = {
      "0",
      "7",
      "0.1",
      "0.3",
      "2.675",
      "1234.5678",
      "000123.4500",
      "999999999999999",
      "1000000000000000",
      "9007199254740993",
      "9007199254740993.5",
      "7083340984143366.6",
      "923939.5385945212840",
      "123456789012345.6",
      "12345678901234.5",
      "0.000000000000001",
      "0.0000000000000001",
      "3.14159265358979",
      "1.7976931348623157e308",
  };
  for (std::string_view n : numerals) {
    auto tokens = tokenize_formula(n);
    ASSERT_TRUE(tokens) << n;
    ASSERT_EQ((*tokens)[0].kind, TokenKind::Number) << n;
    EXPECT_EQ((*tokens)[0].number, *base::parse_decimal(n)) << n;
    std::string localized(n);
    for (char& c : localized)
      if (c == '.') c = ',';
    auto loc = tokenize_formula(localized, true);
    ASSERT_TRUE(loc) << localized;
    EXPECT_EQ((*loc)[0].number, *base::parse_decimal(n)) << localized;
  }
}

TEST(Lexer, TokenEqualityIgnoresSpans) {
  auto a = tokenize_formula("x+ 1");
  auto b = tokenize_formula("x +1");
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)[0], (*b)[0]);
  EXPECT_FALSE((*a)[1] == (*b)[1]);  // Op against Space
  EXPECT_EQ((*a)[0].end, 1u);
}

}  // namespace
}  // namespace tabulorix::formula
