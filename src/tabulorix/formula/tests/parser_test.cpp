#include "tabulorix/formula/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_dump.h"

namespace tabulorix::formula {
namespace {

std::string parse_outcome(std::string_view text, bool localized = false, bool allow_union = false) {
  auto tree = parse_formula(text, localized, allow_union);
  if (!tree) return "error: " + tree.error().message + " @" + std::to_string(tree.error().position);
  return dump_formula_tree(*tree);
}

struct ParseCase {
  std::string_view text;
  std::string_view dump;     // dump_formula_tree of the result
  std::string_view printed;  // formula_to_text; empty when it equals the input without "="
};

TEST(Parser, TreesAndReprint) {
  const ParseCase cases[] = {
      {"=1+2*3", "Add(1, Mul(2, 3))", ""},
      {"(1+2)*3", "Mul(Paren(Add(1, 2)), 3)", ""},
      {"=-2^2", "Pow(Neg(2), 2)", ""},
      {"2^3^2", "Pow(Pow(2, 3), 2)", ""},
      {"1-2-3", "Sub(Sub(1, 2), 3)", ""},
      {"1&2=12", "Eq(Concat(1, 2), 12)", ""},
      {"50%", "Percent(50)", ""},
      {"A1^2%", "Pow(Ref(A1), Percent(2))", ""},
      {"-A1%", "Neg(Percent(Ref(A1)))", ""},
      {"@total:limit", "Range(ImplicitIntersect(Name(total)), Name(limit))", ""},
      {"SUM (A1)", "Intersect(Name(SUM), Paren(Ref(A1)))", ""},
      {"A1:B2 B1:C3", "Intersect(Ref(A1:B2), Ref(B1:C3))", ""},
      {"= A1 + B1", "Add(Ref(A1), Ref(B1))", "A1+B1"},
      {"B5:A1", "Ref(B5:A1)", ""},
      {"Sheet1!A1:B2", "Ref(Sheet1!A1:B2)", ""},
      {"Sheet1!A1:Sheet1!B2", "Range(Ref(Sheet1!A1), Ref(Sheet1!B2))", ""},
      {"Jan:Mar!C3", "Ref(Jan:Mar!C3)", ""},
      {"'Q 1:Mar'!C3", "Ref('Q 1:Mar'!C3)", ""},
      {"A:C", "Ref(A:C)", ""},
      {"$A:$C", "Ref($A:$C)", ""},
      {"1:3", "Ref(1:3)", ""},
      {"$2:$5", "Ref($2:$5)", ""},
      {"A:3", "Range(Name(A), 3)", ""},
      {"A1#", "Spill(Ref(A1))", ""},
      {"ANCHORARRAY(A1)", "Spill(Ref(A1))", "A1#"},
      {"ANCHORARRAY(A1:B2)", "Call ANCHORARRAY(Ref(A1:B2))", ""},
      {"A1.:B9", "TrimLeading(Ref(A1:B9))", ""},
      {"_xlfn._TRO_ALL(A1:B9)", "TrimAll(Ref(A1:B9))", "A1.:.B9"},
      {"_TRO_TRAILING(data)", "TrimTrailing(Name(data))", "TRIMRANGE(data,2,2)"},
      {"SINGLE(A1+B1)", "ImplicitIntersect(Paren(Add(Ref(A1), Ref(B1))))", "@(A1+B1)"},
      {"SINGLE(A1)", "ImplicitIntersect(Ref(A1))", "@A1"},
      {"@A1:A10", "ImplicitIntersect(Ref(A1:A10))", ""},
      {"(A1,B1)", "Paren(Union(Ref(A1), Ref(B1)))", ""},
      {"SUM(A1,B1)", "Call SUM(Ref(A1), Ref(B1))", ""},
      {"IF(A1,,2)", "Call IF(Ref(A1), Missing, 2)", ""},
      {"F(,)", "Call F(Missing, Missing)", ""},
      {"NOW()", "Call NOW()", ""},
      {"LAMBDA(x,x+1)(2)", "Apply(Call LAMBDA(Name(x), Add(Name(x), 1)), [2])", ""},
      {"{1,2;3,4}", "Array[[1, 2], [3, 4]]", ""},
      {"{-1,+2}", "Array[[-1, 2]]", "{-1,2}"},
      {"Sheet1!#REF!", "#REF!", "#REF!"},
      {"'My Sheet'!Total", "Name(My Sheet!Total)", ""},
      {"R1C1", "Name(R1C1)", ""},
      {"sum(1)", "Call SUM(1)", "SUM(1)"},
      {"_xlfn.CONCAT(1)", "Call CONCAT(1)", "CONCAT(1)"},
      {"_xlfn._xlws.SORT(A1:A3)", "Call SORT(Ref(A1:A3))", "SORT(A1:A3)"},
      {"_xleta.sum", "Name(SUM)", "SUM"},
      {"_XLETA.s", "Name(S)", "S"},
      {"_xleta.+1", "Add(Name(_xleta.), 1)", ""},
      {"_xleta.", "Name(_xleta.)", ""},
      {"=SUM( a1 , $B$2:c3 )", "Call SUM(Ref(A1), Ref($B$2:C3))", "SUM(A1,$B$2:C3)"},
      {"==1", "error: unexpected Op(\"=\") @1", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_outcome(c.text), c.dump) << c.text;
    auto tree = parse_formula(c.text);
    if (!tree) continue;
    std::string_view expected = c.printed;
    std::string plain(c.text.starts_with('=') ? c.text.substr(1) : c.text);
    EXPECT_EQ(formula_to_text(*tree), expected.empty() ? plain : std::string(expected)) << c.text;
  }
}

TEST(Parser, UnionAndLocalizedOptions) {
  EXPECT_EQ(parse_outcome("A1,B1"), "error: unexpected `,` @2");
  EXPECT_EQ(parse_outcome("A1,B1", false, true), "Union(Ref(A1), Ref(B1))");
  EXPECT_EQ(parse_formula_union("A1,B1").has_value(), true);
  EXPECT_EQ(parse_formula_plain("A1,B1").has_value(), false);
  EXPECT_EQ(parse_outcome("SUMA(1,5;A1)", true), "Call SUMA(1.5, Ref(A1))");
  EXPECT_EQ(parse_outcome("{VERDADERO;falso}", true), "Array[[TRUE], [FALSE]]");
  EXPECT_EQ(parse_outcome("{VERDADERO}"),
            "error: array constants may only contain constants, found Word(\"VERDADERO\") @10");
  EXPECT_EQ(parse_outcome("{1\\2;3\\4}", true), "Array[[1, 2], [3, 4]]");
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string call_with_args(std::size_t n) { return "F(" + repeat("1,", n - 1) + "1)"; }

TEST(Parser, LimitsAndMessages) {
  struct Case {
    std::string text;
    std::string outcome;  // "ok" or "error: message @position"
  };
  const Case cases[] = {
      {repeat("(", 255) + "1" + repeat(")", 255), "ok"},
      {repeat("(", 256) + "1" + repeat(")", 256), "error: formula is nested too deeply @256"},
      {repeat("-", 255) + "1", "ok"},
      {repeat("-", 256) + "1", "error: formula is nested too deeply @256"},
      {"1" + repeat("%", 255), "ok"},
      {"1" + repeat("%", 256), "error: formula is nested too deeply @256"},
      {call_with_args(255), "ok"},
      {call_with_args(256), "error: too many arguments @514"},
      {"=" + repeat("1+", 4095) + "11", "ok"},
      {"=" + repeat("1+", 4095) + "111", "error: formula is longer than 8192 characters @0"},
      {repeat("é", 8192), "ok"},  // the limit counts characters, not bytes
      {"Sheet1!#N/A", "error: expected a reference after the sheet name, found Error(NA) @11"},
      {"Jan:Mar!Total", "error: invalid 3-D reference @13"},
      {"0:5", "error: unexpected `0` @1"},
      {"{1,2;3}", "error: array rows must have the same length @7"},
      {"{1,A1}", "error: array constants may only contain constants, found Word(\"A1\") @5"},
      {"{}", "error: array constants may only contain constants, found RBrace @2"},
      {"{1,}", "error: array constants may only contain constants, found RBrace @4"},
      {"{-A1}", "error: expected a number in array, found Word(\"A1\") @4"},
      {"{1 2}", "error: expected `,`, `;` or `}`, found Number(2.0) @4"},
      {"1+", "error: unexpected end of formula @0"},
      {"(1", "error: expected `)`, found end of formula @2"},
      {"F(1 2)", "error: expected `,` or `)`, found Number(2.0) @5"},
      {"1)", "error: unexpected `)` @1"},
      {"*2", "error: unexpected Op(\"*\") @1"},
      {"Sales[[A],[B],[C]]", "error: a structured reference names at most two columns @5"},
      {"[[A]x[B]]+1", "error: unexpected `x` in structured reference @9"},
      {"'Jan'", "error: expected ! after sheet name @5"},
  };
  for (const auto& c : cases) {
    auto tree = parse_formula(c.text);
    std::string got =
        tree ? "ok"
             : "error: " + tree.error().message + " @" + std::to_string(tree.error().position);
    EXPECT_EQ(got, c.outcome) << c.text.substr(0, 40);
  }
}

TEST(Parser, NormalizeFunctionName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"sum", "SUM"},
      {"_xlfn.XLOOKUP", "XLOOKUP"},
      {"_xlfn._xlws.SORT", "SORT"},
      {"_xlws.filter", "FILTER"},
      {"_xludf.myFunc", "_xludf.MYFUNC"},
      {"_xlfn.", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_function_name(in), out) << in;
}

}  // namespace
}  // namespace tabulorix::formula
