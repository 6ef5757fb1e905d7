#include "vexil/xml/access.h"

#include <gtest/gtest.h>

#include "vexil/xml/tests/xml_test_support.h"

namespace vexil::xml {
namespace {

XmlElement parse(std::string_view text) {
  XmlLimits l = testing::lenient_limits();
  l.keep_namespace_declarations = true;
  l.keep_comments = true;
  l.keep_cdata = true;
  auto r = parse_xml_tree(text, l);
  EXPECT_TRUE(r) << text;
  return r ? std::move(*r) : XmlElement();
}

TEST(XmlAccess, FindsChildrenAndAttributes) {
  const XmlElement e = parse(
      "<e id='plain' xmlns:val='ns' c:val='2' val='1' a:x='ax' r:rid='R' rid='local'>t"
      "<k n='1'/><k n='2'/></e>");
  ASSERT_NE(xml_child(e, "k"), nullptr);
  EXPECT_EQ(xml_attr(*xml_child(e, "k"), "n"), "1");
  EXPECT_EQ(xml_child(e, "t"), nullptr);

  using Lookup = std::optional<std::string_view> (*)(const XmlElement&, std::string_view) noexcept;
  struct Case {
    Lookup lookup;
    std::string_view name;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {xml_attr, "r:id", std::nullopt},
      {xml_attr, "rid", "local"},
      {xml_attr_or_local, "r:rid", "R"},
      {xml_attr_or_local, "q:id", "plain"},
      {xml_attr_or_local, "id2", std::nullopt},
      {xml_attr_by_local_name, "val", "1"},    // the exact unprefixed match wins
      {xml_attr_by_local_name, "c:val", "2"},  // any prefix, never the declaration
      {xml_attr_by_local_name, "z:val", "2"},
      {xml_attr_by_local_name, "x", "ax"},
      {xml_attr_by_local_name, "q:id", std::nullopt},  // unprefixed never matches a prefixed query
  };
  for (const Case& c : cases) EXPECT_EQ(c.lookup(e, c.name), c.expected) << c.name;
}

TEST(XmlAccess, RemovesEveryAttributeOfTheName) {
  XmlElement e = parse("<e a='1' b='x' a='2'/>");
  EXPECT_EQ(xml_remove_attr(e, "a"), "1");
  EXPECT_EQ(testing::dump(e), "e[b=x]");
  EXPECT_EQ(xml_remove_attr(e, "a"), std::nullopt);
}

TEST(XmlAccess, ReadsBooleansAndNumbers) {
  const XmlElement e = parse("<e on=' on ' up='TRUE' n='+42' bad='0x10'/>");
  EXPECT_TRUE(xml_attr_bool(e, "on", false));
  EXPECT_FALSE(xml_attr_bool(e, "up", false));
  EXPECT_TRUE(xml_attr_bool(e, "missing", true));
  EXPECT_EQ(xml_attr_u32(e, "n"), 42u);
  EXPECT_EQ(xml_attr_u32(e, "bad"), std::nullopt);

  const std::pair<std::string_view, std::optional<bool>> bools[] = {
      {"1", true},           {"t", true},       {"true", true},
      {"on", true},          {"0", false},      {"f", false},
      {"false", false},      {"off", false},    {"True", std::nullopt},
      {"yes", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, v] : bools) EXPECT_EQ(parse_xml_bool(text), v) << text;

  const std::pair<std::string_view, std::optional<std::uint32_t>> u32s[] = {
      {"+42", 42},
      {" 42\t", 42},
      {"4294967295", 4294967295u},
      {"-0", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x10", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, v] : u32s) EXPECT_EQ(parse_xml_u32(text), v) << text;

  EXPECT_EQ(parse_xml_i32("-2147483648"), INT32_MIN);
  EXPECT_EQ(parse_xml_i32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_xml_i32("+-1"), std::nullopt);
  EXPECT_EQ(parse_xml_i64("\xE2\x80\x83-9223372036854775808"), INT64_MIN);  // em space trimmed
  EXPECT_EQ(parse_xml_i64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_xml_i64("-"), std::nullopt);

  const std::pair<std::string_view, std::optional<std::uint32_t>> counts[] = {
      {"-5", 0},
      {"2.9", 2},
      {"1e3", 1000},
      {"5000000000", 4294967295u},
      {"+7.5", 7},
      {"1e400", std::nullopt},
      {"1e-400", 0},
      {"99999999999999999999", 4294967295u},
      {"abc", std::nullopt},
      {"nan", std::nullopt},
      {"-Infinity", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, v] : counts) EXPECT_EQ(parse_xml_count(text), v) << text;
}

TEST(XmlAccess, GathersText) {
  const XmlElement mixed = parse("<p>a<!--c-->b<![CDATA[c]]><r>x<r>y</r></r>z</p>");
  EXPECT_EQ(xml_text(mixed).view(), "abcz");
  EXPECT_EQ(xml_text_deep(mixed), "abcxyz");
  EXPECT_EQ(xml_text(parse("<p><q/></p>")).view(), "");
  EXPECT_EQ(xml_text(parse("<p>one</p>")).view(), "one");

  EXPECT_TRUE(xml_local_name_eq("id", "a:b:id"));
  EXPECT_TRUE(xml_local_name_eq("id", "id"));
  EXPECT_FALSE(xml_local_name_eq("id", "a:ids"));
}

}  // namespace
}  // namespace vexil::xml
