#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tabulorix/model/chart_kinds.h"
#include "tabulorix/xlsx/drawing/chart_import.h"
#include "tabulorix/xlsx/drawing/chartex_import.h"
#include "tabulorix/xlsx/drawing/picture_formats.h"
#include "tabulorix/xlsx/drawing/self_prefix.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;
using testing::make_zip;
using testing::PartList;
using testing::rels_part;
using testing::workbook_xml;
using testing::worksheet_xml;

TEST(PictureFormats, NamesTypesAndBytes) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"xl/media/image1.JPEG", "image/jpeg"},
      {"image1", "application/octet-stream"},
      {"a.jfif", "application/octet-stream"},
      {"a.png.", "image/png"},
      {"a.Tif", "image/tiff"}};
  for (const auto& [name, type] : names) EXPECT_EQ(image_content_type_of_name(name), type) << name;
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0}, gif = {'G', 'I', 'F', '8', '9'},
                                  other = {1, 2, 3, 4};
  EXPECT_EQ(image_extension("application/octet-stream", jpeg), "jpeg");
  EXPECT_EQ(image_extension("", gif), "gif");
  EXPECT_EQ(image_extension("", other), "png");
  EXPECT_EQ(image_extension("IMAGE/PNG", jpeg), "png");
  EXPECT_EQ(image_content_type("jpg"), "image/png");
  EXPECT_EQ(image_content_type("jpeg"), "image/jpeg");
}

TEST(SelfWorkbookPrefix, Cases) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"=[0]!Sales", "Sales"},
      {"  =[0]!Sales ", "Sales"},
      {"SUM([0]!Sales)", "SUM(Sales)"},
      {"Book[0]!Sales", "Book[0]!Sales"},
      {"$[0]!A", "$[0]!A"},
      {"![0]!A", "![0]!A"},
      {"[0]!1A", "[0]!1A"},
      {"[0]!_x", "_x"},
      {"[0]!\\x", "\\x"},
      {"A+[0]!", "A+[0]!"},
      {"'[0]!Sales'!A1", "'[0]!Sales'!A1"},
      {"\"[0]!x\"", "\"[0]!x\""},
      {"'Bob''s Sheet'!A1", "'Bob''s Sheet'!A1"},
      {"=Sheet1!$B$2:$B$5", "Sheet1!$B$2:$B$5"},
      {"[0]![0]!Sales", "[0]![0]!Sales"},
      {"=", ""},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_self_workbook_prefix(in), out) << in;
}

std::optional<model::Chart> import(std::string_view plot, std::string_view chart_extra = "") {
  const std::string text = "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart>" +
                           std::string(chart_extra) + "<c:plotArea>" + std::string(plot) +
                           "</c:plotArea></c:chart></c:chartSpace>";
  auto tree = xlsx_parse_xml(text);
  EXPECT_TRUE(tree.has_value());
  return tree ? import_chart_part(*tree) : std::nullopt;
}

std::string ser(std::string_view values, std::string_view extra = "") {
  return "<c:ser>" + std::string(extra) + "<c:val><c:numRef><c:f>" + std::string(values) +
         "</c:f></c:numRef></c:val></c:ser>";
}

