#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/utf8.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xml/write.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using testing::parse_part;

std::string compact(const xml::XmlElement& e) {
  std::string out;
  xml::xml_write_element_compact(out, e);
  return out;
}

TEST(Escapes, Decode) {
  const std::pair<std::string, std::string> cases[] = {
      {"_x0041_", "A"},
      {"a_X0041_", "a_X0041_"},
      {"_x041_", "_x041_"},
      {"_x00G1_", "_x00G1_"},
      {"_xD83D__xDE00_", "\U0001F600"},
      {"_xD83D_", "_xD83D_"},
      {"_xDE00_", "_xDE00_"},
      {"_xDE00__xD83D_", "_xDE00__xD83D_"},
      {"_x005F_", "_"},
      {"_x005F_x0041_", "_x0041_"},
      {"_x0000_", std::string(1, '\0')},
      {"plain_text", "plain_text"},
      {"_x00e9__x00E9_", "\u00e9\u00e9"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ooxml_decode_escapes(in), want) << in;
}

TEST(Escapes, EncodeAndRoundTrip) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\rb", "a_x000D_b"},        {"a\tb\nc", "a\tb\nc"},
      {"\u0085", "_x0085_"},        {"\uFFFE", "_xFFFE_"},
      {"\U0001F600", "\U0001F600"}, {"_x0041_", "_x005F_x0041_"},
      {"a_b_x", "a_b_x"},           {std::string(1, '\0'), "_x0000_"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ooxml_encode_escapes(in), want) << in;
  std::string all;
  for (char32_t c = 0; c < 0xA0; ++c) base::utf8_append(all, c);
  all += "\uFFFE\uFFFF_x0041_z_xD83D_";
  EXPECT_EQ(ooxml_decode_escapes(ooxml_encode_escapes(all)), all);
}

TEST(Escapes, TextElement) {
  EXPECT_EQ(compact(xlsx_build_text_element("")), "<t/>");
  EXPECT_EQ(compact(xlsx_build_text_element("a b")), "<t>a b</t>");
  for (const char* s : {" a", "a\t", "a\nb"})
    EXPECT_EQ(xlsx_build_text_element(s).attributes,
              (std::vector<xml::XmlAttribute>{{"xml:space", "preserve"}}));
}

TEST(Attrs, SettersReplaceInPlace) {
  xml::XmlElement e{"x"};
  xml_set_attr(e, "a", "1");
  xml_set_attr(e, "id", "2");
  xml_set_attr(e, "count", "3");
  xml_set_attr(e, "z", "4");
  xml_set_attr_usize(e, "count", 9);
  xml_set_attr(e, "r:id", "7");
  xml_set_attr_i32(e, "min", std::numeric_limits<std::int32_t>::min());
  e = xml_with_attr_u16(std::move(e), "w", 65535);
  xlsx_append_other_attributes(e, {{"a", "again"}});
  ASSERT_EQ(e.attributes.size(), 8u);  // appending keeps the repeat in the list
  EXPECT_EQ(e.attributes.back(), (xml::XmlAttribute{"a", "again"}));
  // The writer writes a repeated name once, with the first value, so the output stays well-formed.
  EXPECT_EQ(compact(e),
            R"(<x a="1" id="2" count="9" z="4" r:id="7" min="-2147483648" w="65535"/>)");
}

TEST(Attrs, NumberAndRangeTexts) {
  const std::pair<double, const char*> numbers[] = {{3, "3"},
                                                    {-0.0, "0"},
                                                    {2.5, "2.5"},
                                                    {0.0001, "0.0001"},
                                                    {0.00009, "9E-5"},
                                                    {1e20, "1E20"},
                                                    {1.5e-5, "1.5E-5"},
                                                    {1e16, "1E16"},
                                                    {999999999999999, "999999999999999"},
                                                    {1e15, "1000000000000000.0"},
                                                    {-1234.25, "-1234.25"},
                                                    {std::nan(""), "0"},
                                                    {INFINITY, "0"},
                                                    {-7, "-7"}};
  for (const auto& [x, want] : numbers) EXPECT_EQ(xlsx_number_to_text(x), want) << x;

  using sheetref::RangeRef;
  EXPECT_EQ(xlsx_range_text(RangeRef{{0, 0}, {0, 0}}), "A1");
  EXPECT_EQ(xlsx_range_text(RangeRef{{0, 0}, {1048575, 16383}}), "A1:XFD1048576");
  EXPECT_EQ(xlsx_range_text(RangeRef{{4, 0}, {4, 16383}}), "5:5");
  EXPECT_EQ(xlsx_range_text(RangeRef{{0, 1}, {1048575, 3}}), "B:D");
}

