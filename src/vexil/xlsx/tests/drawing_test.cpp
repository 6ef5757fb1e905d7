// Drawing anchors (reading and building), chart frame and picture anchors, drawing parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/xlsx/drawing_anchors.h"
#include "vexil/xlsx/drawing_part.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "vexil/xml/write.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using testing::parse_part;
using P = XlsxAnchorPlacement;

constexpr std::string_view kXdr =
    R"(xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

std::string compact(const xml::XmlElement& e) {
  std::string out;
  xml::xml_write_element_compact(out, e);
  return out;
}

// Parses `inner` as the children of a drawing root and returns that root.
xml::XmlElement drawing_root(std::string_view inner) {
  return parse_part("<xdr:wsDr " + std::string(kXdr) + ">" + std::string(inner) + "</xdr:wsDr>");
}

xml::XmlElement first_element(const xml::XmlElement& root) {
  for (const auto& node : root.children)
    if (const auto* e = node.element()) return *e;
  return {};
}

std::string marker(std::string_view name, std::string_view col, std::string_view col_off,
                   std::string_view row, std::string_view row_off) {
  return "<xdr:" + std::string(name) + "><xdr:col>" + std::string(col) + "</xdr:col><xdr:colOff>" +
         std::string(col_off) + "</xdr:colOff><xdr:row>" + std::string(row) +
         "</xdr:row><xdr:rowOff>" + std::string(row_off) +
         "</xdr:rowOff></xdr:" + std::string(name) + ">";
}

TEST(DrawingAnchors, CoordinateTexts) {
  const std::pair<std::string_view, std::int64_t> cases[] = {
      {"12", 12},
      {" 12.9 ", 12},
      {"-3.5", -3},
      {"+7", 7},
      {"+1.5", 1},
      {"1e30", 9'000'000'000'000'000'000},
      {"-1e30", -9'000'000'000'000'000'000},
      {"99999999999999999999", 9'000'000'000'000'000'000},  // past i64: read as a decimal
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"1e400", 0},  // not finite
      {"1e-400", 0},
      {"abc", 0},
      {"", 0},
      {"+-1", 0},
      {"nan", 0},
      {"inf", 0},
      {"\xC2\xA0"
       "5\xE2\x80\x83",
       5},  // Unicode white space is trimmed
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(xlsx_read_coordinate(text), want) << text;
}

TEST(DrawingAnchors, ReadsTheThreeKinds) {
  const auto root = drawing_root(
      R"(<xdr:twoCellAnchor editAs="sideways">)" + marker("from", " 2 ", " 12.9 ", "3", "-3.5") +
      marker("to", "-1", "1e30", "x", "abc") +
      R"(<xdr:sp macro=""><xdr:nvSpPr/></xdr:sp><xdr:pic/><xdr:clientData fLocksWithSheet="0"/>)"
      R"(</xdr:twoCellAnchor>)"
      R"(<xdr:oneCellAnchor><xdr:ext cx="100"/>)" +
      marker("from", "1", "0", "1", "0") +
      R"(<xdr:pic/></xdr:oneCellAnchor>)"
      R"(<xdr:absoluteAnchor><xdr:pos x="-5" y="6"/><xdr:ext cx="7" cy="8"/><xdr:grpSp/>)"
      R"(</xdr:absoluteAnchor>)");
  const auto items = xlsx_read_drawing_items(root.children);
  ASSERT_EQ(items.size(), 3u);

  const auto& two = std::get<XlsxDrawingItem::Anchor>(items[0].value).anchor;
  EXPECT_EQ(two.placement,
            (P{P::TwoCell{"sideways", {2, 12, 3, -3}, {0, 9'000'000'000'000'000'000, 0, 0}}}));
  EXPECT_EQ(compact(two.content), R"(<xdr:sp macro=""><xdr:nvSpPr/></xdr:sp>)");  // first only
  ASSERT_TRUE(two.client_data);
  EXPECT_EQ(compact(*two.client_data), R"(<xdr:clientData fLocksWithSheet="0"/>)");

  const auto& one = std::get<XlsxDrawingItem::Anchor>(items[1].value).anchor;
  EXPECT_EQ(one.placement, (P{P::OneCell{{1, 0, 1, 0}, 100, 0}}));
  EXPECT_FALSE(one.client_data);

  const auto& absolute = std::get<XlsxDrawingItem::Anchor>(items[2].value).anchor;
  EXPECT_EQ(absolute.placement, (P{P::Absolute{-5, 6, 7, 8}}));
  EXPECT_EQ(absolute.content.name, "xdr:grpSp");
}

