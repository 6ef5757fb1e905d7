#include "tabulorix/xlsx/read/xlsb_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "vexil/xlsx/tests/xlsb/fixtures.h"

namespace tabulorix::xlsx {
namespace {

namespace vx = vexil::xlsx;
namespace t = vexil::xlsx::testing;

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string text_of(const RenumberResult& r) {
  if (std::holds_alternative<RefsUnchanged>(r)) return "unchanged";
  if (std::holds_alternative<RefsUnresolved>(r)) return "unresolved";
  return std::get<std::string>(r);
}

TEST(XlsbImport, RenumbersExternalReferences) {
  // Links 1 and 3 carried over as 1 and 2; link 2 dropped.
  const ExternalLinkMap map = {std::nullopt, 1, std::nullopt, 2};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[3]Sheet1!A1", "[2]Sheet1!A1"},
      {"[2]Sheet1!A1+1", "unresolved"},
      {"Table1[2]", "unchanged"},
      {"\"[2]x!A1\"", "unchanged"},
      {"'[3]My sheet'!A1", "'[2]My sheet'!A1"},
      {"'[3]It''s'!A1", "'[2]It''s'!A1"},
      {"[1]Sheet1!A1", "unchanged"},
      {"SUM([3]S!A1,[1]S!B2)*[3]!Rate", "SUM([2]S!A1,[1]S!B2)*[2]!Rate"},
      {"[9]S!A1", "unresolved"},
      {"[99999999999999999999999]S!A1", "unchanged"},
      {"x[3]S!A1", "unchanged"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(text_of(renumber_external_refs(in, map)), want) << in;
}

XlsbLinkInput book_link(std::string target) {
  XlsbLinkInput link;
  link.is_book = true;
  link.book.target = std::move(target);
  link.book.sheet_names = {"Sheet1", "a\"b"};
  return link;
}

TEST(XlsbImport, SynthesizesExternalLinkParts) {
  vx::ReaderNotices notices;
  std::vector<XlsbLinkInput> links = {book_link("one.xlsx"), XlsbLinkInput{},
                                      book_link("three.xlsx")};
  vx::XlsxExternalSheetData data;
  data.sheet_id = 0;
  data.cells = {{1, 1, {vx::XlsxExternalValue::Text{base::SharedText("<")}}},
                {0, 2, {vx::XlsxExternalValue::Number{0.1}}},
                {0, 0, {vx::XlsxExternalValue::Number{1e21}}},
                {1, 0, {vx::XlsxExternalValue::Bool{true}}},
                {1, 3, {vx::XlsxExternalValue::Error{13}}}};
  links[2].book.sheet_data_set.push_back(data);
  const SynthesizedLinks out = synthesize_external_link_parts(links, notices);
  ASSERT_TRUE(out.kept && out.map);
  EXPECT_EQ(*out.map, (ExternalLinkMap{std::nullopt, 1, std::nullopt, 2}));
  ASSERT_EQ(out.kept->parts.size(), 2u);
  EXPECT_EQ(out.kept->parts[0].name, "xl/externalLinks/externalLink1.xml");
  EXPECT_EQ(out.kept->parts[1].name, "xl/externalLinks/externalLink2.xml");
  EXPECT_EQ(out.kept->parts[1].relationships[0].target_as_written, "three.xlsx");
  EXPECT_TRUE(out.kept->parts[1].relationships[0].external);
  ASSERT_EQ(out.kept->relationships.size(), 2u);
  EXPECT_EQ(out.kept->relationships[1].id, "rId2");
  ASSERT_EQ(out.kept->fragments.size(), 1u);
  EXPECT_EQ(out.kept->fragments[0].second,
            "<externalReferences "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<externalReference r:id=\"rId1\"/><externalReference r:id=\"rId2\"/>"
            "</externalReferences>");
  const std::string xml(out.kept->parts[1].data->begin(), out.kept->parts[1].data->end());
  EXPECT_NE(xml.find("<sheetName val=\"a&quot;b\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"C1\"><v>0.1</v></cell>"
                     "<cell r=\"A1\"><v>1000000000000000000000</v></cell></row><row r=\"2\">"
                     "<cell r=\"B2\" t=\"str\"><v>&lt;</v></cell><cell r=\"A2\" t=\"b\"><v>1</v>"
                     "</cell><cell r=\"D2\" t=\"e\"><v>#TIMEOUT!</v></cell></row></sheetData>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(notices.items(),
            std::vector<std::string>{
                "XLSB: unresolved or non-workbook external links kept their cached values; their "
                "targets could not be preserved"});

  vx::ReaderNotices quiet;
  const SynthesizedLinks all_kept = synthesize_external_link_parts({book_link("a.xlsx")}, quiet);
  EXPECT_TRUE(all_kept.kept);
  EXPECT_FALSE(all_kept.map);  // nothing to renumber
  const SynthesizedLinks none_kept = synthesize_external_link_parts({XlsbLinkInput{}}, quiet);
  EXPECT_FALSE(none_kept.kept);
  ASSERT_TRUE(none_kept.map);
  EXPECT_EQ(text_of(renumber_external_refs("[1]S!A1", *none_kept.map)), "unresolved");
}

TEST(XlsbImport, RenumbersWorkbookFormulasAndNames) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet = wb.sheets[0].make_mut();
  model::Cell a;
  a.value = core::Value::number(5);
  a.formula = model::share_formula(model::formula_from_text("[3]Sheet1!A1"));
  model::cell_store_set(sheet.cells, 0, 0, a);
  model::Cell b;
  b.value = core::Value::number(6);
  b.formula = model::share_formula(model::formula_from_text("[2]Sheet1!A1"));
  model::cell_store_set(sheet.cells, 1, 0, b);
  wb.names.push_back({"Kept", std::nullopt, "[3]Sheet1!$A$1", std::nullopt, false});
  wb.names.push_back({"Gone", std::nullopt, "[2]Sheet1!$A$1", std::nullopt, false});
  vx::ReaderNotices notices;
  renumber_workbook_external_refs(wb, {std::nullopt, 1, std::nullopt, 2}, notices);
  const model::Cell* ra = model::cell_store_get(wb.sheets[0]->cells, 0, 0);
  ASSERT_TRUE(ra && ra->formula);
  EXPECT_EQ(ra->formula->text, "[2]Sheet1!A1");
  const model::Cell* rb = model::cell_store_get(wb.sheets[0]->cells, 1, 0);
  ASSERT_TRUE(rb);
  EXPECT_FALSE(rb->formula);
  EXPECT_EQ(core::value_display_text(rb->value), "6");
  ASSERT_EQ(wb.names.size(), 1u);
  EXPECT_EQ(wb.names.begin()->formula, "[2]Sheet1!$A$1");
  EXPECT_EQ(notices.items(),
            std::vector<std::string>{"XLSB: formulas referencing unresolved external links were "
                                     "replaced with their cached values"});
}

TEST(XlsbImport, CellFormulasAndValues) {
  vx::ReaderNotices notices;
  vx::XlsxFormula array{"A1:B2*2",
                        vx::XlsxFormulaKind::Array,
                        std::nullopt,
                        vexil::sheetref::RangeRef{{4, 3}, {2, 1}},
                        {}};
  auto f = xlsb_cell_formula(array, 2, 1, notices);
  ASSERT_TRUE(f && f->array);
  EXPECT_EQ(core::range_to_a1(*f->array), "B3:D5");
  array.range.reset();
  EXPECT_EQ(core::range_to_a1(*xlsb_cell_formula(array, 2, 1, notices)->array), "B3");
  EXPECT_FALSE(xlsb_cell_formula({"  ", vx::XlsxFormulaKind::Normal, {}, {}, {}}, 0, 0, notices));
  EXPECT_TRUE(notices.empty());
  const vx::XlsxFormula table{"TABLE(A1,B1)", vx::XlsxFormulaKind::DataTable, {}, {}, {}};
  EXPECT_FALSE(xlsb_cell_formula(table, 0, 0, notices));
  EXPECT_FALSE(xlsb_cell_formula(table, 1, 0, notices));
  EXPECT_EQ(notices.items(), std::vector<std::string>{std::string(kDataTableNotice)});

  std::vector<base::SharedText> strings = {base::SharedText("s")};
  model::CellStore store;
  ImportRowReceiver receiver{&strings, &notices, &store};
  vx::XlsxRow row;
  auto add = [&](std::uint32_t col, vx::XlsxCellValue value) {
    vx::XlsxCell c;
    c.col = col;
    c.value = std::move(value);
    row.cells.push_back(std::move(c));
  };
  add(0, {vx::XlsxCellValue::Number{std::numeric_limits<double>::infinity()}});
  add(1, {vx::XlsxCellValue::Number{-0.0}});
  add(2, {vx::XlsxCellValue::SharedString{5}});
  row.cells.back().formula = vx::XlsxFormula{"1+1", vx::XlsxFormulaKind::Normal, {}, {}, {}};
  add(3, {vx::XlsxCellValue::SharedString{0}});
  add(4, {vx::XlsxCellValue::Error{10}});
  add(5, {vx::XlsxCellValue::SharedString{9}});  // no value, no formula: not stored
  store_import_row(receiver, std::move(row));
  EXPECT_EQ(core::value_display_text(model::cell_store_get(store, 0, 0)->value), "#NUM!");
  EXPECT_FALSE(std::signbit(model::cell_store_get(store, 0, 1)->value.as_number()));
  const model::Cell* past = model::cell_store_get(store, 0, 2);
  ASSERT_TRUE(past && past->formula);
  EXPECT_TRUE(past->value.is_empty());
  EXPECT_EQ(core::value_display_text(model::cell_store_get(store, 0, 3)->value), "s");
  EXPECT_EQ(core::value_display_text(model::cell_store_get(store, 0, 4)->value), "#BLOCKED!");
  EXPECT_FALSE(model::cell_store_get(store, 0, 5));
}

TEST(XlsbImport, DefinedNames) {
  model::Workbook wb = model::new_workbook();
  const XlsbSheetMap map = {0, std::nullopt};
  std::vector<vx::XlsxDefinedName> names(5);
  names[0].name = "Rate";
  names[0].formula = " Sheet1!$A$1 ";
  names[1].name = "OnChart";
  names[1].formula = "1";
  names[1].local_sheet_id = 1;
  names[2].name = "_xlnm.print_area";
  names[2].formula = "Sheet1!$A$1";
  names[3].name = "_xlchart.v1.0";
  names[3].formula = "1";
  names[4].name = "Local";
  names[4].formula = "2";
  names[4].local_sheet_id = 0;
  import_xlsb_defined_names(names, map, wb);
  ASSERT_EQ(wb.names.size(), 2u);
  EXPECT_EQ(wb.names.begin()->name, "Rate");
  EXPECT_EQ(wb.names.begin()->formula, "Sheet1!$A$1");
  EXPECT_EQ((wb.names.begin() + 1)->scope, std::optional<std::uint64_t>(0));
}

TEST(XlsbImport, Packages) {
  t::Package one;
  one.sheets.push_back({"Hidden", t::sheet_part({}), 1, "worksheet", {}});
  one.sheets.push_back({"Chart", {}, 0, "chartsheet", {}});
  one.sheets.push_back({"Shown", t::sheet_part({}), 0, "worksheet", {}});
  auto read = import_xlsb(one.zip());
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->workbook.sheets.size(), 2u);
  EXPECT_EQ(read->workbook.active_sheet, 1u);
  EXPECT_EQ(read->notices.front(), kXlsbImportNotice);
  EXPECT_EQ(std::count(read->notices.begin(), read->notices.end(),
                       "XLSB non-worksheet sheets were skipped."),
            1);

  t::Package charts;
  charts.sheets.push_back({"C1", {}, 0, "chartsheet", {}});
  charts.sheets.push_back({"C2", {}, 0, "chartsheet", {}});
  EXPECT_EQ(import_xlsb(charts.zip()).error().text, "XLSB: no supported worksheets");

  t::Package twins;
  twins.sheets.push_back({"Data", t::sheet_part({}), 0, "worksheet", {}});
  twins.sheets.push_back({"DATA", t::sheet_part({}), 0, "worksheet", {}});
  const auto twin = import_xlsb(twins.zip());
  ASSERT_FALSE(twin);
  EXPECT_TRUE(twin.error().text.starts_with("XLSB: ")) << twin.error().text;

  const auto xlsx = import_xlsb(file_bytes(std::string(TBX_TEST_DATA) + "/libreoffice_book.xlsx"));
  ASSERT_FALSE(xlsx);
  EXPECT_EQ(xlsx.error().text, "XLSB: not a binary workbook");

  const auto features = import_xlsb(t::features_package().zip());
  ASSERT_TRUE(features) << features.error().text;
  const model::Sheet& first = *features->workbook.sheets[0];
  EXPECT_EQ(core::value_display_text(*model::cell_value_ref(first, 0, 0)), "Name");
  EXPECT_FALSE(features->workbook.names.empty());
}

// A whole package: links 1 and 3 to other workbooks, 2 of another kind (DDE), 4 to a workbook
// without a target path; formulas into each.
TEST(XlsbImport, PackageWithExternalLinks) {
  auto link_part = [](std::uint16_t kind, std::vector<std::string> sheets) {
    t::Part p;
    t::Bytes begin = t::Bytes().u16(kind);
    if (kind == 0) {
      begin.wstr("rId1").null_wstr();
    } else {
      begin.null_wstr().null_wstr();
    }
    p.rec(360, begin);
    t::Bytes tabs = t::Bytes().u32(static_cast<std::uint32_t>(sheets.size()));
    for (const std::string& s : sheets) tabs.wstr(s);
    p.rec(359, tabs);
    return p.rec(588);
  };
  auto ref3d = [](std::uint16_t xti) { return t::Bytes().u8(0x3A).u16(xti).u32(0).u16(0xC000); };
  // Row r refers through sheet link xti[r]: 0 book 1, 1 the DDE link, 2 and 3 book 3's two
  // sheets, 4 book 4.
  const std::uint16_t xti[] = {1, 2, 3, 0, 4};
  t::Part rows;
  for (std::uint32_t r = 0; r < std::size(xti); ++r) {
    rows.rec(t::rec::RowHdr, t::pay::row(r));
    rows.rec(t::rec::FmlaNum, t::pay::fmla_num(0, 10.0 + r, ref3d(xti[r])));
  }
  t::Package pkg;
  pkg.sheets.push_back({"Data", t::sheet_part(rows), 0, "worksheet", {}});
  pkg.external_links = {{"externalLink1.bin", link_part(0, {"Sheet1"})},
                        {"externalLink2.bin", link_part(1, {})},
                        {"externalLink3.bin", link_part(0, {"Sheet1", "My sheet"})},
                        {"externalLink4.bin", link_part(0, {"Sheet1"})}};
  pkg.external_link_targets = {{"externalLink1.bin", "one.xlsx"},
                               {"externalLink3.bin", "three.xlsx"}};
  for (const auto& [file, part] : pkg.external_links)
    pkg.book_records.rec(t::rec::SupBookSrc, t::Bytes().wstr("rIdX" + file));
  pkg.book_records.rec(t::rec::SupSelf)
      .rec(t::rec::ExternSheet,
           t::pay::extern_sheet({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 1}, {3, 0, 0}}));
  auto read = import_xlsb(pkg.zip());
  ASSERT_TRUE(read) << read.error().text;
  const model::Sheet& sheet = *read->workbook.sheets[0];
  auto formula = [&](std::uint32_t r) -> std::string {
    const model::Cell* c = model::cell_store_get(sheet.cells, r, 0);
    if (!c) return "(none)";
    return c->formula ? c->formula->text : "= " + core::value_display_text(c->value);
  };
  EXPECT_EQ(formula(0), "= 10");  // through the DDE link: its saved result
  EXPECT_EQ(formula(1), "[2]Sheet1!A1");
  EXPECT_EQ(formula(2), "'[2]My sheet'!A1");
  EXPECT_EQ(formula(3), "[1]Sheet1!A1");
  EXPECT_EQ(formula(4), "= 14");  // the link without a target is dropped: its value stays
  for (const char* notice :
       {"XLSB: some formulas were kept as their saved results (references through DDE or OLE "
        "links)",
        "XLSB: unresolved or non-workbook external links kept their cached values; their "
        "targets could not be preserved",
        "XLSB: formulas referencing unresolved external links were replaced with their cached "
        "values"})
    EXPECT_EQ(std::count(read->notices.begin(), read->notices.end(), notice), 1)
        << notice << "\n"
        << ::testing::PrintToString(read->notices);
  ASSERT_TRUE(read->workbook.passthrough);
  const model::PassthroughContent& kept = *read->workbook.passthrough;
  ASSERT_EQ(kept.parts.size(), 2u);
  EXPECT_EQ(kept.parts[0].name, "xl/externalLinks/externalLink1.xml");
  EXPECT_EQ(kept.parts[1].name, "xl/externalLinks/externalLink2.xml");
  EXPECT_EQ(kept.parts[0].relationships[0].target_as_written, "one.xlsx");
  EXPECT_EQ(kept.parts[1].relationships[0].target_as_written, "three.xlsx");
}

TEST(XlsbImport, ContentTypesInAnotherNamespace) {
  t::Package pkg;
  pkg.sheets.push_back({"Data", t::sheet_part({}), 0, "worksheet", {}});
  pkg.content_types_namespace = "http://example.com/content-types";
  const auto read = import_xlsb(pkg.zip());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text, "XLSB: wrong [Content_Types].xml namespace");
}

}  // namespace
}  // namespace tabulorix::xlsx
