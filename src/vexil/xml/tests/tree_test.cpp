#include "vexil/xml/tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vexil/xml/tests/xml_test_support.h"

namespace vexil::xml {
namespace {

using testing::dump;
using testing::lenient_limits;
using testing::outcome;
using testing::strict_limits;

std::string nested(std::size_t depth) {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += "<e>";
  for (std::size_t i = 0; i < depth; ++i) s += "</e>";
  return s;
}

std::string with_attributes(std::size_t count) {
  std::string s = "<a xmlns:p=\"u\"";
  for (std::size_t i = 1; i < count; ++i) s += " a" + std::to_string(i) + "=\"1\"";
  return s + "/>";
}

TEST(XmlParse, LimitsAcceptTheBoundAndRefuseOneMore) {
  struct Case {
    std::string input;
    std::function<void(XmlLimits&)> set;
    std::string expected;
  };
  const std::string sized = "<a>" + std::string(93, 'x') + "</a>";  // 100 bytes
  const Case cases[] = {
      {sized, [](XmlLimits& l) { l.max_bytes = 100; }, "a(\"" + std::string(93, 'x') + "\")"},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a/>",
       [](XmlLimits& l) {
         l.max_bytes = 33;  // one byte short
         l.doctype = DocTypePolicy::Refuse;
       },
       "the XML is larger than 33 bytes"},
      {nested(256), [](XmlLimits&) {}, dump(*parse_xml_tree(nested(256), lenient_limits()))},
      {nested(257), [](XmlLimits&) {}, "XML elements are nested deeper than 256 levels"},
      {"<a>x<b/>y</a>", [](XmlLimits& l) { l.max_nodes = 4; }, "a(\"x\",b,\"y\")"},
      {"<a>x<b/>y</a>", [](XmlLimits& l) { l.max_nodes = 3; }, "the XML holds more than 3 nodes"},
      {"<a>x<!--c-->y</a>", [](XmlLimits& l) { l.max_nodes = 2; }, "a(\"xy\")"},
      {"<a>x<!--c-->y</a>",
       [](XmlLimits& l) {
         l.max_nodes = 2;
         l.keep_comments = true;
       },
       "the XML holds more than 2 nodes"},
      {"<a><b/><c/></a>", [](XmlLimits& l) { l.max_elements = 2; },
       "the XML holds more than 2 elements"},
      {"<a x='1'><b y='2' z='3'/></a>", [](XmlLimits& l) { l.max_attributes_total = 2; },
       "the XML holds more than 2 attributes"},
      {with_attributes(1025), [](XmlLimits&) {}, "an XML element has more than 1024 attributes"},
  };
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    c.set(l);
    EXPECT_EQ(outcome(c.input, l), c.expected) << c.input.substr(0, 60);
  }
  auto wide = parse_xml_tree(with_attributes(1024), lenient_limits());
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->attributes.size(), 1023u);  // the namespace declaration counted, not kept
}

TEST(XmlParse, ReferencesAndLineEnds) {
  struct Case {
    std::string_view input;
    UndefinedEntities policy;
    std::string expected;
  };
  const Case cases[] = {
      {"<a>&lt;&#65;&#x42;&#X43;</a>", UndefinedEntities::Drop, "a(\"<ABC\")"},
      {"<a>x&foo;y</a>", UndefinedEntities::Drop, "a(\"xy\")"},
      {"<a>x&foo;y</a>", UndefinedEntities::KeepLiteral, "a(\"x&foo;y\")"},
      {"<a>x&foo;y</a>", UndefinedEntities::Error, "the entity `&foo;` at byte 4 is not defined"},
      {"<a v='x&foo;'/>", UndefinedEntities::Error, "the entity `&foo;` at byte 7 is not defined"},
      {"<a v='x&foo;'/>", UndefinedEntities::KeepLiteral, "a[v=x&foo;]"},
      {"<a v=\"a\r\nb\tc\"/>", UndefinedEntities::Drop, "a[v=a b c]"},
      {"<a v=\"a&#10;b\"/>", UndefinedEntities::Drop, "a[v=a\nb]"},
      {"<a v=\"AT&T\">AT&T &amp x</a>", UndefinedEntities::Error, "a[v=AT&T](\"AT&T &amp x\")"},
      {"<a>a\r\nb\rc</a>", UndefinedEntities::Drop, "a(\"a\nb\nc\")"},
  };
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    l.undefined_entities = c.policy;
    EXPECT_EQ(outcome(c.input, l), c.expected) << c.input;
  }
}

