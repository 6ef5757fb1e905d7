// The Python part of a package: the input is the part, in a small package whose one sheet has
// Python cells naming scripts 0 and 1.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/xlsx/read/package_reader.h"
#include "vexil/opc/archive_writer.h"

namespace {

constexpr std::string_view kRels =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string rels =
      std::string(
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "relationships\"><Relationship Id=\"rId1\" Type=\"") +
      std::string(kRels) + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  const std::string workbook_rels =
      std::string(
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "relationships\"><Relationship Id=\"rId1\" Type=\"") +
      std::string(kRels) +
      "worksheet\" Target=\"s.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.microsoft.com/office/2023/09/relationships/Python\" "
      "Target=\"python.xml\"/></Relationships>";
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\"><f>_xlfn._xlws.PY(0,1,B1)</f></c>"
      "<c r=\"B1\"><f>_xlfn._xlws.PY(1,0)</f></c></row></sheetData></worksheet>";
  vexil::opc::ArchiveWriter writer;
  const std::pair<std::string_view, std::vector<std::uint8_t>> parts[] = {
      {"_rels/.rels", bytes_of(rels)},
      {"xl/workbook.xml", bytes_of(workbook)},
      {"xl/_rels/workbook.xml.rels", bytes_of(workbook_rels)},
      {"xl/s.xml", bytes_of(sheet)},
      {"xl/python.xml", std::vector<std::uint8_t>(data, data + size)}};
  for (const auto& [name, content] : parts)
    if (!vexil::opc::archive_add_entry(writer, name, content, vexil::opc::kDeflateDefault, -1))
      return 0;
  auto zip = vexil::opc::archive_finish(std::move(writer));
  if (!zip) return 0;
  (void)tabulorix::xlsx::read_workbook_package(*zip);
  return 0;
}
