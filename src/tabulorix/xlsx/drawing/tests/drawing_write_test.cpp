#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/drawing/chart_data_refs.h"
#include "tabulorix/xlsx/drawing/chart_groups.h"
#include "tabulorix/xlsx/drawing/chart_writer.h"
#include "tabulorix/xlsx/drawing/chartex_writer.h"
#include "tabulorix/xlsx/drawing/drawing_writer.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;

model::Workbook book(std::vector<std::string> names = {"Sheet1"}) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.clear();
  for (const auto& n : names)
    wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(n)));
  return wb;
}

void set(model::Workbook& wb, std::uint32_t row, std::uint32_t col, core::Value v) {
  model::Cell cell;
  cell.value = std::move(v);
  model::cell_store_set(model::sheet_make_mut(wb, 0).cells, row, col, std::move(cell));
}

model::Series series(std::string values, bool secondary = false) {
  model::Series s;
  s.values = std::move(values);
  s.secondary = secondary;
  return s;
}

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}
std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ChartWriter, AxesGroupsAndLimits) {
  const model::Workbook wb = book();
  model::Chart bar;
  bar.kind = ChartKind::BarClustered;
  bar.series = {series("Sheet1!$A$1:$A$3")};
  const std::string b = write_chart_part(wb, 0, bar, "Book.xlsx");
  EXPECT_TRUE(has(
      b,
      R"(<c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/>)"));
  EXPECT_TRUE(has(
      b,
      R"(<c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="b"/>)"));
  EXPECT_TRUE(has(b, R"(<c:autoTitleDeleted val="1"/>)"));

  model::Chart combo;
  combo.series = {series("A1:A3"), series("B1:B3", true)};
  const std::string c = write_chart_part(wb, 0, combo, "Book.xlsx");
  EXPECT_EQ(count(c, "<c:barChart>"), 2u);
  EXPECT_TRUE(has(c, R"(<c:axId val="3"/><c:axId val="4"/></c:barChart>)"));
  EXPECT_TRUE(has(c, R"(<c:axPos val="r"/>)"));
  EXPECT_TRUE(has(c, R"(<c:crosses val="max"/>)"));

  model::Chart pie;
  pie.kind = ChartKind::Doughnut;
  pie.first_slice_angle = 450;
  pie.hole_size = 95;
  pie.title = "A\n";
  pie.series = {series("A1:A3")};
  const std::string p = write_chart_part(wb, 0, pie, "Book.xlsx");
  EXPECT_TRUE(has(p, R"(<c:firstSliceAng val="90"/><c:holeSize val="90"/>)"));
  EXPECT_FALSE(has(p, "<c:axId"));
  EXPECT_EQ(count(p, "<a:p>"), 2u);

  // An empty categories text is no categories, not an empty formula.
  model::Chart empty_cats;
  empty_cats.series = {series("A1:A3")};
  empty_cats.series[0].categories = "  ";
  EXPECT_FALSE(has(write_chart_part(wb, 0, empty_cats, "Book.xlsx"), "<c:cat>"));
}

TEST(ChartGroups, CombinationsJoinOneAxisFamily) {
  model::Chart chart;
  chart.kind = ChartKind::Combo;
  chart.series = {series("A"), series("B"), series("C")};
  const SeriesKinds kinds = {ChartKind::ColumnClustered, ChartKind::Line, ChartKind::Scatter};
  const auto groups = group_chart_series(chart, kinds, 0);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].kind, ChartGroupKind::Bar);
  EXPECT_EQ(groups[1].kind, ChartGroupKind::Line);
  ASSERT_EQ(groups[1].series.size(), 2u);
  EXPECT_EQ(groups[1].series[1].first, 2u);

  model::Chart stock;
  stock.kind = ChartKind::Stock;
  for (int i = 0; i < 5; ++i) stock.series.push_back(series("A"));
  const auto stock_groups = group_chart_series(stock, SeriesKinds(5, ChartKind::Stock), 0);
  ASSERT_EQ(stock_groups.size(), 1u);
  EXPECT_EQ(stock_groups[0].kind, ChartGroupKind::Line);
}