TEST(XmlParse, KeepFlagsShapeTheNodes) {
  struct Case {
    std::string_view input;
    std::function<void(XmlLimits&)> set;
    std::string expected;
  };
  const Case cases[] = {
      {"<a>x<!--c\r\n-->y</a>", [](XmlLimits&) {}, "a(\"xy\")"},
      {"<a>x<!--c\r\n-->y</a>", [](XmlLimits& l) { l.keep_comments = true; },
       "a(\"x\",!\"c\r\n\",\"y\")"},
      {"<a>x<![CDATA[<y>]]>z</a>", [](XmlLimits&) {}, "a(\"x<y>z\")"},
      {"<a>x<![CDATA[<y>]]>z</a>", [](XmlLimits& l) { l.keep_cdata = true; },
       "a(\"x\",C\"<y>\",\"z\")"},
      {"<?xml version='1.0'?><?pre d?><a><?t   d a?></a><?post?>",
       [](XmlLimits& l) { l.keep_processing_instructions = true; }, "a(?t\"d a\")"},
      {"<a>\n  <b/>\n</a>", [](XmlLimits& l) { l.drop_whitespace_text = true; }, "a(b)"},
      {"<a> </a>", [](XmlLimits& l) { l.drop_whitespace_text = true; }, "a(\" \")"},
      {"<a>x<b/> </a>", [](XmlLimits& l) { l.drop_whitespace_text = true; }, "a(\"x\",b,\" \")"},
      {"<a>\xC2\xA0<b/></a>", [](XmlLimits& l) { l.drop_whitespace_text = true; }, "a(b)"},
  };
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    c.set(l);
    EXPECT_EQ(outcome(c.input, l), c.expected) << c.input;
  }
}

TEST(XmlParse, StrictAndLenientReading) {
  enum Mode { Lenient, Strict, EndTags };
  struct Case {
    std::string_view input;
    Mode mode;
    std::string expected;
  };
  const Case cases[] = {
      {"<a><b></c></a>", Lenient, "a(b)"},
      {"<a><b>", Lenient, "a(b)"},
      {"<a/>garbage<<", Lenient, "a"},
      {"", Lenient, "the XML has no root element"},
      {"  \n ", Lenient, "the XML has no root element"},
      {"<a>\xFF"
       "A</a>",
       Lenient,
       "a(\"\xEF\xBF\xBD"
       "A\")"},
      {"<a x='1' x='2'/>", Lenient, "a[x=1,x=2]"},
      {"</z><a/>", Lenient, "a"},
      {"<a x=1 y='2' 'q' z/>", Lenient, "a[y=2]"},
      {"<a/><b/>", Strict, "malformed XML at byte 4: more than one root element"},
      {"<a/>x", Strict, "malformed XML at byte 4: text outside the root element"},
      {"<a/>&amp;", Strict, "malformed XML at byte 4: text outside the root element"},
      {"<a/><![CDATA[]]>", Strict, "malformed XML at byte 4: text outside the root element"},
      {"<a/> \n", Strict, "a"},
      {"<a/><!--c--><?p?>", Strict, "a"},
      {"<a>", Strict, "malformed XML at byte 3: an element is not closed"},
      {"</a>", Strict, "malformed XML at byte 0: an end tag has no start tag"},
      {"<a><b></c></a>", Strict,
       "malformed XML at byte 6: the end tag `c` does not match its start tag"},
      {"<a x='1' x='2'/>", Strict, "malformed XML at byte 0: duplicate attribute `x`"},
      {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", Strict,
       "malformed XML at byte 0: duplicate expanded attribute `q:x`"},
      // A prefix declared again inside hides the outer binding until that element closes.
      {"<a xmlns:p='u'><b xmlns:p='v' xmlns:q='u' p:x='1' q:x='2'/></a>", Strict,
       "a(b[p:x=1,q:x=2])"},
      {"<a xmlns:p='u'><b xmlns:p='v'/><c xmlns:q='u' p:x='1' q:x='2'/></a>", Strict,
       "malformed XML at byte 31: duplicate expanded attribute `q:x`"},
      {"<a p:x='1' x='2'/>", Strict, "a[p:x=1,x=2]"},
      {"<a xmlns:p='u' p:x='1' x='2'/>", Strict, "a[p:x=1,x=2]"},
      {"<a x=1/>", Strict, "malformed XML at byte 0: the value of the attribute `x` is not quoted"},
      {"<a>\xFF"
       "A</a>",
       Strict, "the XML is not valid UTF-8 at byte 3"},
      {"<a x='\xC3'/>", Strict, "the XML is not valid UTF-8 at byte 6"},
      {"<a><b></a>", EndTags,
       "malformed XML at byte 6: the end tag `a` does not match its start tag"},
      {"<a></b>", EndTags, "malformed XML at byte 3: the end tag `b` does not match its start tag"},
      {"<a/>x", EndTags, "a"},
      {"<a x='1' x='2'/>", EndTags, "a[x=1,x=2]"},
      {"<a><b>", EndTags, "malformed XML at byte 6: an element is not closed"},
      {"<a x='1", Lenient, "malformed XML at byte 5: an attribute value is not closed"},
      {"<a><!-- open", Lenient, "malformed XML at byte 3: a comment is not closed"},
      {"<a>< b</a>", Lenient, "malformed XML at byte 3: '<' is not followed by a name"},
  };
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    l.strict = c.mode == Strict;
    l.check_end_tags = c.mode == EndTags;
    EXPECT_EQ(outcome(c.input, l), c.expected) << c.input;
  }
}

