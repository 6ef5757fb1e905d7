#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {
namespace {

struct Streamed {
  std::vector<XlsxRow> rows;
  XlsxSheetDataTally tally;
  std::string root;
  std::string error;
};

template <typename Fn>
Streamed stream(std::string_view text, const xml::XmlLimits& options, Fn&& reader) {
  Streamed out;
  const std::function<void(XlsxRow &&)> sink = [&](XlsxRow&& row) {
    out.rows.push_back(std::move(row));
  };
  const XlsxSheetStream result = reader(text, options, out.tally, sink);
  if (result.root) xml::xml_write_element_compact(out.root, *result.root);
  if (result.error) out.error = xml::format_xml_error(*result.error);
  return out;
}

// Sheets in the forms writers produce, with now and then something only the element-tree
// reader takes (white space, references, comments, CDATA, inline strings, odd prefixes).
std::string random_sheet(std::mt19937& rng) {
  const auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(*(options.begin() + rng() % options.size()));
  };
  const auto chance = [&](unsigned percent) { return rng() % 100 < percent; };
  std::string s = chance(50) ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
  s +=
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:q="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
      R"(xmlns:u="urn:unknown" xmlns:m="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)";
  s += chance(30) ? "<dimension ref=\"A1:C3\"/>" : "";
  s += chance(5) ? "<!-- <sheetData> -->" : "";
  s += chance(5) ? "<row r=\"7\"/>" : "";
  s += chance(90) ? "<sheetData>" : "<sheetData xmlns:z=\"urn:z\">";
  const int rows = static_cast<int>(rng() % 12);
  for (int r = 0; r < rows; ++r) {
    s += "<row";
    if (chance(60)) s += " r=\"" + std::to_string(1 + rng() % 9) + "\"";
    if (chance(8)) s += pick({" r=\"0\"", " r=\"1048577\"", " r=\"x\"", " r=\" 3 \""});
    if (chance(30)) s += " spans=\"1:3\"";
    if (chance(20)) s += " ht=\"" + pick({"15", " 12.75 ", "x", "1e999"}) + "\" customHeight=\"1\"";
    if (chance(20))
      s += " customFormat=\"" + pick({"1", "0", "true"}) + "\" s=\"" + pick({"2", "x"}) + "\"";
    if (chance(20)) s += " q:dyDescent=\"0.25\"";
    if (chance(5)) s += " u:x=\"1\"";
    if (chance(3)) s += " m:hidden=\"1\"";
    if (chance(3)) s += pick({" mc:Ignorable=\"q u\"", " mc:Ignorable=\"0\""});
    if (chance(10)) s += " outlineLevel=\"" + pick({"2", "9"}) + "\" hidden=\"1\" collapsed=\"0\"";
    if (chance(2)) s += " r='2' r='3'";
    if (chance(10)) {
      s += "/>";
      continue;
    }
    s += ">";
    const int cells = static_cast<int>(rng() % 8);
    for (int c = 0; c < cells; ++c) {
      s += "<c";
      if (chance(70))
        s += " r=\"" + pick({"A1", "b2", " C3 ", "$D$4", "A1:B2", "XFE1", "A0", "AA10"}) + "\"";
      if (chance(30)) s += " s=\"" + pick({"1", "07", "x", "+3"}) + "\"";
      const std::string type = pick({"", "n", "s", "b", "e", "str", "d", "inlineStr", "weird"});
      if (!type.empty()) s += " t=\"" + type + "\"";
      if (chance(5)) s += " vm=\"1\" cm=\"2\" ph=\"1\"";
      if (chance(2)) s += " mc:Ignorable=\"q\"";
      if (chance(10)) {
        s += "/>";
        continue;
      }
      s += ">";
      if (type == "inlineStr" && chance(50)) {
        s += pick({"<is><t>only</t></is>", "<is><t>with space</t></is>", "<is><t></t></is>",
                   "<is><t>a &lt; b</t></is>"});
        s += "</c>";
        continue;
      }
      if (chance(20))
        s += pick({"<f>SUM(A1:B2)</f>", "<f t=\"shared\" si=\"0\"/>",
                   "<f t=\"array\" ref=\"C3:A1\" aca=\"0\"> A1*2 </f>",
                   "<f t=\"shared\" ref=\"A1:A9\" si=\"1\">A1</f>",
                   "<f>IF(A1&gt;0,&quot;x&quot;,&#65;&#x42;)</f>", "<f>A1&nbsp;</f>",
                   "<f>A1&#0;</f>", "<f>a&b</f>", "<f>]]&gt;&amp;</f>", "<f>&#xD;&lt;</f>"});
      if (chance(85))
        s += "<v>" +
             pick({"1",
                   "-0",
                   "2.5",
                   " 7 ",
                   "+7",
                   "-1",
                   "1e400",
                   "1e-400",
                   "0.1",
                   "123456789012345678",
                   "3.14159265358979",
                   ".5",
                   "5.",
                   "TRUE",
                   "True",
                   "#N/A",
                   " #n/a ",
                   "#CIRC!",
                   "2023-01-02",
                   "",
                   "a_x0041_b",
                   "x\ny",
                   "\xC3\xA9",
                   "-",
                   "1E5"}) +
             "</v>";
      if (chance(3)) s += "<v>second</v>";
      if (chance(3))
        s += pick({"<is><t>plain</t></is>", "<is><t></t></is>", "<is><t>a_x0042_ b</t></is>",
                   "<is><t xml:space=\"preserve\"> x</t></is>", "<is><r><t>run</t></r></is>",
                   "<is><t>one</t><t>two</t></is>", "<is><t>x</t></is><is><t>y</t></is>",
                   "<is><t>\xC3\xA9</t ></is >", "<is><t/></is>"});
      if (chance(3))
        s += pick({"<is><t>inline</t></is>", "<v>a &amp; b</v>", "<v><![CDATA[7]]></v>", " ",
                   "<!-- c -->", "<v>a\rb</v>", "<extLst/>"});
      s += "</c>";
    }
    s += "</row>";
    if (chance(3)) s += "\n";
  }
  s += "</sheetData>";
  s += chance(30) ? "<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells>" : "";
  s += chance(3) ? "<!-- </sheetData> -->" : "";
  s += chance(3) ? "<broken" : "";
  s += "</worksheet>";
  return s;
}

