#include "tabulorix/core/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tabulorix::core {
namespace {

constexpr Ordering L = Ordering::Less, E = Ordering::Equal, G = Ordering::Greater;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }
Value err(ErrorKind k) { return Value::error(k); }

TEST(CompareValuesTest, Matrix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Value arr1 = array_value(array_single(num(1)));
  const Value arr2 = array_value(array_row({txt("z"), num(9)}));
  struct Case {
    Value a, b;
    Ordering want;
  };
  const Case cases[] = {
      // Empty behaves as 0, "" or FALSE against those kinds, and ranks after errors otherwise.
      {Value(), Value(), E},
      {Value(), num(0), E},
      {Value(), txt(""), E},
      {Value(), Value::boolean(false), E},
      {Value(), num(-1), G},
      {Value(), num(1e-300), L},
      {Value(), txt("a"), L},
      {Value(), Value::boolean(true), L},
      {err(ErrorKind::NA), Value(), L},
      {Value(), arr1, L},
      // Different kinds by rank.
      {num(1), txt("1"), L},
      {txt("z"), Value::boolean(true), L},
      {Value::boolean(true), err(ErrorKind::Null), L},
      {arr1, err(ErrorKind::Timeout), G},
      // Numbers at 15 significant digits; NaN equals every number.
      {num(0.1 + 0.2), num(0.3), E},
      {num(1), num(1 + 1e-12), L},
      {num(1), num(1 + 1e-15), E},
      {num(-2), num(1), L},
      {num(nan), num(5), E},
      {num(std::numeric_limits<double>::infinity()), num(1e308), G},
      // Texts caseless; bools; errors by order number; arrays always equal.
      {txt("apple"), txt("APPLE"), E},
      {Value::boolean(false), Value::boolean(true), L},
      {err(ErrorKind::Blocked), err(ErrorKind::Calc), L},
      {err(ErrorKind::Blocked), err(ErrorKind::Spill), G},
      {err(ErrorKind::Null), err(ErrorKind::Div0), L},
      {err(ErrorKind::Circ), err(ErrorKind::Python), L},
      {arr1, arr2, E},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(compare_values(c.a, c.b), c.want) << "case " << i;
    EXPECT_EQ(compare_values(c.b, c.a), static_cast<Ordering>(-static_cast<int>(c.want)))
        << "case " << i << " reversed";
  }
}

TEST(CompareTextCiTest, Levels) {
  const std::string shy = "co\u00ADop";               // soft hyphen: ignorable at levels 1 and 2
  const std::string arabic_digits = "x\u0661\u0662";  // x + Arabic-Indic 1 2
  const std::string ext_digits = "x\u06F1\u06F2";     // Extended Arabic-Indic 1 2
  const std::string fatha = "\u0628\u064E";           // beh + fatha (weight 31)
  const std::string damma = "\u0628\u064F";           // beh + damma (weight 32)
  struct Case {
    std::string a, b;
    Ordering want;
  };
  const Case cases[] = {
      {"apple", "APPLE", E},
      {"a", "B", L},
      {"abc", "abcd", L},
      {"_", "a", L},
      {"", "", E},
      {"\u00C9t\u00C9", "\u00E9t\u00E9", E},  // ÉtÉ / été
      {"\u0391\u0392", "\u03B1\u03B3", L},    // ΑΒ < αγ
      {"\u03A3", "\u03C3", E},                // capital sigma maps to σ, not ς
      {"\u0130", "i\u0307", E},               // İ maps to i + combining dot
      // Soft hyphen: equal at levels 1 and 2, decided at level 3 (U+00AD sorts before 'o').
      {shy, "coop", G},
      {"cop", shy, G},  // level 1 decides before the hyphen matters
      // Digit variants: equal at level 1, ordered by variant at level 2.
      {"x12", arabic_digits, L},
      {arabic_digits, ext_digits, L},
      {"x13", arabic_digits, G},
      // Arabic marks: ignored at level 1, ordered by weight at level 2.
      {"\u0628", fatha, L},
      {fatha, damma, L},
      {fatha + "\u0629", "\u0628\u0629", G},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(compare_text_ci(c.a, c.b), c.want) << "case " << i;
    EXPECT_EQ(compare_text_ci(c.b, c.a), static_cast<Ordering>(-static_cast<int>(c.want)))
        << "case " << i << " reversed";
  }
}

// compare_values is not a strict weak order (NaN equals every number), so sorts keyed by it must
// be stable sorts; under the sanitizers this also checks they stay in bounds.
TEST(CompareValuesTest, StableSortWithNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Value> v;
  for (int i = 0; i < 300; ++i) {
    switch (i % 6) {
      case 0:
        v.push_back(num(nan));
        break;
      case 1:
        v.push_back(num(300 - i));
        break;
      case 2:
        v.push_back(txt(i % 4 ? "b" : "A"));
        break;
      case 3:
        v.push_back(num(-i));
        break;
      case 4:
        v.push_back(err(i % 4 ? ErrorKind::Calc : ErrorKind::Blocked));
        break;
      default:
        v.push_back(Value::boolean(i % 4 != 0));
        break;
    }
  }
  std::stable_sort(v.begin(), v.end(), [](const Value& a, const Value& b) {
    return compare_values(a, b) == Ordering::Less;
  });
  // Kinds come out in rank order.
  auto rank = [](const Value& x) {
    switch (x.kind()) {
      case ValueKind::Number:
        return 0;
      case ValueKind::Text:
        return 1;
      case ValueKind::Bool:
        return 2;
      default:
        return 3;
    }
  };
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(),
                             [&](const Value& a, const Value& b) { return rank(a) < rank(b); }));
  // Past the numbers (where NaN makes any order acceptable) the order is total again.
  auto first_non_number =
      std::find_if(v.begin(), v.end(), [](const Value& x) { return !x.is_number(); });
  EXPECT_TRUE(std::is_sorted(first_non_number, v.end(), [](const Value& a, const Value& b) {
    return compare_values(a, b) == Ordering::Less;
  }));
  EXPECT_EQ(v.size(), 300u);
}

}  // namespace
}  // namespace tabulorix::core