TEST(DrawingAnchors, ElementsThatAreNotAnchors) {
  const std::string_view cases[] = {
      // no "xdr:from"
      R"(<xdr:twoCellAnchor><xdr:to/><xdr:sp/></xdr:twoCellAnchor>)",
      R"(<xdr:oneCellAnchor><xdr:ext cx="1" cy="1"/><xdr:sp/></xdr:oneCellAnchor>)",
      // position children only
      R"(<xdr:twoCellAnchor><xdr:from/><xdr:to/><xdr:clientData/></xdr:twoCellAnchor>)",
      R"(<xdr:absoluteAnchor><xdr:pos/><xdr:ext/></xdr:absoluteAnchor>)",
      R"(<xdr:absoluteAnchor>text only</xdr:absoluteAnchor>)",
      // other names, the prefix included
      R"(<xdr:relSizeAnchor><xdr:from/><xdr:sp/></xdr:relSizeAnchor>)",
      R"(<twoCellAnchor><xdr:from/><xdr:sp/></twoCellAnchor>)",
  };
  for (const std::string_view inner : cases) {
    const auto root = drawing_root(inner);
    EXPECT_FALSE(xlsx_read_anchor(first_element(root))) << inner;
    const auto items = xlsx_read_drawing_items(root.children);
    ASSERT_EQ(items.size(), 1u) << inner;
    EXPECT_TRUE(std::holds_alternative<XlsxDrawingItem::Other>(items[0].value)) << inner;
    EXPECT_TRUE(xlsx_read_anchors(root.children).empty()) << inner;
  }
  // An absolute anchor needs no position children.
  EXPECT_EQ(xlsx_read_anchor(first_element(drawing_root("<xdr:absoluteAnchor><xdr:sp/>"
                                                        "</xdr:absoluteAnchor>")))
                ->placement,
            (P{P::Absolute{}}));
}

TEST(DrawingAnchors, AlternateContentTakesTheFirstChoiceElseTheFallback) {
  const std::string two =
      "<xdr:twoCellAnchor>" + marker("from", "1", "0", "1", "0") + "<xdr:sp/></xdr:twoCellAnchor>";
  const std::string one =
      "<xdr:oneCellAnchor>" + marker("from", "2", "0", "2", "0") + "<xdr:sp/></xdr:oneCellAnchor>";
  struct Case {
    std::string inner;
    std::vector<std::uint32_t> from_cols;  // of the anchors found
  };
  const Case cases[] = {
      {"<mc:Choice Requires=\"a\">" + two + "<junk/>" + two +
           "</mc:Choice><mc:Choice Requires=\"a\">" + one + "</mc:Choice><mc:Fallback>" + one +
           "</mc:Fallback>",
       {1, 1}},
      {"<mc:Fallback>" + one + "</mc:Fallback>", {2}},
      {"<mc:Choice Requires=\"a\"><junk/></mc:Choice><mc:Fallback>" + one + "</mc:Fallback>", {}},
      {"<junk/>", {}},
  };
  for (const Case& c : cases) {
    const auto root = drawing_root("<mc:AlternateContent>" + c.inner + "</mc:AlternateContent>");
    const auto alternate = first_element(root);
    ASSERT_EQ(alternate.name, "mc:AlternateContent");
    std::vector<std::uint32_t> cols;
    for (const auto& anchor : xlsx_read_alternate_content_anchors(alternate)) {
      if (const auto* t = std::get_if<P::TwoCell>(&anchor.placement.value))
        cols.push_back(t->from.col);
      if (const auto* o = std::get_if<P::OneCell>(&anchor.placement.value))
        cols.push_back(o->from.col);
    }
    EXPECT_EQ(cols, c.from_cols) << c.inner;
  }
}

