#include "vexil/xlsx/worksheet.h"

#include <algorithm>

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

constexpr std::uint32_t kMaxColumns = 16384;
constexpr std::uint32_t kMaxOutlineLevel = 7;

std::optional<std::string> rel_id_of(const xml::XmlElement* element) {
  if (!element) return std::nullopt;
  if (auto id = xml::xml_attr_or_local(*element, "r:id")) return std::string(*id);
  return std::nullopt;
}

void read_columns(const xml::XmlElement& cols, std::vector<XlsxColumn>& out) {
  xlsx_for_each_child(cols, "col", [&](const xml::XmlElement& col) {
    const auto min = xlsx_attr_u32(col, "min");
    const auto max = xlsx_attr_u32(col, "max");
    if (!min || !max || *min == 0 || *min > kMaxColumns || *max < *min) return;
    XlsxColumn column;
    column.first_col = *min - 1;
    column.last_col = std::min(*max, kMaxColumns) - 1;
    column.width = xlsx_attr_f64(col, "width");
    column.custom_width = xlsx_attr_flag(col, "customWidth");
    column.best_fit = xlsx_attr_flag(col, "bestFit");
    column.hidden = xlsx_attr_flag(col, "hidden");
    column.collapsed = xlsx_attr_flag(col, "collapsed");
    column.outline_level = static_cast<std::uint8_t>(
        std::min(xlsx_attr_u32(col, "outlineLevel").value_or(0), kMaxOutlineLevel));
    column.style = xlsx_attr_u32(col, "style");
    out.push_back(column);
  });
}

XlsxSheetFormat read_sheet_format(const xml::XmlElement& element) {
  XlsxSheetFormat out;
  out.base_col_width = xlsx_attr_u32(element, "baseColWidth");
  out.default_col_width = xlsx_attr_f64(element, "defaultColWidth");
  out.default_row_height = xlsx_attr_f64(element, "defaultRowHeight");
  out.custom_height = xlsx_attr_bool(element, "customHeight");
  out.zero_height = xlsx_attr_bool(element, "zeroHeight");
  out.thick_top = xlsx_attr_bool(element, "thickTop");
  out.thick_bottom = xlsx_attr_bool(element, "thickBottom");
  out.outline_level_row = xlsx_attr_u32(element, "outlineLevelRow");
  out.outline_level_col = xlsx_attr_u32(element, "outlineLevelCol");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"baseColWidth", "defaultColWidth", "defaultRowHeight", "customHeight", "zeroHeight",
                "thickTop", "thickBottom", "outlineLevelRow", "outlineLevelCol"});
  return out;
}

XlsxPane read_pane(const xml::XmlElement& element) {
  XlsxPane out;
  out.x_split = xlsx_attr_f64(element, "xSplit");
  out.y_split = xlsx_attr_f64(element, "ySplit");
  out.top_left_cell = xlsx_attr_text(element, "topLeftCell");
  out.active_pane = xlsx_attr_text(element, "activePane");
  out.state = xlsx_attr_text(element, "state");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"xSplit", "ySplit", "topLeftCell", "activePane", "state"});
  return out;
}

}  // namespace

void xlsx_read_worksheet_elements(XlsxWorksheet& worksheet) {
  if (const xml::XmlElement* cols = xml::xml_child(worksheet.root, "cols"))
    read_columns(*cols, worksheet.cols);
  worksheet.elements = xlsx_read_sheet_elements(worksheet.root, worksheet.rels);
  if (const xml::XmlElement* merges = xml::xml_child(worksheet.root, "mergeCells"))
    xlsx_read_merge_cells(worksheet.merges, *merges);
}

XlsxSheetElements xlsx_read_sheet_elements(const xml::XmlElement& root,
                                           const opc::Relationships& rels) {
  XlsxSheetElements out;
  if (const xml::XmlElement* views = xml::xml_child(root, "sheetViews")) {
    xlsx_for_each_child(*views, "sheetView", [&](const xml::XmlElement& view) {
      out.sheet_views.push_back(xlsx_read_sheet_view(view));
    });
  }
  if (const xml::XmlElement* e = xml::xml_child(root, "sheetFormatPr"))
    out.format = read_sheet_format(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "printOptions"))
    out.print_options = xlsx_read_print_options(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "pageMargins"))
    out.page_margins = xlsx_read_page_margins(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "pageSetup"))
    out.page_setup = xlsx_read_page_setup(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "headerFooter"))
    out.header_footer = xlsx_read_header_footer(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "rowBreaks"))
    out.row_breaks = xlsx_read_breaks(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "colBreaks"))
    out.col_breaks = xlsx_read_breaks(*e);
  if (const xml::XmlElement* e = xml::xml_child(root, "dataValidations"))
    out.data_validations = xlsx_read_data_validations(*e);
  xlsx_for_each_child(root, "conditionalFormatting", [&](const xml::XmlElement& cf) {
    out.conditional_formattings.push_back(xlsx_read_conditional_formatting(cf));
  });
  if (const xml::XmlElement* links = xml::xml_child(root, "hyperlinks")) {
    xlsx_for_each_child(*links, "hyperlink", [&](const xml::XmlElement& link) {
      if (auto read = xlsx_read_hyperlink(link, rels)) out.hyperlinks.push_back(std::move(*read));
    });
  }
  out.legacy_drawing_rid = rel_id_of(xml::xml_child(root, "legacyDrawing"));
  out.drawing_rid = rel_id_of(xml::xml_child(root, "drawing"));
  if (const xml::XmlElement* parts = xml::xml_child(root, "tableParts"))
    out.table_part_rids = xlsx_read_table_part_ids(*parts);
  return out;
}

