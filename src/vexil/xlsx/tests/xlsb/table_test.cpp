#include "vexil/xlsx/xlsb/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/tests/xlsb_writer.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/number_text.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {
namespace {

using testing::Bytes;
using testing::Part;
namespace pay = testing::pay;

struct TableRead {
  std::expected<XlsxTable, XlsxError> table;
  std::vector<std::string> warnings;
};

TableRead read_table(const Part& p, const XlsbFormulaContext* context = nullptr) {
  XlsbReadTally tally;
  ReaderNotices warnings;
  auto t = xlsb_read_table(p.bytes, context, kDefaultReadLimits, tally, warnings);
  return {std::move(t), warnings.items()};
}

std::string xml_text(const xml::XmlElement& e) {
  xml::XmlWriter w;
  xml::xml_write_tree(w, e);
  return xml::xml_writer_finish(w);
}

const Bytes kBegin = pay::table_begin(0, 9, 0, 2, 5, "Sales");

TEST(XlsbTable, BeginRecordAndColumns) {
  const TableRead ok = read_table(testing::table_part(kBegin, {"Region", "Qty", "Amount"}));
  ASSERT_TRUE(ok.table) << format_xlsx_error(ok.table.error());
  const XlsxTable& t = *ok.table;
  EXPECT_EQ(t.id, 5u);
  EXPECT_EQ(t.name, "Sales");
  EXPECT_FALSE(t.table_type);
  EXPECT_FALSE(t.header_row_count);
  EXPECT_FALSE(t.totals_row_count);
  EXPECT_FALSE(t.totals_row_shown);
  EXPECT_FALSE(t.comment);
  EXPECT_FALSE(t.data_dxf_id);
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[2].name, "Amount");
  EXPECT_EQ(t.columns[2].id, 3u);

  auto begin_with = [](std::uint32_t type, std::uint32_t id, std::uint32_t flags) {
    Bytes b = Bytes().u32(0).u32(9).u32(0).u32(2).u32(type).u32(id).u32(0).u32(2).u32(flags);
    for (int i = 0; i < 6; ++i) b.u32(i == 1 ? 0 : 0xFFFFFFFF);
    return b.u32(0).wstr("").null_wstr().wstr("").null_wstr().null_wstr().null_wstr();
  };
  const TableRead flags = read_table(testing::table_part(begin_with(3, 7, 0), {"A"}));
  ASSERT_TRUE(flags.table);
  EXPECT_EQ(flags.table->table_type, "queryTable");
  EXPECT_EQ(flags.table->header_row_count, 0u);
  EXPECT_EQ(flags.table->totals_row_count, 2u);
  EXPECT_EQ(flags.table->totals_row_shown, false);
  EXPECT_EQ(flags.table->data_dxf_id, 0u);
  EXPECT_EQ(flags.table->name, "");
  EXPECT_FALSE(flags.table->comment);