TEST(DrawingAnchors, BuildsEachKind) {
  const xml::XmlElement shape{"xdr:sp"};
  const std::string zero_marker =
      "<xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</"
      "xdr:rowOff>";
  const std::pair<XlsxDrawingAnchor, std::string> cases[] = {
      {{shape, std::nullopt, P{P::TwoCell{std::nullopt, {1, -2, 3, 4}, {}}}},
       "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>-2</xdr:colOff>"
       "<xdr:row>3</xdr:row><xdr:rowOff>4</xdr:rowOff></xdr:from><xdr:to>" +
           zero_marker + "</xdr:to><xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>"},
      {{shape, xml::XmlElement{"xdr:clientData"}, P{P::TwoCell{"odd value", {}, {}}}},
       R"(<xdr:twoCellAnchor editAs="odd value"><xdr:from>)" + zero_marker + "</xdr:from><xdr:to>" +
           zero_marker + "</xdr:to><xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>"},
      {{shape, std::nullopt, P{P::OneCell{{}, 5, 0}}},
       "<xdr:oneCellAnchor><xdr:from>" + zero_marker +
           R"(</xdr:from><xdr:ext cx="5" cy="0"/><xdr:sp/><xdr:clientData/></xdr:oneCellAnchor>)"},
      {{shape, std::nullopt, P{P::Absolute{std::numeric_limits<std::int64_t>::min(), 2, -3, 4}}},
       R"(<xdr:absoluteAnchor><xdr:pos x="-9223372036854775808" y="2"/><xdr:ext cx="-3" cy="4"/>)"
       R"(<xdr:sp/><xdr:clientData/></xdr:absoluteAnchor>)"},
  };
  for (const auto& [anchor, want] : cases) EXPECT_EQ(compact(xlsx_build_anchor(anchor)), want);
}

TEST(DrawingParts, ChartFrame) {
  const auto anchor =
      xlsx_build_graphic_frame(P{P::OneCell{{0, 0, 0, 0}, 10, 20}}, 3, "Chart 2", "rId5");
  EXPECT_EQ(anchor.placement, (P{P::OneCell{{0, 0, 0, 0}, 10, 20}}));
  EXPECT_FALSE(anchor.client_data);
  EXPECT_EQ(compact(anchor.content),
            R"(<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="3" name="Chart 2"/>)"
            R"(<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/>)"
            R"(<a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData )"
            R"(uri="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
            R"(<c:chart r:id="rId5"/></a:graphicData></a:graphic></xdr:graphicFrame>)");
}

TEST(DrawingParts, PictureExtentAndDescription) {
  const auto text = [](const P& placement, std::string_view descr) {
    return compact(xlsx_build_picture(placement, 7, "Picture 1", descr, "rId2").content);
  };
  EXPECT_EQ(text(P{P::OneCell{{}, 640, -480}}, ""),
            R"(<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="7" name="Picture 1"/><xdr:cNvPicPr>)"
            R"(<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill>)"
            R"(<a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>)"
            R"(<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="640" cy="-480"/></a:xfrm>)"
            R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>)");
  EXPECT_NE(text(P{P::Absolute{1, 2, 30, 40}}, "").find(R"(<a:ext cx="30" cy="40"/>)"),
            std::string::npos);
  const std::string two = text(P{P::TwoCell{std::nullopt, {}, {5, 0, 5, 0}}}, "a \"view\"");
  EXPECT_NE(two.find(R"(<a:ext cx="0" cy="0"/>)"), std::string::npos);
  EXPECT_NE(two.find(R"(<xdr:cNvPr id="7" name="Picture 1" descr="a &quot;view&quot;"/>)"),
            std::string::npos);
}

