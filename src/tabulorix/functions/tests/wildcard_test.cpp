#include "tabulorix/functions/wildcard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tabulorix::functions {
namespace {

TEST(WildcardTest, WholeTextMatch) {
  struct Case {
    std::string pattern, text;
    bool want;
  };
  const Case cases[] = {
      {"", "", true},         {"", "a", false},       {"*", "", true},
      {"a*c", "abbbc", true}, {"a*c", "abcb", false}, {"*a*b", "xaxxab", true},
      {"a?c", "ac", false},   {"???", "héé", true},   {"~?", "?", true},
      {"~?", "a", false},     {"~~", "~", true},      {"a~b", "ab", true},
      {"ÀÞ", "àþ", true},     {"×", "÷", false},  // U+00D7 is not a capital
      {"ΣΑ", "σα", true},     {"**b", "b", true},     {"a*", "A", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_wildcard_match(c.pattern, c.text), c.want) << c.pattern << " / " << c.text;
}

TEST(WildcardTest, Search) {
  struct Case {
    std::string pattern, text;
    std::size_t start;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"c", "abc", 0, 2},
      {"*", "abc", 3, 3},
      {"*", "abc", 4, std::nullopt},
      {"*b", "abc", 0, 1},
      {"b", "abc", 2, std::nullopt},
      {"b", "abc", 3, std::nullopt},
      {"?C", "ABC", 0, 1},
      {"b*d", "abcbd", 2, 3},
      {"é", "aÉé", 0, 1},
      {"a?", "aa", 0, 0},
      {"x", "", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_search(c.pattern, c.text, c.start), c.want)
        << c.pattern << " in " << c.text << " from " << c.start;
  }
}

TEST(WildcardTest, HasWildcards) {
  EXPECT_TRUE(text_has_wildcards("a*"));
  EXPECT_TRUE(text_has_wildcards("a?"));
  EXPECT_TRUE(text_has_wildcards("a~b"));
  EXPECT_FALSE(text_has_wildcards("ab"));
}

// "*" followed by m letters "a" and a "b", against n letters "a" and a "b": the one star backs
// up about n − m times, each retry costing about m steps.
TEST(WildcardTest, StepBudget) {
  const auto pattern = [](std::size_t m) { return "*" + std::string(m, 'a') + "b"; };
  const auto text = [](std::size_t n) { return std::string(n, 'a') + "b"; };
  EXPECT_TRUE(text_wildcard_match(pattern(1000), text(2000)));
  EXPECT_FALSE(text_wildcard_match(pattern(10000), text(20000)));
  EXPECT_EQ(wildcard_search(pattern(1000).substr(1), text(2000), 0), 1000u);
  EXPECT_EQ(wildcard_search(pattern(10000).substr(1), text(20000), 0), std::nullopt);

  // The budget is shared by the steps of one match and runs out exactly.
  const WildcardTokens tokens = compile_wildcard_pattern("a*b");
  const std::u32string chars = U"axxb";
  std::uint64_t plenty = 100;
  EXPECT_TRUE(match_wildcard_tokens(tokens, chars, true, plenty));
  const std::uint64_t needed = 100 - plenty;
  std::uint64_t exact = needed;
  EXPECT_TRUE(match_wildcard_tokens(tokens, chars, true, exact));
  std::uint64_t short_by_one = needed - 1;
  EXPECT_FALSE(match_wildcard_tokens(tokens, chars, true, short_by_one));
  EXPECT_EQ(short_by_one, 0u);
}

}  // namespace
}  // namespace tabulorix::functions