// Strict reading compares few attributes pair by pair and many through hash sets; a simple
// model of both repetition rules (same name; same namespace URI and local part) must agree with
// either, on tags of up to 40 attributes drawn from a small pool of names and declarations.
TEST(XmlParse, RepeatedAttributesAgreeWithAModelAtEveryCount) {
  const char* const names[] = {"a", "b", "p:a", "q:a", "p:b", "r:a", "xml:a", "c"};
  const char* const prefixes[] = {"p", "q", "r"};
  const char* const uris[] = {"u", "v", ""};
  std::uint64_t state = 11;
  auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  // Verdicts seen past the pairwise range: each kind must occur there.
  int late_names = 0, late_expanded = 0, long_clean = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::size_t count = next(41);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (std::size_t i = 0; i < count; ++i) {
      // Numbered names collide rarely, so a repetition may come late in a long tag.
      std::string name = names[next(8)];
      if (count > 8) name += std::to_string(next(count * 3));
      attributes.emplace_back(name, "1");
    }
    // Declarations bind their prefix for the whole tag, being read before any attribute; the
    // last of a prefix wins. Sometimes a prefix is declared twice.
    for (const char* prefix : prefixes) {
      for (int copies = next(2) + (next(12) == 0); copies > 0; --copies) {
        const auto at = static_cast<std::ptrdiff_t>(next(attributes.size() + 1));
        attributes.insert(attributes.begin() + at, {std::string("xmlns:") + prefix, uris[next(3)]});
      }
    }
    std::map<std::string, std::string> bound;
    for (const auto& [name, value] : attributes)
      if (name.starts_with("xmlns:")) bound[name.substr(6)] = value;
    std::string expected;
    std::size_t failing = 0;
    std::set<std::string> seen_names;
    std::set<std::pair<std::string, std::string>> seen_expanded;
    for (std::size_t i = 0; i < attributes.size() && expected.empty(); ++i) {
      const std::string& name = attributes[i].first;
      failing = i;
      if (!seen_names.insert(name).second) {
        expected = "malformed XML at byte 0: duplicate attribute `" + name + "`";
        break;
      }
      if (name.starts_with("xmlns:")) continue;
      const std::size_t colon = name.find(':');
      std::pair<std::string, std::string> key{"", name};
      if (colon != std::string::npos) {
        const std::string prefix = name.substr(0, colon);
        const std::string uri = prefix == "xml"          ? "http://www.w3.org/XML/1998/namespace"
                                : bound.contains(prefix) ? bound[prefix]
                                                         : "";
        if (!uri.empty()) key = {uri, name.substr(colon + 1)};
      }
      if (!seen_expanded.insert(key).second)
        expected = "malformed XML at byte 0: duplicate expanded attribute `" + name + "`";
    }
    std::string tag = "<e";
    for (const auto& [name, value] : attributes) tag += " " + name + "='" + value + "'";
    tag += "/>";
    const std::string got = outcome(tag, strict_limits());
    if (expected.empty()) {
      EXPECT_FALSE(got.starts_with("malformed")) << tag << " -> " << got;
      long_clean += attributes.size() > 16;
    } else {
      ASSERT_EQ(got, expected) << tag;
      if (failing >= 16)
        (expected.find("expanded") != std::string::npos ? late_expanded : late_names)++;
    }
  }
  EXPECT_GT(late_names, 0);
  EXPECT_GT(late_expanded, 0);
  EXPECT_GT(long_clean, 0);
}

