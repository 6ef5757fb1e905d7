#pragma once
// Builds the text of a worksheet part from an XlsxWorksheet and its rows: fresh elements for
// what the record models, merged into the kept root in schema order (kept elements the model
// does not know stay where they were), regenerated namespace declarations, and the rows
// streamed into the output at the "sheetData" placeholder. Never fails.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/worksheet_elements.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// A name and the elements produced for it; an empty list removes kept elements of that name.
struct XlsxElementEntry {
  std::string_view name;
  std::vector<xml::XmlElement> elements;
};

// The child names of a worksheet in schema order.
std::span<const std::string_view> xlsx_worksheet_element_order() noexcept;

std::string xlsx_build_worksheet_part(const XlsxWorksheet& worksheet,
                                      std::span<const XlsxRow> rows);
// sheetViews, sheetFormatPr, conditionalFormatting, dataValidations, hyperlinks, printOptions,
// pageMargins, pageSetup, headerFooter, rowBreaks, colBreaks, legacyDrawing, drawing,
// tableParts.
std::vector<XlsxElementEntry> xlsx_build_sheet_elements(const XlsxSheetElements& elements);
std::vector<xml::XmlElement> xlsx_build_merge_cell_elements(
    std::span<const sheetref::RangeRef> ranges);
// "count" first, then the kept element's attributes other than "count"; nothing without children.
std::optional<xml::XmlElement> xlsx_build_counted_container(const xml::XmlElement& kept_root,
                                                            std::string_view name,
                                                            std::vector<xml::XmlElement> children);
// Produced elements take the place of the first kept element of their name (later ones are
// dropped); new kinds go before the first kept element later in `order`, else at the end.
xml::XmlElement xlsx_merge_in_schema_order(const xml::XmlElement& root,
                                           std::span<const std::string_view> order,
                                           std::vector<XlsxElementEntry> entries);
// Writes the declaration, the root and its children; the rows go inside the placeholder.
std::string xlsx_write_worksheet_xml(const xml::XmlElement& root, std::string_view placeholder,
                                     std::span<const XlsxRow> rows);

}  // namespace vexil::xlsx
