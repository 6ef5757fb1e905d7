#include "vexil/xlsx/workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/tests/xlsb_writer.h"
#include "vexil/xlsx/xlsb/external_link.h"
#include "vexil/xlsx/xlsb/strings.h"
#include "vexil/xlsx/xlsb/workbook.h"

namespace vexil::xlsx {
namespace {

using testing::Bytes;
using testing::Part;
namespace rec = testing::rec;
namespace pay = testing::pay;

opc::Relationships sheet_rels(int n) {
  opc::Relationships rels;
  for (int i = 1; i <= n; ++i) {
    opc::Relationship r;
    r.id = "rId" + std::to_string(i);
    r.rel_type = testing::Package::type_uri(i == 3 ? "chartsheet" : "worksheet");
    r.resolved_target = "xl/worksheets/sheet" + std::to_string(i) + ".bin";
    rels.by_id.emplace(r.id, rels.items.size());
    rels.items.push_back(r);
  }
  return rels;
}

struct BookRead {
  std::expected<XlsbWorkbookRead, XlsxError> read;
  std::vector<std::string> warnings;
};

BookRead read_book(const Part& sheets, const Part& after = {}) {
  static const opc::Relationships rels = sheet_rels(3);
  Part p;
  p.rec(rec::BeginBook).rec(rec::BeginBundleShs).append(sheets).rec(rec::EndBundleShs);
  p.append(after).rec(rec::EndBook);
  XlsbReadTally tally;
  ReaderNotices notices;
  auto r = xlsb_read_workbook(p.bytes, rels, kDefaultReadLimits, tally, notices);
  return {std::move(r), notices.items()};
}

std::string error_text(const BookRead& b) {
  return b.read ? std::string() : format_xlsx_error(b.read.error());
}

const std::string kInvalid = "the file is not a valid spreadsheet: XLSB: ";

TEST(XlsbWorkbook, SheetList) {
  const auto one = Part().rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "Data"));
  auto ok = read_book(one);
  ASSERT_TRUE(ok.read) << error_text(ok);
  ASSERT_EQ(ok.read->workbook.sheets.size(), 1u);
  EXPECT_EQ(ok.read->workbook.sheets[0].target, "xl/worksheets/sheet1.bin");

  struct Case {
    Part sheets;
    std::string error;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {Part().rec(rec::BundleSh, Bytes().u32(2).u32(1).null_wstr().wstr("Module1")),
       kInvalid + "no supported worksheets",
       {"XLSB module sheets were skipped"}},
      {Part().rec(rec::BundleSh, Bytes().u32(1).u32(1).null_wstr().wstr("Module1")),
       kInvalid + "worksheet relationship is null",
       {}},
      {Part().rec(rec::BundleSh, pay::sheet(0, 65535, "rId1", "A")), "", {}},
      {Part().rec(rec::BundleSh, pay::sheet(0, 0, "rId1", "A")),
       kInvalid + "invalid worksheet ID",
       {}},
      {Part().rec(rec::BundleSh, pay::sheet(0, 65536, "rId1", "A")),
       kInvalid + "invalid worksheet ID",
       {}},
      {Part().rec(rec::BundleSh, pay::sheet(3, 1, "rId1", "A")),
       kInvalid + "invalid sheet visibility",
       {}},
      {Part().rec(rec::BundleSh, pay::sheet(0, 1, "rId9", "A")),
       kInvalid + "worksheet relationship is missing",
       {}},
      {Part().rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "A").u8(0)),
       kInvalid + "unexpected bytes after record payload",
       {}},
      {Part().rec(rec::BeginBundleShs), kInvalid + "duplicate worksheet list", {}},
  };
  for (const Case& c : cases) {
    const BookRead b = read_book(c.sheets);
    EXPECT_EQ(error_text(b), c.error);
    EXPECT_EQ(b.warnings, c.warnings);
  }
  // A sheet record outside the list, and a chart sheet that formulas cannot name.
  Part outside;
  outside.rec(rec::BeginBook).rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "A"));
  XlsbReadTally tally;
  ReaderNotices notices;
  auto r = xlsb_read_workbook(outside.bytes, sheet_rels(1), kDefaultReadLimits, tally, notices);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "XLSB: worksheet outside the worksheet list");
  auto chart = read_book(Part()
                             .rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "A"))
                             .rec(rec::BundleSh, pay::sheet(0, 2, "rId3", "Chart")));
  ASSERT_TRUE(chart.read);
  EXPECT_EQ(chart.read->workbook.sheets[1].kind.tag, XlsxSheetKind::Tag::Chartsheet);
  EXPECT_FALSE(chart.read->formula_context->sheets[1].has_value());
}

