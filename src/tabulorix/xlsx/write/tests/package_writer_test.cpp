#include "tabulorix/xlsx/write/package_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "tabulorix/xlsx/write/worksheet_writer.h"
#include "vexil/opc/archive.h"

namespace tabulorix::xlsx {
namespace {

model::Workbook book_with(std::vector<std::string> names) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.clear();
  for (const auto& n : names)
    wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(n)));
  return wb;
}

void set(model::Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col,
         core::Value value, std::string formula = {}, std::uint32_t style = 0) {
  model::Cell cell;
  cell.value = std::move(value);
  cell.style = style;
  if (!formula.empty()) cell.formula = model::share_formula(model::formula_from_text(formula));
  model::cell_store_set(model::sheet_make_mut(wb, sheet).cells, row, col, std::move(cell));
}

WrittenPackage save(const model::Workbook& wb, PackageKind kind = PackageKind::StandardWorkbook) {
  auto written = write_workbook_package(wb, kind, "Book.xlsx");
  EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().text);
  return written ? std::move(*written) : WrittenPackage{};
}

std::string entry_text(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  auto archive = vexil::opc::archive_open(bytes, 1000);
  if (!archive) return "<no archive>";
  for (std::size_t i = 0; i < archive->entries.size(); ++i)
    if (archive->entries[i].name == name) {
      auto data = vexil::opc::archive_read_entry(*archive, i, name, 1u << 30);
      return data ? std::string(data->begin(), data->end()) : "<unreadable>";
    }
  return "<missing>";
}

TEST(PackageWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    std::vector<std::string> names;
    std::string error;  // empty: accepted
  };
  const std::string tail = "; rename the sheet before saving as XLSX";
  const std::vector<Case> cases = {
      {{}, "a workbook needs at least one sheet"},
      {{"Sales", "sales"}, "sheet name \"sales\" is used by another sheet" + tail},
      {{""}, "sheet name \"\" is blank" + tail},
      {{std::string(32, 'x')},
       "sheet name \"" + std::string(32, 'x') + "\" is longer than 31 characters" + tail},
      {{[] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "\xC3\xA4";
         return s;
       }()},
       ""},
      {{"a/b"}, "sheet name \"a/b\" contains one of : \\ / ? * [ ]" + tail},
      {{"\xC3\x84rger", "\xC3\xA4rger"}, ""},
  };
  for (const Case& c : cases) {
    const auto written =
        write_workbook_package(book_with(c.names), PackageKind::StandardWorkbook, "");
    if (c.error.empty()) {
      EXPECT_TRUE(written.has_value()) << c.names.front();
    } else {
      ASSERT_FALSE(written.has_value()) << c.error;
      EXPECT_EQ(written.error().text, c.error);
    }
  }
}

TEST(PackageWriter, KindOfPath) {
  EXPECT_EQ(package_kind_of_path("dir/Book.XLSM"), PackageKind::MacroWorkbook);
  EXPECT_EQ(package_kind_of_path("Book.xltx"), PackageKind::Template);
  EXPECT_EQ(package_kind_of_path("Book.xltm"), PackageKind::MacroTemplate);
  EXPECT_EQ(package_kind_of_path(".xlsm"), PackageKind::StandardWorkbook);
  EXPECT_EQ(package_kind_of_path("x.tar"), PackageKind::StandardWorkbook);
  EXPECT_EQ(package_kind_of_path("noext"), PackageKind::StandardWorkbook);
}

