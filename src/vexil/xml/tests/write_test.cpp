#include "vexil/xml/write.h"

#include <gtest/gtest.h>

#include "vexil/xml/tests/xml_test_support.h"

namespace vexil::xml {
namespace {

XmlNode elem(std::string name, std::vector<XmlNode> children = {},
             std::vector<XmlAttribute> attributes = {}) {
  XmlElement e(std::move(name));
  e.children = std::move(children);
  e.attributes = std::move(attributes);
  return XmlNode{std::move(e)};
}
XmlNode text(std::string t) { return XmlNode{XmlText{std::move(t)}}; }

std::string compact(const XmlNode& root) {
  std::string out;
  xml_write_element_compact(out, *root.element());
  return out;
}

TEST(XmlWrite, EscapesTextAndAttributeValues) {
  struct Case {
    std::string_view input;
    std::string_view as_text;
    std::string_view as_attr;
  };
  const Case cases[] = {
      {"a<b&c>", "a&lt;b&amp;c&gt;", "a&lt;b&amp;c&gt;"},
      {"\"q' ", "\"q' ", "&quot;q' "},
      {"a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
      {"x\x01y\xEF\xBF\xBEz\xEF\xBF\xBF\xC3\xA9", "xyz\xC3\xA9", "xyz\xC3\xA9"},
      {"bad\xFFutf8", "badutf8", "badutf8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xml_escape_text(c.input), c.as_text) << c.input;
    EXPECT_EQ(xml_escape_attr(c.input), c.as_attr) << c.input;
  }
}

TEST(XmlWrite, NamesFollowTheNameProduction) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a", true},         {"_x.y-1", true}, {"r:id", true},       {"\xC3\xA9t\xC3\xA9", true},
      {"x\xC2\xB7", true}, {"", false},      {"1abc", false},      {"-a", false},
      {"a b", false},      {"a\xFF", false}, {"\xC2\xB7x", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_xml_name(name), valid) << name;
}

TEST(XmlWrite, SplitsCDataAndDropsUnsafeCommentsAndInstructions) {
  const std::pair<XmlNode, std::string_view> cases[] = {
      {XmlNode{XmlCData{"a]]>b"}}, "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {XmlNode{XmlCData{"]]\x01>"}},
       "<![CDATA[]]]]><![CDATA[>]]>"},  // the dropped char joins "]]>"
      {XmlNode{XmlComment{"ok \x01"}}, "<!--ok -->"},
      {XmlNode{XmlComment{"a--b"}}, ""},
      {XmlNode{XmlComment{"a-"}}, ""},
      {XmlNode{XmlComment{"-\x01-"}}, ""},
      {XmlNode{XmlProcessingInstruction{"pi", "d\xEF\xBF\xBF"}}, "<?pi d?>"},
      {XmlNode{XmlProcessingInstruction{"pi", ""}}, "<?pi?>"},
      {XmlNode{XmlProcessingInstruction{"XmL", "d"}}, ""},
      {XmlNode{XmlProcessingInstruction{"pi", "a?>b"}}, ""},
      {XmlNode{XmlProcessingInstruction{"1pi", "d"}}, ""},
      {text("x<\r"), "x&lt;&#13;"},
      {elem("ignored"), ""},
  };
  for (const auto& [node, expected] : cases) {
    std::string out;
    xml_write_node(out, node);
    EXPECT_EQ(out, expected);
  }
}

TEST(XmlWrite, CompactTreesLeaveOutInvalidNames) {
  const XmlNode tree =
      elem("r", {elem("a", {text("x&y"), elem("b")}, {{"k", "v\""}, {"a b", "gone"}}),
                 elem("p", {elem("1abc", {elem("deep")})}), XmlNode{XmlComment{"c"}}});
  EXPECT_EQ(compact(tree), "<r><a k=\"v&quot;\">x&amp;y<b/></a><p/><!--c--></r>");
  EXPECT_EQ(compact(elem("1abc", {elem("a")})), "");

  // Parsing what was written gives the text and values back.
  const XmlNode round = elem(
      "r", {text("a\r\nb]]>"), XmlNode{XmlCData{"x]]>y"}}, elem("e", {}, {{"v", "\t\n\r<&>\"'"}})});
  auto back = parse_xml_tree(compact(round), testing::lenient_limits());
  ASSERT_TRUE(back);
  EXPECT_EQ(testing::dump(*back), "r(\"a\r\nb]]>x]]>y\",e[v=\t\n\r<&>\"'])");
}

// A parse can fold two attributes to one name (undeclared prefixes); the first value is written
// once, on the root and on children, for short lists and for long ones.
TEST(XmlWrite, RepeatedAttributeNamesAreWrittenOnce) {
  const XmlNode tree = elem("r", {elem("c", {}, {{"x", "1"}, {"y", "2"}, {"x", "3"}})},
                            {{"k", "a"}, {"k", "b"}, {"1bad", "c"}, {"1bad", "d"}});
  EXPECT_EQ(compact(tree), R"(<r k="a"><c x="1" y="2"/></r>)");

  std::vector<XmlAttribute> many;
  for (int i = 0; i < 40; ++i) many.push_back({"a" + std::to_string(i % 20), std::to_string(i)});
  const std::string out = compact(elem("r", {elem("c", {}, many)}));
  auto back = parse_xml_tree(out, testing::strict_limits());
  ASSERT_TRUE(back) << out;
  const XmlElement& c = *back->children.at(0).element();
  ASSERT_EQ(c.attributes.size(), 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(c.attributes[i], (XmlAttribute{"a" + std::to_string(i), std::to_string(i)}));
}

TEST(XmlWrite, IndentedTreesPutElementContentOnItsOwnLines) {
  const XmlNode tree = elem("root", {text("\n  "), elem("a"), elem("b", {elem("c"), elem("1x")}),
                                     elem("t", {text("one"), elem("i")})});
  std::string out;
  xml_write_element_indented(out, *tree.element(), 1, "  ");
  EXPECT_EQ(out,
            "  <root>\n"
            "    <a/>\n"
            "    <b>\n"
            "      <c/>\n"
            "    </b>\n"
            "    <t>one<i/></t>\n"
            "  </root>\n");
}

TEST(XmlWrite, WriterStreamsElementsAndClosesWhatIsOpen) {
  XmlWriter w{.output = "<?xml?>\n", .open_names = {}, .open_starts = {}, .indent = "  "};
  XmlStartTag root = xml_start_element(w, "root");
  xml_write_attr(root, "n", 42);
  xml_write_attr(root, "x", 0.1);
  xml_write_attr(root, "s", "a\"b");
  xml_close_start_tag(root);
  XmlStartTag leaf = xml_start_element(w, "leaf");
  xml_text_element(leaf, "1<2");
  xml_write_tree(w, *elem("tree", {elem("k")}).element());
  XmlStartTag inner = xml_start_element(w, "inner");
  xml_close_start_tag(inner);
  EXPECT_EQ(xml_writer_finish(w),
            "<?xml?>\n"
            "<root n=\"42\" x=\"0.1\" s=\"a&quot;b\">\n"
            "  <leaf>1&lt;2</leaf>\n"
            "  <tree>\n"
            "    <k/>\n"
            "  </tree>\n"
            "  <inner>\n"
            "  </inner>\n"
            "</root>\n");

  XmlWriter flat{};
  xml_end_element(flat);  // nothing open: nothing written
  XmlStartTag a = xml_start_element(flat, "a");
  xml_close_start_tag(a);
  XmlStartTag b = xml_start_element(flat, "b");
  xml_close_start_tag(b);
  xml_write_tree(flat, *elem("c", {text("t")}).element());
  xml_end_element(flat);
  EXPECT_EQ(xml_writer_finish(flat), "<a><b><c>t</c></b></a>");
}

TEST(XmlWrite, DeepTreesWriteWithoutRecursion) {
  constexpr int kDepth = 200'000;
  XmlElement root("d");
  XmlElement* at = &root;
  for (int i = 0; i < kDepth; ++i) {
    at->children.push_back(XmlNode{XmlElement("d")});
    at = at->children.back().element();
  }
  std::string out;
  xml_write_element_compact(out, root);
  EXPECT_EQ(out.size(), std::size_t{kDepth} * 7 + 4);  // <d>...</d> around one <d/>
  std::string indented;
  xml_write_element_indented(indented, root, 0, "");
  EXPECT_EQ(indented.size(), std::size_t{kDepth} * 9 + 5);
}

// Read, write, read again: the two normalisations the round-trip fuzzer met, each settled by the
// second reading. White space in elements closed by the end of the input is kept (the final
// closing drops nothing) and dropped once they are written closed; a processing instruction
// whose data lose a disallowed first character start with white space, which reading strips.
TEST(XmlWrite, RoundTripsSettleAfterOneNormalisingReading) {
  XmlLimits limits = testing::lenient_limits();
  limits.keep_processing_instructions = true;
  const struct {
    std::string input;
    bool drop_whitespace;
    const char* first;
    const char* second;
  } cases[] = {
      {"<s>\n<t>", true, "<s>\n<t/></s>", "<s><t/></s>"},
      {std::string("<P><?x\t\0 ?>", 12), false, "<P><?x  ?></P>", "<P><?x?></P>"},
  };
  for (const auto& c : cases) {
    limits.drop_whitespace_text = c.drop_whitespace;
    std::string pass[3];
    std::string_view input = c.input;
    for (std::string& out : pass) {
      auto tree = parse_xml_tree(input, limits);
      ASSERT_TRUE(tree.has_value()) << input;
      xml_write_element_compact(out, *tree);
      input = out;
    }
    EXPECT_EQ(pass[0], c.first);
    EXPECT_EQ(pass[1], c.second);
    EXPECT_EQ(pass[2], pass[1]);
  }
}

}  // namespace
}  // namespace vexil::xml
