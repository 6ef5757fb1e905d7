#include "vexil/xlsx/worksheet.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;

constexpr std::uint32_t kMaxOutlineLevel = 7;

std::optional<std::string> text_attr(const XmlElement& e, std::string_view name) {
  if (const auto v = xml::xml_attr(e, name)) return std::string(*v);
  return std::nullopt;
}

std::optional<double> f64_attr(const XmlElement& e, std::string_view name) {
  const auto v = xml::xml_attr(e, name);
  if (!v) return std::nullopt;
  const auto x = detail::parse_trimmed_float(*v);
  return x && std::isfinite(*x) ? x : std::nullopt;
}

std::optional<bool> bool_attr(const XmlElement& e, std::string_view name) {
  const auto v = xml::xml_attr(e, name);
  return v ? xml::parse_xml_bool(*v) : std::nullopt;
}

template <typename Fn>
void for_each_child(const XmlElement& element, std::string_view name, Fn&& fn) {
  for (const auto& node : element.children)
    if (const XmlElement* child = node.element(); child && child->name == name) fn(*child);
}

void read_cols(const XmlElement& cols, std::vector<XlsxColumn>& out) {
  for_each_child(cols, "col", [&](const XmlElement& col) {
    const auto min = xml::xml_attr_u32(col, "min");
    const auto max = xml::xml_attr_u32(col, "max");
    if (!min || !max || *min == 0 || *min > sheetref::kGridCols || *max < *min) return;
    XlsxColumn c;
    c.first_col = *min - 1;
    c.last_col = std::min(*max, sheetref::kGridCols) - 1;
    c.width = f64_attr(col, "width");
    c.custom_width = xml::xml_attr_bool(col, "customWidth", false);
    c.best_fit = xml::xml_attr_bool(col, "bestFit", false);
    c.hidden = xml::xml_attr_bool(col, "hidden", false);
    c.collapsed = xml::xml_attr_bool(col, "collapsed", false);
    c.outline_level = static_cast<std::uint8_t>(
        std::min(xml::xml_attr_u32(col, "outlineLevel").value_or(0), kMaxOutlineLevel));
    c.style = xml::xml_attr_u32(col, "style");
    out.push_back(c);
  });
}

XlsxSheetFormat read_format(const XmlElement& e) {
  XlsxSheetFormat f;
  f.base_col_width = xml::xml_attr_u32(e, "baseColWidth");
  f.default_col_width = f64_attr(e, "defaultColWidth");
  f.default_row_height = f64_attr(e, "defaultRowHeight");
  f.custom_height = bool_attr(e, "customHeight");
  f.zero_height = bool_attr(e, "zeroHeight");
  f.thick_top = bool_attr(e, "thickTop");
  f.thick_bottom = bool_attr(e, "thickBottom");
  f.outline_level_row = xml::xml_attr_u32(e, "outlineLevelRow");
  f.outline_level_col = xml::xml_attr_u32(e, "outlineLevelCol");
  f.other_attributes = xlsx_collect_other_attributes(
      e, {"baseColWidth", "defaultColWidth", "defaultRowHeight", "customHeight", "zeroHeight",
          "thickTop", "thickBottom", "outlineLevelRow", "outlineLevelCol"});
  return f;
}

std::optional<std::string> rid_of(const XmlElement* e) {
  if (!e) return std::nullopt;
  if (const auto v = xml::xml_attr_or_local(*e, "r:id")) return std::string(*v);
  return std::nullopt;
}

}  // namespace

AttributePairs xlsx_collect_other_attributes(const XmlElement& element,
                                             std::initializer_list<std::string_view> known) {
  AttributePairs out;
  for (const auto& a : element.attributes) {
    if (a.name == "ref" || a.name == "count" || a.name == "sqref") continue;
    if (std::ranges::find(known, std::string_view(a.name)) != known.end()) continue;
    out.emplace_back(a.name, a.value);
  }
  return out;
}

std::vector<XmlElement> xlsx_collect_other_children(const XmlElement& element,
                                                    std::initializer_list<std::string_view> names) {
  std::vector<XmlElement> out;
  for (const auto& node : element.children)
    if (const XmlElement* child = node.element();
        child && std::ranges::find(names, std::string_view(child->name)) == names.end())
      out.push_back(*child);
  return out;
}

std::vector<sheetref::RangeRef> xlsx_parse_sqref(std::string_view text) {
  std::vector<sheetref::RangeRef> out;
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  const auto token = [&](std::size_t end) {
    if (start == std::string_view::npos) return;
    if (const auto r = sheetref::sheetref_parse_range(text.substr(start, end - start)))
      out.push_back(*r);
    start = std::string_view::npos;
  };
  while (i < text.size()) {
    const std::size_t at = i;
    if (base::is_white_space(base::utf8_next(text, i)))
      token(at);
    else if (start == std::string_view::npos)
      start = at;
  }
  token(text.size());
  return out;
}

XlsxSelection xlsx_read_selection(const XmlElement& e) {
  XlsxSelection s;
  if (const auto sqref = xml::xml_attr(e, "sqref")) s.sqref = xlsx_parse_sqref(*sqref);
  s.pane = text_attr(e, "pane");
  s.active_cell = text_attr(e, "activeCell");
  s.active_cell_id = xml::xml_attr_u32(e, "activeCellId");
  s.other_attributes = xlsx_collect_other_attributes(e, {"pane", "activeCell", "activeCellId"});
  return s;
}