TEST(ChartDataRefs, FormulasAndCaches) {
  model::Workbook wb = book({"Data", "My Sheet"});
  for (std::uint32_t r = 0; r < 10; ++r) set(wb, r, 0, core::Value::number(r));
  set(wb, 1, 1, core::Value::text("x"));
  set(wb, 1, 2, core::Value::text("y"));
  wb.names.push_back({"Name", 1, "A1", std::nullopt, false});
  wb.names.push_back({"Book", std::nullopt, "A1", std::nullopt, false});

  const std::string whole = write_num_data_ref("val", "Data!A:A", wb, 0);
  EXPECT_TRUE(has(whole, R"(<c:ptCount val="10"/>)")) << whole;
  const std::string big = write_num_data_ref("val", "Data!A1:KN400", wb, 0);
  EXPECT_TRUE(has(big, "<c:f>Data!A1:KN400</c:f>"));
  EXPECT_FALSE(has(big, "numCache"));
  EXPECT_EQ(write_num_data_ref("val", "", wb, 0),
            R"(<c:val><c:numLit><c:ptCount val="0"/></c:numLit></c:val>)");
  const std::string literal = write_num_data_ref("val", "{1,x,3}", wb, 0);
  EXPECT_TRUE(
      has(literal, R"(<c:ptCount val="3"/><c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="2">)"));
  EXPECT_EQ(
      write_str_data_ref("cat", R"({"a,b";c})", wb, 0),
      R"(<c:cat><c:strLit><c:ptCount val="2"/><c:pt idx="0"><c:v>a,b</c:v></c:pt><c:pt idx="1"><c:v>c</c:v></c:pt></c:strLit></c:cat>)");
  EXPECT_EQ(series_ref_formula_text(wb, 1, "Name"), "'My Sheet'!Name");
  EXPECT_EQ(series_ref_formula_text(wb, 0, "Book"), "[0]!Book");
  const auto multi = write_multi_level_categories("Data!B2:C10", "Data!D2:D10", wb, 0);
  ASSERT_TRUE(multi);
  EXPECT_EQ(count(*multi, "<c:lvl>"), 2u);
  EXPECT_TRUE(has(
      *multi,
      R"(<c:ptCount val="9"/><c:lvl><c:pt idx="0"><c:v>y</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>x</c:v>)"));
}

TEST(DrawingWriter, IdsNamesAndAnchorsReadBack) {
  model::Workbook wb = book();
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  model::Image image;
  image.data =
      base::Arc<std::vector<std::uint8_t>>::make(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 1});
  image.mime = "image/png";
  image.anchor = {{2, 1}, 3.5f, 1.25f, 100.75f, 40.5f, model::AnchorMode::MoveOnly};
  sheet.images.push_back(image);
  model::Image empty = image;
  empty.data = {};
  sheet.images.push_back(empty);  // takes no number
  model::Chart chart;
  chart.anchor = {{0, 5}, 0, 0, 300, 200, model::AnchorMode::Absolute};
  chart.series = {series("Sheet1!$A$1:$A$3")};
  sheet.charts.push_back(chart);
  model::Shape shape;
  shape.kind = model::ShapeKind::Arrow;
  shape.anchor = {{7, 0}, -5, 0, 50, 0, model::AnchorMode::MoveAndSize};
  shape.text = "one\n\nthree";
  shape.format.bold = true;
  shape.rotation = 270;
  sheet.shapes.push_back(shape);
  model::Shape ink;
  ink.kind = model::ShapeKind::Ink;
  ink.anchor = {{10, 3}, 0, 0, 40, 30, model::AnchorMode::MoveAndSize};
  ink.text = "0,0;10,20;40,30";
  ink.fill = model::Color::from_rgb(9u << 16);
  ink.line = model::Color::from_rgb(0x336699);
  sheet.shapes.push_back(ink);

  std::vector<DrawingObjectRef> objects = {
      {DrawingObjectRef::Kind::Picture, &sheet.images[0], nullptr, nullptr, "rId1"},
      {DrawingObjectRef::Kind::Chart, nullptr, &sheet.charts[0], nullptr, "rId2"},
      {DrawingObjectRef::Kind::Shape, nullptr, nullptr, &sheet.shapes[0], ""}};
  const std::string part = write_drawing_part(sheet, wb.theme, objects);
  EXPECT_TRUE(has(part, R"(<xdr:cNvPr id="2" name="Picture 1")"));
  EXPECT_TRUE(has(part, R"(<xdr:cNvPr id="3" name="Chart 2")"));
  EXPECT_TRUE(has(part, R"(<xdr:cNvPr id="4" name="Shape 3")"));
  EXPECT_TRUE(has(part, R"(<xdr:twoCellAnchor editAs="oneCell">)"));
  EXPECT_TRUE(has(part, R"(<a:xfrm rot="16200000">)"));
  // dx -5 writes colOff 0 and moves the right edge 5 units left.
  EXPECT_TRUE(
      has(part, "<xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>7</xdr:row>"));
  EXPECT_TRUE(
      has(part, "<xdr:to><xdr:col>0</xdr:col><xdr:colOff>428625</xdr:colOff><xdr:row>7</xdr:row>"));

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(written) << written.error().text;
  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read) << read.error().text;
  const model::Sheet& back = *read->workbook.sheets[0];
  ASSERT_EQ(back.images.size(), 1u);
  ASSERT_EQ(back.charts.size(), 1u);
  ASSERT_EQ(back.shapes.size(), 2u);
  const auto near = [](const model::Anchor& a, const model::Anchor& b) {
    const double emu = 1.0 / 9525 + 1e-4;
    return a.cell == b.cell && a.mode == b.mode && std::fabs(a.dx - b.dx) <= emu &&
           std::fabs(a.dy - b.dy) <= emu && std::fabs(a.width - b.width) <= emu &&
           std::fabs(a.height - b.height) <= emu;
  };
  EXPECT_TRUE(near(back.images[0].anchor, image.anchor));
  EXPECT_EQ(back.images[0].mime, "image/png");
  EXPECT_TRUE(near(back.charts[0].anchor, chart.anchor));
  EXPECT_EQ(back.charts[0].series[0].values, "Sheet1!$A$1:$A$3");
  EXPECT_EQ(back.shapes[0].kind, model::ShapeKind::Arrow);
  EXPECT_EQ(back.shapes[0].text, "one\n\nthree");
  EXPECT_TRUE(back.shapes[0].format.bold);
  EXPECT_EQ(back.shapes[0].rotation, 270.0f);
  EXPECT_EQ(back.shapes[1].kind, model::ShapeKind::Ink);
  EXPECT_EQ(back.shapes[1].text, "0,0;10,20;40,30");
  EXPECT_EQ(back.shapes[1].fill, ink.fill);
  EXPECT_EQ(back.shapes[1].line, ink.line);
  for (const auto& n : written->notices) EXPECT_EQ(n.find("not saved"), std::string::npos) << n;
  // Two saves of what was read give the same bytes.
  auto again = write_workbook_package(read->workbook, PackageKind::StandardWorkbook, "Book.xlsx");
  auto read2 = read_workbook_package(again->bytes);
  auto third = write_workbook_package(read2->workbook, PackageKind::StandardWorkbook, "Book.xlsx");
  EXPECT_EQ(again->bytes, third->bytes);
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

