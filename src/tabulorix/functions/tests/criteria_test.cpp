#include "tabulorix/functions/criteria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulorix::functions {
namespace {

using core::ErrorKind;
using core::Value;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }
Value err(ErrorKind k) { return Value::error(k); }
Value boolean(bool b) { return Value::boolean(b); }
// A 1 × 1 array whose only element is itself an array.
Value nested_array() {
  return core::array_value(core::array_single(core::array_value(core::array_single(num(1)))));
}

TEST(CriteriaTest, MatchesByCriterionText) {
  struct Case {
    std::string criterion;
    Value value;
    bool want;
  };
  const Case cases[] = {
      // Ordering operators never read texts as numbers, and skip empty cells.
      {">=10", num(10), true},
      {">=10", num(11), true},
      {">=10", num(9), false},
      {">=10", txt("10"), false},
      {">=10", Value(), false},
      {"<10", txt("5"), false},
      // Equality reads a numeric text; "not equal" accepts other kinds.
      {"10", num(10), true},
      {"10", txt("10"), true},
      {"10", txt(" 10 "), true},
      {"<>10", Value(), true},
      {"<>10", txt("10"), false},
      {"<>10", boolean(true), true},
      {" 10 ", num(10), true},
      {"=3/15/2024", num(45366), true},
      {"50%", num(0.5), true},
      {"=0.3", num(0.1 + 0.2), true},
      {"=0.3", num(0.30000000001), false},
      {">0.3", num(0.1 + 0.2), false},
      {"=1000000000000000", num(1000000000000001), true},
      {"<1000000000000000", num(999999999999999), true},
      // Lone operators and the empty criterion.
      {"=", Value(), true},
      {"=", txt(""), false},
      {"=", num(0), false},
      {"<>", Value(), false},
      {"<>", txt(""), true},
      {"<>", num(0), true},
      {">", txt("a"), true},
      {">", txt(""), false},
      {">", num(5), false},
      {">=", txt("a"), true},
      {"<", txt("a"), false},
      {"<", Value(), false},
      {"", Value(), true},
      {"", txt(""), true},
      {"", num(0), false},
      {"", txt(" "), false},
      // Wildcards under equality, caseless.
      {"a*", txt("Apple"), true},
      {"a*", txt("a"), true},
      {"a*", txt("banana"), false},
      {"a*", num(1), false},
      {"?b", txt("ab"), true},
      {"?b", txt("Ab"), true},
      {"?b", txt("b"), false},
      {"~*", txt("*"), true},
      {"~*", txt("a"), false},
      {"a~", txt("a~"), true},
      {"a~", txt("a"), false},
      {"<>a*", txt("apple"), false},
      {"<>a*", txt("b"), true},
      {"<>a*", num(5), true},
      {"ÄB?", txt("äbé"), true},
      {"Σ*", txt("σα"), true},
      {"x ", txt("x"), false},
      // Ordering texts compare caselessly, without wildcards.
      {">=b", txt("B"), true},
      {">=b", txt("c"), true},
      {">=b", txt("a"), false},
      {">=b", num(5), false},
      {"<=a*", txt("a*"), true},
      {"<=a*", txt("ab"), false},
      // Logical and error operands.
      {"TRUE", boolean(true), true},
      {"true", boolean(true), true},
      {"TRUE", txt("TRUE"), false},
      {">FALSE", boolean(true), true},
      {"<>TRUE", num(1), true},
      {"#N/A", err(ErrorKind::NA), true},
      {"#n/a", err(ErrorKind::NA), true},
      {"#N/A", txt("#N/A"), false},
      {">#DIV/0!", err(ErrorKind::Value), true},
      {">#DIV/0!", err(ErrorKind::Null), false},
      {"<#CALC!", err(ErrorKind::Blocked), true},
      {">#DIV/0!", num(5), false},
      {"<>#N/A", num(5), true},
      // Arrays count as their first element; an array inside an array only meets "not equal".
      {"5", core::array_value(core::array_row({num(5), num(6)})), true},
      {"<>1", nested_array(), true},
      {"1", nested_array(), false},
      {"<>", nested_array(), true},
      {"", nested_array(), false},
      {">", nested_array(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(criteria_matches(parse_criteria_text(c.criterion), c.value), c.want)
        << "criterion \"" << c.criterion << "\" value " << core::value_display_text(c.value);
  }
}

TEST(CriteriaTest, ParsesOperatorAndOperand) {
  struct Case {
    std::string text;
    Criteria want;
  };
  using Op = CriteriaOp;
  using O = CriteriaOperand;
  const Case cases[] = {
      {"", Criteria::empty_text()},
      {"<>", Criteria::comparison(Op::Ne, O::blank())},
      {"<=", Criteria::comparison(Op::Le, O::blank())},
      {">= 1,000 ", Criteria::comparison(Op::Ge, O::of_number(1000))},
      {"=>5", Criteria::comparison(Op::Eq, O::of_text(">5"))},
      {"<FALSE", Criteria::comparison(Op::Lt, O::of_bool(false))},
      {"= TRUE", Criteria::comparison(Op::Eq, O::of_text(" TRUE"))},
      {"=#ref!", Criteria::comparison(Op::Eq, O::of_error(ErrorKind::Ref))},
      {"<> x ", Criteria::comparison(Op::Ne, O::of_text(" x "))},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_criteria_text(c.text), c.want) << c.text;
}

TEST(CriteriaTest, FromValue) {
  // Empty, and an empty array, are the number 0, which does not match an empty cell.
  for (const Value& v : {Value(), num(0)}) {
    const auto c = criteria_from_value(v);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(0)));
    EXPECT_FALSE(criteria_matches(*c, Value()));
    EXPECT_TRUE(criteria_matches(*c, num(0)));
  }
  EXPECT_EQ(criteria_from_value(nested_array()),
            Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_number(1)));
  EXPECT_EQ(criteria_from_value(err(ErrorKind::Div0)),
            Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_error(ErrorKind::Div0)));
  EXPECT_EQ(criteria_from_value(txt(">=10")),
            Criteria::comparison(CriteriaOp::Ge, CriteriaOperand::of_number(10)));
}

