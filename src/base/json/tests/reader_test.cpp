#include "base/json/reader.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json/record.h"

namespace {

using base::json::parse_value;
using base::json::Value;

std::string error_of(std::string_view text) {
  auto v = parse_value(text);
  return v ? std::string("ok") : v.error().display();
}

TEST(JsonSyntax, MalformedTextGivesExactMessageAndPosition) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n  ", "EOF while parsing a value at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\": 1 ,\n }", "trailing comma at line 2 column 2"},
      {"tru", "expected ident at line 1 column 3"},
      {"nul1", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"1e+", "invalid number at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12\"", "invalid escape at line 1 column 6"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xC3(\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u00", "unexpected end of hex escape at line 1 column 11"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"1e400", "number out of range at line 1 column 5"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"NaN", "expected value at line 1 column 1"},
      {"[-Infinity]", "invalid number at line 1 column 3"},
      {"\f1", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.expected) << c.text;
}

TEST(JsonSyntax, WellFormedTextsReadToTheirValues) {
  EXPECT_EQ(*parse_value(" \t\r\n[1, -2, 1.5, \"a\\u00e9\\ud83d\\ude00\", true, null] \n"),
            Value(base::json::Array{Value::u64(1), Value::i64(-2), Value::f64(1.5),
                                    Value("a\xC3\xA9\xF0\x9F\x98\x80"), Value(true), Value()}));
  // Underflow reads as zero; integers beyond 64 bits become floats.
  EXPECT_EQ(*parse_value("1e-400"), Value::f64(0.0));
  EXPECT_EQ(*parse_value("-9223372036854775808"), Value::i64(INT64_MIN));
  EXPECT_EQ(*parse_value("18446744073709551616"), Value::f64(18446744073709551616.0));
  // A repeated key keeps the later value.
  EXPECT_EQ(*parse_value("{\"b\":1,\"a\":2,\"b\":3}"), *parse_value("{\"a\":2,\"b\":3}"));
}

TEST(JsonDepth, ReadValuesShareABudgetOf128) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(error_of(nested(127)), "ok");
  EXPECT_EQ(error_of(nested(128)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(error_of("{\"a\":" + nested(127) + "}"),
            "recursion limit exceeded at line 1 column 132");
}

// A record with a kept JSON value, for the depth rules inside records.
struct Holder {
  std::uint32_t id = 0;
  Value macros;
};
const auto& json_record(base::json::RecordTag<Holder>) {
  static const auto d =
      base::json::record<Holder>("Holder", base::json::required("id", &Holder::id),
                                 base::json::defaulted("macros", &Holder::macros, Value()));
  return d;
}

std::string read_holder(const std::string& text) {
  auto h = base::json::read_json<Holder>(text);
  return h ? std::string("ok") : h.error().display();
}

void* run_on_small_stack(void* arg) {
  auto* text = static_cast<std::string*>(arg);
  *text = read_holder(*text);
  return nullptr;
}

TEST(JsonDepth, RecordsCountTowardTheBudgetAndSkippedValuesDoNot) {
  auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(read_holder("{\"id\":1,\"macros\":" + nested(126) + "}"), "ok");
  EXPECT_EQ(read_holder("{\"id\":1,\"macros\":" + nested(127) + "}"),
            "recursion limit exceeded at line 1 column 144");
  // Unknown keys are skipped without recursion, however deep; run on a 256 KiB stack to show it.
  for (std::size_t depth : {std::size_t{1000}, std::size_t{1000000}}) {
    std::string text = "{\"junk\":" + nested(depth) + ",\"id\":7,\"other\":{\"x\":[{}]}}";
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, run_on_small_stack, &text), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(text, "ok") << depth;
  }
  // Skipped values must still be well-formed.
  EXPECT_EQ(read_holder("{\"junk\":[[1,]],\"id\":7}"), "trailing comma at line 1 column 13");
  EXPECT_EQ(read_holder("{\"junk\":{\"a\":[}]},\"id\":7}"), "expected value at line 1 column 15");
  EXPECT_EQ(read_holder("{\"junk\":[[1]"), "EOF while parsing a list at line 1 column 12");
}

// Every file under ok/ reads; every file under bad/ fails with the line in its .err sidecar.
TEST(JsonFixtures, OkFilesReadAndBadFilesGiveTheirMessage) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TBX_TEST_DATA) / "json";
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  int seen = 0;
  for (const auto& e : fs::directory_iterator(root / "ok")) {
    if (e.path().extension() != ".json") continue;
    ++seen;
    EXPECT_EQ(error_of(slurp(e.path())), "ok") << e.path();
  }
  for (const auto& e : fs::directory_iterator(root / "bad")) {
    if (e.path().extension() != ".json") continue;
    ++seen;
    std::string want = slurp(fs::path(e.path()).replace_extension(".err"));
    while (!want.empty() && (want.back() == '\n' || want.back() == '\r')) want.pop_back();
    EXPECT_EQ(error_of(slurp(e.path())), want) << e.path();
  }
  EXPECT_GT(seen, 0);
}

}  // namespace

// Blanks are skipped 16 bytes at a time where the processor allows: every run length around the
// block size, every blank kind at every place in a run, before tokens and before the end or an
// error, must read as the byte-at-a-time reading would.
TEST(JsonSyntax, BlankRunsOfEveryLengthAndKind) {
  const char kinds[] = {' ', '\t', '\n', '\r'};
  for (std::size_t len = 0; len <= 40; ++len) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::string ws(len, ' ');
      for (std::size_t i = 0; i < len; ++i) ws[i] = kinds[(i * 7 + k) % 4];
      if (len > 0) ws[(len * 5 + k) % len] = kinds[k];  // each kind somewhere in the run
      const std::string text = ws + "[" + ws + "1" + ws + "," + ws + "\"a\"" + ws + "]" + ws;
      auto v = parse_value(text);
      ASSERT_TRUE(v) << len << "/" << k << ": " << v.error().display();
      EXPECT_EQ(*v, *parse_value("[1,\"a\"]")) << len << "/" << k;
      // The first byte after the run is where an error is found: line and column count it.
      const std::string bad = "[" + ws + "x";
      const std::size_t lines = static_cast<std::size_t>(std::count(bad.begin(), bad.end(), '\n'));
      const std::size_t column = bad.size() - (lines ? bad.rfind('\n') + 1 : 0);
      EXPECT_EQ(error_of(bad), "expected value at line " + std::to_string(lines + 1) + " column " +
                                   std::to_string(column))
          << len << "/" << k;
    }
  }
}