TEST(DrawingParts, WholePart) {
  EXPECT_EQ(xlsx_build_drawing_part({}),
            std::string(kXlsxXmlDeclaration) +
                R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/)"
                R"(spreadsheetDrawing"/>)");
  EXPECT_EQ(kXlsxXmlDeclaration.size(), 56u);

  // Kept root declarations are regenerated in their transitional form, after which come the
  // other kept attributes; an Other item keeps its place between the anchors.
  const auto read = parse_part(
      R"(<xdr:wsDr xmlns:xdr="http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing" )"
      R"(xmlns="urn:default" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main" mc:Ignorable="a14">)"
      R"(<mc:AlternateContent><mc:Choice Requires="a14"><xdr:sp/></mc:Choice></mc:AlternateContent>)"
      R"(</xdr:wsDr>)");
  XlsxDrawing drawing;
  drawing.root_attributes = {
      {"xmlns:xdr", "http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing"},
      {"xmlns", "urn:default"}};
  drawing.root_attributes.insert(drawing.root_attributes.end(), read.attributes.begin(),
                                 read.attributes.end());
  drawing.items.push_back(
      {XlsxDrawingItem::Anchor{xlsx_build_graphic_frame(P{P::Absolute{}}, 1, "Chart 1", "rId1")}});
  drawing.items.push_back({XlsxDrawingItem::Other{first_element(read)}});
  drawing.items.push_back(
      {XlsxDrawingItem::Anchor{xlsx_build_picture(P{P::Absolute{}}, 2, "Picture 2", "", "rId2")}});
  const std::string part = xlsx_build_drawing_part(drawing);
  ASSERT_TRUE(part.starts_with(kXlsxXmlDeclaration));
  auto again = xml::parse_xml_tree(part, xlsx_part_xml_options(kDefaultReadLimits));
  ASSERT_TRUE(again) << part;
  const std::string_view start_tag = std::string_view(part).substr(0, part.find('>', 60) + 1);
  EXPECT_EQ(start_tag.substr(kXlsxXmlDeclaration.size()),
            R"(<xdr:wsDr xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/)"
            R"(relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/)"
            R"(2006" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:xdr=)"
            R"("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:c=)"
            R"("http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a14=)"
            R"("http://schemas.microsoft.com/office/drawing/2010/main" mc:Ignorable="a14">)");
  const auto items = xlsx_read_drawing_items(again->children);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<XlsxDrawingItem::Anchor>(items[0].value).anchor.content.name,
            "xdr:graphicFrame");
  EXPECT_EQ(compact(std::get<XlsxDrawingItem::Other>(items[1].value).element),
            compact(first_element(read)));
  EXPECT_EQ(std::get<XlsxDrawingItem::Anchor>(items[2].value).anchor.content.name, "xdr:pic");
}

