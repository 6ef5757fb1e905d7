#include "vexil/xml/input.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil::xml {
namespace {

TEST(XmlInput, ResolvesPredefinedAndCharacterReferences) {
  const std::pair<std::string_view, std::optional<char32_t>> cases[] = {
      {"lt", U'<'},
      {"gt", U'>'},
      {"amp", U'&'},
      {"quot", U'"'},
      {"apos", U'\''},
      {"#65", U'A'},
      {"#x42", U'B'},
      {"#X43", U'C'},
      {"#x10FFFF", 0x10FFFF},
      {"#9", U'\t'},
      {"#10", U'\n'},
      {"#13", U'\r'},
      {"#0", std::nullopt},
      {"#xD800", std::nullopt},
      {"#x110000", std::nullopt},
      {"#xFFFE", std::nullopt},
      {"#-1", std::nullopt},
      {"#", std::nullopt},
      {"#x", std::nullopt},
      {"#4294967296", std::nullopt},
      {"#x1g", std::nullopt},
      {"LT", std::nullopt},
      {"foo", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(xml_resolve_entity(name), expected) << name;
}

TEST(XmlInput, NormalizesLineEnds) {
  EXPECT_EQ(xml_normalize_newlines("a\r\nb\rc\n"), "a\nb\nc\n");
  EXPECT_EQ(xml_normalize_newlines("\r\r\n"), "\n\n");
  EXPECT_EQ(xml_normalize_newlines("plain\n"), "plain\n");
}

std::string utf16(std::u16string_view text, bool little_endian) {
  std::string out;
  for (const char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out.push_back(little_endian ? lo : hi);
    out.push_back(little_endian ? hi : lo);
  }
  return out;
}

TEST(XmlInput, DecodesByteOrderMarksAndUtf16) {
  struct Case {
    std::string input;
    std::string expected;
    bool owned;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF<a/>", "<a/>", false},
      {"\xFF\xFE" + utf16(u"<a/>", true), "<a/>", true},
      {"\xFE\xFF" + utf16(u"<\u00E9/>", false), "<\xC3\xA9/>", true},
      {utf16(u"<a/>", false), "<a/>", true},
      {"\xFE\xFF" + utf16(u"<a", false) + "x", "<a", true},  // odd byte ignored
      {"\xFF\xFE" + utf16(u"a\xD800"
                          "b\xDC00",
                          true),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       true},
      {"\xFF\xFE" + utf16(u"\U0001F600", true), "\xF0\x9F\x98\x80", true},
      {"<a>", "<a>", false},
      {std::string("\x3C\x00", 2), std::string("\x3C\x00", 2), false},
  };
  for (const Case& c : cases) {
    const XmlDecodedText d = xml_decode_input(c.input);
    EXPECT_EQ(d.text(), c.expected);
    EXPECT_EQ(d.is_owned(), c.owned);
  }
}

TEST(XmlInput, PreScanFindsOnlyRealDocumentTypeDeclarations) {
  using P = DocTypePolicy;
  struct Case {
    std::string input;
    P policy;
    bool refused;
  };
  const Case cases[] = {
      {"<!DOCTYPE a SYSTEM 'x[y'><a/>", P::RefuseInternalSubset, false},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", P::RefuseInternalSubset, true},
      {"<!DOCTYPE a SYSTEM 'a'><!DOCTYPE b [ ]><a/>", P::RefuseInternalSubset, true},
      {"<!-- <!DOCTYPE a [<!ENTITY e 'x'>]> --><a/>", P::RefuseInternalSubset, false},
      {"<a v='<!DOCTYPE a [<!ENTITY e \"x\">]>'/>", P::RefuseInternalSubset, false},
      {"<?pi '?>' <!DOCTYPE a [ ]>?><a/>", P::Refuse, false},
      {"<![CDATA[<!DOCTYPE a [ ]>]]>", P::Refuse, false},
      {"<!DOCTYPE\thtml><html/>", P::Refuse, true},
      {"<!DOCTYPEX><a/>", P::Refuse, false},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", P::Accept, false},
      {"\xFF\xFE" + utf16(u"<!DOCTYPE a [ ]><a/>", true), P::Refuse, false},
      {"<!-- never closed <!DOCTYPE a [ ]>", P::Refuse, false},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_scan_doctype(c.input, c.policy), c.refused) << c.input;
}

}  // namespace
}  // namespace vexil::xml