TEST(ChartImport, CombinationsAndAxes) {
  const auto combo =
      import("<c:barChart><c:barDir val=\"col\"/>" + ser("S!B1:B3") +
                 "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
                 "<c:lineChart><c:marker val=\"1\"/>" +
                 ser("S!C1:C3") +
                 "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart>"
                 "<c:catAx><c:axId "
                 "val=\"1\"/><c:title><c:tx><c:rich><a:p><a:r><a:t>X</a:t></a:r></a:p></c:rich></"
                 "c:tx></c:title></c:catAx>"
                 "<c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/><c:title/></c:valAx>"
                 "<c:catAx><c:axId val=\"3\"/><c:delete val=\"1\"/></c:catAx>"
                 "<c:valAx><c:axId val=\"4\"/><c:axPos val=\"r\"/></c:valAx>",
             "<c:legend><c:legendPos val=\"tr\"/></c:legend>");
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->kind, ChartKind::Combo);
  ASSERT_EQ(combo->series.size(), 2u);
  EXPECT_FALSE(combo->series[0].secondary);
  EXPECT_TRUE(combo->series[1].secondary);
  EXPECT_EQ(combo->series[0].kind, ChartKind::ColumnClustered);
  EXPECT_EQ(combo->series[1].kind, ChartKind::LineMarkers);
  EXPECT_EQ(combo->x_title, "X");
  EXPECT_EQ(combo->y_title, "Axis Title");
  EXPECT_EQ(combo->legend, model::LegendPosition::Right);

  const auto doughnut =
      import("<c:doughnutChart><c:holeSize val=\"5\"/>" + ser("S!A1") + "</c:doughnutChart>");
  EXPECT_EQ(doughnut->hole_size, 10);
  EXPECT_EQ(doughnut->kind, ChartKind::Doughnut);
  EXPECT_EQ(doughnut->legend, model::LegendPosition::None);
  EXPECT_EQ(import("<c:pieChart>" + ser("S!A1") + "</c:pieChart>")->hole_size, 75);
  const auto surface = import("<c:surfaceChart>" + ser("S!A1") + "</c:surfaceChart>");
  EXPECT_EQ(surface->kind, ChartKind::ColumnClustered);
}

TEST(ChartImport, SeriesReferencesOrderAndTrendlines) {
  const auto chart = import(
      "<c:barChart>" + ser("[0]!Sales", "<c:order val=\"3\"/>") +
      ser("=Sheet1!$B$2:$B$5",
          "<c:order val=\"1\"/><c:trendline><c:spPr><a:ln w=\"25400\"><a:solidFill>"
          "<a:srgbClr val=\"FF0000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln></c:spPr>"
          "<c:trendlineType val=\"movingAvg\"/><c:period val=\"1\"/><c:forward val=\"200000\"/>"
          "<c:backward val=\"-3\"/><c:dispRSqr/></c:trendline>") +
      "<c:ser><c:order val=\"2\"/><c:cat><c:strLit><c:pt idx=\"0\"><c:v>a\"b</c:v></c:pt><c:pt "
      "idx=\"1\"><c:v>c</c:v></c:pt>"
      "</c:strLit></c:cat><c:val><c:numLit><c:pt idx=\"0\"><c:v> 1 </c:v></c:pt><c:pt "
      "idx=\"1\"/><c:pt idx=\"2\"><c:v>2.5</c:v></c:pt>"
      "</c:numLit></c:val></c:ser></c:barChart>");
  ASSERT_EQ(chart->series.size(), 3u);
  EXPECT_EQ(chart->series[0].values, "Sheet1!$B$2:$B$5");
  EXPECT_EQ(chart->series[1].values, "{1,2.5}");
  EXPECT_EQ(chart->series[1].categories, "{\"a\"\"b\",\"c\"}");
  EXPECT_EQ(chart->series[2].values, "Sales");
  ASSERT_EQ(chart->series[0].trendlines.size(), 1u);
  const model::Trendline& t = chart->series[0].trendlines[0];
  EXPECT_EQ(t.kind, model::TrendlineKind(model::TrendlineKind::MovingAverage{2}));
  EXPECT_EQ(t.forward, 100000);
  EXPECT_EQ(t.backward, 0);
  EXPECT_TRUE(t.display_r_squared);
  EXPECT_EQ(t.color, model::Color::from_rgb(0xFF0000));
  EXPECT_EQ(t.width, 2.0f);
  EXPECT_EQ(t.dash, model::LineDash::Dash);

  // One series without an order: document order stays.
  const auto unordered =
      import("<c:barChart>" + ser("A", "<c:order val=\"2\"/>") + ser("B") + "</c:barChart>");
  EXPECT_EQ(unordered->series[0].values, "A");
}