TEST(PackageWriter, SheetIdsKeepUniqueStoredIds) {
  const auto ids = [](std::vector<std::uint32_t> stored) {
    model::Workbook wb;
    for (std::uint32_t id : stored) {
      model::Sheet s = model::new_sheet("S");
      s.sheet_id = id;
      wb.sheets.push_back(base::make_arc<model::Sheet>(std::move(s)));
    }
    SheetIdAllocator a = new_sheet_id_allocator(wb);
    std::vector<std::uint32_t> out;
    for (std::uint32_t id : stored) out.push_back(allocate_sheet_id(a, id));
    return out;
  };
  EXPECT_EQ(ids({3, 3, 0}), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(ids({0, 1}), (std::vector<std::uint32_t>{2, 1}));
}

TEST(PackageWriter, MacroProjectOnlyInMacroKinds) {
  model::Workbook wb = book_with({"S"});
  wb.vba_project = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  const WrittenPackage macro = save(wb, PackageKind::MacroWorkbook);
  EXPECT_NE(entry_text(macro.bytes, "[Content_Types].xml").find("sheet.macroEnabled.main+xml"),
            std::string::npos);
  EXPECT_EQ(entry_text(macro.bytes, "xl/vbaProject.bin"), std::string("\x01\x02\x03"));
  EXPECT_TRUE(macro.notices.empty());
  const WrittenPackage plain = save(wb);
  EXPECT_EQ(entry_text(plain.bytes, "xl/vbaProject.bin"), "<missing>");
  EXPECT_EQ(plain.notices, (std::vector<std::string>{
                               "the workbook's macros are not saved in this file type; save as "
                               ".xlsm to keep them"}));
}

TEST(PackageWriter, WorkbookPartOfANewWorkbook) {
  model::Workbook wb = book_with({"Only"});
  model::sheet_make_mut(wb, 0).visibility = model::SheetVisibility::Hidden;
  const std::string part = entry_text(save(wb).bytes, "xl/workbook.xml");
  EXPECT_NE(part.find("<fileVersion appName=\"tabulorix\"/><workbookPr/><bookViews><workbookView "
                      "activeTab=\"0\"/></bookViews><sheets><sheet name=\"Only\" sheetId=\"1\" "
                      "r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/>"),
            std::string::npos)
      << part;
  wb.calc.iterative = true;
  wb.names = model::NameList({{"Total", {}, "=1", {}, false},
                              {"TOTAL", {}, "=2", {}, false},
                              {"Far", 5, "=3", {}, false}});
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.name = "My Sheet";
  s.print.title_rows = std::pair{4u, 2u};
  s.print.title_cols = std::pair{0u, 1u};
  const std::string second = entry_text(save(wb).bytes, "xl/workbook.xml");
  EXPECT_NE(second.find("iterate=\"1\" iterateCount=\"100\" iterateDelta=\"0.001\""),
            std::string::npos);
  EXPECT_NE(second.find("<definedName name=\"Total\">1</definedName>"), std::string::npos);
  EXPECT_EQ(second.find("TOTAL"), std::string::npos);
  EXPECT_EQ(second.find("Far"), std::string::npos);
  EXPECT_NE(second.find("'My Sheet'!$A:$B,'My Sheet'!$3:$5"), std::string::npos) << second;
}

TEST(PackageWriter, PartsOrderAndDeterminism) {
  model::Workbook wb = book_with({"S"});
  set(wb, 0, 0, 0, core::Value::number(1));
  const WrittenPackage a = save(wb);
  const WrittenPackage b = save(wb);
  EXPECT_EQ(a.bytes, b.bytes);
  auto archive = vexil::opc::archive_open(a.bytes, 1000);
  ASSERT_TRUE(archive.has_value());
  std::vector<std::string> names;
  for (const auto& e : archive->entries) names.push_back(e.name);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "[Content_Types].xml");
  EXPECT_EQ(names[1], "_rels/.rels");
  EXPECT_EQ(names[2], "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(names[3], "xl/workbook.xml");
  EXPECT_EQ(names.back(), "docProps/app.xml");
  // Every local header carries the DOS date of 1980-01-01 00:00 (time 0, date 0x0021).
  for (const auto& e : archive->entries) {
    const std::uint8_t* h = a.bytes.data() + e.local_header_offset;
    std::uint16_t time = 0, date = 0;
    std::memcpy(&time, h + 10, 2);
    std::memcpy(&date, h + 12, 2);
    EXPECT_EQ(time, 0u) << e.name;
    EXPECT_EQ(date, 0x21u) << e.name;
  }
}

TEST(PackageWriter, ContentTypeDefaultsSortByExtension) {
  PackageParts parts;
  for (std::string_view ext : {"xml", "png", "rels", "bin"})
    add_default_content_type(parts, ext, "t");
  const std::string text = write_content_types(parts);
  EXPECT_LT(text.find("\"bin\""), text.find("\"png\""));
  EXPECT_LT(text.find("\"png\""), text.find("\"rels\""));
  EXPECT_LT(text.find("\"rels\""), text.find("\"xml\""));
  EXPECT_EQ(percent_encode_path_segment("a b/%é"), "a%20b%2F%25é");
}

TEST(PackageWriter, ColumnWidthSteps) {
  EXPECT_EQ(column_width_chars(64), 9.140625);
  EXPECT_EQ(column_width_chars(20), 2.8515625);
  EXPECT_EQ(column_width_chars(100), 14.28125);
  EXPECT_EQ(column_width_chars(1790), 255.64453125);
  EXPECT_EQ(column_width_chars(5000), 255.64453125);
}

TEST(PackageWriter, CellForms) {
  model::Workbook wb = book_with({"S"});
  set(wb, 0, 0, 0, core::Value::text(base::SharedText::from("a")));
  set(wb, 0, 0, 1, core::Value::text(base::SharedText::from("b")));
  set(wb, 0, 0, 2, core::Value::text(base::SharedText::from("a")));
  set(wb, 0, 1, 0, core::Value(), "=A1&B1");
  set(wb, 0, 1, 1, core::Value::error(core::ErrorKind::Spill));
  set(wb, 0, 1, 2, core::Value::error(core::ErrorKind::Circ));
  const WrittenPackage p = save(wb);
  EXPECT_NE(entry_text(p.bytes, "xl/sharedStrings.xml").find("count=\"3\" uniqueCount=\"2\""),
            std::string::npos);
  const std::string sheet = entry_text(p.bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A2\"><f>A1&amp;B1</f></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"B2\" t=\"e\"><v>#VALUE!</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"C2\"><v>0</v></c>"), std::string::npos);
  EXPECT_NE(entry_text(p.bytes, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
}

// Our reader reads back what we wrote.
TEST(PackageWriter, RoundTripValuesFormulasAndStyles) {
  model::Workbook wb = book_with({"Data", "Other sheet"});
  model::Style bold;
  bold.font.bold = true;
  bold.font.color = model::Color::from_rgb(0xFF0000);
  bold.fill = {model::PatternType::Solid, model::Color::from_theme(4, -250), {}};
  bold.borders.bottom = {model::BorderStyle::Thin, model::Color::from_rgb(0x00FF00)};
  bold.num_fmt = base::SharedText::from("#,##0.00");
  bold.align.h = model::HAlign::Center;
  bold.align.wrap = true;
  const std::uint32_t bold_id = model::intern_style(wb.styles, bold);
  model::Style percent;
  percent.num_fmt = base::SharedText::from("0.0%;[Red]-0.0%");
  const std::uint32_t percent_id = model::intern_style(wb.styles, percent);
  set(wb, 0, 0, 0, core::Value::number(1.5), {}, bold_id);
  set(wb, 0, 0, 1, core::Value::text(base::SharedText::from(" spaced  text ")));
  set(wb, 0, 1, 0, core::Value::boolean(true));
  set(wb, 0, 1, 1, core::Value::error(core::ErrorKind::Div0));
  set(wb, 0, 2, 0, core::Value::number(3), "=A1*2", percent_id);
  set(wb, 0, 2, 1, core::Value::text(base::SharedText::from("x<y")), "=\"x<y\"");
  set(wb, 1, 5, 3, core::Value::number(-0.25), "='Data'!A1-1.75");
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.merges.push_back({{3, 0}, {4, 1}});
  s.freeze = std::pair{1u, 0u};
  model::LineInfo wide;
  wide.size = 100.0f;
  wide.custom = true;
  s.cols.set(2, wide);
  wb.active_sheet = 1;
  wb.props.title = "R&D";

  const WrittenPackage p = save(wb);
  auto read = read_workbook_package(p.bytes);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  const model::Workbook& back = read->workbook;
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[1]->name, "Other sheet");
  EXPECT_EQ(back.active_sheet, 1u);
  for (std::size_t i = 0; i < 2; ++i) {
    std::size_t count = 0;
    model::cell_store_for_each(
        wb.sheets[i]->cells, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
          ++count;
          const model::Cell* other = model::cell_store_get(back.sheets[i]->cells, r, c);
          ASSERT_NE(other, nullptr) << r << "," << c;
          EXPECT_TRUE(model::values_identical(cell.value, other->value)) << r << "," << c;
          EXPECT_EQ(bool(cell.formula), bool(other->formula));
          if (cell.formula && other->formula) {
            EXPECT_EQ(cell.formula->text, other->formula->text);
          }
          EXPECT_TRUE(model::style_at(wb.styles, cell.style) ==
                      model::style_at(back.styles, other->style))
              << r << "," << c;
        });
    EXPECT_EQ(count, back.sheets[i]->cells.len);
  }
  EXPECT_EQ(back.sheets[0]->merges, wb.sheets[0]->merges);
  EXPECT_EQ(back.sheets[0]->freeze, wb.sheets[0]->freeze);
  ASSERT_NE(back.sheets[0]->cols.find(2), nullptr);
  EXPECT_EQ(*back.sheets[0]->cols.find(2)->size, 100.0f);
  EXPECT_EQ(back.props.title, "R&D");

  // Save, open, save: the same bytes.
  const WrittenPackage again = save(back);
  EXPECT_EQ(again.bytes, p.bytes);
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

TEST(PackageWriter, ArrayFormulasAndFrame) {
  model::Workbook wb = book_with({"S"});
  model::CellFormula legacy = model::formula_from_text("=A1:B2*2");
  legacy.array = core::RangeRef{{1, 1}, {2, 2}};
  model::Cell a;
  a.value = core::Value::number(2);
  a.formula = model::share_formula(legacy);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::cell_store_set(s.cells, 1, 1, a);
  model::CellFormula dynamic = model::formula_from_text("=SEQUENCE(3)");
  dynamic.dynamic = true;
  model::Cell d;
  d.value = core::Value::number(1);
  d.formula = model::share_formula(dynamic);
  model::cell_store_set(s.cells, 5, 0, d);
  s.spill_areas.insert_or_assign({5, 0}, core::RangeRef{{5, 0}, {7, 0}});
  model::LineInfo hidden;
  hidden.hidden = true;
  for (std::uint32_t c : {0u, 1u, 2u, 4u}) s.cols.set(c, hidden);
  s.zoom = 9;

  const WrittenPackage p = save(wb);
  const std::string sheet = entry_text(p.bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"B2\"><f t=\"array\" ref=\"B2:C3\">A1:B2*2</f><v>2</v></c>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<c r=\"A6\" cm=\"1\"><f t=\"array\" ref=\"A6:A8\">"), std::string::npos);
  EXPECT_NE(entry_text(p.bytes, "xl/metadata.xml").find("XLDAPR"), std::string::npos);
  EXPECT_NE(entry_text(p.bytes, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
  EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"3\" width=\"9.140625\" hidden=\"1\"/>"
                       "<col min=\"5\" max=\"5\" width=\"9.140625\" hidden=\"1\"/></cols>"),
            std::string::npos);
  EXPECT_EQ(sheet.find("zoomScale"), std::string::npos);
  s.zoom = 10;
  EXPECT_NE(entry_text(save(wb).bytes, "xl/worksheets/sheet1.xml")
                .find("zoomScale=\"10\" zoomScaleNormal=\"10\""),
            std::string::npos);
}

}  // namespace
}  // namespace tabulorix::xlsx
