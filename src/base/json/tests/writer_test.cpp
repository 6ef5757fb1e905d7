#include "base/json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/reader.h"
#include "base/json/value.h"

namespace {

namespace json = base::json;
using json::Value;

TEST(JsonWriter, DoubleForms) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {0.001, "0.001"},       {100, "100.0"},
      {1e20, "1e+20"},        {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},      {0.00001234, "0.00001234"},
      {1e16, "1e+16"},        {9999999999999998.0, "9999999999999998.0"},
      {-0.0, "-0.0"},         {0.0, "0.0"},
      {11, "11.0"},           {0.1, "0.1"},
      {-2.5e-8, "-2.5e-8"},   {1.5e300, "1.5e+300"},
      {123.456, "123.456"},   {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"}, {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::format_f64(c.x), c.text);
    // Every finite form reads back to the same double.
    if (std::isfinite(c.x)) {
      EXPECT_EQ(json::parse_value(c.text)->as_number()->as_f64(), c.x);
    }
  }
}

TEST(JsonWriter, FloatForms) {
  struct Case {
    float x;
    const char* text;
  };
  const Case cases[] = {
      {8.43f, "8.43"},
      {1e-7f, "1e-7"},
      {1e-6f, "0.000001"},
      {1e13f, "1e+13"},
      {1e12f, "1000000000000.0"},
      {11.0f, "11.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::format_f32(c.x), c.text);
}

TEST(JsonWriter, TextEscapesOnlyWhatJsonRequires) {
  std::string out;
  json::append_quoted(out, "\t\"\x01\x1b/\xC3\xA9\\\b\f\n\r\x7f");
  EXPECT_EQ(out, "\"\\t\\\"\\u0001\\u001b/\xC3\xA9\\\\\\b\\f\\n\\r\x7f\"");
}

TEST(JsonWriter, Base64) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    std::string_view b = c.bytes;
    std::vector<std::uint8_t> bytes(b.begin(), b.end());
    EXPECT_EQ(base::encode_base64(bytes), c.text);
    EXPECT_EQ(base::decode_base64(c.text), bytes);
  }
  // Lenient reading: white space and padding anywhere, leftover bits dropped.
  EXPECT_EQ(base::decode_base64("Zm 9v\n"), (std::vector<std::uint8_t>{'f', 'o', 'o'}));
  EXPECT_EQ(base::decode_base64("Zg"), (std::vector<std::uint8_t>{'f'}));
  for (const char* bad : {"Zm-v", "Zm_v"}) EXPECT_FALSE(base::decode_base64(bad)) << bad;
}

TEST(JsonWriter, PrettyAndCompactLayouts) {
  auto v = json::parse_value(
      "{\"b\": [1, -2, {}, [], {\"k\": null}], \"a\": {\"x\": true}, \"10\": 1.5, \"2\": \"s\"}");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact),
            "{\"10\":1.5,\"2\":\"s\",\"a\":{\"x\":true},\"b\":[1,-2,{},[],{\"k\":null}]}");
  EXPECT_EQ(json::print_value(*v, json::Layout::Pretty),
            "{\n"
            "  \"10\": 1.5,\n"
            "  \"2\": \"s\",\n"
            "  \"a\": {\n"
            "    \"x\": true\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    {},\n"
            "    [],\n"
            "    {\n"
            "      \"k\": null\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(json::print_value(Value(json::Array{}), json::Layout::Pretty), "[]");
}

TEST(JsonValue, ObjectsStaySortedAndReplaceInPlace) {
  json::Object o;
  for (const char* k : {"b", "ab", "a", "A2", "A10", "2", "10"}) o.set(k, Value::u64(1));
  o.set("a", Value("new"));
  std::string keys;
  for (const auto& [k, v] : o) keys += k + ",";
  EXPECT_EQ(keys, "10,2,A10,A2,a,ab,b,");
  EXPECT_EQ(*o.find("a"), Value("new"));
  EXPECT_EQ(o.size(), 7u);
  // Numbers keep their representation: 1 and 1.0 differ; non-negative signed ints are unsigned.
  EXPECT_NE(Value::u64(1), Value::f64(1.0));
  EXPECT_EQ(Value::i64(5), Value::u64(5));
}

TEST(JsonValue, MergeIsRecursiveForObjectsOnly) {
  auto target =
      json::parse_value("{\"font\": {\"bold\": false, \"size\": 11.0}, \"list\": [1, 2]}");
  auto patch = json::parse_value("{\"font\": {\"bold\": true}, \"list\": [3], \"new\": null}");
  json::merge_json_values(*target, *patch);
  EXPECT_EQ(*target,
            *json::parse_value(
                "{\"font\": {\"bold\": true, \"size\": 11.0}, \"list\": [3], \"new\": null}"));
}

}  // namespace