TEST(ChartexWriter, RoundTripAndNames) {
  model::Workbook wb = book({"Data"});
  set(wb, 0, 1, core::Value::text("Sales"));
  for (std::uint32_t r = 1; r <= 3; ++r) {
    set(wb, r, 0, core::Value::text("c" + std::to_string(r)));
    set(wb, r, 1, core::Value::number(r == 2 ? -3.0 : 5.0));
  }
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  model::Chart funnel;
  funnel.kind = ChartKind::Funnel;
  funnel.id = 10;
  funnel.anchor = {{5, 3}, 0, 0, 200, 100, model::AnchorMode::MoveAndSize};
  funnel.series = {series("Data!$B$2:$B$4")};
  funnel.series[0].categories = "Data!$A$2:$A$4";
  funnel.series[0].name = "Data!$B$1";
  model::Chart waterfall = funnel;
  waterfall.kind = ChartKind::Waterfall;
  waterfall.title = "Flow";
  model::Chart box = funnel;
  box.kind = ChartKind::BoxWhisker;
  box.series[0].values.clear();  // names nothing
  box.series[0].name.reset();
  box.series[0].categories.reset();
  sheet.charts = {funnel, waterfall, box};

  ChartexRefList refs;
  const std::string part = write_chartex_part(wb, 0, waterfall, refs);
  EXPECT_EQ(refs, (ChartexRefList{"Data!$A$2:$A$4", "Data!$B$2:$B$4", "Data!$B$1"}));
  EXPECT_TRUE(has(part, "uniqueId=\"{00000000-0000-0000-0000-0000000A0000}\""));
  EXPECT_EQ(count(part, "<cx:dataPt "), 1u);
  EXPECT_TRUE(has(part, "<cx:dataPt idx=\"1\">"));
  EXPECT_TRUE(has(part, "<cx:v>Sales</cx:v>"));
  EXPECT_EQ(count(write_chart_style(), "<cs:lnRef"), 30u);

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(written);
  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read) << read.error().text;
  const auto& charts = read->workbook.sheets[0]->charts;
  ASSERT_EQ(charts.size(), 3u);
  EXPECT_EQ(charts[0].kind, ChartKind::Funnel);
  EXPECT_EQ(charts[1].kind, ChartKind::Waterfall);
  EXPECT_EQ(charts[1].title, "Flow");
  EXPECT_EQ(charts[1].series[0].values, "Data!$B$2:$B$4");
  EXPECT_EQ(charts[1].series[0].categories, "Data!$A$2:$A$4");
  EXPECT_EQ(charts[1].series[0].name, "Data!$B$1");
  EXPECT_EQ(charts[2].kind, ChartKind::BoxWhisker);
  EXPECT_EQ(charts[2].series[0].values, "");
  for (const auto& n : read->notices) ADD_FAILURE() << n;
}

}  // namespace
}  // namespace tabulorix::xlsx
