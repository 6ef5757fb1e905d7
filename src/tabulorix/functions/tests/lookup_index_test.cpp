// The exact-match index against the plain scan: generated vectors of every kind of element, with
// repeats, letter case, non-ASCII texts, -0, NaN and blanks past the data, searched as rows,
// columns and whole arrays below and above the size the index starts at, through evictions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/lookup/exact_index.h"
#include "tabulorix/functions/lookup/search.h"

namespace tabulorix::functions {
namespace {

using core::Value;

Value random_element(std::mt19937_64& rng) {
  static const char* const kTexts[] = {"a", "A",      "b",   "B*",  "b?", "~x", "é",
                                       "É", "straße", "abc", "ABC", "",   " a", "1"};
  switch (rng() % 9) {
    case 0:
    case 1:
    case 2:
      return Value::number(double(rng() % 40) - 20);
    case 3:
      return Value::number(rng() % 2 ? -0.0 : 0.5);
    case 4:
    case 5:
      return Value::text(kTexts[rng() % std::size(kTexts)]);
    case 6:
      return Value::boolean(rng() % 2);
    case 7:
      return Value::error(core::ErrorKind::NA);
    default:
      return rng() % 4 ? Value() : Value::number(std::nan(""));
  }
}

TEST(LookupIndex, AnswersAsTheScanDoes) {
  std::mt19937_64 rng(20261217);
  std::size_t indexed = 0;
  for (int round = 0; round < 60; ++round) {
    const std::size_t rows = std::size_t{1} << (rng() % 11);  // 1 … 1024
    const std::size_t cols = 1 + rng() % 3;
    const bool ascii_only = rng() % 2;
    std::vector<Value> data;
    for (std::size_t i = 0; i < rows * cols; ++i) {
      Value v = random_element(rng);
      if (ascii_only && v.is_text() && !std::string_view(v.as_text()).empty() &&
          static_cast<unsigned char>(v.as_text()[0]) >= 0x80) {
        v = Value::text("q");
      }
      data.push_back(std::move(v));
    }
    // Leave out the last elements now and then: positions past the data read as Empty.
    if (rng() % 3 == 0 && data.size() > 1) data.resize(data.size() - 1);
    core::Array a{rows, cols, std::move(data)};
    const base::Arc<core::Array> array = base::make_arc<core::Array>(std::move(a));
    const LookupVector vectors[] = {LookupVector::column(*array, cols - 1),
                                    LookupVector::row(*array, rows - 1), LookupVector::all(*array)};
    for (int probe = 0; probe < 40; ++probe) {
      const Value value = random_element(rng);
      if (value.is_error() || value.is_empty()) continue;
      for (const LookupVector& vector : vectors) {
        const auto want = exact_search(value, vector);
        std::optional<std::size_t> want_literal;
        for (std::size_t i = 0; i < vector.size && !want_literal; ++i)
          if (lookup_values_equal(value, vector[i], false)) want_literal = i;
        // The first search registers the vector, the second builds the index.
        for (int again = 0; again < 3; ++again) {
          EXPECT_EQ(exact_search(value, vector, &array), want)
              << "round " << round << " size " << vector.size;
          auto flexible = flexible_search(value, vector, 0, 1, &array);
          ASSERT_TRUE(flexible);
          EXPECT_EQ(*flexible, want_literal);
        }
        indexed += vector.size >= kMinIndexedLookup;
      }
    }
  }
  EXPECT_GT(indexed, 100u);  // the index was reached
  clear_lookup_indexes();
}

TEST(LookupIndex, WildcardsAndLiteralModesBypassIt) {
  std::vector<Value> data;
  for (int i = 0; i < 600; ++i) data.push_back(Value::text("row" + std::to_string(i)));
  data[300] = Value::text("B*");
  data[400] = Value::text("BX");
  const auto array = base::make_arc<core::Array>(core::Array{600, 1, std::move(data)});
  const LookupVector vector = LookupVector::all(*array);
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(exact_search(Value::text("b*"), vector, &array), std::optional<std::size_t>(300));
    EXPECT_EQ(exact_search(Value::text("row1?"), vector, &array), std::optional<std::size_t>(10));
    // XMATCH mode 0 compares the pattern literally, mode 2 as a pattern.
    EXPECT_EQ(*flexible_search(Value::text("b*"), vector, 0, 1, &array),
              std::optional<std::size_t>(300));
    EXPECT_EQ(*flexible_search(Value::text("?x"), vector, 0, 1, &array), std::nullopt);
    EXPECT_EQ(*flexible_search(Value::text("?x"), vector, 2, 1, &array),
              std::optional<std::size_t>(400));
  }
  clear_lookup_indexes();
}

}  // namespace
}  // namespace tabulorix::functions