TEST(XmlParse, EncodingsAndDocumentTypes) {
  const std::string utf8 = "<a v=\"\xC3\xA9\">&bad;</a>";
  std::string utf16le = "\xFF\xFE";
  for (const char16_t c : std::u16string(u"<a v=\"\u00E9\">&bad;</a>")) {
    utf16le.push_back(static_cast<char>(c & 0xFF));
    utf16le.push_back(static_cast<char>(c >> 8));
  }
  XmlLimits l = lenient_limits();
  l.undefined_entities = UndefinedEntities::Error;
  // Positions count in the UTF-8 form: the '&' sits at byte 10 in both inputs.
  EXPECT_EQ(outcome(utf8, l), "the entity `&bad;` at byte 10 is not defined");
  EXPECT_EQ(outcome(utf16le, l), outcome(utf8, l));
  EXPECT_EQ(outcome(std::string("\x3C\x00\x61\x00\x2F\x00\x3E\x00", 8), lenient_limits()), "a");

  struct Case {
    std::string input;
    DocTypePolicy policy;
    std::string expected;
  };
  std::string doctype16 = "\xFF\xFE";
  for (const char c : std::string_view("<!DOCTYPE a [<!ENTITY e 'x'>]><a/>")) {
    doctype16.push_back(c);
    doctype16.push_back('\0');
  }
  const std::string refused = "the XML has a document type declaration, which is not accepted";
  const Case cases[] = {
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", DocTypePolicy::RefuseInternalSubset, "a"},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", DocTypePolicy::RefuseInternalSubset, refused},
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", DocTypePolicy::Refuse, refused},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", DocTypePolicy::Accept, "a"},
      {doctype16, DocTypePolicy::RefuseInternalSubset, refused},
      {doctype16, DocTypePolicy::Accept, "a"},
  };
  for (const Case& c : cases) {
    XmlLimits dl = lenient_limits();
    dl.doctype = c.policy;
    EXPECT_EQ(outcome(c.input, dl), c.expected) << c.input;
  }
}

TEST(XmlParse, NamespaceModes) {
  XmlPrefixTable table;
  table.entries = {{"", "urn:main"}, {"r", "urn:rel"}};
  table.fallback_prefix = "ns";
  struct Case {
    std::string_view input;
    NamespaceMode mode;
    bool keep_declarations;
    std::string expected;
  };
  const Case cases[] = {
      {"<x:row xmlns:x='urn:x' r:id='1'/>", NamespaceMode::LocalNames, false, "row[id=1]"},
      {"<x:row xmlns:x='urn:x' r:id='1'/>", NamespaceMode::LocalNames, true, "row[x=urn:x,id=1]"},
      {"<x:row xmlns:x='urn:x' xml:space='p'/>", NamespaceMode::AsWritten, true,
       "x:row[xmlns:x=urn:x,xml:space=p]"},
      {"<m:row xmlns:m='urn:main' xmlns:q='urn:rel' q:id='1' v='2'/>",
       NamespaceMode::CanonicalPrefixes, false, "row[r:id=1,v=2]"},
      {"<row xmlns='urn:main'><c xmlns='urn:other' xml:space='p'/><p:d/></row>",
       NamespaceMode::CanonicalPrefixes, false, "row(ns:c[xml:space=p],d)"},
      {"<row xmlns='urn:main'><c xmlns=''/></row>", NamespaceMode::CanonicalPrefixes, false,
       "row(c)"},
  };
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    l.namespace_mode = c.mode;
    l.prefix_table = &table;
    l.keep_namespace_declarations = c.keep_declarations;
    EXPECT_EQ(outcome(c.input, l), c.expected) << c.input;
  }
}