TEST(XlsbWorkbook, AtMost1024Sheets) {
  Part sheets;
  for (int i = 0; i < 1024; ++i) sheets.rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "A"));
  EXPECT_EQ(error_text(read_book(sheets)), "");
  sheets.rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "A"));
  EXPECT_EQ(error_text(read_book(sheets)), "the file is too large: XLSB exceeds 1024 sheets");
}

Bytes ref_tokens(std::uint32_t row, std::uint16_t col) {
  return Bytes().u8(0x24).u32(row).u16(col);
}
Bytes name_tokens(std::uint32_t index) { return Bytes().u8(0x23).u32(index); }

struct Names {
  XlsxWorkbook workbook;
  std::vector<std::string> warnings;
  std::optional<XlsbFormulaContext> context;
};

Names read_names(const Part& book_records, std::uint64_t formula_limit = 134'217'728) {
  Part sheets;
  sheets.rec(rec::BundleSh, pay::sheet(0, 1, "rId1", "One"))
      .rec(rec::BundleSh, Bytes().u32(2).u32(2).null_wstr().wstr("Module"))
      .rec(rec::BundleSh, pay::sheet(0, 3, "rId2", "Two"));
  Part after;
  after.rec(rec::SupSelf)
      .rec(rec::ExternSheet, pay::extern_sheet({{0, 0, 0}}))
      .append(book_records);
  Part p;
  p.rec(rec::BeginBook).rec(rec::BeginBundleShs).append(sheets).rec(rec::EndBundleShs);
  p.append(after).rec(rec::EndBook);
  XlsbReadTally tally;
  ReaderNotices notices;
  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_formula_text_bytes = formula_limit;
  auto r = xlsb_read_workbook(p.bytes, sheet_rels(2), limits, tally, notices);
  EXPECT_TRUE(r) << format_xlsx_error(r.error());
  if (!r) return {};
  XlsbFormulaContext* ctx = r->formula_context ? &*r->formula_context : nullptr;
  xlsb_read_workbook_names(r->workbook, std::move(r->name_records), r->sheet_positions, ctx, limits,
                           tally, notices);
  std::vector<std::string> warnings = notices.items();
  std::erase(warnings, "XLSB module sheets were skipped");
  return {std::move(r->workbook), std::move(warnings), std::move(r->formula_context)};
}

std::vector<std::string> name_list(const Names& n) {
  std::vector<std::string> out;
  for (const auto& d : n.workbook.defined_names)
    out.push_back(d.name + (d.local_sheet_id ? "@" + std::to_string(*d.local_sheet_id) : "") + "=" +
                  d.formula);
  return out;
}