TEST(CriteriaTest, OverLongText) {
  const std::string a255(255, 'a');
  const std::string a256(256, 'a');
  EXPECT_EQ(criteria_from_value(txt(a256)), std::unexpected(ErrorKind::Value));
  EXPECT_TRUE(criteria_from_value(txt(a255)).has_value());
  // 255 characters of two bytes each still fit.
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += "é";
  EXPECT_TRUE(criteria_from_value(txt(e255)).has_value());

  const Criteria cut = criteria_from_value_truncating(txt(a256));
  EXPECT_TRUE(criteria_matches(cut, txt(a255)));
  EXPECT_FALSE(criteria_matches(cut, txt(a256)));

  // A cut through a surrogate pair keeps the operator and takes the rest literally.
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const std::string a253(253, 'a');
  EXPECT_EQ(criteria_from_value_truncating(txt(">" + a253 + emoji)),
            Criteria::comparison(CriteriaOp::Gt, CriteriaOperand::of_cut_text(a253)));
  const Criteria eq_cut = criteria_from_value_truncating(txt("a" + a253 + emoji));
  EXPECT_EQ(eq_cut, Criteria::comparison(CriteriaOp::Eq, CriteriaOperand::of_cut_text("a" + a253)));
  EXPECT_FALSE(criteria_matches(eq_cut, txt("a" + a253)));

  struct Case {
    CriteriaOp op;
    Value value;
    bool want;
  };
  const Case cut_cases[] = {
      {CriteriaOp::Ne, num(1), true},     {CriteriaOp::Lt, txt("A"), true},
      {CriteriaOp::Le, txt("b"), false},  {CriteriaOp::Lt, txt(a253), true},
      {CriteriaOp::Gt, txt(a253), false}, {CriteriaOp::Ge, txt("B"), true},
      {CriteriaOp::Gt, num(1), false},
  };
  for (const Case& c : cut_cases) {
    EXPECT_EQ(
        criteria_matches(Criteria::comparison(c.op, CriteriaOperand::of_cut_text(a253)), c.value),
        c.want)
        << static_cast<int>(c.op) << " " << core::value_display_text(c.value);
  }
}

TEST(CriteriaTest, LookupValuesEqual) {
  const Value arr = core::array_value(core::array_single(num(1)));
  struct Case {
    Value a, b;
    bool wildcards;
    bool want;
  };
  const Case cases[] = {
      {num(1), num(1), false, true},
      {num(0.1 + 0.2), num(0.3), false, false},
      {num(1), txt("1"), false, false},
      {txt("ABC"), txt("abc"), false, true},
      {txt("a*"), txt("abc"), false, false},
      {txt("a*"), txt("abc"), true, true},
      {txt("a*"), txt("a*"), false, true},
      {boolean(true), boolean(true), false, true},
      {boolean(true), num(1), false, false},
      {err(ErrorKind::NA), err(ErrorKind::NA), false, true},
      {err(ErrorKind::NA), err(ErrorKind::Ref), false, false},
      {Value(), Value(), false, true},
      {Value(), num(0), false, false},
      {arr, arr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookup_values_equal(c.a, c.b, c.wildcards), c.want)
        << core::value_display_text(c.a) << " vs " << core::value_display_text(c.b);
  }
}

}  // namespace
}  // namespace tabulorix::functions