TEST(XmlParse, PrefixTableHooksSeeNamesParentsAndBindings) {
  XmlPrefixTable table;
  table.entries = {{"w", "urn:w"}};
  std::vector<std::string> parents;
  table.element_hook = [&](std::string_view prefix, std::string_view, std::string_view local,
                           std::optional<std::string_view> parent) -> std::optional<std::string> {
    parents.push_back(std::string(prefix) + "|" + (parent ? std::string(*parent) : "-"));
    if (local == "special") return std::string("s");
    return std::nullopt;
  };
  table.attribute_hook =
      [](std::string_view element, std::string_view attribute, std::string_view value,
         std::span<const XmlNamespaceBinding> bindings) -> std::optional<std::string> {
    if (attribute != "w:ref") return std::nullopt;
    // Rewrite the prefix inside the value through the bindings in scope.
    const std::string prefix(value.substr(0, value.find(':')));
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
      if (it->prefix == prefix) return std::string(element) + "|" + it->uri;
    return std::nullopt;
  };
  XmlLimits l = lenient_limits();
  l.namespace_mode = NamespaceMode::CanonicalPrefixes;
  l.prefix_table = &table;
  XmlEventReader reader("<q:doc xmlns:q='urn:w'><q:special q:ref='q:x'/></q:doc>", l,
                        XmlEndNames::Report);
  std::vector<std::string> seen;
  for (;;) {
    auto e = xml_next_event(reader);
    ASSERT_TRUE(e);
    if (!*e) break;
    std::string line = (*e)->kind == XmlEventKind::Start ? "+" : "-";
    line += (*e)->name;
    for (const auto& a : (*e)->attributes) line += " " + a.name + "=" + a.value;
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"+w:doc", "+s:special w:ref=s:special|urn:w",
                                            "-s:special", "-w:doc"}));
  EXPECT_EQ(parents, (std::vector<std::string>{"w|-", "w|w:doc"}));
}

TEST(XmlEventReader, ReportsEachReferenceAndEmptyTagsAsStartAndEnd) {
  XmlLimits l = lenient_limits();
  l.undefined_entities = UndefinedEntities::KeepLiteral;
  XmlEventReader reader("<?xml version='1.0'?><a>x&amp;y&q;<b/></c></a><z/>", l, XmlEndNames::Omit);
  std::vector<std::string> seen;
  for (;;) {
    auto e = xml_next_event(reader);
    ASSERT_TRUE(e);
    if (!*e) break;
    const XmlEvent& ev = **e;
    switch (ev.kind) {
      case XmlEventKind::Start:
        seen.push_back("<" + ev.name + "@" + std::to_string(ev.position));
        break;
      case XmlEventKind::End:
        seen.push_back("/" + ev.name);
        break;
      case XmlEventKind::Text:
        seen.push_back("'" + ev.text);
        break;
      default:
        seen.push_back("?");
        break;
    }
  }
  // </c> closes a, the stray </a> is ignored, and reading goes on after the root; end names are
  // omitted unless asked for.
  EXPECT_EQ(seen, (std::vector<std::string>{"<a@21", "'x", "'&", "'y", "'&q;", "<b@34", "/", "/",
                                            "<z@46", "/"}));
}