TEST(XlsbNames, DecodedKeptAndLeftOut) {
  // 1 Rate, 2 Total (sheet 0, uses Rate), 3 Rate (sheet 0), 4 Other (workbook, uses Rate),
  // 5 Local on the module sheet, 6 a procedure without formula, 7 Print_Area without formula.
  Part names;
  names.rec(rec::Name, pay::name("Rate", ref_tokens(0, 0)))
      .rec(rec::Name, pay::name("Total", name_tokens(1), 0))
      .rec(rec::Name, pay::name("RATE", ref_tokens(1, 1), 0))
      .rec(rec::Name, pay::name("Other", name_tokens(1)))
      .rec(rec::Name, pay::name("Local", ref_tokens(0, 0), 1))
      .rec(rec::Name, pay::name("Proc", Bytes(), 0xFFFFFFFF, 0x0E))
      .rec(rec::Name, pay::name("Print_Area", Bytes(), 0xFFFFFFFF, 0x20))
      .rec(rec::Name, pay::name("OnTwo", Bytes().u8(0x3A).u16(0).u32(0).u16(0), 2, 0x01, 0x41));
  const Names n = read_names(names);
  EXPECT_EQ(name_list(n), (std::vector<std::string>{"Rate=$A$1", "RATE@0=$B$2", "Other=Rate",
                                                    "OnTwo@1=One!$A$1"}));
  EXPECT_EQ(n.warnings,
            (std::vector<std::string>{
                "XLSB: some defined names were left out (workbook names shadowed by local names)",
                "XLSB: some defined names were left out (names of sheets the reader skips)",
                "XLSB: some defined names were left out (empty formula)"}));
  const XlsxDefinedName& on_two = n.workbook.defined_names[3];
  EXPECT_TRUE(on_two.hidden);
  EXPECT_EQ(on_two.other_attributes, (AttributePairs{{"shortcutKey", "A"}}));
  EXPECT_TRUE(n.context->names[0].formula_read);
  EXPECT_TRUE(n.context->names[5].formula_read);
  EXPECT_FALSE(n.context->names[1].formula_read);
}

TEST(XlsbNames, ChainsOfLeftOutNames) {
  // A uses B, B uses C, C fails; D uses A; E stands alone.
  Part names;
  names.rec(rec::Name, pay::name("A", name_tokens(2)))
      .rec(rec::Name, pay::name("B", name_tokens(3)))
      .rec(rec::Name, pay::name("C", Bytes().u8(0x02)))
      .rec(rec::Name, pay::name("D", name_tokens(1)))
      .rec(rec::Name, pay::name("E", ref_tokens(0, 0)));
  const Names n = read_names(names);
  EXPECT_EQ(name_list(n), std::vector<std::string>{"E=$A$1"});
  EXPECT_EQ(n.warnings,
            (std::vector<std::string>{
                "XLSB: some defined names were left out (what-if data tables)",
                "XLSB: some defined names were left out (names using a name that was left out)"}));
}

TEST(XlsbNames, AttributesAndTextBudget) {
  Part names;
  // Procedure with a macro group: strings follow the comment.
  Bytes proc = Bytes()
                   .u32(0x04 | 0x08 | (14u << 6) | (1u << 15))
                   .u8(0)
                   .u32(0xFFFFFFFF)
                   .wstr("Macro")
                   .u32(7)
                   .raw(ref_tokens(0, 0))
                   .u32(0)
                   .wstr("note")
                   .null_wstr()
                   .wstr("")
                   .wstr("help me")
                   .null_wstr();
  names.rec(rec::Name, proc)
      .rec(rec::Name, pay::name("Xlm", ref_tokens(0, 0), 0xFFFFFFFF, 0x08 | (1u << 16))
                          .null_wstr()
                          .null_wstr()
                          .null_wstr()
                          .null_wstr());
  const Names n = read_names(names);
  ASSERT_EQ(n.workbook.defined_names.size(), 2u);
  EXPECT_EQ(n.workbook.defined_names[0].comment, "note");
  EXPECT_EQ(n.workbook.defined_names[0].other_attributes,
            (AttributePairs{{"description", ""},
                            {"help", "help me"},
                            {"vbProcedure", "1"},
                            {"functionGroupId", "14"},
                            {"publishToServer", "1"}}));
  EXPECT_EQ(n.workbook.defined_names[1].other_attributes,
            (AttributePairs{{"xlm", "1"}, {"workbookParameter", "1"}}));

  // The budget: "$A$1" is four bytes; a limit of 6 keeps the first and the third.
  Part budget;
  budget.rec(rec::Name, pay::name("N1", ref_tokens(0, 0)))
      .rec(rec::Name, pay::name("N2", ref_tokens(9, 9)))
      .rec(rec::Name, pay::name("N3", Bytes().u8(0x1E).u16(7)));
  const Names b = read_names(budget, 6);
  EXPECT_EQ(name_list(b), (std::vector<std::string>{"N1=$A$1", "N3=7"}));
  EXPECT_EQ(b.warnings, std::vector<std::string>{"XLSB: some defined names were left out (more "
                                                 "formula text than the limits allow)"});
}

