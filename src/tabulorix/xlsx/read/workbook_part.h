#pragma once
// The workbook part's own content mapped onto the Workbook: properties, calculation settings,
// structure protection, the workbook view and the defined names (print areas and titles become
// sheet print settings, chart names feed chart series). Nothing here fails or adds a notice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

// One entry per "sheet" element: the sheet's position in the workbook, or none when skipped.
using SheetIndexList = std::vector<std::optional<std::size_t>>;

// (name in ASCII lower case, formula text) of the "_xlchart." names.
using ChartNameList = std::vector<std::pair<std::string, std::string>>;

// workbookPr, calcPr and workbookProtection. Sets the reader's date-system flag.
void read_workbook_properties(XlsxReader& reader, model::Workbook& workbook,
                              const XlsxElement& root);
// The first visible workbookView, else the first one.
const XlsxElement* find_workbook_view(const XlsxElement& root);
// The view's bars and tab ratio; the active sheet through the sheet index list.
void apply_workbook_view(model::Workbook& workbook, const XlsxElement& root,
                         const SheetIndexList& sheet_index);
// The defined names; print areas and titles go to their sheets, chart names to `chart_names`.
void apply_defined_names(model::Workbook& workbook, const XlsxElement& root,
                         const SheetIndexList& sheet_index, ChartNameList& chart_names);

// The first area of a print-area text, sheet names and "$" dropped.
std::optional<core::RangeRef> parse_print_area(std::string_view text);
struct PrintTitles {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rows;  // zero-based first, last
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cols;
};
PrintTitles parse_print_titles(std::string_view text);

// A hash from the attributes "{prefix}AlgorithmName", "{prefix}HashValue", "{prefix}SaltValue",
// "{prefix}SpinCount" or the legacy "{prefix}Password"; none without a hash.
std::optional<model::PasswordHash> read_password_hash(const XlsxElement& element,
                                                      std::string_view prefix);
// The reference with its sheet name quoted where a reference needs quotes.
std::string quote_sheet_name_in_ref(std::string_view text);
// A chart series reference equal (ASCII case aside) to a chart name becomes its formula.
std::string apply_chart_names(const ChartNameList& chart_names, std::string_view reference);

}  // namespace tabulorix::xlsx
