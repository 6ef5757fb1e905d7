#pragma once
// Builds a worksheet part: fresh elements for what the records model, merged into the kept root
// in schema order, namespace declarations regenerated, rows streamed at the sheetData placeholder.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/view_builders.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// The first line of every built part (worksheet and drawing), line feed included.
inline constexpr std::string_view kXlsxXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The elements produced for one child name; an empty list removes the kept ones of that name.
struct XlsxElementEntry {
  std::string_view name;
  std::vector<xml::XmlElement> elements;
};

// The 39 child names of a worksheet in schema order.
std::span<const std::string_view> xlsx_worksheet_element_order() noexcept;

std::string xlsx_build_worksheet_part(const XlsxWorksheet& worksheet,
                                      std::span<const XlsxRow> rows);
// sheetViews, sheetFormatPr, conditionalFormatting, dataValidations, hyperlinks, printOptions,
// pageMargins, pageSetup, headerFooter, rowBreaks, colBreaks, legacyDrawing, drawing,
// tableParts.
std::vector<XlsxElementEntry> xlsx_build_sheet_elements(const XlsxSheetElements& elements);
std::vector<xml::XmlElement> xlsx_build_merge_cell_elements(
    std::span<const sheetref::RangeRef> ranges);
// "count" first, then the kept element's other attributes; nothing without children.
std::optional<xml::XmlElement> xlsx_build_counted_container(const xml::XmlElement& kept_root,
                                                            std::string_view name,
                                                            std::vector<xml::XmlElement> children);
xml::XmlElement xlsx_merge_in_schema_order(const xml::XmlElement& root,
                                           std::span<const std::string_view> order,
                                           std::vector<XlsxElementEntry> entries);
std::string xlsx_write_worksheet_xml(const xml::XmlElement& root, std::string_view placeholder,
                                     std::span<const XlsxRow> rows);

}  // namespace vexil::xlsx