// Generated anchors and drawings: build -> write -> parse (canonical prefixes) -> read gives the
// same records, and every written part is well-formed.
TEST(DrawingParts, BuildParseReadRoundTrip) {
  std::mt19937_64 random(20261217);
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  const auto coordinate = [&]() -> std::int64_t {
    switch (pick(4)) {
      case 0:
        return 0;
      case 1:
        return static_cast<std::int64_t>(pick(2'000'000)) - 1'000'000;
      case 2:
        return pick(2) ? std::numeric_limits<std::int64_t>::max()
                       : std::numeric_limits<std::int64_t>::min();
      default:
        return static_cast<std::int64_t>(random());
    }
  };
  const auto u32 = [&]() -> std::uint32_t {
    return pick(3) ? static_cast<std::uint32_t>(pick(20000)) : static_cast<std::uint32_t>(random());
  };
  const auto cell_marker = [&] { return XlsxCellMarker{u32(), coordinate(), u32(), coordinate()}; };
  const auto placement = [&]() -> P {
    switch (pick(3)) {
      case 0: {
        std::optional<std::string> edit_as;
        if (pick(2)) edit_as = pick(2) ? "oneCell" : " odd & <value> \t";
        return P{P::TwoCell{edit_as, cell_marker(), cell_marker()}};
      }
      case 1:
        return P{P::OneCell{cell_marker(), coordinate(), coordinate()}};
      default:
        return P{P::Absolute{coordinate(), coordinate(), coordinate(), coordinate()}};
    }
  };

  for (int round = 0; round < 200; ++round) {
    XlsxDrawing drawing;
    std::vector<XlsxDrawingAnchor> expected;
    const auto count = pick(6);
    for (std::uint64_t i = 0; i < count; ++i) {
      XlsxDrawingAnchor anchor;
      const auto id = static_cast<std::uint32_t>(i + 1);
      switch (pick(3)) {
        case 0:
          anchor = xlsx_build_graphic_frame(placement(), id, "Chart " + std::to_string(id), "rId1");
          break;
        case 1:
          anchor = xlsx_build_picture(placement(), id, "Picture", pick(2) ? "" : "descr", "rId2");
          break;
        default:
          anchor.placement = placement();
          anchor.content = parse_part(R"(<xdr:sp )" + std::string(kXdr) +
                                      R"( macro=""><xdr:txBody><a:p/></xdr:txBody></xdr:sp>)");
          anchor.content.attributes = {{"macro", ""}};
          if (pick(2)) {
            anchor.client_data = xml::XmlElement{"xdr:clientData"};
            anchor.client_data->attributes = {{"fPrintsWithSheet", "0"}};
          }
      }
      expected.push_back(anchor);
      if (!anchor.client_data) expected.back().client_data = xml::XmlElement{"xdr:clientData"};
      drawing.items.push_back({XlsxDrawingItem::Anchor{std::move(anchor)}});
    }
    const std::string part = xlsx_build_drawing_part(drawing);
    xml::XmlLimits strict = xlsx_part_xml_options(kDefaultReadLimits);
    strict.strict = true;
    auto root = xml::parse_xml_tree(part, strict);
    ASSERT_TRUE(root) << xml::format_xml_error(root.error()) << "\n" << part;
    const auto anchors = xlsx_read_anchors(root->children);
    ASSERT_EQ(anchors.size(), expected.size()) << part;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      EXPECT_EQ(anchors[i].placement, expected[i].placement) << part;
      EXPECT_EQ(compact(anchors[i].content), compact(expected[i].content));
      ASSERT_TRUE(anchors[i].client_data);
      EXPECT_EQ(compact(*anchors[i].client_data), compact(*expected[i].client_data));
    }
  }
}

// The root of the first sheet's drawing part in a package, found through the workbook, the
// sheet's "drawing" element and its relationship, as the package reader does.
std::optional<xml::XmlElement> first_sheet_drawing(std::span<const std::uint8_t> bytes) {
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  EXPECT_TRUE(reader) << format_xlsx_error(reader.error());
  if (!reader) return std::nullopt;
  auto book = xlsx_open_workbook(*reader);
  EXPECT_TRUE(book && !book->sheets.empty() && book->sheets[0].target);
  if (!book || book->sheets.empty() || !book->sheets[0].target) return std::nullopt;
  const std::string sheet_part = *book->sheets[0].target;
  auto sheet_root = xlsx_read_part_xml_or_warn(*reader, sheet_part);
  EXPECT_TRUE(sheet_root && sheet_root->has_value());
  if (!sheet_root || !sheet_root->has_value()) return std::nullopt;
  auto rels = opc::opc_read_part_rels(reader->package, sheet_part);
  EXPECT_TRUE(rels);
  if (!rels) return std::nullopt;
  const XlsxSheetElements elements = xlsx_read_sheet_elements(**sheet_root, *rels);
  EXPECT_TRUE(elements.drawing_rid);
  if (!elements.drawing_rid) return std::nullopt;
  const opc::Relationship* rel = opc::opc_rel_by_id(*rels, *elements.drawing_rid);
  EXPECT_TRUE(rel);
  if (!rel) return std::nullopt;
  auto root = xlsx_read_part_xml_or_warn(*reader, rel->resolved_target);
  EXPECT_TRUE(root && root->has_value());
  if (!root || !root->has_value()) return std::nullopt;
  return std::move(**root);
}