TEST(ChartImport, PivotSources) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"[Book1.xlsx]Sheet1!PivotTable1", "Sheet1!PivotTable1"},
      {"[x]", std::nullopt},
      {"Plain", "Plain"},
      {"[open", "[open"}};
  for (const auto& [name, pivot] : cases) {
    const std::string text =
        "<c:chartSpace><c:pivotSource><c:name>" + std::string(name) +
        "</c:name></c:pivotSource><c:chart><c:plotArea/></c:chart></c:chartSpace>";
    EXPECT_EQ(import_chart_part(*xlsx_parse_xml(text))->pivot, pivot) << name;
  }
}

// ---- the drawing part inside a package ----

constexpr std::string_view kDrawingNs =
    R"(xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

std::string marker(std::string_view name, int col, long col_off, int row, long row_off) {
  return "<xdr:" + std::string(name) + "><xdr:col>" + std::to_string(col) +
         "</xdr:col><xdr:colOff>" + std::to_string(col_off) + "</xdr:colOff><xdr:row>" +
         std::to_string(row) + "</xdr:row><xdr:rowOff>" + std::to_string(row_off) +
         "</xdr:rowOff></xdr:" + std::string(name) + ">";
}

std::string rect_shape() {
  return R"(<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="1" name="x"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp>)";
}

std::string picture(std::string_view rid) {
  return R"(<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="p" descr="alt"/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=")" +
         std::string(rid) + R"("/></xdr:blipFill><xdr:spPr/></xdr:pic>)";
}

std::string frame(std::string_view rid) {
  return R"(<xdr:graphicFrame><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id=")" +
         std::string(rid) + R"("/></a:graphicData></a:graphic></xdr:graphicFrame>)";
}

std::string two_cell(std::string_view object, std::string_view edit_as = "", int c0 = 1,
                     int c1 = 3) {
  const std::string attr = edit_as.empty() ? "" : " editAs=\"" + std::string(edit_as) + "\"";
  return "<xdr:twoCellAnchor" + attr + ">" + marker("from", c0, 9525 * 2, 1, 0) +
         marker("to", c1, 0, 4, 0) + std::string(object) + "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::expected<WorkbookRead, XlsxReadError> read_drawing(
    std::string_view anchors, const std::vector<std::vector<std::string>>& rels,
    PartList extra = {}) {
  PartList parts = {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels", rels_part({{"rId1", "worksheet", "worksheets/s1.xml"}})},
      {"xl/worksheets/s1.xml", worksheet_xml()},
      {"xl/worksheets/_rels/s1.xml.rels",
       rels_part({{"rId1", "drawing", "../drawings/drawing1.xml"}})},
      {"xl/drawings/drawing1.xml",
       "<xdr:wsDr " + std::string(kDrawingNs) + ">" + std::string(anchors) + "</xdr:wsDr>"},
      {"xl/drawings/_rels/drawing1.xml.rels", rels_part(rels)}};
  for (auto& p : extra) parts.push_back(std::move(p));
  return read_workbook_package(make_zip(parts));
}

bool has(const WorkbookRead& r, std::string_view text) {
  return std::ranges::find(r.notices, text) != r.notices.end();
}

