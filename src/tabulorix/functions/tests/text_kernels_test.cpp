// Kernels of the text family with contracts of their own: the delimiter matcher, the pattern
// translation in front of RE2, fixed_digits and the Thai number words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/functions/text/convert.h"
#include "tabulorix/functions/text/delimiters.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_regex.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {
namespace {

using Matches = std::vector<DelimiterMatch>;

TEST(TextCatalogueTest, RecordsInOrder) {
  std::vector<FunctionDef> specs = text_function_specs();
  ASSERT_EQ(specs.size(), 48u);
  EXPECT_EQ(specs.front().name, "CONCATENATE");
  EXPECT_EQ(specs.back().name, "PHONETIC");
  std::size_t text_category = 0;
  for (const FunctionDef& s : specs) {
    EXPECT_FALSE(s.arg_kinds.empty()) << s.name;
    EXPECT_TRUE(s.range_refused.empty()) << s.name;
    EXPECT_FALSE(s.is_volatile) << s.name;
    EXPECT_TRUE(s.syntax.starts_with(std::string(s.name) + "(")) << s.name;
    EXPECT_NE(s.implementation, nullptr) << s.name;
    if (s.category == FunctionCategory::Text) ++text_category;
  }
  EXPECT_EQ(text_category, 47u);
  const FunctionDef* usdollar = lookup_function("usdollar");
  ASSERT_NE(usdollar, nullptr);
  EXPECT_EQ(usdollar->category, FunctionCategory::Compatibility);
  EXPECT_EQ(usdollar->implementation, lookup_function("DOLLAR")->implementation);
  const FunctionDef* split = lookup_function("_xlfn.TEXTSPLIT");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->arg_kinds,
            (std::vector<std::uint8_t>{kScalar, kWhole, kWhole, kScalar, kScalar, kWhole}));
  EXPECT_EQ(split->max_args, 6u);
  EXPECT_EQ(lookup_function("TEXTJOIN")->max_args, kUnboundedArgs);
}

TEST(DelimiterMatchesTest, StartAndEndScansDiffer) {
  std::vector<std::u32string> aa = {U"aa"};
  EXPECT_EQ(*find_delimiter_matches(U"aaa", aa, false, false), (Matches{{0, 2}}));
  EXPECT_EQ(*find_delimiter_matches(U"aaa", aa, false, true), (Matches{{1, 3}}));
}