TEST(SheetStream, FastReaderMatchesTheElementTreeReader) {
  std::mt19937 rng(20261217);
  const xml::XmlLimits roomy = xlsx_part_xml_options(kDefaultReadLimits);
  xml::XmlLimits tight = roomy;
  tight.max_nodes = 40;
  for (int i = 0; i < 3000; ++i) {
    const std::string sheet = random_sheet(rng);
    for (const xml::XmlLimits* options :
         std::initializer_list<const xml::XmlLimits*>{&roomy, &tight}) {
      const Streamed fast = stream(sheet, *options, xlsx_stream_sheet_rows);
      const Streamed simple = stream(sheet, *options, xlsx_stream_sheet_rows_simple);
      ASSERT_EQ(fast.rows, simple.rows) << sheet;
      ASSERT_EQ(fast.tally, simple.tally) << sheet;
      ASSERT_EQ(fast.root, simple.root) << sheet;
      ASSERT_EQ(fast.error, simple.error) << sheet;
    }
  }
}

TEST(SheetStream, RowsArriveInOrderWithTheRootKept) {
  const std::string sheet =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row><c><v>2</v></c></row></sheetData>)"
      R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells></worksheet>)";
  const Streamed out =
      stream(sheet, xlsx_part_xml_options(kDefaultReadLimits), xlsx_stream_sheet_rows);
  ASSERT_EQ(out.rows.size(), 2u);
  EXPECT_EQ(out.rows[1].index, 1u);
  EXPECT_EQ(
      out.root,
      R"(<worksheet><sheetData/><mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells></worksheet>)");
  EXPECT_EQ(out.error, "");
}

}  // namespace
}  // namespace vexil::xlsx