XlsxSheetView xlsx_read_sheet_view(const xml::XmlElement& element) {
  XlsxSheetView out;
  if (const xml::XmlElement* pane = xml::xml_child(element, "pane")) out.pane = read_pane(*pane);
  xlsx_for_each_child(element, "selection", [&](const xml::XmlElement& selection) {
    out.selections.push_back(xlsx_read_selection(selection));
  });
  out.other_children = xlsx_collect_other_children(element, {"pane", "selection"});
  out.window_protection = xlsx_attr_bool(element, "windowProtection");
  out.show_formulas = xlsx_attr_bool(element, "showFormulas");
  out.show_grid_lines = xlsx_attr_bool(element, "showGridLines");
  out.show_row_col_headers = xlsx_attr_bool(element, "showRowColHeaders");
  out.show_zeros = xlsx_attr_bool(element, "showZeros");
  out.right_to_left = xlsx_attr_bool(element, "rightToLeft");
  out.tab_selected = xlsx_attr_bool(element, "tabSelected");
  out.show_ruler = xlsx_attr_bool(element, "showRuler");
  out.show_outline_symbols = xlsx_attr_bool(element, "showOutlineSymbols");
  out.default_grid_color = xlsx_attr_bool(element, "defaultGridColor");
  out.show_white_space = xlsx_attr_bool(element, "showWhiteSpace");
  out.view = xlsx_attr_text(element, "view");
  out.top_left_cell = xlsx_attr_text(element, "topLeftCell");
  out.color_id = xlsx_attr_u32(element, "colorId");
  out.zoom_scale = xlsx_attr_u32(element, "zoomScale");
  out.zoom_scale_normal = xlsx_attr_u32(element, "zoomScaleNormal");
  out.zoom_scale_sheet_layout_view = xlsx_attr_u32(element, "zoomScaleSheetLayoutView");
  out.zoom_scale_page_layout_view = xlsx_attr_u32(element, "zoomScalePageLayoutView");
  out.workbook_view_id = xlsx_attr_u32(element, "workbookViewId");
  out.other_attributes = xlsx_collect_other_attributes(
      element,
      {"windowProtection", "showFormulas", "showGridLines", "showRowColHeaders", "showZeros",
       "rightToLeft", "tabSelected", "showRuler", "showOutlineSymbols", "defaultGridColor",
       "showWhiteSpace", "view", "topLeftCell", "colorId", "zoomScale", "zoomScaleNormal",
       "zoomScaleSheetLayoutView", "zoomScalePageLayoutView", "workbookViewId"});
  return out;
}

XlsxSelection xlsx_read_selection(const xml::XmlElement& element) {
  XlsxSelection out;
  if (auto sqref = xml::xml_attr(element, "sqref")) out.sqref = xlsx_parse_sqref(*sqref);
  out.pane = xlsx_attr_text(element, "pane");
  out.active_cell = xlsx_attr_text(element, "activeCell");
  out.active_cell_id = xlsx_attr_u32(element, "activeCellId");
  out.other_attributes =
      xlsx_collect_other_attributes(element, {"pane", "activeCell", "activeCellId"});
  return out;
}

std::vector<std::string> xlsx_read_table_part_ids(const xml::XmlElement& table_parts) {
  std::vector<std::string> out;
  xlsx_for_each_child(table_parts, "tablePart", [&](const xml::XmlElement& part) {
    if (auto id = rel_id_of(&part)) out.push_back(std::move(*id));
  });
  return out;
}

void xlsx_read_merge_cells(std::vector<sheetref::RangeRef>& merges,
                           const xml::XmlElement& merge_cells) {
  xlsx_for_each_child(merge_cells, "mergeCell", [&](const xml::XmlElement& merge) {
    const auto ref = xml::xml_attr(merge, "ref");
    if (!ref) return;
    const auto range = sheetref::sheetref_parse_range(*ref);
    if (range && range->start != range->end) merges.push_back(*range);
  });
}

}  // namespace vexil::xlsx