TEST(RichText, RunsPhoneticsAndPlainText) {
  const auto si =
      parse_part(R"(<si><r><rPr><b/><sz val="11"/></rPr><t>ab_x00</t></r><r><t>41_c</t></r>)"
                 R"(<rPh sb="0" eb="99"><t>reading</t></rPh><rPh sb="5" eb="9"><t>x</t></rPh>)"
                 R"(<rPh sb="x" eb="1"><t>x</t></rPh><rPh sb="0" eb="1"/>)"
                 R"(<phoneticPr type="katakana"/></si>)");
  const XlsxRichText rich = xlsx_read_rich_text(si);
  EXPECT_EQ(rich.text.view(), "abAc");  // the escape split over two runs is decoded only here
  ASSERT_EQ(rich.runs.size(), 2u);
  EXPECT_EQ(rich.runs[0].text, "ab_x00");
  EXPECT_EQ(rich.runs[0].props->bold, true);
  EXPECT_EQ(rich.runs[0].props->size, 11.0);
  ASSERT_EQ(rich.phonetic_runs.size(), 1u);
  EXPECT_EQ(rich.phonetic_runs[0], (XlsxPhoneticRun{"reading", 0, 4}));
  EXPECT_EQ(rich.dropped_phonetic_runs, 3u);
  ASSERT_TRUE(rich.phonetic_props);
  EXPECT_FALSE(rich.phonetic_props->kind);
  EXPECT_EQ(compact(xlsx_build_rich_text(rich, "is")),
            R"(<is><r><rPr><b/><sz val="11"/></rPr><t>ab_x00</t></r><r><t>41_c</t></r>)"
            R"(<rPh sb="0" eb="4"><t>reading</t></rPh><phoneticPr fontId="0"/></is>)");

  const XlsxRichText plain = xlsx_read_rich_text(parse_part("<si><t> x </t></si>"));
  EXPECT_TRUE(plain.runs.empty());
  EXPECT_EQ(compact(xlsx_build_rich_text(plain, "si")),
            R"(<si><t xml:space="preserve"> x </t></si>)");
}

TEST(RichText, RunProperties) {
  const auto props = xlsx_read_run_props(parse_part(
      R"(<rPr><name/><rFont val="Arial"/><b val="0"/><i val="maybe"/><strike val="off"/>)"
      R"(<u/><vertAlign val="top"/><scheme val="Minor"/><family val="x"/><charset val="1"/></rPr>)"));
  EXPECT_EQ(props.name, "Arial");
  EXPECT_EQ(props.bold, false);
  EXPECT_EQ(props.italic, true);
  EXPECT_EQ(props.strike, false);
  EXPECT_EQ(props.underline, XlsxUnderline::Single);
  EXPECT_EQ(props.vert_align, XlsxVertAlign::Baseline);
  EXPECT_EQ(props.scheme, XlsxFontScheme::None);
  EXPECT_FALSE(props.family);
  EXPECT_EQ(props.charset, 1u);
  EXPECT_FALSE(props.size);
  const auto underline = [](const char* v) {
    return xlsx_read_run_props(parse_part(std::string("<rPr><u val=\"") + v + "\"/></rPr>"))
        .underline;
  };
  EXPECT_EQ(underline("none"), XlsxUnderline::None);
  EXPECT_EQ(underline("wavy"), XlsxUnderline::Single);
  EXPECT_EQ(underline("doubleAccounting"), XlsxUnderline::DoubleAccounting);
  const std::string long_name(300, 'n');
  EXPECT_EQ(xlsx_read_run_props(parse_part("<font><name val=\"" + long_name + "\"/></font>"))
                .name->size(),
            255u);
  XlsxRunProps built;
  built.underline = XlsxUnderline::None;
  built.bold = false;
  built.name = "F";
  built.scheme = XlsxFontScheme::Minor;
  EXPECT_EQ(compact(xlsx_build_run_props(built, "font", false)),
            R"(<font><b val="0"/><u val="none"/><name val="F"/><scheme val="minor"/></font>)");
}

