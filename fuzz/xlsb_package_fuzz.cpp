// A generated binary workbook package whose parts come from the input: the input is cut at each
// "\xFF\xFE\xFD" into the workbook part, a worksheet, the shared strings, a table part and an
// external-link part. The package is opened and every part read as the importer reads it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/archive_writer.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/external_link.h"
#include "vexil/xlsx/xlsb/worksheet.h"

namespace {

constexpr std::string_view kTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.bin" ContentType="application/vnd.ms-excel.worksheet"/>)"
    R"(<Override PartName="/xl/sharedStrings.bin" ContentType="application/vnd.ms-excel.sharedStrings"/>)"
    R"(<Override PartName="/xl/tables/table1.bin" ContentType="application/vnd.ms-excel.table"/>)"
    R"(<Override PartName="/xl/externalLinks/externalLink1.bin" ContentType="application/vnd.ms-excel.externalLink"/>)"
    R"(</Types>)";
constexpr std::string_view kRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.bin"/>)"
    R"(</Relationships>)";
constexpr std::string_view kBookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.bin"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.bin"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink" Target="externalLinks/externalLink1.bin"/>)"
    R"(</Relationships>)";
constexpr std::string_view kSheetRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" Target="../tables/table1.bin"/>)"
    R"(</Relationships>)";

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    const std::size_t cut = input.find("\xFF\xFE\xFD", start);
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(start, cut - start));
    start = cut + 3;
  }
  parts.push_back(input.substr(start));
  parts.resize(5);
  static const char* kNames[] = {"xl/workbook.bin", "xl/worksheets/sheet1.bin",
                                 "xl/sharedStrings.bin", "xl/tables/table1.bin",
                                 "xl/externalLinks/externalLink1.bin"};
  vexil::opc::ArchiveWriter writer;
  auto add = [&](std::string_view name, std::string_view content) {
    (void)vexil::opc::archive_add_entry(writer, name, bytes_of(content), vexil::opc::kStored, 0);
  };
  add("[Content_Types].xml", kTypes);
  add("_rels/.rels", kRels);
  add("xl/_rels/workbook.bin.rels", kBookRels);
  add("xl/worksheets/_rels/sheet1.bin.rels", kSheetRels);
  for (std::size_t i = 0; i < parts.size(); ++i) add(kNames[i], parts[i]);
  auto zip = vexil::opc::archive_finish(std::move(writer));
  if (!zip) return 0;

  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_records = 200'000;  // keeps one input fast
  auto reader = xlsx_open_package(*zip, limits);
  if (!reader) return 0;
  auto book = xlsx_open_workbook(*reader);
  if (!book) {
    (void)format_xlsx_error(book.error());
    return 0;
  }
  auto strings = xlsx_read_shared_strings(*reader);
  if (!strings) return 0;
  const XlsbRowSink sink = [](XlsxRow&& row) -> std::expected<void, XlsxError> {
    (void)row;
    return {};
  };
  const auto sheet_bytes = bytes_of(parts[1]);
  const XlsbFormulaContext* context =
      reader->xlsb_formula_context ? &*reader->xlsb_formula_context : nullptr;
  auto sheet = xlsb_read_worksheet(sheet_bytes, reader->shared_string_count.value_or(0), context,
                                   reader->limits, reader->tally, reader->warnings, sink);
  if (sheet) {
    sheet->worksheet.path = "xl/worksheets/sheet1.bin";
    sheet->worksheet.elements.table_part_rids = {"rId1"};
    (void)xlsx_read_sheet_tables(*reader, sheet->worksheet);
  }
  (void)xlsx_read_external_links(*reader, *book);
  return 0;
}