TEST(XlsbNames, ADroppedContextKeepsTheWorkbook) {
  Part records;
  records.rec(rec::ExternSheet, pay::extern_sheet({{0, 0, 0}}))
      .rec(rec::Name, pay::name("Rate", ref_tokens(0, 0)));
  const Names n = read_names(records);
  EXPECT_FALSE(n.context);
  EXPECT_TRUE(n.workbook.defined_names.empty());
  EXPECT_EQ(n.warnings,
            std::vector<std::string>{"XLSB: the workbook's sheet links or names could not be read; "
                                     "formulas keep their saved results"});
}

TEST(XlsbStrings, CountsMustMatchRecords) {
  auto read = [](const Part& p, std::uint64_t max_text = 268'435'456) {
    XlsbReadTally tally;
    ReaderNotices notices;
    ReadLimits limits = kDefaultReadLimits;
    limits.xlsb_max_text_bytes = max_text;
    auto r = xlsb_read_shared_strings(p.bytes, limits, tally, notices);
    std::string out;
    if (!r) return format_xlsx_error(r.error());
    for (const auto& item : *r) out += std::string(item.text.view()) + ";";
    return out;
  };
  auto sst = [](std::uint32_t total, std::uint32_t unique) {
    return Part().rec(rec::BeginSst, Bytes().u32(total).u32(unique));
  };
  const std::string bad = "the file is not a valid spreadsheet: XLSB: ";
  struct Case {
    Part part;
    std::string expect;
  };
  const Case cases[] = {
      {sst(0, 0).rec(rec::EndSst), ""},
      {sst(5, 3)
           .rec(rec::SstItem, Bytes().rich("a"))
           .rec(rec::SstItem, Bytes().rich("b"))
           .rec(rec::SstItem, Bytes().u8(1).wstr("c").u32(2).u32(0).u32(0))
           .rec(rec::EndSst),
       "a;b;c;"},
      {sst(3, 5), "the file is too large: invalid or oversized shared-string count"},
      {sst(2, 2)
           .rec(rec::SstItem, Bytes().rich("a"))
           .rec(rec::SstItem, Bytes().rich("b"))
           .rec(rec::SstItem, Bytes().rich("c")),
       bad + "too many shared-string items"},
      {sst(2, 2).rec(rec::SstItem, Bytes().rich("a")).rec(rec::EndSst),
       bad + "shared-string count does not match records"},
      {sst(1, 1)
           .rec(35, Bytes().u32(0))
           .rec(rec::SstItem, Bytes().rich("x"))
           .rec(36)
           .rec(rec::SstItem, Bytes().rich("a"))
           .rec(rec::EndSst),
       "a;"},
      {sst(0, 0).rec(rec::EndSst, Bytes().u8(0)), bad + "records after part end"},
      {sst(1, 1).rec(rec::SstItem, Bytes().u8(0).wstr(std::string(32767, 'x'))).rec(rec::EndSst),
       std::string(32767, 'x') + ";"},
      {sst(1, 1).rec(rec::SstItem, Bytes().u8(0).wstr(std::string(32768, 'x'))),
       "the file is too large: XLSB string length exceeds its limit"},
      {Part().rec(rec::EndSst), bad + "missing shared-string begin record"},
      {sst(1, 1), bad + "missing shared-string end record"},
      {sst(1, 1).rec(rec::SstItem, Bytes().rich("a").u8(0)),
       bad + "unexpected bytes after record payload"},
      {sst(1, 1).rec(7), bad + "unexpected shared-string record"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.part), c.expect);
  EXPECT_EQ(
      read(sst(2, 2).rec(rec::SstItem, Bytes().rich("ab")).rec(rec::SstItem, Bytes().rich("c")), 2),
      "the file is too large: XLSB decoded text exceeds 0 MiB");
}