XlsxSheetView xlsx_read_sheet_view(const XmlElement& e) {
  XlsxSheetView v;
  if (const XmlElement* p = xml::xml_child(e, "pane")) {
    XlsxPane pane;
    pane.x_split = f64_attr(*p, "xSplit");
    pane.y_split = f64_attr(*p, "ySplit");
    pane.top_left_cell = text_attr(*p, "topLeftCell");
    pane.active_pane = text_attr(*p, "activePane");
    pane.state = text_attr(*p, "state");
    pane.other_attributes = xlsx_collect_other_attributes(
        *p, {"xSplit", "ySplit", "topLeftCell", "activePane", "state"});
    v.pane = std::move(pane);
  }
  for_each_child(e, "selection",
                 [&](const XmlElement& s) { v.selections.push_back(xlsx_read_selection(s)); });
  v.other_children = xlsx_collect_other_children(e, {"pane", "selection"});
  v.window_protection = bool_attr(e, "windowProtection");
  v.show_formulas = bool_attr(e, "showFormulas");
  v.show_grid_lines = bool_attr(e, "showGridLines");
  v.show_row_col_headers = bool_attr(e, "showRowColHeaders");
  v.show_zeros = bool_attr(e, "showZeros");
  v.right_to_left = bool_attr(e, "rightToLeft");
  v.tab_selected = bool_attr(e, "tabSelected");
  v.show_ruler = bool_attr(e, "showRuler");
  v.show_outline_symbols = bool_attr(e, "showOutlineSymbols");
  v.default_grid_color = bool_attr(e, "defaultGridColor");
  v.show_white_space = bool_attr(e, "showWhiteSpace");
  v.view = text_attr(e, "view");
  v.top_left_cell = text_attr(e, "topLeftCell");
  v.color_id = xml::xml_attr_u32(e, "colorId");
  v.zoom_scale = xml::xml_attr_u32(e, "zoomScale");
  v.zoom_scale_normal = xml::xml_attr_u32(e, "zoomScaleNormal");
  v.zoom_scale_sheet_layout_view = xml::xml_attr_u32(e, "zoomScaleSheetLayoutView");
  v.zoom_scale_page_layout_view = xml::xml_attr_u32(e, "zoomScalePageLayoutView");
  v.workbook_view_id = xml::xml_attr_u32(e, "workbookViewId");
  v.other_attributes = xlsx_collect_other_attributes(
      e, {"windowProtection", "showFormulas", "showGridLines", "showRowColHeaders", "showZeros",
          "rightToLeft", "tabSelected", "showRuler", "showOutlineSymbols", "defaultGridColor",
          "showWhiteSpace", "view", "topLeftCell", "colorId", "zoomScale", "zoomScaleNormal",
          "zoomScaleSheetLayoutView", "zoomScalePageLayoutView", "workbookViewId"});
  return v;
}

std::vector<std::string> xlsx_read_table_part_ids(const XmlElement& table_parts) {
  std::vector<std::string> out;
  for_each_child(table_parts, "tablePart", [&](const XmlElement& part) {
    if (const auto id = xml::xml_attr_or_local(part, "r:id")) out.emplace_back(*id);
  });
  return out;
}

void xlsx_read_merge_cells(std::vector<sheetref::RangeRef>& merges, const XmlElement& merge_cells) {
  for_each_child(merge_cells, "mergeCell", [&](const XmlElement& m) {
    const auto ref = xml::xml_attr(m, "ref");
    if (!ref) return;
    const auto range = sheetref::sheetref_parse_range(*ref);
    if (range && range->start != range->end) merges.push_back(*range);
  });
}

XlsxSheetElements xlsx_read_sheet_elements(const XmlElement& root, const opc::Relationships&) {
  XlsxSheetElements out;
  if (const XmlElement* views = xml::xml_child(root, "sheetViews"))
    for_each_child(*views, "sheetView", [&](const XmlElement& v) {
      out.sheet_views.push_back(xlsx_read_sheet_view(v));
    });
  if (const XmlElement* format = xml::xml_child(root, "sheetFormatPr"))
    out.format = read_format(*format);
  out.legacy_drawing_rid = rid_of(xml::xml_child(root, "legacyDrawing"));
  out.drawing_rid = rid_of(xml::xml_child(root, "drawing"));
  if (const XmlElement* parts = xml::xml_child(root, "tableParts"))
    out.table_part_rids = xlsx_read_table_part_ids(*parts);
  return out;
}

void xlsx_read_worksheet_elements(XlsxWorksheet& worksheet) {
  if (const XmlElement* cols = xml::xml_child(worksheet.root, "cols"))
    read_cols(*cols, worksheet.cols);
  worksheet.elements = xlsx_read_sheet_elements(worksheet.root, worksheet.rels);
  if (const XmlElement* merges = xml::xml_child(worksheet.root, "mergeCells"))
    xlsx_read_merge_cells(worksheet.merges, *merges);
}

}  // namespace vexil::xlsx