// A drawing written by LibreOffice: a shape over a range, a shape and a picture on one cell.
// Reading, building and reading again keeps every anchor and its anchored element.
TEST(DrawingParts, PeerDrawingReadsAndRebuilds) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/lo_drawing.xlsx", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto root = first_sheet_drawing(bytes);
  ASSERT_TRUE(root);

  XlsxDrawing drawing;
  drawing.root_attributes = root->attributes;
  drawing.items = xlsx_read_drawing_items(root->children);
  const auto anchors = xlsx_read_anchors(root->children);
  ASSERT_EQ(anchors.size(), 3u);
  EXPECT_EQ(anchors[0].placement,
            (P{P::TwoCell{"twoCell", {0, 108000, 0, 36000}, {3, 180000, 5, 72000}}}));
  EXPECT_EQ(anchors[1].placement, (P{P::TwoCell{"oneCell", {1, 0, 1, 0}, {1, 720000, 3, 34920}}}));
  EXPECT_EQ(anchors[2].content.name, "xdr:pic");

  const std::string part = xlsx_build_drawing_part(drawing);
  if (const char* dump = std::getenv("TABULORIX_DRAWING_OUT")) std::ofstream(dump) << part;
  xml::XmlLimits strict = xlsx_part_xml_options(kDefaultReadLimits);
  strict.strict = true;
  auto again = xml::parse_xml_tree(part, strict);
  ASSERT_TRUE(again) << part;
  const auto reread = xlsx_read_anchors(again->children);
  ASSERT_EQ(reread.size(), anchors.size());
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ(reread[i].placement, anchors[i].placement);
    EXPECT_EQ(compact(reread[i].content), compact(anchors[i].content));
  }
}

