#pragma once
// Elements built back from the worksheet records: sheet views, header and footer, page breaks
// and hyperlinks. Optional booleans are written "1"/"0" when present; kept attributes follow the
// modelled ones.

#include <optional>
#include <span>
#include <string_view>

#include "vexil/xlsx/hyperlinks_print.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

xml::XmlElement xlsx_build_sheet_view(const XlsxSheetView& view);
xml::XmlElement xlsx_build_header_footer(const XlsxHeaderFooter& record);
// "rowBreaks" or "colBreaks"; nothing for no breaks.
std::optional<xml::XmlElement> xlsx_build_breaks(std::string_view name,
                                                 std::span<const XlsxBreak> breaks);
// The resolved target is not written: the relationship carries it.
xml::XmlElement xlsx_build_hyperlink(const XlsxHyperlink& link);

// Setters for the optional forms shared by the worksheet builders.
void xlsx_set_opt_bool(xml::XmlElement& element, std::string_view name,
                       const std::optional<bool>& value);
void xlsx_set_opt_u32(xml::XmlElement& element, std::string_view name,
                      const std::optional<std::uint32_t>& value);
void xlsx_set_opt_f64(xml::XmlElement& element, std::string_view name,
                      const std::optional<double>& value);
void xlsx_set_opt_text(xml::XmlElement& element, std::string_view name,
                       const std::optional<std::string>& value);
// The range texts joined by single spaces.
std::string xlsx_sqref_text(std::span<const sheetref::RangeRef> ranges);

}  // namespace vexil::xlsx
