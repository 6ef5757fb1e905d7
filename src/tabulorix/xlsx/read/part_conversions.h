#pragma once
// Small conversions between package elements and model records that several part readers and
// writers share, each with a rule of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/model/records/tables.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xlsx/table_parts.h"

namespace tabulorix::xlsx {

// The columns of a table part as model columns (names unescaped, formulas in model text).
std::vector<model::TableColumn> table_column_from_part(
    const std::vector<vexil::xlsx::XlsxTableColumn>& columns);

// Per formula: (refers to a sheet other than `sheet_name`, holds a reference across sheets).
// Sheet names are compared after Unicode lower-casing; a text that does not parse gives
// (false, false).
std::vector<std::pair<bool, bool>> formula_sheet_refs(const std::vector<std::string>& formulas,
                                                      std::string_view sheet_name);

// Attribute names lose everything up to their first ":".
std::vector<std::pair<std::string, std::string>> local_attribute_names(
    std::vector<std::pair<std::string, std::string>> attributes);

// Letters (L*), decimal digits (Nd), "." and a leading backslash stay; anything else becomes "_".
std::string sanitize_table_name(std::string_view text);

// The `t` text of each element in order (elements without one add nothing).
std::string run_text(const std::vector<const XlsxElement*>& runs);

// ",n" for each block number from `first` up to, not including, `end`.
std::string vml_idmap_tail(std::uint32_t first, std::uint32_t end);

// One centred DrawingML paragraph per line of `text`, `run_properties` inserted as written.
std::string centered_paragraphs(std::string_view text, std::string_view run_properties);

// <a:font script=… typeface=…/> for each pair.
std::string theme_font_list(const std::vector<std::pair<std::string, std::string>>& fonts);

// The text of the cell at the base cell moved by the offsets; empty off the grid or for an empty
// cell; errors as their literal.
std::string offset_cell_text(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                             std::int64_t row_offset, std::int64_t col_offset);

}  // namespace tabulorix::xlsx
