// The dynamic-array and database catalogues as the registry receives them, and the family's
// kernels with contracts of their own: rows_to_array, the distinctness key (with its ASCII fast
// path against full lower-casing) and the database work bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/database/database_select.h"
#include "tabulorix/functions/dynamic/array_ops.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

using core::Value;

TEST(DynamicCatalogue, OrderKindsAndVolatility) {
  const std::vector<FunctionDef> records = dynamic_array_function_specs();
  std::string names;
  for (const auto& r : records) names += std::string(r.name) + " ";
  EXPECT_EQ(names,
            "FILTER SORT SORTBY UNIQUE SEQUENCE RANDARRAY VSTACK HSTACK TOROW TOCOL WRAPROWS "
            "WRAPCOLS TAKE DROP CHOOSEROWS CHOOSECOLS EXPAND GROUPBY PIVOTBY ");
  for (const auto& r : records) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.arg_kinds, std::vector<std::uint8_t>{kWhole});
    EXPECT_TRUE(r.range_refused.empty());
    EXPECT_EQ(r.is_volatile, r.name == "RANDARRAY");
    const bool math = r.name == "SEQUENCE" || r.name == "RANDARRAY";
    EXPECT_EQ(r.category, math ? FunctionCategory::MathTrig : FunctionCategory::Lookup);
    EXPECT_NE(r.implementation, nullptr);
    EXPECT_TRUE(r.syntax.starts_with(std::string(r.name) + "("));
  }
  EXPECT_EQ(lookup_function("PIVOTBY")->min_args, 4u);
  EXPECT_EQ(lookup_function("PIVOTBY")->max_args, 11u);
  EXPECT_EQ(lookup_function("SORTBY")->max_args, kUnboundedArgs);
  EXPECT_EQ(lookup_function("RANDARRAY")->min_args, 0u);
}

TEST(DatabaseCatalogue, TwelveRecordsOfThreeWholeArguments) {
  const std::vector<FunctionDef> records = database_function_specs();
  std::string names;
  for (const auto& r : records) {
    names += std::string(r.name) + " ";
    EXPECT_EQ(r.min_args, 3u);
    EXPECT_EQ(r.max_args, 3u);
    EXPECT_EQ(r.arg_kinds, std::vector<std::uint8_t>{kWhole});
    EXPECT_EQ(r.category, FunctionCategory::Database);
    EXPECT_FALSE(r.is_volatile);
  }
  EXPECT_EQ(names,
            "DSUM DAVERAGE DCOUNT DCOUNTA DGET DMAX DMIN DPRODUCT DSTDEV DSTDEVP DVAR DVARP ");
}

TEST(RowsToArray, PadsShortRowsAndRefusesNothing) {
  const Value na = Value::error(core::ErrorKind::NA);
  std::vector<dynamic::Row> rows = {{Value::number(1), Value::number(2)},
                                    {},
                                    {Value::number(3), Value::number(4), Value::number(5)}};
  ScalarResult r = dynamic::rows_to_array(std::move(rows), na);
  const Value& v = std::get<Value>(r);
  ASSERT_TRUE(v.is_array());
  const core::Array& a = v.as_array();
  ASSERT_EQ(a.rows, 3u);
  ASSERT_EQ(a.cols, 3u);
  EXPECT_TRUE(a.at(0, 2)->is_error());
  for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(a.at(1, c)->is_error());
  EXPECT_EQ(a.at(2, 2)->as_number(), 5);

  ScalarResult empty = dynamic::rows_to_array({{}, {}}, na);
  EXPECT_EQ(std::get<ErrorMarker>(empty).kind, core::ErrorKind::Calc);
  ScalarResult none = dynamic::rows_to_array({}, na);
  EXPECT_EQ(std::get<ErrorMarker>(none).kind, core::ErrorKind::Calc);
}

std::string key(std::initializer_list<Value> values) {
  std::vector<Value> v(values);
  return dynamic::row_key_text(v);
}

TEST(RowKeyText, KindsBitsAndCase) {
  EXPECT_EQ(key({Value::number(1)}), "20:n4607182418800017408");
  EXPECT_EQ(key({Value::text("AbC"), Value::boolean(true), Value()}), "4:tabc5:btrue1:e");
  EXPECT_EQ(key({Value::error(core::ErrorKind::Calc)}), "3:x14");
  EXPECT_NE(key({Value::number(1)}), key({Value::text("1")}));
  EXPECT_NE(key({Value::number(1)}), key({Value::boolean(true)}));
  EXPECT_EQ(key({Value::text("ÀBC")}), key({Value::text("àbc")}));
  EXPECT_NE(key({Value::number(0.1 + 0.2)}), key({Value::number(0.3)}));
  EXPECT_EQ(key({Value::number(-0.0)}), key({Value::number(0.0)}));
  // The length prefix keeps ("ab", "c") apart from ("a", "bc").
  EXPECT_NE(key({Value::text("ab"), Value::text("c")}), key({Value::text("a"), Value::text("bc")}));
  core::Array nested = core::array_single(Value::text("X"));
  EXPECT_EQ(key({Value::array(std::move(nested))}), key({Value::text("x")}));
}

