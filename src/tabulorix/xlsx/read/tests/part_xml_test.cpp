#include "tabulorix/xlsx/read/part_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulorix::xlsx {
namespace {

std::string nested(std::size_t depth) {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += "<a>";
  for (std::size_t i = 0; i < depth; ++i) s += "</a>";
  return s;
}

std::string with_children(std::size_t n) {
  std::string s = "<r>";
  for (std::size_t i = 0; i < n; ++i) s += "<c/>";
  return s + "</r>";
}

std::string utf16(std::string_view ascii, bool little, bool mark) {
  std::string out;
  if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii) {
    if (little) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

TEST(XlsxParseXml, LimitsAndErrors) {
  struct Case {
    std::string input;
    const char* error;  // empty: parses
  };
  const std::vector<Case> cases = {
      {nested(256), ""},
      {nested(257), "XML nested too deeply"},
      {with_children(1'000'000), ""},
      {with_children(1'000'001), "the part holds more than 1000000 elements"},
      {"", "no root element"},
      {"just text", "no root element"},
  };
  for (const auto& c : cases) {
    auto tree = xlsx_parse_xml(std::string_view(c.input));
    if (*c.error == 0) {
      EXPECT_TRUE(tree.has_value()) << c.input.substr(0, 40);
    } else {
      ASSERT_FALSE(tree.has_value()) << c.error;
      EXPECT_EQ(tree.error().kind, XlsxError::Kind::Xml);
      EXPECT_EQ(tree.error().text, c.error);
    }
  }
}

TEST(XlsxParseXml, TreeShape) {
  {
    auto t = xlsx_parse_xml(std::string_view("<a>x<b/>y</a>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "xy");
    ASSERT_EQ(t->children.size(), 1u);
    EXPECT_EQ(t->children[0].name, "b");
  }
  {
    auto t = xlsx_parse_xml(std::string_view("<a>&nbsp;&#x41;&amp;&#xZZ;</a>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "&nbsp;A&&#xZZ;");
  }
  {
    auto t = xlsx_parse_xml(std::string_view(
        R"(<x:sheet xmlns:r="urn:r" r:id="rId1" xmlns="urn:d"><![CDATA[<raw>]]></x:sheet>)"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "sheet");
    ASSERT_EQ(t->attributes.size(), 1u);
    EXPECT_EQ(t->attributes[0], (XlsxAttribute{"id", "rId1"}));
    EXPECT_EQ(t->text, "<raw>");
  }
  // A mismatched end tag closes the innermost element; a cut-off part keeps what came.
  for (const std::string_view input : {"<a><b>x</a>", "<a><b>x"}) {
    auto t = xlsx_parse_xml(input);
    ASSERT_TRUE(t) << input;
    EXPECT_EQ(t->name, "a");
    ASSERT_EQ(t->children.size(), 1u);
    EXPECT_EQ(t->children[0].name, "b");
    EXPECT_EQ(t->children[0].text, "x");
  }
  // End tags with no open element are ignored.
  for (const std::string_view input : {"</x><a/>", "<a/></b></c>"}) {
    auto t = xlsx_parse_xml(input);
    ASSERT_TRUE(t) << input;
    EXPECT_EQ(t->name, "a");
  }
  {
    auto t = xlsx_parse_xml(std::string_view("<first/><second/>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "first");
  }
  // Bad bytes in a name or attribute are repaired; in character data they end the parse.
  {
    auto t = xlsx_parse_xml(std::string_view("<a v=\"\xFF\"><b\xFE/></a>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->attributes[0].value, "\xEF\xBF\xBD");
  }
  // Character data fails even when a repaired bad byte came before it.
  for (const std::string_view input :
       {"<a><b>ok</b><b>x\xFFy</b></a>", "<a v=\"\xFF\">\xFE</a>", "<a><![CDATA[\xFF]]>ok\xFE</a>",
        "<a><!-- \xFF -->\xFE</a>", "<a/>\xFE"}) {
    auto t = xlsx_parse_xml(input);
    ASSERT_FALSE(t) << input;
    EXPECT_TRUE(t.error().text.starts_with("cannot decode input using UTF-8: ")) << t.error().text;
  }
  // Bad bytes in comments, instructions and declarations are no character data.
  for (const std::string_view input :
       {"<a>x<!-- \xFF --></a>", "<a>x<?pi \xFF?></a>", "\n<!DOCTYPE a [<!-- \xFF -->]><a>x</a>"}) {
    auto t = xlsx_parse_xml(input);
    ASSERT_TRUE(t) << t.error().text;
    EXPECT_EQ(t->text, "x");
  }
  // References to characters XML cannot carry stay as written, in text and in attributes.
  {
    auto t = xlsx_parse_xml(
        std::string_view("<a v=\"&#0;\" w=\"&#x110000;\">&#0;|&#xD800;|&#4294967361;</a>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(*xml_attr(*t, "v"), "&#0;");
    EXPECT_EQ(*xml_attr(*t, "w"), "&#x110000;");
    EXPECT_EQ(t->text, "&#0;|&#xD800;|&#4294967361;");
  }
}

TEST(XlsxParseXml, Utf16) {
  const std::string doc = "<a k=\"v\">text</a>";
  for (const bool little : {true, false})
    for (const bool mark : {true, false}) {
      auto t = xlsx_parse_xml(std::string_view(utf16(doc, little, mark)));
      ASSERT_TRUE(t) << little << mark;
      EXPECT_EQ(t->name, "a");
      EXPECT_EQ(t->text, "text");
      EXPECT_EQ(*xml_attr(*t, "k"), "v");
    }
  EXPECT_EQ(decode_xml_bytes("\xEF\xBB\xBFok"), "ok");
  // An odd last byte is ignored; an unpaired surrogate becomes U+FFFD.
  EXPECT_EQ(decode_xml_bytes(std::string("\xFF\xFE"
                                         "a\0\x00\xD8z",
                                         7)),
            "a\xEF\xBF\xBD");
}

TEST(XlsxParseXml, WatchedElementsStream) {
  std::string doc = "<sst>";
  for (int i = 0; i < 1'200'000; ++i) doc += "<si><t>s</t></si>";
  doc += "<other/></sst>";
  std::size_t handed = 0;
  const std::string_view watched[] = {"si"};
  auto t = xlsx_parse_xml(std::string_view(doc), watched, [&](XlsxElement&& e) {
    EXPECT_EQ(e.name, "si");
    EXPECT_EQ(xlsx_child_text(e, "t"), "s");
    ++handed;
    return std::expected<void, XlsxError>{};
  });
  ASSERT_TRUE(t) << t.error().text;
  EXPECT_EQ(handed, 1'200'000u);
  ASSERT_EQ(t->children.size(), 1u);
  EXPECT_EQ(t->children[0].name, "other");

  // A handler's failure keeps its kind.
  auto failed = xlsx_parse_xml(std::string_view(doc), watched, [](XlsxElement&&) {
    return std::expected<void, XlsxError>(
        std::unexpected(XlsxError{XlsxError::Kind::TooLarge, "stop"}));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (XlsxError{XlsxError::Kind::TooLarge, "stop"}));
}

TEST(XlsxFormatNumber, Cases) {
  const std::vector<std::pair<double, const char*>> cases = {
      {3.0, "3"},
      {-0.0, "0"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1000000000000000.0"},
      {1e16, "1E16"},
      {0.00001, "1E-5"},
      {0.5, "0.5"},
      {-2.5e-7, "-2.5E-7"},
      {1234.5678, "1234.5678"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(xlsx_format_number(x), text) << x;
}

TEST(XlsxTextElement, Cases) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"plain", "<t>plain</t>"},
      {"", "<t></t>"},
      {" lead", "<t xml:space=\"preserve\"> lead</t>"},
      {"trail\t", "<t xml:space=\"preserve\">trail\t</t>"},
      {"in\nner", "<t xml:space=\"preserve\">in\nner</t>"},
      {"a&b", "<t>a&amp;b</t>"},
  };
  for (const auto& [text, xml] : cases) EXPECT_EQ(xlsx_text_element(text), xml) << text;
}

}  // namespace
}  // namespace tabulorix::xlsx