  const std::string bad = "the file is not a valid spreadsheet: XLSB: ";
  struct Case {
    Part part;
    std::string error;
  };
  Part many;
  many.rec(343, kBegin).rec(345, Bytes().u32(0));
  for (int i = 0; i < 16'385; ++i) many.rec(347, pay::table_column(1, "c")).rec(348);
  const Case cases[] = {
      {testing::table_part(begin_with(1, 7, 0), {"A"}), bad + "invalid table type"},
      {testing::table_part(begin_with(0, 0, 0), {"A"}), bad + "invalid table id"},
      {testing::table_part(begin_with(0, 0xFFFFFFFF, 0), {"A"}), bad + "invalid table id"},
      {testing::table_part(begin_with(0, 7, 2), {"A"}), bad + "single-cell table in a table part"},
      {Part().rec(344), bad + "missing table begin record"},
      {Part(), bad + "missing table begin record"},
      {Part().rec(343, kBegin).rec(344), bad + "incomplete table"},
      {Part().rec(343, kBegin).rec(345, Bytes().u32(0)).rec(346), bad + "missing table end record"},
      {Part().rec(343, kBegin).rec(345, Bytes().u32(0)).rec(348),
       bad + "table column end without a column"},
      {Part()
           .rec(343, kBegin)
           .rec(345, Bytes().u32(0))
           .rec(346)
           .rec(161, Bytes().u32(0).u32(1).u32(0).u32(0)),
       bad + "unexpected record 161 in a table"},
      {Part().rec(343, Bytes().u32(5).u32(4).u32(0).u32(0)), bad + "invalid table range"},
      {many, bad + "too many table columns"},
  };
  for (const Case& c : cases) {
    const TableRead r = read_table(c.part);
    EXPECT_EQ(r.table ? std::string() : format_xlsx_error(r.table.error()), c.error);
  }
}

Part filter_block(const Part& column_records, std::uint16_t flags = 0) {
  Part p;
  p.rec(161, Bytes().u32(0).u32(9).u32(0).u32(2)).rec(163, Bytes().u32(0).u16(flags));
  return p.append(column_records).rec(164).rec(162);
}

std::string filter_xml(const Part& column_records, std::vector<std::string>* warnings = nullptr) {
  const TableRead r =
      read_table(testing::table_part(kBegin, {"A", "B", "C"}, filter_block(column_records, 1)));
  if (warnings) *warnings = r.warnings;
  if (!r.table) return format_xlsx_error(r.table.error());
  return r.table->auto_filter ? xml_text(*r.table->auto_filter) : "none";
}

TEST(XlsbTable, Filters) {
  const std::string head = R"(<autoFilter ref="A1:C10"><filterColumn colId="0" hiddenButton="1">)";
  const std::string tail = "</filterColumn></autoFilter>";
  auto dynamic = [](std::uint32_t type, std::uint8_t bits = 0) {
    return Part().rec(171, Bytes().u32(type).u8(bits).f64(1.5).f64(0.1));
  };
  struct Case {
    Part records;
    std::string xml;
  };
  const Case cases[] = {
      {dynamic(24), head + R"(<dynamicFilter type="Q1"/>)" + tail},
      {dynamic(39), head + R"(<dynamicFilter type="M12"/>)" + tail},
      {dynamic(10), head + R"(<dynamicFilter type="yesterday"/>)" + tail},
      {dynamic(10, 1),
       head + R"(<dynamicFilter type="yesterday" val="1.5" maxVal="0.10000000000000001"/>)" + tail},
      {dynamic(1, 1), head + R"(<dynamicFilter type="aboveAverage" val="1.5"/>)" + tail},
      {dynamic(5), "the file is not a valid spreadsheet: XLSB: invalid dynamic filter type"},
      {Part().rec(170, Bytes().u8(6).f64(0.001).f64(1e16)),
       head + R"(<top10 top="0" percent="1" val="1E-3" filterVal="1E+16"/>)" + tail},
      {Part()
           .rec(165, Bytes().u32(1).u32(0))
           .rec(167, Bytes().wstr("x"))
           .rec(175,
                Bytes().u16(2024).u16(3).u32(9).u16(0).u16(0).u16(0).raw({0, 0, 0, 0, 0, 0}).u32(2))
           .rec(175,
                Bytes().u16(2023).u16(1).u32(1).u16(0).u16(0).u16(0).raw({0, 0, 0, 0, 0, 0}).u32(0))
           .rec(166),
       head +
           R"(<filters blank="1"><filter val="x"/><dateGroupItem year="2024" month="3" day="9" dateTimeGrouping="day"/>)"
           R"(<dateGroupItem year="2023" dateTimeGrouping="year"/></filters>)" +
           tail},
      {Part().rec(169, Bytes().u32(0xFFFFFFFF).u32(0)),
       R"(<autoFilter ref="A1:C10"><filterColumn colId="0" hiddenButton="1"/></autoFilter>)"},
      {Part().rec(169, Bytes().u32(2).u32(1)),
       head + R"(<iconFilter iconSet="3Flags" iconId="1"/>)" + tail},
      {Part().rec(169, Bytes().u32(17).u32(1)),
       "the file is not a valid spreadsheet: XLSB: invalid filter icon set"},
      {Part().rec(168, Bytes().u32(4).u32(0)),
       head + R"(<colorFilter dxfId="4" cellColor="0"/>)" + tail},
      {Part()
           .rec(172, Bytes().u32(1))
           .rec(174, Bytes().u8(4).u8(4).f64(0.5))
           .rec(174, Bytes().u8(6).u8(2).u32(0).u32(0).wstr("a*"))
           .rec(174, Bytes().u8(12).u8(5).u32(0).u32(0))
           .rec(173),
       head +
           R"(<customFilters and="1"><customFilter operator="greaterThan" val="0.5"/><customFilter val="a*"/>)"
           R"(<customFilter operator="notEqual" val=" "/></customFilters>)" +
           tail},
      {Part().rec(172, Bytes().u32(0)).rec(174, Bytes().u8(4).u8(7).f64(1)).rec(173),
       "the file is not a valid spreadsheet: XLSB: invalid custom filter operator"},
      {Part().rec(172, Bytes().u32(0)).rec(174, Bytes().u8(9).u8(1).f64(1)).rec(173),
       "the file is not a valid spreadsheet: XLSB: invalid custom filter type"},
      {Part().rec(7),
       "the file is not a valid spreadsheet: XLSB: unexpected record 7 in a filter column"},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_xml(c.records), c.xml);

  std::vector<std::string> warnings;
  const Part boolean = Part()
                           .rec(172, Bytes().u32(0))
                           .rec(174, Bytes().u8(4).u8(1).f64(3))
                           .rec(174, Bytes().u8(8).u8(1).f64(0))
                           .rec(173);
  EXPECT_EQ(filter_xml(boolean, &warnings), R"(<autoFilter ref="A1:C10"/>)");
  EXPECT_EQ(warnings,
            std::vector<std::string>{
                "XLSB: some table filters were left out (custom filters on a Boolean value)"});
  const Part extension = Part().rec(35, Bytes().u32(0)).rec(175).rec(36);
  EXPECT_EQ(filter_xml(extension, &warnings), R"(<autoFilter ref="A1:C10"/>)");
  EXPECT_EQ(warnings.back(),
            "XLSB: some table filters were left out (filters kept in extensions the reader skips, "
            "such as date groups)");
}

TEST(XlsbTable, SortStatesAndStyle) {
  auto sort = [](std::uint16_t flags, const Part& conditions) {
    Part p;
    p.rec(530, Bytes().u16(flags).u32(1).u32(9).u32(0).u32(2)).append(conditions).rec(531);
    return p;
  };
  const Part conditions =
      Part()
          .rec(532, Bytes().u16(1).u32(1).u32(9).u32(1).u32(1).u32(0).u32(0).null_wstr())
          .rec(533)
          .rec(532, Bytes().u16(2).u32(1).u32(9).u32(2).u32(2).u32(3).u32(0).null_wstr())
          .rec(532, Bytes().u16(6).u32(1).u32(9).u32(0).u32(0).u32(4).u32(2).null_wstr());
  Part extras;
  extras.rec(351, Bytes().u8(2).u32(7).u8(0x24).u32(0).u16(0xC000).u32(0));
  Part body;
  body.rec(343, kBegin).append(sort(3, conditions)).rec(345, Bytes().u32(1));
  body.rec(347, pay::table_column(1, "A")).append(extras).rec(348).rec(346);
  body.rec(513, Bytes().u16(0x5).wstr("TableStyleMedium2")).rec(344);
  XlsbFormulaContext context;
  const TableRead r = read_table(body, &context);
  ASSERT_TRUE(r.table) << format_xlsx_error(r.table.error());
  ASSERT_TRUE(r.table->sort_state);
  EXPECT_EQ(
      xml_text(*r.table->sort_state),
      R"(<sortState columnSort="1" caseSensitive="1" ref="A2:C10">)"
      R"(<sortCondition descending="1" ref="B2:B10"/>)"
      R"(<sortCondition sortBy="cellColor" ref="C2:C10" dxfId="3"/>)"
      R"(<sortCondition sortBy="icon" ref="A2:A10" iconSet="3TrafficLights2" iconId="2"/></sortState>)");
  ASSERT_TRUE(r.table->style_info);
  EXPECT_EQ(r.table->style_info->name, "TableStyleMedium2");
  EXPECT_EQ(r.table->style_info->show_first_column, true);
  EXPECT_EQ(r.table->style_info->show_last_column, false);
  EXPECT_EQ(r.table->style_info->show_row_stripes, true);
  ASSERT_TRUE(r.table->columns[0].calculated_column_formula);
  EXPECT_EQ(r.table->columns[0].calculated_column_formula->text, "A1");
  EXPECT_TRUE(r.table->columns[0].calculated_column_formula->array);

  // Without a context the formula is checked and dropped silently; a PinYin sort is dropped.
  Part pinyin;
  pinyin.rec(343, kBegin).append(sort(4, {})).rec(345, Bytes().u32(1));
  pinyin.rec(347, pay::table_column(1, "A")).append(extras).rec(348).rec(346).rec(344);
  const TableRead p = read_table(pinyin);
  ASSERT_TRUE(p.table);
  EXPECT_FALSE(p.table->sort_state);
  EXPECT_FALSE(p.table->columns[0].calculated_column_formula);
  EXPECT_EQ(p.warnings, std::vector<std::string>{"XLSB: some table sort states were left out "
                                                 "(sorts by stroke or PinYin order)"});
}

TEST(XlsbTable, Registration) {
  base::FlatMap<std::uint32_t, XlsbTableInfo> tables;
  XlsbReadTally tally;
  const Part sales = testing::table_part(kBegin, {"Region", "Amount"});
  ASSERT_TRUE(xlsb_register_table(tables, sales.bytes, kDefaultReadLimits, tally));
  EXPECT_EQ(tables[5].name, "Sales");
  EXPECT_EQ(tables[5].columns, (std::vector<std::string>{"Region", "Amount"}));
  ASSERT_TRUE(xlsb_register_table(tables, sales.bytes, kDefaultReadLimits, tally));
  EXPECT_FALSE(tables[5].name);
  const Part unnamed = testing::table_part(pay::table_begin(0, 1, 0, 0, 6, "T"), {""});
  auto r = xlsb_register_table(tables, unnamed.bytes, kDefaultReadLimits, tally);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "XLSB: table column without a name");
}

