#pragma once
// The table parts of one worksheet, reached through the worksheet's table-part ids. Fields are
// filled exactly from the part, without schema defaults. An unreadable table part is reported as
// a warning and left out; only a limit (TooLarge) ends the call.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxTableFormula {
  std::string text;
  bool array = false;
};

struct XlsxTableColumn {
  std::optional<std::uint32_t> id;
  std::optional<std::string> unique_name;
  std::optional<std::string> name;
  std::optional<std::string> totals_row_function;
  std::optional<std::string> totals_row_label;
  std::optional<std::uint32_t> query_table_field_id;
  std::optional<std::uint32_t> header_row_dxf_id;
  std::optional<std::uint32_t> data_dxf_id;
  std::optional<std::uint32_t> totals_row_dxf_id;
  std::optional<std::string> header_row_cell_style;
  std::optional<std::string> data_cell_style;
  std::optional<std::string> totals_row_cell_style;
  std::optional<XlsxTableFormula> calculated_column_formula;
  std::optional<XlsxTableFormula> totals_row_formula;
  std::vector<xml::XmlElement> other_children;  // xmlColumnPr, extLst, ...
  AttributePairs other_attributes;
};

struct XlsxTableStyleInfo {
  std::optional<std::string> name;
  std::optional<bool> show_first_column;
  std::optional<bool> show_last_column;
  std::optional<bool> show_row_stripes;
  std::optional<bool> show_column_stripes;
  AttributePairs other_attributes;
};

struct XlsxTable {
  sheetref::RangeRef range;  // zero-based corners, always present
  std::optional<std::uint32_t> id;
  std::optional<std::string> name;
  std::optional<std::string> display_name;
  std::optional<std::string> comment;
  std::optional<std::string> table_type;
  std::optional<std::uint32_t> header_row_count;
  std::optional<bool> insert_row;
  std::optional<bool> insert_row_shift;
  std::optional<std::uint32_t> totals_row_count;
  std::optional<bool> totals_row_shown;
  std::optional<bool> published;
  std::optional<std::uint32_t> header_row_dxf_id;
  std::optional<std::uint32_t> data_dxf_id;
  std::optional<std::uint32_t> totals_row_dxf_id;
  std::optional<std::uint32_t> header_row_border_dxf_id;
  std::optional<std::uint32_t> table_border_dxf_id;
  std::optional<std::uint32_t> totals_row_border_dxf_id;
  std::optional<std::string> header_row_cell_style;
  std::optional<std::string> data_cell_style;
  std::optional<std::string> totals_row_cell_style;
  std::optional<std::uint32_t> connection_id;
  std::vector<XlsxTableColumn> columns;
  std::optional<xml::XmlElement> auto_filter;
  std::optional<xml::XmlElement> sort_state;
  std::optional<XlsxTableStyleInfo> style_info;
  std::optional<xml::XmlElement> ext_lst;
  AttributePairs other_attributes;
};

// (part name of the table part, table), in the order of the worksheet's table-part ids.
using TablePartList = std::vector<std::pair<std::string, XlsxTable>>;

std::expected<TablePartList, XlsxError> xlsx_read_sheet_tables(XlsxPackageReader& reader,
                                                               const XlsxWorksheet& worksheet);
// Nothing (the no-range result) when "ref" is missing or not a range; the root's name is not
// checked.
std::optional<XlsxTable> xlsx_read_table(const xml::XmlElement& root);
std::vector<XlsxTableColumn> xlsx_collect_table_columns(const xml::XmlElement& table_columns);
XlsxTableColumn xlsx_read_table_column(const xml::XmlElement& element);
// The twelve modelled attributes and the others; children are left untouched.
XlsxTableColumn xlsx_read_table_column_attributes(const xml::XmlElement& element);

}  // namespace vexil::xlsx