// --- whole packages

XlsxPackageReader open(const std::vector<std::uint8_t>& zip) {
  auto r = xlsx_open_package(zip, kDefaultReadLimits);
  EXPECT_TRUE(r) << format_xlsx_error(r.error());
  return std::move(*r);
}

Part external_link_part(std::uint16_t kind = 0) {
  Part p;
  p.rec(360, Bytes().u16(kind).wstr("rId1").null_wstr())
      .rec(359, Bytes().u32(2).wstr("It's").wstr("B"))
      .rec(577, Bytes().wstr("Rate"))
      .rec(585, Bytes().u32(9).u8(0x3A).u16(0).u16(0).u16(4).u16(0xC001))
      .rec(586, Bytes().u16(0).u32(0).u8(0))
      .rec(587)
      .rec(577, Bytes().wstr("Local"))
      .rec(585, Bytes().u32(13).u8(0x3B).u16(0).u16(1).u16(0).u16(1).u16(0x0001).u16(0x0002))
      .rec(586, Bytes().u16(0).u32(2).u8(0))
      .rec(587)
      .rec(363, Bytes().u32(1).u8(1))
      .rec(366, Bytes().u32(3))
      .rec(368, Bytes().u32(0).f64(-0.0))
      .rec(369, Bytes().u32(1).u8(2))
      .rec(370, Bytes().u32(2).u8(0x07))
      .rec(371, Bytes().u32(3).wstr("t"))
      .rec(367, Bytes().u32(4))
      .rec(364)
      .rec(588);
  return p;
}

TEST(XlsbPackage, OpensWorkbookStringsAndLinks) {
  testing::Package pkg;
  pkg.sheets.push_back({"Data", testing::sheet_part({}), 0, "worksheet", {}});
  pkg.shared_strings = std::vector<std::string>{"x", "y"};
  pkg.date1904 = true;
  pkg.book_records.rec(355, Bytes().wstr("rIdXlink1.bin"))
      .rec(355, Bytes().wstr("rIdXlink1.bin"))
      .rec(rec::SupSelf)
      .rec(rec::ExternSheet, pay::extern_sheet({{2, 0, 0}, {0, 0, 0}, {1, 1, 1}}))
      .rec(rec::Name, pay::name("Ext", Bytes().u8(0x3A).u16(1).u32(4).u16(0xC001)))
      .rec(rec::Name, pay::name("ExtName", Bytes().u8(0x39).u16(2).u32(2)));
  pkg.external_links.emplace_back("link1.bin", external_link_part());
  const auto zip_bytes = pkg.zip();
  if (std::getenv("XLSB_DUMP")) {
    FILE* f = std::fopen(std::getenv("XLSB_DUMP"), "wb");
    std::fwrite(zip_bytes.data(), 1, zip_bytes.size(), f);
    std::fclose(f);
  }
  auto reader = open(zip_bytes);
  auto book = xlsx_open_workbook(reader);
  ASSERT_TRUE(book) << format_xlsx_error(book.error());
  EXPECT_TRUE(book->date1904);
  EXPECT_EQ(book->external_references,
            (std::vector<std::string>{"rIdXlink1.bin", "rIdXlink1.bin"}));
  std::vector<std::string> names;
  for (const auto& d : book->defined_names) names.push_back(d.name + "=" + d.formula);
  EXPECT_EQ(names, (std::vector<std::string>{"Ext='[1]It''s'!B5", "ExtName=[2]B!Local"}));
  EXPECT_TRUE(reader.warnings.empty()) << reader.warnings.items()[0];
  ASSERT_TRUE(reader.xlsb_formula_context);
  EXPECT_TRUE(reader.xlsb_formula_context->external_books[1].readable);

  auto strings = xlsx_read_shared_strings(reader);
  ASSERT_TRUE(strings);
  EXPECT_EQ(strings->size(), 2u);
  EXPECT_EQ(reader.shared_string_count, 2u);

  auto slots = xlsx_read_external_links(reader, *book);
  ASSERT_TRUE(slots);
  ASSERT_EQ(slots->size(), 2u);
  EXPECT_EQ((*slots)[0].part, "xl/externalLinks/link1.bin");
  ASSERT_EQ((*slots)[1].state.kind, XlsxExternalLinkState::Kind::Book);
  const XlsxExternalBookData& data = *(*slots)[1].state.book;
  EXPECT_EQ(data.defined_names[0].refers_to, "='It''s'!B5");
  EXPECT_EQ(data.defined_names[1].refers_to, "='It''s:B'!$B$1:$C$2");
  EXPECT_EQ(data.defined_names[1].sheet_id, 1u);
  ASSERT_EQ(data.sheet_data_set.size(), 1u);
  EXPECT_TRUE(data.sheet_data_set[0].refresh_error);
  const auto& cells = data.sheet_data_set[0].cells;
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].value.value, (XlsxExternalValue{XlsxExternalValue::Number{0.0}}.value));
  EXPECT_FALSE(std::signbit(std::get<XlsxExternalValue::Number>(cells[0].value.value).value));
  EXPECT_EQ(cells[1].value.value, (XlsxExternalValue{XlsxExternalValue::Bool{true}}.value));
  EXPECT_EQ(cells[2].value.value, (XlsxExternalValue{XlsxExternalValue::Error{1}}.value));
}

