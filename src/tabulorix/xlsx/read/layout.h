#pragma once
// A worksheet's layout, views and print settings into the sheet: default sizes, column records,
// merged ranges, the first sheet view with its frozen pane and selection, sheet properties, print
// options, margins, page setup, header and footer, and page breaks. Out-of-range values are
// clamped or skipped without notice; only the column budget fails.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/worksheet_context.h"
#include "vexil/xlsx/worksheet.h"

namespace tabulorix::xlsx {

// One col element: min and max are 1-based as written (0 when absent or unreadable).
struct ColRecord {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::optional<double> width;  // finite only
  bool custom_width = false;
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t outline_level = 0;  // 0 ... 7
  std::optional<std::uint32_t> style;
};

// Applies one col record to the sheet's column map, every column from min to max (max cut to the
// last column). A record that changes nothing uses no budget; one that needs more assignments
// than `budget` holds fails with TooLarge "sheet \"{}\": more than {} expanded column
// assignments".
std::expected<void, XlsxReadError> apply_col_record(std::span<const std::uint32_t> style_index_map,
                                                    const ColRecord& record, std::uint64_t& budget,
                                                    std::uint64_t budget_limit,
                                                    std::string_view sheet_name,
                                                    model::Sheet& sheet);

// Everything of the worksheet but its cells, tables, notes, controls, protection, links, rules
// and drawing. `merges_over_limit`: the merges were refused as damage and are not taken.
std::expected<void, XlsxReadError> read_worksheet_layout(
    XlsxReadContext& context, const vexil::xlsx::XlsxWorksheet& worksheet,
    std::string_view sheet_name, bool merges_over_limit, model::Sheet& sheet);

// A parsed element in the reader's form: local names for the element and its attributes,
// children in document order, one text joining the text and CDATA children; comments and
// processing instructions dropped. Walks the tree without recursion.
XlsxElement reader_element_from_xml(const vexil::xml::XmlElement& element);

// Column width in pixels of a width in characters of the default font.
float column_width_pixels(double width);
// The name of a paperSize code the page-setup table knows; none for any other code.
std::optional<std::string_view> paper_size_name(std::uint32_t code);

}  // namespace tabulorix::xlsx
