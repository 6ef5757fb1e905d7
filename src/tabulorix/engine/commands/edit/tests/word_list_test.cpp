#include "tabulorix/engine/commands/edit/word_list.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"
#include "tabulorix/engine/commands/edit/values_or_list.h"

namespace tabulorix::engine {
namespace {

std::string data(std::string_view name) {
  return std::string(TBX_ENGINE_TEST_ROOT) + "/commands/edit/tests/data/" + std::string(name);
}

TEST(WordList, FirstReadableCandidateWins) {
  const std::string missing = data("missing.txt"), bad = data("words_bad.txt"),
                    crlf = data("words_crlf.txt"), lf = data("words_lf.txt"),
                    empty = data("words_empty.txt");
  const std::string_view skip_bad[] = {missing, bad, crlf, lf};
  const SystemWordList a = load_word_list(skip_bad);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(a.contains("colour"));
  EXPECT_TRUE(a.contains("apple"));
  const std::string_view plain[] = {lf};
  EXPECT_EQ(load_word_list(plain), a);
  const std::string_view empty_first[] = {empty, lf};
  EXPECT_TRUE(load_word_list(empty_first).empty());
  const std::string_view none[] = {missing};
  EXPECT_TRUE(load_word_list(none).empty());
}

TEST(ValuesOrList, OneOrMany) {
  auto parse = [](std::string_view t) { return *base::json::parse_value(t); };
  EXPECT_TRUE(collect_values_or_list(nullptr).empty());
  const base::json::Value one = parse(R"~("Region")~");
  ASSERT_EQ(collect_values_or_list(&one).size(), 1u);
  const base::json::Value blank = parse(R"~("")~");
  EXPECT_EQ(collect_values_or_list(&blank).size(), 1u);
  for (const char* other : {"{}", "1", "true", "null"}) {
    const base::json::Value v = parse(other);
    EXPECT_TRUE(collect_values_or_list(&v).empty()) << other;
  }
  std::string many = "[";
  for (int i = 0; i < 600; ++i) many += (i ? "," : "") + std::to_string(i);
  many += "]";
  const base::json::Value big = parse(many);
  const auto list = collect_values_or_list(&big);
  ASSERT_EQ(list.size(), 512u);
  EXPECT_EQ(list.back().as_number()->as_f64(), 511);
  const base::json::Value mixed = parse(R"~(["a",1,null,{"k":[1]},[2]])~");
  EXPECT_EQ(collect_values_or_list(&mixed), *mixed.as_array());
}

}  // namespace
}  // namespace tabulorix::engine
