#pragma once
// One worksheet part carried through the package, and the reader of its non-cell elements:
// columns, merged ranges, views, the sheet format, print settings, conditional formats,
// validations, hyperlinks and the relationship ids of drawings and tables. Reading never fails
// and never warns; what the records do not model stays in the element tree or in their
// `other_attributes` and `other_children`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/conditional_formats.h"
#include "vexil/xlsx/hyperlinks_print.h"
#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xlsx/validations.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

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
  std::vector<xml::XmlElement> other_children;  // pivot selections, extLst, ...
  AttributePairs other_attributes;
  std::optional<std::string> view;
  std::optional<std::string> top_left_cell;
  std::optional<std::uint32_t> color_id;
  std::optional<std::uint32_t> zoom_scale;
  std::optional<std::uint32_t> zoom_scale_normal;
  std::optional<std::uint32_t> zoom_scale_sheet_layout_view;
  std::optional<std::uint32_t> zoom_scale_page_layout_view;
  std::optional<std::uint32_t> workbook_view_id;
  std::optional<bool> window_protection;
  std::optional<bool> show_formulas;
  std::optional<bool> show_grid_lines;
  std::optional<bool> show_row_col_headers;
  std::optional<bool> show_zeros;
  std::optional<bool> right_to_left;
  std::optional<bool> tab_selected;
  std::optional<bool> show_ruler;
  std::optional<bool> show_outline_symbols;
  std::optional<bool> default_grid_color;
  std::optional<bool> show_white_space;
};

struct XlsxSheetFormat {
  std::optional<std::uint32_t> base_col_width;
  std::optional<double> default_col_width;
  std::optional<double> default_row_height;
  std::optional<bool> custom_height;
  std::optional<bool> zero_height;
  std::optional<bool> thick_top;
  std::optional<bool> thick_bottom;
  std::optional<std::uint32_t> outline_level_row;  // not limited
  std::optional<std::uint32_t> outline_level_col;
  AttributePairs other_attributes;
  friend bool operator==(const XlsxSheetFormat&, const XlsxSheetFormat&) = default;
};

// Zero-based, inclusive.
struct XlsxColumn {
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;  // at most 16383
  std::optional<double> width;
  std::optional<std::uint32_t> style;
  bool custom_width = false;
  bool best_fit = false;
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t outline_level = 0;  // 0 ... 7
  friend bool operator==(const XlsxColumn&, const XlsxColumn&) = default;
};

struct XlsxSheetElements {
  std::vector<XlsxSheetView> sheet_views;
  std::optional<XlsxSheetFormat> format;
  std::optional<XlsxPrintOptions> print_options;
  std::optional<XlsxPageMargins> page_margins;
  std::optional<XlsxPageSetup> page_setup;
  std::optional<XlsxHeaderFooter> header_footer;
  std::vector<XlsxBreak> row_breaks;
  std::vector<XlsxBreak> col_breaks;
  std::optional<XlsxDataValidations> data_validations;
  std::vector<XlsxConditionalFormatting> conditional_formattings;
  std::vector<XlsxHyperlink> hyperlinks;
  std::optional<std::string> legacy_drawing_rid;
  std::optional<std::string> drawing_rid;
  std::vector<std::string> table_part_rids;
};

// One worksheet part. `root` is the worksheet element as the caller parsed it (its rows need not
// be in it); the records own their data and never refer into `root`.
struct XlsxWorksheet {
  XlsxSheetElements elements;
  std::string path;
  xml::XmlElement root;
  opc::Relationships rels;
  std::vector<XlsxColumn> cols;
  std::vector<sheetref::RangeRef> merges;
};

// Reads `root` and `rels`: appends to `cols` and `merges`, replaces `elements`.
void xlsx_read_worksheet_elements(XlsxWorksheet& worksheet);
XlsxSheetElements xlsx_read_sheet_elements(const xml::XmlElement& root,
                                           const opc::Relationships& rels);
XlsxSheetView xlsx_read_sheet_view(const xml::XmlElement& element);
XlsxSelection xlsx_read_selection(const xml::XmlElement& element);
std::vector<std::string> xlsx_read_table_part_ids(const xml::XmlElement& table_parts);
// Appends every mergeCell range that parses and covers more than one cell.
void xlsx_read_merge_cells(std::vector<sheetref::RangeRef>& merges,
                           const xml::XmlElement& merge_cells);

}  // namespace vexil::xlsx