TEST(RichText, Colours) {
  struct Case {
    const char* attrs;
    XlsxColor want;
  };
  const Case cases[] = {
      {R"(rgb="FF0000")", {XlsxColor::Rgb, 0xFFFF0000u, 0}},
      {R"(rgb=" ##ff0000")", {XlsxColor::Rgb, 0xFFFF0000u, 0}},
      {R"(rgb="80112233")", {XlsxColor::Rgb, 0x80112233u, 0}},
      {R"(rgb="F00" theme="3")", {XlsxColor::Auto, 0, 0}},
      {R"(rgb="+F0000")", {XlsxColor::Auto, 0, 0}},
      {R"(auto="0" rgb="00FF00")", {XlsxColor::Rgb, 0xFF00FF00u, 0}},
      {R"(auto="1" rgb="00FF00")", {XlsxColor::Auto, 0, 0}},
      {R"(theme="x" indexed="64")", {XlsxColor::Indexed, 64, 0}},
      {R"(theme="4" tint="2")", {XlsxColor::Theme, 4, 1.0}},
      {R"(theme="4" tint="-3")", {XlsxColor::Theme, 4, -1.0}},
      {R"(theme="4" tint="NaN")", {XlsxColor::Theme, 4, 0}},
      {R"(theme="4" tint="1e400")", {XlsxColor::Theme, 4, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xlsx_read_color(parse_part(std::string("<color ") + c.attrs + "/>")), c.want)
        << c.attrs;
  EXPECT_EQ(compact(xlsx_build_color({XlsxColor::Rgb, 0xFF00FF00u, 0}, "color")),
            R"(<color rgb="FF00FF00"/>)");
  EXPECT_EQ(compact(xlsx_build_color({XlsxColor::Rgb, 18, 0}, "color")),
            R"(<color rgb="00000012"/>)");
  EXPECT_EQ(compact(xlsx_build_color({XlsxColor::Theme, 4, -0.25}, "color")),
            R"(<color theme="4" tint="-0.25"/>)");
  EXPECT_EQ(compact(xlsx_build_color({XlsxColor::Theme, 4, 0}, "color")), R"(<color theme="4"/>)");
  EXPECT_EQ(compact(xlsx_build_color({XlsxColor::Auto, 0, std::nan("")}, "color")),
            R"(<color auto="1" tint="0"/>)");
}

std::string sst_of(int count, std::string_view tail) {
  std::string text = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < count; ++i) text += "<si><t>s" + std::to_string(i) + "</t></si>";
  text += tail;
  return text;
}

TEST(SharedStrings, StreamingParse) {
  const auto damaged = xlsx_parse_shared_strings(sst_of(500, "<si><t>x</si>"), kDefaultReadLimits);
  EXPECT_EQ(damaged.strings.size(), 500u);
  ASSERT_TRUE(damaged.error);
  EXPECT_EQ(damaged.error->kind, xml::XmlErrorKind::Malformed);

  // Far more nodes than the part limit, read in full because each string is counted alone.
  const auto many = xlsx_parse_shared_strings(sst_of(3'000'000, "</sst>"), kDefaultReadLimits);
  EXPECT_FALSE(many.error);
  EXPECT_EQ(many.strings.size(), 3'000'000u);
  EXPECT_EQ(many.strings.back().text.view(), "s2999999");

  const auto nested = xlsx_parse_shared_strings(
      "<sst><si><t>a</t></si><x><si><t>b</t></si></x><x><y><si><t>c</t></si></y></x></sst>",
      kDefaultReadLimits);
  ASSERT_EQ(nested.strings.size(), 2u);
  EXPECT_EQ(nested.strings[1].text.view(), "b");
}

TEST(SharedStrings, PartWarnings) {
  const std::string wb_rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    std::size_t strings;
    std::vector<std::string> warnings;
  };
  const std::string two_dropped = sst_of(
      0, R"(<si><t>ab</t><rPh sb="1" eb="1"><t>x</t></rPh></si><si><t>c</t><rPh/></si></sst>)");
  const std::vector<Case> cases = {
      {"nothing", {}, 0, {}},
      {"missing related part",
       {{"xl/_rels/workbook.xml.rels", wb_rels}},
       0,
       {"missing part xl/strings.xml"}},
      {"damaged",
       {{"xl/sharedStrings.xml", sst_of(500, "<si>&bad;</si")}},
       500,
       {"shared strings are damaged (malformed XML at byte 9970: an end tag is not closed by '>'); "
        "kept 500 strings"}},
      {"phonetic",
       {{"xl/sharedStrings.xml", two_dropped}},
       2,
       {"shared strings: 2 phonetic runs were dropped (bad sb/eb or no reading)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parts = c.parts;
    parts.emplace_back("xl/workbook.xml", "<workbook/>");
    const auto zip = testing::make_zip(parts);
    auto reader = xlsx_open_package(zip, kDefaultReadLimits);
    ASSERT_TRUE(reader);
    auto strings = xlsx_read_shared_strings(*reader);
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->size(), c.strings);
    EXPECT_EQ(reader->warnings.items(), c.warnings);
  }
}

}  // namespace
}  // namespace vexil::xlsx