// A package whose worksheet and drawing parts are both built here: pictures on the three kinds
// of placement and a chart frame. The package reader finds the drawing through the sheet and
// reads every anchor back. scripts/lo-open-built-drawings opens the same package in LibreOffice.
TEST(DrawingParts, BuiltPackageReadsBack) {
  const std::vector<P> placements = {
      P{P::TwoCell{"oneCell", {1, 0, 1, 0}, {3, 0, 5, 0}}},
      P{P::OneCell{{5, 0, 1, 0}, 914400, 457200}},
      P{P::Absolute{914400, 2743200, 457200, 457200}},
      P{P::TwoCell{std::nullopt, {1, 0, 10, 0}, {7, 0, 25, 0}}},
  };
  XlsxDrawing drawing;
  for (std::uint32_t i = 0; i < 3; ++i)
    drawing.items.push_back({XlsxDrawingItem::Anchor{xlsx_build_picture(
        placements[i], i + 1, "Picture " + std::to_string(i + 1), i == 1 ? "" : "red", "rId1")}});
  drawing.items.push_back(
      {XlsxDrawingItem::Anchor{xlsx_build_graphic_frame(placements[3], 4, "Chart 1", "rId2")}});

  XlsxWorksheet sheet;
  sheet.elements.drawing_rid = "rId1";
  std::vector<XlsxRow> rows(2);
  for (std::uint32_t r = 0; r < 2; ++r) {
    rows[r].index = r;
    XlsxCell cell;
    cell.row = r;
    cell.value = XlsxCellValue{XlsxCellValue::Number{r + 1.0}};
    rows[r].cells.push_back(cell);
  }

  const std::string_view png(
      "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0\xfd\xd4\x9a\x73\0\0\0\x10"
      "IDAT\x78\xda\x63\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x63\x5e\xbb\x5b\0\0\0\0"
      "IEND\xae\x42\x60\x82",
      73);
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const auto rels = [&](std::string_view inner) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           std::string(inner) + "</Relationships>";
  };
  const auto rel = [&](std::string_view id, std::string_view type, std::string_view target) {
    return R"(<Relationship Id=")" + std::string(id) + R"(" Type=")" + rel_ns + "/" +
           std::string(type) + R"(" Target=")" + std::string(target) + R"("/>)";
  };
  const std::string override_prefix = "application/vnd.openxmlformats-officedocument.";
  const auto override_of = [&](std::string_view part, std::string_view type) {
    return R"(<Override PartName=")" + std::string(part) + R"(" ContentType=")" + override_prefix +
           std::string(type) + R"("/>)";
  };
  const std::vector<std::uint8_t> package = testing::make_zip({
      {"[Content_Types].xml",
       R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.)"
       R"(relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)"
       R"(<Default Extension="png" ContentType="image/png"/>)" +
           override_of("/xl/workbook.xml", "spreadsheetml.sheet.main+xml") +
           override_of("/xl/worksheets/sheet1.xml", "spreadsheetml.worksheet+xml") +
           override_of("/xl/drawings/drawing1.xml", "drawing+xml") +
           override_of("/xl/charts/chart1.xml", "drawingml.chart+xml") + "</Types>"},
      {"_rels/.rels", rels(rel("rId1", "officeDocument", "xl/workbook.xml"))},
      {"xl/workbook.xml", "<workbook " + std::string(testing::kMain) +
                              R"(><sheets><sheet name="Pictures" sheetId="1" r:id="rId1"/>)"
                              "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml"))},
      {"xl/worksheets/sheet1.xml", xlsx_build_worksheet_part(sheet, rows)},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       rels(rel("rId1", "drawing", "../drawings/drawing1.xml"))},
      {"xl/drawings/drawing1.xml", xlsx_build_drawing_part(drawing)},
      {"xl/drawings/_rels/drawing1.xml.rels", rels(rel("rId1", "image", "../media/image1.png") +
                                                   rel("rId2", "chart", "../charts/chart1.xml"))},
      {"xl/media/image1.png", std::string(png)},
      {"xl/charts/chart1.xml",
       R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
       R"(<c:chart><c:plotArea><c:layout/><c:barChart><c:barDir val="col"/>)"
       R"(<c:grouping val="clustered"/><c:ser><c:idx val="0"/><c:order val="0"/><c:val><c:numRef>)"
       R"(<c:f>Pictures!$A$1:$A$2</c:f></c:numRef></c:val></c:ser><c:axId val="1"/>)"
       R"(<c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/><c:scaling><c:orientation )"
       R"(val="minMax"/></c:scaling><c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx>)"
       R"(<c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:axPos val="l"/>)"
       R"(<c:crossAx val="1"/></c:valAx></c:plotArea></c:chart></c:chartSpace>)"},
  });
  if (const char* dump = std::getenv("TABULORIX_DRAWING_PACKAGE_OUT"))
    std::ofstream(dump, std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()),
               static_cast<std::streamsize>(package.size()));

  const auto root = first_sheet_drawing(package);
  ASSERT_TRUE(root);
  const auto anchors = xlsx_read_anchors(root->children);
  ASSERT_EQ(anchors.size(), placements.size());
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ(anchors[i].placement, placements[i]) << i;
    EXPECT_EQ(compact(anchors[i].content),
              compact(std::get<XlsxDrawingItem::Anchor>(drawing.items[i].value).anchor.content))
        << i;
  }
}

}  // namespace
}  // namespace vexil::xlsx
