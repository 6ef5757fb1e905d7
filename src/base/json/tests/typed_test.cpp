// Numbers, enumerations and records read into typed members, in the text and the value forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"

namespace {

namespace json = base::json;
using json::Value;

template <class T>
std::string read_error(std::string_view text) {
  auto v = json::read_json<T>(text);
  return v ? std::string("ok") : v.error().display();
}

TEST(JsonNumbers, IntegerFieldsTakeOnlyIntegerLiteralsInRange) {
  struct Case {
    std::string (*read)(std::string_view);
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {read_error<std::uint32_t>, "1.0",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
      {read_error<std::uint32_t>, "1e2",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
      {read_error<std::uint32_t>, "-1",
       "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {read_error<std::uint32_t>, "4294967296",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {read_error<std::uint32_t>, "4294967295", "ok"},
      {read_error<std::uint64_t>, "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20"},
      {read_error<std::uint32_t>, "\"1\"",
       "invalid type: string \"1\", expected u32 at line 1 column 3"},
      {read_error<std::uint32_t>, " null", "invalid type: null, expected u32 at line 1 column 5"},
      {read_error<std::uint32_t>, "true",
       "invalid type: boolean `true`, expected u32 at line 1 column 4"},
      {read_error<std::uint32_t>, " [1]",
       "invalid type: sequence, expected u32 at line 1 column 1"},
      {read_error<std::uint32_t>, "{}", "invalid type: map, expected u32 at line 1 column 0"},
      {read_error<std::uint8_t>, "256",
       "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {read_error<std::int16_t>, "-32769",
       "invalid value: integer `-32769`, expected i16 at line 1 column 6"},
      {read_error<std::int64_t>, "-9223372036854775808", "ok"},
      {read_error<std::int64_t>, "9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
      {read_error<double>, "\"1\"", "invalid type: string \"1\", expected f64 at line 1 column 3"},
      {read_error<double>, "1e309", "number out of range at line 1 column 5"},
      {read_error<float>, "1e39", "number out of range at line 1 column 4"},
      {read_error<bool>, "1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
      {read_error<std::string>, "1.5",
       "invalid type: floating point `1.5`, expected a string at line 1 column 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
}

TEST(JsonText, StringAndSharedTextMembersDecodeEscapes) {
  EXPECT_EQ(*json::read_json<std::string>("\"a\\u00e9\\/\""), "a\xC3\xA9/");
  auto shared = json::read_json<base::SharedText>("\"a\\tb\"");
  ASSERT_TRUE(shared);
  EXPECT_EQ(*shared, std::string_view("a\tb"));
  EXPECT_EQ(*json::write_json(*shared), "\"a\\tb\"");
  EXPECT_EQ(json::from_json_value<base::SharedText>(Value::u64(1)).error().display(),
            "invalid type: integer `1`, expected a string");
}

TEST(JsonNumbers, FloatFieldsConvertIntegersAndRoundTripTheirOwnPrecision) {
  EXPECT_EQ(*json::read_json<double>("1"), 1.0);
  EXPECT_EQ(*json::read_json<double>("-1e-400"), 0.0);
  EXPECT_TRUE(std::signbit(*json::read_json<double>("-1e-400")));
  // A float reads its literal directly, and both the float text and the widened value give it.
  EXPECT_EQ(*json::read_json<float>("8.43"), 8.43f);
  EXPECT_EQ(*json::read_json<float>("8.430000305175781"), 8.43f);
  EXPECT_EQ(*json::to_json_value(8.43f), Value::f64(8.430000305175781));
  EXPECT_EQ(*json::to_json_value(std::nan("")), Value());
  EXPECT_EQ(*json::from_json_value<float>(Value::f64(8.430000305175781)), 8.43f);
  EXPECT_EQ(json::from_json_value<float>(Value::f64(1e39)).error().display(),
            "invalid value: floating point `1e+39`, expected f32");
  EXPECT_EQ(json::from_json_value<std::uint32_t>(Value::i64(-1)).error().display(),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(json::from_json_value<std::uint32_t>(Value("1")).error().display(),
            "invalid type: string \"1\", expected u32");
}

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
constexpr std::string_view kUnderlineNames[] = {"None", "Single", "Double", "SingleAccounting",
                                                "DoubleAccounting"};
constexpr json::EnumDesc json_enum(json::EnumTag<Underline>) {
  return {"Underline", kUnderlineNames};
}

enum class DateSystem : std::uint8_t { D1900, D1904 };
constexpr std::string_view kDateSystemNames[] = {"D1900", "D1904"};
constexpr json::EnumDesc json_enum(json::EnumTag<DateSystem>) {
  return {"DateSystem", kDateSystemNames};
}

TEST(JsonEnums, TextAndObjectFormsWithTheirErrors) {
  EXPECT_EQ(*json::read_json<Underline>("\"Single\""), Underline::Single);
  EXPECT_EQ(*json::read_json<Underline>(" { \"Single\" :\tnull\n} "), Underline::Single);
  EXPECT_EQ(*json::read_json<std::optional<Underline>>("null"), std::nullopt);
  const char* all =
      "expected one of `None`, `Single`, `Double`, `SingleAccounting`, `DoubleAccounting`";
  struct Case {
    std::string (*read)(std::string_view);
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {read_error<Underline>, "\"single\"",
       std::string("unknown variant `single`, ") + all + " at line 1 column 8"},
      {read_error<Underline>, "{\"Bold\": null}",
       std::string("unknown variant `Bold`, ") + all + " at line 1 column 7"},
      {read_error<DateSystem>, "\"D1901\"",
       "unknown variant `D1901`, expected `D1900` or `D1904` at line 1 column 7"},
      {read_error<Underline>, "{\"Single\": 0}",
       "invalid type: integer `0`, expected unit at line 1 column 12"},
      {read_error<Underline>, "{\"Single\": nul}", "expected ident at line 1 column 15"},
      {read_error<Underline>, "{}", "expected value at line 1 column 2"},
      {read_error<Underline>, "{\"Single\": null, \"Double\": null}",
       "expected value at line 1 column 16"},
      {read_error<Underline>, "{\"Single\": null",
       "EOF while parsing an object at line 1 column 15"},
      {read_error<Underline>, "{1: null}", "key must be a string at line 1 column 2"},
      {read_error<Underline>, "[\"Single\"]", "expected value at line 1 column 1"},
      {read_error<Underline>, "3", "expected value at line 1 column 1"},
      {read_error<Underline>, "null", "expected value at line 1 column 1"},
      {read_error<Underline>, "", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
}

TEST(JsonEnums, ValueFormsSpeakTheValueDialect) {
  EXPECT_EQ(*json::to_json_value(Underline::DoubleAccounting), Value("DoubleAccounting"));
  json::Object single;
  single.set("Single", Value());
  EXPECT_EQ(*json::from_json_value<Underline>(Value(single)), Underline::Single);
  json::Object two = single;
  two.set("Double", Value());
  json::Object with_one;
  with_one.set("Single", Value::u64(1));
  struct Case {
    Value v;
    const char* expected;
  };
  const Case cases[] = {
      {Value("single"),
       "unknown variant `single`, expected one of `None`, `Single`, `Double`, "
       "`SingleAccounting`, `DoubleAccounting`"},
      {Value(with_one), "invalid type: integer `1`, expected unit"},
      {Value::u64(2), "invalid type: integer `2`, expected string or map"},
      {Value(), "invalid type: null, expected string or map"},
      {Value(json::Array{}), "invalid type: sequence, expected string or map"},
      {Value(true), "invalid type: boolean `true`, expected string or map"},
      {Value(json::Object{}), "invalid value: map, expected map with a single key"},
      {Value(two), "invalid value: map, expected map with a single key"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json::from_json_value<Underline>(c.v).error().display(), c.expected);
  // A number that names no variant cannot be written.
  EXPECT_FALSE(json::write_json(static_cast<Underline>(9)).has_value());
}

// Small records standing in for the format's own.
struct Ref {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const Ref&, const Ref&) = default;
};
const auto& json_record(json::RecordTag<Ref>) {
  static const auto d =
      json::record<Ref>("Ref", json::required("row", &Ref::row), json::required("col", &Ref::col));
  return d;
}

struct Entry {
  std::string name;
  std::optional<std::uint64_t> scope;
  std::string formula;
  std::string comment;
  bool hidden = false;
  friend bool operator==(const Entry&, const Entry&) = default;
};
const auto& json_record(json::RecordTag<Entry>) {
  static const auto d = json::record<Entry>(
      "Entry", json::required("name", &Entry::name), json::optional("scope", &Entry::scope),
      json::required("formula", &Entry::formula), json::required("comment", &Entry::comment),
      json::required("hidden", &Entry::hidden));
  return d;
}

struct View {
  bool tabs = true;
  bool scroll = true;
  std::uint32_t ratio = 600;
  friend bool operator==(const View&, const View&) = default;
};
const auto& json_record(json::RecordTag<View>) {
  static const auto d = json::record<View>("View", json::defaulted("tabs", &View::tabs, true),
                                           json::defaulted("scroll", &View::scroll, true),
                                           json::defaulted("ratio", &View::ratio, 600));
  return d;
}

struct Props {
  std::uint32_t font_id = 0;
  std::optional<std::string> kind;
  std::optional<std::string> alignment;
};
const auto& json_record(json::RecordTag<Props>) {
  static const auto d =
      json::record<Props>("Props", json::defaulted("font_id", &Props::font_id, 0),
                          json::optional("kind", &Props::kind).omitted_when_none(),
                          json::optional("alignment", &Props::alignment).omitted_when_none());
  return d;
}

struct Book {
  std::vector<Ref> refs;
  DateSystem dates = DateSystem::D1900;
  View view;
  std::map<std::uint32_t, std::string> cols;
  std::vector<std::pair<std::string, Ref>> styles;
  std::array<std::uint32_t, 2> colors{};
  float size = 0;
  double change = 0;
  std::optional<Underline> underline;
  std::vector<std::uint8_t> blob;
};
const auto& json_record(json::RecordTag<Book>) {
  static const auto d = json::record<Book>(
      "Book", json::required("refs", &Book::refs),
      json::defaulted("dates", &Book::dates, DateSystem::D1900).omitted_when_default(),
      json::defaulted("view", &Book::view, View{}).omitted_when_default(),
      json::required("cols", &Book::cols), json::required("styles", &Book::styles),
      json::required("colors", &Book::colors), json::required("size", &Book::size),
      json::required("change", &Book::change), json::optional("underline", &Book::underline),
      json::defaulted<json::Base64Codec>("blob", &Book::blob, std::vector<std::uint8_t>{})
          .omitted_when_empty());
  return d;
}

TEST(JsonRecords, ObjectAndArrayFormsReadAlike) {
  auto a = json::read_json<Entry>(
      "{\"hidden\": true, \"Name\": 1, \"name\": \"Tax\", \"extra\": {\"x\": [1e999]}, "
      "\"formula\": \"=1\", \"comment\": \"\", \"scope\": 2}");
  auto b = json::read_json<Entry>("[\"Tax\", 2, \"=1\", \"\", true]");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->scope, 2u);
  EXPECT_EQ(json::read_json<Entry>("[\"Tax\", null, \"=1\", \"\", false]")->scope, std::nullopt);
  EXPECT_EQ(
      json::read_json<Entry>("{\"name\":\"T\",\"formula\":\"\",\"comment\":\"\",\"hidden\":false}")
          ->scope,
      std::nullopt);
  // Only defaulted fields may be left off the array form.
  EXPECT_EQ(*json::read_json<View>("[]"), View{});
  EXPECT_EQ(*json::read_json<View>("[false]"), (View{false, true, 600}));
  EXPECT_EQ(*json::read_json<View>("{\"ratio\": 601}"), (View{true, true, 601}));
}

TEST(JsonRecords, RecordErrors) {
  struct Case {
    std::string (*read)(std::string_view);
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {read_error<Entry>, "[\"Tax\", null, \"=1\", \"\"]",
       "invalid length 4, expected struct Entry with 5 elements at line 1 column 23"},
      {read_error<Entry>, "[\"Tax\"]",
       "invalid length 1, expected struct Entry with 5 elements at line 1 column 7"},
      {read_error<Ref>, "[1, 2, 3]", "trailing characters at line 1 column 8"},
      {read_error<Ref>, "[1, 2,]", "trailing comma at line 1 column 7"},
      {read_error<Ref>, "{\"row\": 1, \"r\\u006fw\": 1}",
       "duplicate field `row` at line 1 column 21"},
      {read_error<Ref>, "{\"row\": 1}", "missing field `col` at line 1 column 10"},
      {read_error<Ref>, "{\"Row\": 1, \"col\": 2}", "missing field `row` at line 1 column 20"},
      {read_error<Ref>, "{\"row\": null, \"col\": 2}",
       "invalid type: null, expected u32 at line 1 column 12"},
      {read_error<Ref>, "5", "invalid type: integer `5`, expected struct Ref at line 1 column 1"},
      {read_error<Ref>, "\"5\"",
       "invalid type: string \"5\", expected struct Ref at line 1 column 3"},
      {read_error<Ref>, "{\"row\": 1, \"col\": 2,}", "trailing comma at line 1 column 21"},
      {read_error<std::pair<std::uint32_t, std::uint32_t>>, "[1]",
       "invalid length 1, expected a tuple of size 2 at line 1 column 3"},
      {read_error<std::pair<std::uint32_t, std::uint32_t>>, "[1, 2, 3]",
       "trailing characters at line 1 column 8"},
      {read_error<std::pair<std::uint32_t, std::uint32_t>>, "{}",
       "invalid type: map, expected a tuple of size 2 at line 1 column 0"},
      {read_error<std::vector<Ref>>, "{}",
       "invalid type: map, expected a sequence at line 1 column 0"},
      {read_error<std::map<std::uint32_t, bool>>, "{\"x\": true}",
       "invalid value: expected key to be a number in quotes at line 1 column 4"},
      {read_error<std::map<std::uint32_t, bool>>, "{\"3a\": true}",
       "expected `\"` at line 1 column 5"},
      {read_error<std::map<std::uint32_t, bool>>, "{\"-1\": true}",
       "invalid value: integer `-1`, expected u32 at line 1 column 5"},
      {read_error<std::map<std::uint32_t, bool>>, "[]",
       "invalid type: sequence, expected a map at line 1 column 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
  auto m = json::read_json<std::map<std::int32_t, std::string>>(
      "{\"3\": \"a\", \"-2\": \"b\", \"3\": \"c\"}");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (std::map<std::int32_t, std::string>{{-2, "b"}, {3, "c"}}));
}

TEST(JsonRecords, WritersFollowDeclarationOrderAndOmissions) {
  EXPECT_EQ(*json::write_json(*json::read_json<Props>("{}")), "{\n  \"font_id\": 0\n}");
  Props p;
  p.alignment = "center";
  EXPECT_EQ(*json::write_json(p, json::Layout::Compact),
            "{\"font_id\":0,\"alignment\":\"center\"}");

  Book b;
  b.refs = {{1, 2}};
  b.cols = {{10, "x"}, {2, "y"}};
  b.styles = {{"Normal", {0, 0}}};
  b.colors = {1, 2};
  b.size = 8.43f;
  b.change = 100;
  const char* pretty =
      "{\n"
      "  \"refs\": [\n"
      "    {\n"
      "      \"row\": 1,\n"
      "      \"col\": 2\n"
      "    }\n"
      "  ],\n"
      "  \"cols\": {\n"
      "    \"2\": \"y\",\n"
      "    \"10\": \"x\"\n"
      "  },\n"
      "  \"styles\": [\n"
      "    [\n"
      "      \"Normal\",\n"
      "      {\n"
      "        \"row\": 0,\n"
      "        \"col\": 0\n"
      "      }\n"
      "    ]\n"
      "  ],\n"
      "  \"colors\": [\n"
      "    1,\n"
      "    2\n"
      "  ],\n"
      "  \"size\": 8.43,\n"
      "  \"change\": 100.0,\n"
      "  \"underline\": null\n"
      "}";
  EXPECT_EQ(*json::write_json(b), pretty);

  // The value form: same keys and omissions, members sorted, floats widened.
  b.view.ratio = 601;
  b.dates = DateSystem::D1904;
  b.blob = {'h', 'i'};
  auto v = json::to_json_value(b);
  ASSERT_TRUE(v);
  EXPECT_EQ(
      json::print_value(*v, json::Layout::Compact),
      "{\"blob\":\"aGk=\",\"change\":100.0,\"colors\":[1,2],\"cols\":{\"10\":\"x\",\"2\":\"y\"},"
      "\"dates\":\"D1904\",\"refs\":[{\"col\":2,\"row\":1}],\"size\":8.430000305175781,"
      "\"styles\":[[\"Normal\",{\"col\":0,\"row\":0}]],\"underline\":null,"
      "\"view\":{\"ratio\":601,\"scroll\":true,\"tabs\":true}}");

  // Text → record → value → record → text is stable.
  auto back = json::from_json_value<Book>(*v);
  ASSERT_TRUE(back) << back.error().display();
  auto again = json::read_json<Book>(*json::write_json(*back));
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(*json::write_json(*again), *json::write_json(b));
}

TEST(JsonRecords, ValueReaderErrors) {
  json::Object missing;
  missing.set("row", Value::u64(1));
  struct Case {
    Value v;
    const char* expected;
  };
  const Case cases[] = {
      {Value(missing), "missing field `col`"},
      {Value(json::Array{Value::u64(1)}), "invalid length 1, expected struct Ref with 2 elements"},
      {Value(json::Array{Value::u64(1), Value::u64(2), Value::u64(3)}),
       "invalid length 3, expected fewer elements in array"},
      {Value("x"), "invalid type: string \"x\", expected struct Ref"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json::from_json_value<Ref>(c.v).error().display(), c.expected);
}

}  // namespace