// The reader overwrites one event in place (strings and attribute lists keep their buffers):
// every event must read as a fresh one would.
TEST(XmlEventReader, ReusedEventEqualsFreshEvents) {
  const std::string doc =
      "<a x=\"1\" y=\"a value longer than the short-string buffer\" z=\"p&amp;q\r\nr\">"
      "plain text<b k=\"v\"/>caf\xC3\xA9 \r\nline<c/><d e=\"\xE2\x82\xAC\"/>last\r</a>";
  // The fields each kind defines.
  const auto line = [](const XmlEvent& e) {
    const bool named = e.kind == XmlEventKind::Start || e.kind == XmlEventKind::End;
    std::string out = std::to_string(static_cast<int>(e.kind)) + "|" + (named ? e.name : "") + "|" +
                      (named ? "" : e.text) + "|" + std::to_string(e.position);
    if (e.kind == XmlEventKind::Start)
      for (const auto& a : e.attributes) out += "|" + a.name + "=" + a.value;
    return out;
  };
  for (const XmlEndNames end_names : {XmlEndNames::Omit, XmlEndNames::Report}) {
    std::vector<std::string> fresh, reused;
    XmlEventReader first(doc, lenient_limits(), end_names);
    for (;;) {
      auto e = xml_next_event(first);
      ASSERT_TRUE(e);
      if (!*e) break;
      fresh.push_back(line(**e));
    }
    XmlEventReader second(doc, lenient_limits(), end_names);
    XmlEvent event;
    while (second.next(event).value()) reused.push_back(line(event));
    EXPECT_EQ(reused, fresh);
    ASSERT_EQ(fresh.size(), 11u);
    EXPECT_EQ(fresh[0], "0|a||0|x=1|y=a value longer than the short-string buffer|z=p&q r");
    EXPECT_EQ(fresh[4], "2||caf\xC3\xA9 \nline|" + std::to_string(doc.find("caf")));
  }
}