TEST(RowKeyText, AsciiLoweringMatchesFullLowerCasing) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 127);
  std::uniform_int_distribution<int> extra(0, 3);
  const char* const non_ascii[] = {"É", "ß", "İ", "Σ"};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    const int n = length(rng);
    for (int k = 0; k < n; ++k) text += static_cast<char>(byte(rng));
    // Every fourth text leaves the ASCII path.
    if (i % 4 == 0) text += non_ascii[extra(rng)];
    const std::string lowered = base::to_lower(text);
    const std::string want = std::to_string(lowered.size() + 1) + ":t" + lowered;
    ASSERT_EQ(key({Value::text(text)}), want) << text;
  }
}

// Small random cells of every kind, with near-equal numbers, case variants and repeats.
Value random_cell(std::mt19937& rng) {
  static const char* const kTexts[] = {"a", "A", "b", "", "É", "é", "ab", "1"};
  static const double kNumbers[] = {0.0, -0.0, 1.0,   0.1 + 0.2,
                                    0.3, -2.5, 1e300, 1.0000000000000002};
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:
      return Value();
    case 1:
      return Value::text(kTexts[std::uniform_int_distribution<int>(0, 7)(rng)]);
    case 2:
      return Value::boolean(std::uniform_int_distribution<int>(0, 1)(rng) != 0);
    case 3:
      return Value::error(std::uniform_int_distribution<int>(0, 1)(rng) ? core::ErrorKind::NA
                                                                        : core::ErrorKind::Div0);
    default:
      return Value::number(kNumbers[std::uniform_int_distribution<int>(0, 7)(rng)]);
  }
}

core::Array random_array(std::mt19937& rng, std::size_t rows, std::size_t cols) {
  std::vector<Value> v;
  for (std::size_t i = 0; i < rows * cols; ++i) v.push_back(random_cell(rng));
  return *core::array_from_values(rows, cols, std::move(v));
}

TEST(SortedRowOrder, MatchesThePlainStableSort) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const std::size_t rows = std::uniform_int_distribution<std::size_t>(1, 60)(rng);
    const std::size_t cols = std::uniform_int_distribution<std::size_t>(1, 3)(rng);
    const core::Array keys = random_array(rng, rows, cols);
    std::vector<dynamic::SortKey> by;
    const int n = std::uniform_int_distribution<int>(1, 3)(rng);
    // Columns up to one past the last reach the skipped-key path.
    for (int k = 0; k < n; ++k)
      by.push_back({std::uniform_int_distribution<std::size_t>(0, cols)(rng),
                    std::uniform_int_distribution<int>(0, 1)(rng) != 0});
    std::vector<std::uint32_t> plain(rows);
    for (std::uint32_t r = 0; r < rows; ++r) plain[r] = r;
    std::stable_sort(plain.begin(), plain.end(), [&](std::uint32_t a, std::uint32_t b) {
      return dynamic::compare_sort_keys(dynamic::row_view(keys, a), dynamic::row_view(keys, b), by);
    });
    ASSERT_EQ(dynamic::sorted_row_order(keys, by), plain) << "round " << round;
  }
}

TEST(RowIdentity, EqualExactlyWhenTheKeyTextsAre) {
  std::mt19937 rng(13);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t cols = std::uniform_int_distribution<std::size_t>(1, 3)(rng);
    const core::Array a = random_array(rng, 1, cols);
    const core::Array b = random_array(rng, 1, cols);
    std::string ia, ib;
    dynamic::append_row_identity(ia, a.data);
    dynamic::append_row_identity(ib, b.data);
    ASSERT_EQ(ia == ib, dynamic::row_key_text(a.data) == dynamic::row_key_text(b.data))
        << dynamic::row_key_text(a.data) << " / " << dynamic::row_key_text(b.data);
  }
}

TEST(DatabaseSelect, WorkBoundRefusesBeforeTesting) {
  constexpr std::size_t kRecords = 1'000'000;
  std::vector<Value> db;
  db.reserve(kRecords + 1);
  db.push_back(Value::text("x"));
  for (std::size_t i = 0; i < kRecords; ++i) db.push_back(Value::number(double(i)));
  const Value database = Value::array(*core::array_from_values(kRecords + 1, 1, std::move(db)));
  // One criteria row of `n` conditions on the field; each record fails at the first.
  auto criteria_of = [](std::size_t n) {
    std::vector<Value> c(n, Value::text("x"));
    c.insert(c.end(), n, Value::number(-1));
    return Value::array(*core::array_from_values(2, n, std::move(c)));
  };
  PlainCallContext context;
  std::vector<FunctionArg> args = {{database}, {Value::text("x")}, {criteria_of(501)}};
  auto refused = database_select(args, 3, context);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), core::ErrorKind::Num);
  // 1,000,000 records × 500 conditions is exactly the bound.
  args[2] = {criteria_of(500)};
  auto allowed = database_select(args, 3, context);
  ASSERT_TRUE(allowed);
  EXPECT_TRUE(allowed->records.empty());
}

}  // namespace
}  // namespace tabulorix::functions