TEST(XlsbTable, WorkbookRegistersTablesAndSheetsReadThem) {
  testing::Package pkg;
  const Part sales = testing::table_part(kBegin, {"Region", "Amount"});
  const Part broken = Part().rec(344);
  pkg.sheets.push_back({"Data",
                        testing::sheet_part({}),
                        0,
                        "worksheet",
                        {{"table1.bin", sales}, {"table2.bin", broken}}});
  pkg.book_records.rec(357).rec(362, pay::extern_sheet({{0, 0, 0}}));
  const auto zip = pkg.zip();
  auto reader = xlsx_open_package(zip, kDefaultReadLimits);
  ASSERT_TRUE(reader);
  auto book = xlsx_open_workbook(*reader);
  ASSERT_TRUE(book) << format_xlsx_error(book.error());
  ASSERT_TRUE(reader->xlsb_formula_context);
  EXPECT_EQ(reader->xlsb_formula_context->tables.at(5).name, "Sales");
  EXPECT_EQ(reader->warnings.items(),
            std::vector<std::string>{
                "XLSB: xl/tables/table2.bin could not be read (the file is not a valid "
                "spreadsheet: XLSB: missing table begin record); formulas using its table keep "
                "their saved results"});
  XlsxWorksheet sheet;
  sheet.path = "xl/worksheets/sheet1.bin";
  sheet.elements.table_part_rids = {"rIdT1"};
  auto tables = xlsx_read_sheet_tables(*reader, sheet);
  ASSERT_TRUE(tables) << format_xlsx_error(tables.error());
  ASSERT_EQ(tables->size(), 1u);
  EXPECT_EQ((*tables)[0].first, "xl/tables/table1.bin");
  EXPECT_EQ((*tables)[0].second.columns.size(), 2u);
}

TEST(XlsbTable, FilterNumberText) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.10000000000000001"}, {0.001, "1E-3"}, {1e16, "1E+16"}, {1500, "1500"}};
  for (const auto& [x, text] : cases) EXPECT_EQ(xlsb_filter_number_text(x), text);
}

}  // namespace
}  // namespace vexil::xlsx
