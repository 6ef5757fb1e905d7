#include "vexil/xml/detail/tokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexil::xml::detail {
namespace {

// "Kind@position:text" for every token, or "error@position:description" at the end.
std::string tokens_of(std::string_view text) {
  // An exact-size copy: a scan that reads past the end shows up under the sanitizers.
  const auto copy = std::make_unique<char[]>(text.size() + 1);
  text.copy(copy.get(), text.size());
  Tokenizer t(std::string_view(copy.get(), text.size()));
  std::string out;
  for (;;) {
    const auto tok = t.next();
    if (!tok) return out + "error@" + std::to_string(tok.error().position) + ":" +
                     std::string(tok.error().description);
    if (tok->kind == TokenKind::EndOfInput) return out;
    static constexpr const char* kNames[] = {"Text", "Ref", "Start", "End"};
    const auto k = static_cast<std::size_t>(tok->kind);
    out += (k < 4 ? kNames[k] : "Other") + ("@" + std::to_string(tok->position)) + ":" +
           std::string(tok->text) + " ";
  }
}

// Text runs and attribute values are scanned 16 bytes at a time with a byte-by-byte tail, so
// every run length around the block size must end at the same place.
TEST(XmlTokenizer, TextRunsEndAtTheSamePlaceForEveryLength) {
  for (std::size_t len = 0; len <= 40; ++len) {
    const std::string run(len, 'x');
    const std::string p = std::to_string(len);
    const std::string text_token = len == 0 ? "" : "Text@0:" + run + " ";
    EXPECT_EQ(tokens_of(run + "<a>"), text_token + "Start@" + p + ":a ") << len;
    EXPECT_EQ(tokens_of(run + "&amp;"), text_token + "Ref@" + p + ":amp ") << len;
    EXPECT_EQ(tokens_of(run), text_token) << len;
    // An '&' that begins no reference is text: the run goes on to the '<'.
    EXPECT_EQ(tokens_of(run + "&x y</b>"), "Text@0:" + run + "&x y End@" +
                                               std::to_string(len + 4) + ":b ")
        << len;
    EXPECT_EQ(tokens_of(run + "&"), "Text@0:" + run + "& ") << len;
    // Quoted values of every length, with the '>' inside and after them.
    EXPECT_EQ(tokens_of("<a v=\"" + run + ">\"/>"), "Start@0:a ") << len;
    EXPECT_EQ(tokens_of("<a v='" + run), "error@5:an attribute value is not closed") << len;
    EXPECT_EQ(tokens_of("<a v=\"" + run + "\""), "error@" + std::to_string(len + 7) +
                                                      ":the input ends inside a start tag")
        << len;
  }
}

TEST(XmlTokenizer, TagsReferencesAndRareMarkup) {
  const std::pair<const char*, const char*> cases[] = {
      {"<row r=\"1\" spans='1:8'><c/></row >",
       "Start@0:row Start@23:c End@27:row "},
      {"a&lt;&#65;&bogus b", "Text@0:a Ref@1:lt Ref@5:#65 Text@10:&bogus b "},
      {"<?xml version=\"1.0\"?><!-- c --><![CDATA[<x>]]><!DOCTYPE a [<!-- ] -->]><b/>",
       "Other@0:xml version=\"1.0\" Other@21: c  Other@31:<x> Other@46: a [<!-- ] -->] "
       "Start@71:b "},
      {"<", "error@0:the input ends after '<'"},
      {"< a>", "error@0:'<' is not followed by a name"},
      {"</ a>", "error@0:'</' is not followed by a name"},
      {"</a b>", "error@0:an end tag is not closed by '>'"},
      {"<!x>", "error@0:unknown markup after '<!'"},
      {"<!-- x", "error@0:a comment is not closed"},
      {"<? x?>", "error@0:a processing instruction has no target"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(tokens_of(in), want) << in;
}

TEST(XmlTokenizer, AttributeCursorReadsValuesAndFlawsInOrder) {
  const std::string text = "<a x=\"1\" y = 'two<' z w=3 \"q\">";
  Tokenizer t(text);
  const auto tok = t.next();
  ASSERT_TRUE(tok && tok->kind == TokenKind::StartTag);
  AttributeCursor c(text, tok->attributes_begin, tok->attributes_end);
  RawAttribute a;
  std::vector<std::string> got;
  while (c.next(a))
    got.push_back(a.readable ? std::string(a.name) + "=" + std::string(a.value) + "@" +
                                   std::to_string(a.value_position)
                             : "! " + a.description);
  const std::vector<std::string> want = {
      "x=1@6",
      "! '<' in the value of the attribute `y`",
      "! the attribute `z` has no value",
      "! the value of the attribute `w` is not quoted",
      "! an attribute has no name",
  };
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vexil::xml::detail