TEST(DrawingReader, Anchors) {
  const std::string anchors =
      two_cell(rect_shape(), "twoCell") + two_cell(rect_shape(), "oneCell") +
      two_cell(rect_shape(), "absolute") + two_cell(rect_shape(), "", 5, 2) +  // `to` before `from`
      "<xdr:oneCellAnchor>" + marker("from", 20000, -5 * 9525, 2, 0) +
      R"(<xdr:ext cx="95250" cy="190500"/>)" + rect_shape() +
      "<xdr:clientData/></xdr:oneCellAnchor>" +
      R"(<xdr:absoluteAnchor><xdr:pos x="1828800" y="0"/><xdr:ext cx="9525" cy="9525"/>)" +
      rect_shape() + "<xdr:clientData/></xdr:absoluteAnchor>";
  auto r = read_drawing(anchors, {});
  ASSERT_TRUE(r) << r.error().text;
  const auto& shapes = r->workbook.sheets[0]->shapes;
  ASSERT_EQ(shapes.size(), 6u);
  EXPECT_EQ(shapes[0].anchor.mode, model::AnchorMode::MoveAndSize);
  EXPECT_EQ(shapes[1].anchor.mode, model::AnchorMode::MoveOnly);
  EXPECT_EQ(shapes[2].anchor.mode, model::AnchorMode::Absolute);
  EXPECT_EQ(shapes[0].anchor.dx, 2.0f);
  EXPECT_EQ(shapes[0].anchor.width, 2 * 64 - 2.0f);
  EXPECT_EQ(shapes[0].anchor.height, 3 * 20.0f);
  EXPECT_EQ(shapes[3].anchor.width, 0.0f);
  EXPECT_EQ(shapes[4].anchor.cell.col, 16383u);
  EXPECT_EQ(shapes[4].anchor.dx, 0.0f);
  EXPECT_EQ(shapes[4].anchor.width, 10.0f);
  EXPECT_EQ(shapes[5].anchor.cell.col, 3u);  // 192 px lands in D
  EXPECT_EQ(shapes[5].anchor.dx, 0.0f);
  std::vector<std::uint32_t> ids;
  for (const auto& s : shapes) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(DrawingReader, Warnings) {
  const std::string anchors =
      two_cell(picture("rId1")) + two_cell(picture("rId9")) +
      two_cell("<xdr:grpSp>" + rect_shape() + "</xdr:grpSp>") + two_cell(picture("rId2")) +
      two_cell(frame("rId3")) + two_cell(frame("rId8")) + two_cell(picture("rId4")) +
      R"(<mc:AlternateContent><mc:Choice xmlns:zz="urn:unknown" Requires="zz">)" +
      two_cell(frame("rId5")) + "</mc:Choice><mc:Fallback>" + two_cell(rect_shape()) +
      "</mc:Fallback></mc:AlternateContent>";
  const std::string chart =
      R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>)"
      R"(<c:barChart><c:ser><c:val><c:numRef><c:f>S!A1:A2</c:f></c:numRef></c:val></c:ser></c:barChart>)"
      R"(</c:plotArea></c:chart></c:chartSpace>)";
  auto r = read_drawing(anchors,
                        {{"rId1", "image", "../media/image1.JPEG"},
                         {"rId2", "image", "../media/gone.png"},
                         {"rId3", "chart", "../charts/chart1.xml"},
                         {"rId4", "image", "../media/image2.jfif"},
                         {"rId5", "chart", "../charts/chart2.xml"}},
                        {{"xl/media/image1.JPEG", "\xFF\xD8\xFF\xE0"},
                         {"xl/media/image2.jfif", "\xFF\xD8\xFF\xE0"},
                         {"xl/charts/chart2.xml", chart}});
  ASSERT_TRUE(r) << r.error().text;
  const model::Sheet& sheet = *r->workbook.sheets[0];
  EXPECT_TRUE(has(
      *r,
      "grouped shapes are not supported and were skipped (xl/drawings/drawing1.xml, object 3)"));
  EXPECT_EQ(std::ranges::count(r->notices, "a linked (not embedded) picture was skipped"), 1);
  EXPECT_TRUE(has(*r, "missing picture xl/media/gone.png"));
  EXPECT_TRUE(has(*r, "missing part xl/charts/chart1.xml"));
  EXPECT_TRUE(has(*r,
                  "chart xl/charts/chart1.xml is missing from the package and was skipped "
                  "(xl/drawings/drawing1.xml, object 5)"));
  EXPECT_TRUE(
      has(*r, "a chart without its chart part was skipped (xl/drawings/drawing1.xml, object 6)"));
  ASSERT_EQ(sheet.images.size(), 2u);
  EXPECT_EQ(sheet.images[0].mime, "image/jpeg");
  EXPECT_EQ(sheet.images[0].alt, "alt");
  EXPECT_EQ(sheet.images[1].mime, "application/octet-stream");
  ASSERT_EQ(sheet.charts.size(), 1u);
  EXPECT_EQ(sheet.charts[0].series[0].values, "S!A1:A2");
  EXPECT_TRUE(sheet.shapes.empty());
}

