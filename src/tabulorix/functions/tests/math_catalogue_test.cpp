// The math catalogue as the registry receives it: record order, categories, volatility, the
// names that share an implementation, and the range refusal the registry adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

constexpr std::string_view kOrder =
    "SUM PERCENTOF SUMSQ SUMPRODUCT SUMX2MY2 SUMX2PY2 SUMXMY2 PRODUCT ROUND ROUNDUP ROUNDDOWN "
    "MROUND CEILING ECMA.CEILING CEILING.MATH CEILING.PRECISE ISO.CEILING FLOOR FLOOR.MATH "
    "FLOOR.PRECISE INT TRUNC MOD QUOTIENT ABS SIGN SQRT SQRTPI POWER EXP LN LOG LOG10 PI RAND "
    "RANDBETWEEN FACT FACTDOUBLE COMBIN COMBINA PERMUT PERMUTATIONA GCD LCM EVEN ODD SIN COS TAN "
    "ASIN ACOS ATAN ATAN2 SINH COSH TANH ASINH ACOSH ATANH COT COTH CSC CSCH SEC SECH ACOT ACOTH "
    "DEGREES RADIANS ROMAN ARABIC BASE DECIMAL MMULT MDETERM MINVERSE MUNIT SERIESSUM MULTINOMIAL "
    "SUMIF SUMIFS COUNTIF COUNTIFS AVERAGEIF AVERAGEIFS MAXIFS MINIFS";

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    const auto space = s.find(' ');
    out.push_back(s.substr(0, space));
    s = space == s.npos ? std::string_view{} : s.substr(space + 1);
  }
  return out;
}

const FunctionDef& find(const std::vector<FunctionDef>& specs, std::string_view name) {
  return *std::find_if(specs.begin(), specs.end(),
                       [&](const FunctionDef& s) { return s.name == name; });
}

std::string kind_letters(const FunctionDef& s) {
  std::string out;
  for (auto k : s.arg_kinds) out += k == kScalar ? 's' : 'a';
  return out;
}

TEST(MathCatalogue, OrderCategoriesAndVolatility) {
  const std::vector<FunctionDef> specs = math_function_specs();
  std::vector<std::string_view> names;
  for (const auto& s : specs) names.push_back(s.name);
  EXPECT_EQ(names, words(kOrder));
  ASSERT_EQ(specs.size(), 87u);

  const auto compat = words("CEILING ECMA.CEILING FLOOR");
  const auto stat =
      words("PERMUT PERMUTATIONA COUNTIF COUNTIFS AVERAGEIF AVERAGEIFS MAXIFS MINIFS");
  for (const auto& s : specs) {
    FunctionCategory want = FunctionCategory::MathTrig;
    if (std::find(compat.begin(), compat.end(), s.name) != compat.end())
      want = FunctionCategory::Compatibility;
    if (std::find(stat.begin(), stat.end(), s.name) != stat.end())
      want = FunctionCategory::Statistical;
    EXPECT_EQ(s.category, want) << s.name;
    EXPECT_EQ(s.is_volatile, s.name == "RAND" || s.name == "RANDBETWEEN") << s.name;
    EXPECT_TRUE(s.range_refused.empty()) << s.name;
    EXPECT_FALSE(s.arg_kinds.empty()) << s.name;
    EXPECT_NE(s.implementation, nullptr) << s.name;
    EXPECT_TRUE(s.syntax.starts_with(std::string(s.name) + "(")) << s.name;
  }
}

TEST(MathCatalogue, KindsCountsAndSharedImplementations) {
  const std::vector<FunctionDef> specs = math_function_specs();
  EXPECT_EQ(kind_letters(find(specs, "SUMIF")), "asa");
  EXPECT_EQ(kind_letters(find(specs, "SERIESSUM")), "sssa");
  const std::string ifs = kind_letters(find(specs, "SUMIFS"));
  ASSERT_EQ(ifs.size(), 256u);
  EXPECT_EQ(ifs.substr(0, 5), "aasas");
  EXPECT_EQ(ifs.back(), 'a');
  const std::string countifs = kind_letters(find(specs, "COUNTIFS"));
  ASSERT_EQ(countifs.size(), 256u);
  EXPECT_EQ(countifs.substr(0, 4), "asas");
  EXPECT_EQ(countifs.back(), 's');
  EXPECT_EQ(kind_letters(find(specs, "AVERAGEIFS")), ifs);

  EXPECT_EQ(find(specs, "PI").max_args, 0u);
  EXPECT_EQ(find(specs, "RAND").max_args, 0u);
  EXPECT_EQ(find(specs, "SUMIFS").min_args, 3u);
  EXPECT_EQ(find(specs, "SUMIFS").max_args, kUnboundedArgs);
  EXPECT_EQ(find(specs, "TRUNC").min_args, 1u);

  for (auto [a, b] : {std::pair{"ROUNDDOWN", "TRUNC"},
                      {"CEILING", "ECMA.CEILING"},
                      {"CEILING.PRECISE", "ISO.CEILING"}}) {
    EXPECT_EQ(find(specs, a).implementation, find(specs, b).implementation) << a;
  }
  EXPECT_NE(find(specs, "ROUNDUP").implementation, find(specs, "ROUNDDOWN").implementation);
  EXPECT_EQ(find(specs, "ISO.CEILING").description, find(specs, "CEILING.PRECISE").description);
  EXPECT_NE(find(specs, "TRUNC").description, find(specs, "ROUNDDOWN").description);
}

TEST(MathCatalogue, RegistryRefusesRangesWhereListed) {
  const FunctionRegistry& reg = function_registry();
  for (std::string_view name : {"QUOTIENT", "MROUND", "FACTDOUBLE", "SQRTPI", "RANDBETWEEN"}) {
    const FunctionDef* s = reg.find_exact(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->range_refused, std::vector<std::uint8_t>{1}) << name;
  }
  EXPECT_EQ(reg.find_exact("SERIESSUM")->range_refused, (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_TRUE(reg.find_exact("SUM")->range_refused.empty());
  EXPECT_EQ(reg.specs().front().name, "SUM");
}

}  // namespace
}  // namespace tabulorix::functions
