// Reads arbitrary text as a worksheet, table, comments and VML drawing part, then builds the
// worksheet part again: the built text must parse, and reading it must find the same elements
// (texts may lose characters XML cannot carry, so only their counts are compared).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexil/xlsx/comments.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/vml_notes.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto options = xlsx_part_xml_options(kDefaultReadLimits);
  auto root = vexil::xml::parse_xml_tree(text, options);
  if (!root) return 0;
  (void)xlsx_read_table(*root);
  (void)xlsx_read_vml_note_shapes(*root);
  (void)xlsx_read_comments_element(*root);

  XlsxWorksheet sheet;
  sheet.root = std::move(*root);
  xlsx_read_worksheet_elements(sheet);
  const std::string built = xlsx_build_worksheet_part(sheet, {});
  auto again = vexil::xml::parse_xml_tree(built, options);
  if (!again) std::abort();
  XlsxWorksheet second;
  second.root = std::move(*again);
  xlsx_read_worksheet_elements(second);
  const XlsxSheetElements& a = sheet.elements;
  const XlsxSheetElements& b = second.elements;
  if (second.cols != sheet.cols || second.merges != sheet.merges ||
      b.conditional_formattings.size() != a.conditional_formattings.size() ||
      b.hyperlinks.size() != a.hyperlinks.size() || b.row_breaks.size() != a.row_breaks.size() ||
      b.table_part_rids.size() != a.table_part_rids.size())
    std::abort();
  return 0;
}