TEST(DrawingReader, DamagedAndOversizedParts) {
  auto damaged = read_drawing("<xdr:twoCellAnchor>", {});
  ASSERT_TRUE(damaged);
  EXPECT_TRUE(std::ranges::any_of(damaged->notices, [](const std::string& n) {
    return n.starts_with("skipped xl/drawings/drawing1.xml: ");
  }));
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a:x>";
  for (int i = 0; i < 300; ++i) deep += "</a:x>";
  auto too_deep = read_drawing(deep, {});
  ASSERT_FALSE(too_deep);
  EXPECT_TRUE(too_deep.error().text.starts_with("xl/drawings/drawing1.xml: "))
      << too_deep.error().text;
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

std::optional<model::Chart> import_ex(std::string_view series,
                                      std::string_view data = "<cx:data id=\"0\"/>") {
  const std::string text =
      "<cx:chartSpace><cx:chartData>" + std::string(data) +
      "</cx:chartData><cx:chart><cx:plotArea><cx:plotAreaRegion>" + std::string(series) +
      "</cx:plotAreaRegion><cx:axis><cx:valScaling/><cx:title><cx:tx><cx:txData><cx:v>  </cx:v>"
      "</cx:txData></cx:tx></cx:title></cx:axis></cx:plotArea></cx:chart></cx:chartSpace>";
  return import_chartex_part(*xlsx_parse_xml(text));
}

TEST(ChartexImport, KindsFormulasNamesAndColours) {
  EXPECT_FALSE(import_ex(R"(<cx:series layoutId="regionMap"/>)"));
  const auto pareto =
      import_ex(R"(<cx:series layoutId="clusteredColumn"/><cx:series layoutId="paretoLine"/>)");
  ASSERT_TRUE(pareto);
  EXPECT_EQ(pareto->kind, ChartKind::Histogram);
  EXPECT_EQ(pareto->series.size(), 1u);
  EXPECT_FALSE(pareto->y_title);
  const std::string accent1 =
      R"(<cx:spPr><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></cx:spPr>)";
  const auto chart = import_ex(
      R"(<cx:series layoutId="funnel" hidden="1"/>)"
      R"(<cx:series layoutId="funnel"><cx:tx><cx:txData><cx:f>=Sheet1!$B$1</cx:f></cx:txData></cx:tx>)" +
          accent1 +
          R"(<cx:dataId val="0"/></cx:series>)"
          R"(<cx:series layoutId="funnel"><cx:tx><cx:txData><cx:v> x </cx:v></cx:txData></cx:tx>)" +
          accent1 + R"(<cx:dataId val="0"/></cx:series>)",
      R"(<cx:data id="0"><cx:numDim type="colorVal"><cx:f>S!C1:C2</cx:f><cx:lvl/></cx:numDim>)"
      R"(<cx:numDim type="size"><cx:f>[0]!Sizes</cx:f><cx:lvl/></cx:numDim><cx:strDim type="cat"><cx:f>S!A1:A2</cx:f><cx:lvl/></cx:strDim></cx:data>)");
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart->series.size(), 2u);
  EXPECT_EQ(chart->series[0].name, "Sheet1!$B$1");
  EXPECT_EQ(chart->series[0].values, "Sizes");
  EXPECT_EQ(chart->series[0].categories, "S!A1:A2");
  EXPECT_FALSE(chart->series[0].color);
  EXPECT_EQ(chart->series[1].name, " x ");
  EXPECT_EQ(chart->series[1].color, model::Color::from_theme(4, 0));
}

}  // namespace
}  // namespace tabulorix::xlsx