TEST(XlsbExternalLinks, BadLinks) {
  auto read = [](const Part& p) {
    XlsbReadTally tally;
    ReaderNotices notices;
    auto r = xlsb_read_external_link(p.bytes, {}, kDefaultReadLimits, tally, notices);
    return r ? std::string("ok") : r.error().text;
  };
  auto begin = [](std::uint16_t kind) {
    return Part()
        .rec(360, Bytes().u16(kind).null_wstr().null_wstr())
        .rec(359, Bytes().u32(2).wstr("A").wstr("B"));
  };
  struct Case {
    Part part;
    std::string expect;
  };
  const Case cases[] = {
      {Part().rec(588), "XLSB: missing external link begin record"},
      {Part().rec(360, Bytes().u16(3).null_wstr().null_wstr()), "XLSB: unknown external link type"},
      {begin(0).rec(577, Bytes().wstr("N")).rec(586, Bytes().u16(0).u32(3).u8(0)),
       "XLSB: external name scoped to a missing sheet"},
      {begin(1).rec(577, Bytes().wstr("N")).rec(586, Bytes().u16(0).u32(3).u8(0)).rec(587).rec(588),
       "ok"},
      {begin(0).rec(363, Bytes().u32(0).u8(0)).rec(368, Bytes().u32(0).f64(1)),
       "XLSB: external cell outside a row"},
      {begin(0).rec(363, Bytes().u32(0).u8(0)).rec(364).rec(368, Bytes().u32(0).f64(1)),
       "XLSB: external cell outside its cache"},
      {begin(0).rec(363, Bytes().u32(2).u8(0)), "XLSB: external cell cache for a missing sheet"},
      {begin(0).rec(577, Bytes().wstr("N")).rec(588), "XLSB: incomplete external link"},
      {begin(0).rec(577, Bytes().wstr("N")).rec(585, Bytes().u32(5).u8(0x25).u16(0).u16(0)),
       "XLSB: unknown external name formula"},
      {begin(0).rec(577, Bytes().wstr("N")).rec(585, Bytes().u32(9).u8(0x3A).u16(0).u16(2).u32(0)),
       "XLSB: external name on a missing sheet"},
      {begin(0).rec(359, Bytes().u32(0)), "XLSB: invalid external sheet list"},
      {begin(0), "XLSB: missing external link end record"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.part), c.expect);
}

}  // namespace
}  // namespace vexil::xlsx