TEST(XmlParse, StreamingHandsOverListedElementsWithFlatCounters) {
  std::string doc = "<sst><si><t>first</t></si>";
  for (int i = 1; i < 100'000; ++i) doc += "<si><t>x</t></si>";
  doc += "<other/></sst>";
  XmlLimits l = lenient_limits();
  l.max_bytes = doc.size();
  l.max_nodes = 1000;
  l.max_elements = 1000;
  l.max_attributes_total = 10;
  std::size_t handed = 0;
  std::string first;
  const std::vector<std::string> names{"si", "sst"};
  const XmlStreamResult r = parse_xml_tree_streaming(doc, l, names, [&](XmlElement&& e) {
    if (handed++ == 0) first = dump(e);
  });
  EXPECT_FALSE(r.error);
  EXPECT_EQ(handed, 100'000u);
  EXPECT_EQ(first, "si(t(\"first\"))");
  ASSERT_TRUE(r.root);
  EXPECT_EQ(dump(*r.root), "sst(other)");  // the root is never handed over
}

TEST(XmlParse, StreamingHandsOverOnlyUpToTheDetachDepth) {
  struct Case {
    std::uint64_t detach_depth;
    std::string handed;
    std::string root;
  };
  const Case cases[] = {
      {0, "", "r(si,x(si(si)))"},
      {1, "si", "r(x(si(si)))"},
      {2, "si si(si)", "r(x)"},
      {3, "si si si", "r(x)"},  // the inner si goes first, before its parent closes
  };
  const std::vector<std::string> names{"si", "r"};
  for (const Case& c : cases) {
    XmlLimits l = lenient_limits();
    l.detach_depth = c.detach_depth;
    std::string handed;
    const XmlStreamResult r = parse_xml_tree_streaming(
        "<r><si/><x><si><si/></si></x></r>", l, names,
        [&](XmlElement&& e) { handed += (handed.empty() ? "" : " ") + dump(e); });
    EXPECT_EQ(handed, c.handed) << c.detach_depth;
    ASSERT_TRUE(r.root);
    EXPECT_EQ(dump(*r.root), c.root) << c.detach_depth;
  }
}

TEST(XmlParse, StreamingKeepsThePartialRootWithTheError) {
  XmlLimits l = lenient_limits();
  l.strict = true;
  std::vector<std::string> got;
  const std::vector<std::string> names{"si"};
  const XmlStreamResult r =
      parse_xml_tree_streaming("<sst><si>a</si><keep/><si>b</x></sst>", l, names,
                               [&](XmlElement&& e) { got.push_back(dump(e)); });
  ASSERT_TRUE(r.error);
  EXPECT_EQ(format_xml_error(*r.error),
            "malformed XML at byte 27: the end tag `x` does not match its start tag");
  EXPECT_EQ(got, (std::vector<std::string>{"si(\"a\")"}));
  ASSERT_TRUE(r.root);
  EXPECT_EQ(dump(*r.root), "sst(keep,si(\"b\"))");
  EXPECT_EQ(
      format_xml_error(*parse_xml_tree_streaming("<!-- -->", l, names, [](XmlElement&&) {}).error),
      "the XML has no root element");
}

TEST(XmlParse, ReducedFormSkipsRepeatChecksAndWordsDepthItsOwnWay) {
  XmlReducedLimits l{
      .namespace_mode = NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = 1 << 20,
      .max_depth = 2,
      .max_nodes = 100,
      .max_attributes_per_element = 16,
      .max_attributes_total = 100,
      .detach_depth = 2,
      .keep_namespace_declarations = true,
      .strict = true,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = UndefinedEntities::Drop,
      .doctype = DocTypePolicy::RefuseInternalSubset,
  };
  const auto text = [&](std::string_view in) {
    auto r = parse_xml_tree_reduced(in, l);
    return r ? dump(*r) : format_xml_error(r.error());
  };
  EXPECT_EQ(text("<a x='1' x='2'/>"), "a[x=1,x=2]");
  EXPECT_EQ(text("<a><b><c/></b></a>"), "XML elements nest deeper than 2 levels");
  EXPECT_EQ(text("<a></b>"),
            "malformed XML at byte 3: the end tag `b` does not match its start tag");
  // No pre-scan: the declaration is judged when reached, after the text before it is read.
  EXPECT_EQ(text("<!--[--><!DOCTYPE a [<!ENTITY e 'x'>]><a/>"),
            "the XML has a document type declaration, which is not accepted");
  l.strict = false;
  EXPECT_EQ(text("<a></b>"), "a");
}

TEST(XmlElement, DeepTreesCopyAndDestroyWithoutRecursion) {
  constexpr int kDepth = 1'000'000;
  XmlElement root("r");
  XmlElement* at = &root;
  for (int i = 0; i < kDepth; ++i) {
    at->children.push_back(XmlNode{XmlElement("e")});
    at = at->children.back().element();
  }
  at->children.push_back(XmlNode{XmlText{"leaf"}});
  XmlElement copy = root;
  const XmlElement* walk = &copy;
  int depth = 0;
  while (!walk->children.empty() && walk->children[0].is_element()) {
    walk = walk->children[0].element();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  ASSERT_EQ(walk->children.size(), 1u);
  EXPECT_EQ(walk->children[0].text()->text, "leaf");
  copy = std::move(root);
}

TEST(XmlError, EveryKindHasItsText) {
  const std::pair<XmlError, std::string> cases[] = {
      {{XmlErrorKind::TooLarge, 9, {}, false}, "the XML is larger than 9 bytes"},
      {{XmlErrorKind::TooDeep, 9, {}, false}, "XML elements are nested deeper than 9 levels"},
      {{XmlErrorKind::TooDeep, 9, {}, true}, "XML elements nest deeper than 9 levels"},
      {{XmlErrorKind::TooManyNodes, 9, {}, false}, "the XML holds more than 9 nodes"},
      {{XmlErrorKind::TooManyElements, 9, {}, false}, "the XML holds more than 9 elements"},
      {{XmlErrorKind::TooManyAttributesOnElement, 9, {}, false},
       "an XML element has more than 9 attributes"},
      {{XmlErrorKind::TooManyAttributes, 9, {}, false}, "the XML holds more than 9 attributes"},
      {{XmlErrorKind::DocTypeRefused, 0, {}, false},
       "the XML has a document type declaration, which is not accepted"},
      {{XmlErrorKind::UndefinedEntity, 5, "e", false}, "the entity `&e;` at byte 5 is not defined"},
      {{XmlErrorKind::InvalidUtf8, 5, {}, false}, "the XML is not valid UTF-8 at byte 5"},
      {{XmlErrorKind::Malformed, 5, "why", false}, "malformed XML at byte 5: why"},
      {{XmlErrorKind::NoRoot, 0, {}, false}, "the XML has no root element"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(format_xml_error(error), text);
}

}  // namespace
}  // namespace vexil::xml
