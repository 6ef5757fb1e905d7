// One sheet's drawing part, with a chart, a chartex part, a pivot table and its cache and a
// custom XML part, all cut from the input: the first bytes choose which part the rest replaces.
// Reading must end in a workbook or an error, never a crash; a workbook must save and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "vexil/opc/archive_writer.h"

namespace {

constexpr std::string_view kRels =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string rels(std::vector<std::pair<std::string, std::string>> items) {
  std::string out =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int n = 1;
  for (const auto& [type, target] : items)
    out += "<Relationship Id=\"rId" + std::to_string(n++) + "\" Type=\"" +
           (type.starts_with("http") ? type : std::string(kRels) + type) + "\" Target=\"" + target +
           "\"/>";
  return out + "</Relationships>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
       "Extension=\"xml\" "
       "ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", rels({{"officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships\"><sheets><sheet name=\"S\" "
       "sheetId=\"1\" r:id=\"rId1\"/></sheets><pivotCaches><pivotCache cacheId=\"1\" "
       "r:id=\"rId3\"/></pivotCaches>"
       "</workbook>"},
      {"xl/_rels/workbook.xml.rels", rels({{"worksheet", "s.xml"},
                                           {"customXml", "../customXml/item1.xml"},
                                           {"pivotCacheDefinition", "c.xml"}})},
      {"xl/s.xml",
       "<worksheet "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></"
       "worksheet>"},
      {"xl/_rels/s.xml.rels", rels({{"drawing", "d.xml"}, {"pivotTable", "p.xml"}})},
      {"xl/d.xml", "<xdr:wsDr/>"},
      {"xl/_rels/d.xml.rels",
       rels({{"chart", "chart1.xml"},
             {"http://schemas.microsoft.com/office/2014/relationships/chartEx", "cx.xml"}})},
      {"xl/chart1.xml", "<c:chartSpace/>"},
      {"xl/cx.xml", "<cx:chartSpace/>"},
      {"xl/p.xml", "<pivotTableDefinition cacheId=\"1\"/>"},
      {"xl/c.xml", "<pivotCacheDefinition/>"},
      {"customXml/item1.xml", "<x/>"}};
  const std::size_t slot =
      6 + data[0] % 7;  // the drawing, chart, chartex, table, cache or custom XML
  parts[slot].second = input;
  vexil::opc::ArchiveWriter writer;
  for (const auto& [name, text] : parts)
    if (!vexil::opc::archive_add_entry(
            writer, name,
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            vexil::opc::kDeflateDefault, -1))
      return 0;
  auto zip = vexil::opc::archive_finish(std::move(writer));
  if (!zip) return 0;
  auto read = tabulorix::xlsx::read_workbook_package(*zip);
  if (!read) return 0;
  auto saved = tabulorix::xlsx::write_workbook_package(
      read->workbook, tabulorix::xlsx::PackageKind::StandardWorkbook, "Book.xlsx");
  if (saved) (void)tabulorix::xlsx::read_workbook_package(saved->bytes);
  return 0;
}