TEST(DelimiterMatchesTest, LongestWinsAndEmptyDelimitersDrop) {
  std::vector<std::u32string> list = {U"-", U"", U"--"};
  EXPECT_EQ(*find_delimiter_matches(U"a--b-c", list, false, false), (Matches{{1, 3}, {4, 5}}));
  EXPECT_EQ(*find_delimiter_matches(U"a--b-c", list, false, true), (Matches{{1, 3}, {4, 5}}));
  std::vector<std::u32string> none = {U""};
  EXPECT_EQ(*find_delimiter_matches(U"ab", none, false, false), (Matches{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(DelimiterMatchesTest, CaseBlindAndBounded) {
  std::vector<std::u32string> x = {U"X"};
  EXPECT_EQ(*find_delimiter_matches(U"axÀ", x, true, false), (Matches{{1, 2}}));
  std::vector<std::u32string> a = {U"à"};
  EXPECT_EQ(*find_delimiter_matches(U"xÀ", a, true, false), (Matches{{1, 2}}));
  // Every position tries two delimiters of 3,001 characters that never match.
  std::u32string text(32'767, U'a');
  std::vector<std::u32string> long_ones = {std::u32string(3000, U'a') + U"b",
                                           std::u32string(3000, U'a') + U"c"};
  EXPECT_EQ(find_delimiter_matches(text, long_ones, false, false).error(), core::ErrorKind::Value);
  auto pieces = split_at_delimiters(U"a,b,", {U","}, false);
  ASSERT_TRUE(pieces);
  EXPECT_EQ(*pieces, (std::vector<std::u32string_view>{U"a", U"b", U""}));
}

TEST(TextRegexTest, TranslatesTheDialect) {
  struct Case {
    std::string pattern, want;
  };
  const Case cases[] = {
      {"a(?<n>b)", "a(?P<n>b)"},
      {"(?P<n>b)", "(?P<n>b)"},
      {"(?iu)a", "(?i)a"},
      {"(?u)a", "a"},
      {"(?i-x:a)", "(?i:a)"},
      {"\\u00e9\\u{1F600}\\U0001F600", "\\x{00e9}\\x{1F600}\\x{0001F600}"},
      {"\\x41\\x{42}{2}", "\\x41\\x{42}{2}"},
      {"[]a]", "[\\]a]"},
      {"[[:alpha:]]", "[[:alpha:]]"},
      {"\\.\\b\\$", "\\.\\b\\$"},
      {"\\p{Cs}", "[^\\x{0}-\\x{10FFFF}]"},
  };
  for (const Case& c : cases) {
    auto got = translate_text_regex(c.pattern);
    ASSERT_TRUE(got) << c.pattern;
    EXPECT_EQ(*got, c.want) << c.pattern;
  }
  auto digit = translate_text_regex("\\d");
  ASSERT_TRUE(digit);
  EXPECT_TRUE(digit->starts_with("[\\x{30}-\\x{39}\\x{660}-\\x{669}")) << *digit;
}

TEST(TextRegexTest, RefusesWhatCannotRun) {
  const char* refused[] = {
      "(a)\\1", "\\0",   "(?=a)",  "(?<=a)b",   "(?<!a)b", "(?x)a",   "(?-u)a", "(?R)a",
      "(?i-)a", "[[a]]", "[a&&b]", "[a--b]",    "[a~~b]",  "\\Qa\\E", "\\C",    "(",
      ")",      "[a",    "\\",     "\\p{Nope}", "\\p{a]}", "\\u12",
  };
  for (const char* p : refused) EXPECT_FALSE(translate_text_regex(p)) << p;
}

TEST(TextRegexTest, NestingLimitAndPatternSize) {
  auto nested = [](int groups, const std::string& inner) {
    return std::string(static_cast<std::size_t>(groups), '(') + inner +
           std::string(static_cast<std::size_t>(groups), ')');
  };
  EXPECT_TRUE(translate_text_regex(nested(100, "x")));
  EXPECT_FALSE(translate_text_regex(nested(101, "x")));
  EXPECT_TRUE(translate_text_regex(nested(99, "x*?")));
  EXPECT_FALSE(translate_text_regex(nested(100, "x*")));
  EXPECT_TRUE(compile_text_regex(std::string(kMaxRegexPatternBytes - 1, 'a'), false));
  EXPECT_FALSE(compile_text_regex(std::string(kMaxRegexPatternBytes, 'a'), false));
}

TEST(TextRegexTest, CacheKeepsCaseVariantsApart) {
  auto sensitive = compile_text_regex("a", false);
  auto blind = compile_text_regex("a", true);
  ASSERT_TRUE(sensitive && blind);
  EXPECT_NE(sensitive->get(), blind->get());
  EXPECT_EQ(compile_text_regex("a", false)->get(), sensitive->get());
  EXPECT_FALSE(compile_text_regex("(", false));
  EXPECT_FALSE(compile_text_regex("(", false));
}

TEST(FixedDigitsTest, ShortestDigitsAroundThePoint) {
  struct Case {
    double x;
    std::int64_t decimals;
    bool commas;
    std::string want;
  };
  const Case cases[] = {
      {1234567.0, 0, true, "1,234,567"},
      {1234.57, 2, true, "1,234.57"},
      {1234.6, 1, false, "1234.6"},
      {-12.5, 3, true, "12.500"},
      {0.0, 2, true, "0.00"},
      {1e21, 0, false, "1000000000000000000000"},
      {1e-7, 9, false, "0.000000100"},
      {0.125, 2, false, "0.12"},
      {100.0, -2, true, "100"},
      {999.0, 0, true, "999"},
      {1e100, 0, false, "1" + std::string(100, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_digits(c.x, c.decimals, c.commas), c.want) << c.x;
}

TEST(ThaiNumberWordsTest, Groups) {
  EXPECT_EQ(thai_number_words(""), "ศูนย์");
  EXPECT_EQ(thai_number_words("000"), "ศูนย์");
  EXPECT_EQ(thai_number_words("0021"), "ยี่สิบเอ็ด");
  EXPECT_EQ(thai_number_words("1"), "หนึ่ง");
  EXPECT_EQ(thai_number_words("1000000000000"), "หนึ่งล้านล้าน");
  EXPECT_EQ(thai_number_words("1000001"), "หนึ่งล้านเอ็ด");
}

// Calls a registered function on plain values.
core::Value call(std::string_view name, std::vector<core::Value> values) {
  std::vector<FunctionArg> args;
  for (core::Value& v : values) args.push_back({std::move(v)});
  PlainCallContext context;
  core::Value out;
  invoke_with_count_check(out, *lookup_function(name), args, args.size(), context);
  return out;
}

std::u32string u32(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out.push_back(base::utf8_next(s, i));
  return out;
}

// FIND and SUBSTITUTE search UTF-8 bytes; they must agree with a search over characters.
TEST(TextFastPathTest, ByteSearchAgreesWithCharacterSearch) {
  const char* alphabet[] = {"a", "b", "é", "😀", "ab"};
  std::mt19937 rng(7);
  auto random_text = [&](std::size_t max_len) {
    std::string t;
    std::size_t n = rng() % (max_len + 1);
    for (std::size_t k = 0; k < n; ++k) t += alphabet[rng() % std::size(alphabet)];
    return t;
  };
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string hay = random_text(12);
    std::string needle = random_text(3);
    if (needle.empty()) needle = "a";
    std::u32string h = u32(hay), n = u32(needle);
    double start = 1 + static_cast<double>(rng() % (h.size() + 1));
    core::Value got = call(
        "FIND", {core::Value::text(needle), core::Value::text(hay), core::Value::number(start)});
    std::size_t want = start > std::max<double>(static_cast<double>(h.size()), 1)
                           ? std::u32string::npos
                           : h.find(n, static_cast<std::size_t>(start) - 1);
    if (want == std::u32string::npos) {
      EXPECT_TRUE(got.is_error()) << hay << " / " << needle << " @" << start;
    } else {
      ASSERT_TRUE(got.is_number()) << hay << " / " << needle;
      EXPECT_EQ(got.as_number(), static_cast<double>(want + 1)) << hay << " / " << needle;
    }

    std::string with = random_text(2);
    std::u32string expected;
    std::u32string w = u32(with);
    std::size_t from = 0;
    for (std::size_t p = h.find(n); p != std::u32string::npos; p = h.find(n, from)) {
      expected.append(h, from, p - from).append(w);
      from = p + n.size();
    }
    expected.append(h, from);
    core::Value replaced = call(
        "SUBSTITUTE", {core::Value::text(hay), core::Value::text(needle), core::Value::text(with)});
    ASSERT_TRUE(replaced.is_text());
    EXPECT_EQ(u32(replaced.as_text()), expected) << hay << " / " << needle << " / " << with;
  }
}

// Joins append texts and logicals straight into the buffer; piece_text is the general road.
TEST(TextFastPathTest, AppendPieceAgreesWithPieceText) {
  core::Array nested{1, 1, {core::Value::text("in")}};
  const core::Value values[] = {
      core::Value(),
      core::Value::text(""),
      core::Value::text("é😀"),
      core::Value::number(0.1 + 0.2),
      core::Value::number(-1e21),
      core::Value::boolean(true),
      core::Value::boolean(false),
      core::Value::error(core::ErrorKind::NA),
      core::Value::array(nested),
  };
  for (const core::Value& v : values) {
    std::string appended = "x";
    auto ok = append_piece(appended, v);
    auto piece = piece_text(v);
    ASSERT_EQ(ok.has_value(), piece.has_value());
    if (!piece) {
      EXPECT_EQ(ok.error(), piece.error());
      continue;
    }
    EXPECT_TRUE(*ok);
    EXPECT_EQ(appended, "x" + *piece);
  }
  std::string full(kMaxJoinBytes - 1, 'a');
  EXPECT_TRUE(*append_piece(full, core::Value::text("b")));
  EXPECT_FALSE(*append_piece(full, core::Value::boolean(true)));
  EXPECT_EQ(full.size(), kMaxJoinBytes);
}

}  // namespace
}  // namespace tabulorix::functions::text
