// The cell-picture chain: the input is split at the first two NUL bytes into the metadata part, the
// rich-value part and the structure part of a package whose image relationships are fixed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/xlsx/read/cell_pictures.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "vexil/opc/archive_writer.h"

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string rels(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string out =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int n = 1;
  for (const auto& [type, target] : items)
    out += "<Relationship Id=\"rId" + std::to_string(n++) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
           "\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t a = input.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : input.find('\0', a + 1);
  const std::string_view metadata = input.substr(0, a);
  const std::string_view values = a == std::string_view::npos ? "" : input.substr(a + 1, b - a - 1);
  const std::string_view structures = b == std::string_view::npos ? "" : input.substr(b + 1);
  static const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04", 24);
  const std::pair<std::string, std::vector<std::uint8_t>> parts[] = {
      {"_rels/.rels", bytes_of(rels({{"officeDocument", "xl/workbook.xml"}}))},
      {"xl/workbook.xml",
       bytes_of("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
      {"xl/_rels/workbook.xml.rels",
       bytes_of(rels({{"worksheet", "s.xml"},
                      {"sheetMetadata", "metadata.xml"},
                      {"rdRichValue", "richData/rdrichvalue.xml"},
                      {"rdRichValueStructure", "richData/rdrichvaluestructure.xml"},
                      {"richValueRel", "richData/richValueRel.xml"}}))},
      {"xl/s.xml",
       bytes_of("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<sheetData><row r=\"1\"><c r=\"A1\" vm=\"1\"/><c r=\"B1\" vm=\"2\"/></row>"
                "</sheetData></worksheet>")},
      {"xl/metadata.xml", bytes_of(metadata)},
      {"xl/richData/rdrichvalue.xml", bytes_of(values)},
      {"xl/richData/rdrichvaluestructure.xml", bytes_of(structures)},
      {"xl/richData/richValueRel.xml",
       bytes_of("<richValueRels xmlns:r=\"x\"><rel r:id=\"rId1\"/><rel "
                "r:id=\"rId2\"/></richValueRels>")},
      {"xl/richData/_rels/richValueRel.xml.rels",
       bytes_of(rels({{"image", "../media/image1.png"}, {"image", "../media/image1.png"}}))},
      {"xl/media/image1.png", bytes_of(kPng + std::string(16, '\0'))}};
  vexil::opc::ArchiveWriter writer;
  for (const auto& [name, content] : parts)
    if (!vexil::opc::archive_add_entry(writer, name, content, vexil::opc::kDeflateDefault, -1))
      return 0;
  auto zip = vexil::opc::archive_finish(std::move(writer));
  if (!zip) return 0;
  (void)tabulorix::xlsx::read_workbook_package(*zip);
  (void)tabulorix::xlsx::sniff_cell_picture_image(std::span<const std::uint8_t>(data, size));
  return 0;
}
