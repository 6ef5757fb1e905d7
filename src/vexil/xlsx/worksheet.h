#pragma once
// One worksheet part through the package: its kept root element, relationships, columns, merges
// and the other non-cell elements. Reading never fails and never warns; what the records do not
// model stays in the tree or in their other_attributes and other_children.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxColumn {
  std::uint32_t first_col = 0;  // zero-based
  std::uint32_t last_col = 0;   // zero-based, at most 16383
  std::optional<double> width;
  std::optional<std::uint32_t> style;
  bool custom_width = false;
  bool best_fit = false;
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t outline_level = 0;  // 0 ... 7
  friend bool operator==(const XlsxColumn&, const XlsxColumn&) = default;
};

struct XlsxPane {
  std::optional<double> x_split, y_split;
  std::optional<std::string> top_left_cell, active_pane, state;
  AttributePairs other_attributes;
  friend bool operator==(const XlsxPane&, const XlsxPane&) = default;
};

struct XlsxSelection {
  std::optional<std::string> pane;
  std::optional<std::string> active_cell;
  std::optional<std::uint32_t> active_cell_id;
  std::vector<sheetref::RangeRef> sqref;
  AttributePairs other_attributes;
  friend bool operator==(const XlsxSelection&, const XlsxSelection&) = default;
};

struct XlsxSheetView {
  std::optional<XlsxPane> pane;
  std::vector<XlsxSelection> selections;
  std::vector<xml::XmlElement> other_children;
  AttributePairs other_attributes;
  std::optional<std::string> view, top_left_cell;
  std::optional<std::uint32_t> color_id, zoom_scale, zoom_scale_normal,
      zoom_scale_sheet_layout_view, zoom_scale_page_layout_view, workbook_view_id;
  std::optional<bool> window_protection, show_formulas, show_grid_lines, show_row_col_headers,
      show_zeros, right_to_left, tab_selected, show_ruler, show_outline_symbols, default_grid_color,
      show_white_space;
};

struct XlsxSheetFormat {
  std::optional<std::uint32_t> base_col_width;
  std::optional<double> default_col_width, default_row_height;
  std::optional<bool> custom_height, zero_height, thick_top, thick_bottom;
  std::optional<std::uint32_t> outline_level_row, outline_level_col;
  AttributePairs other_attributes;
  friend bool operator==(const XlsxSheetFormat&, const XlsxSheetFormat&) = default;
};

// The non-cell elements this library reads so far; conditional formats, validations, hyperlinks
// and print settings stay in the root until their readers exist.
struct XlsxSheetElements {
  std::vector<XlsxSheetView> sheet_views;
  std::optional<XlsxSheetFormat> format;
  std::optional<std::string> legacy_drawing_rid;
  std::optional<std::string> drawing_rid;
  std::vector<std::string> table_part_rids;
};

struct XlsxWorksheet {
  XlsxSheetElements elements;
  std::string path;
  xml::XmlElement root;  // the worksheet element; its rows are not kept in it
  opc::Relationships rels;
  std::vector<XlsxColumn> cols;
  std::vector<sheetref::RangeRef> merges;
};

// Reads cols and merges (appending) and replaces `elements`.
void xlsx_read_worksheet_elements(XlsxWorksheet& worksheet);
XlsxSheetElements xlsx_read_sheet_elements(const xml::XmlElement& root,
                                           const opc::Relationships& rels);
XlsxSheetView xlsx_read_sheet_view(const xml::XmlElement& element);
XlsxSelection xlsx_read_selection(const xml::XmlElement& element);
std::vector<std::string> xlsx_read_table_part_ids(const xml::XmlElement& table_parts);
void xlsx_read_merge_cells(std::vector<sheetref::RangeRef>& merges,
                           const xml::XmlElement& merge_cells);

// Every attribute not in `known` and none of "ref", "count", "sqref", in document order.
AttributePairs xlsx_collect_other_attributes(const xml::XmlElement& element,
                                             std::initializer_list<std::string_view> known);
// Copies of every child element whose name is not in `names`, in document order.
std::vector<xml::XmlElement> xlsx_collect_other_children(
    const xml::XmlElement& element, std::initializer_list<std::string_view> names);
// Ranges separated by Unicode white space; unreadable tokens are skipped.
std::vector<sheetref::RangeRef> xlsx_parse_sqref(std::string_view text);

}  // namespace vexil::xlsx
