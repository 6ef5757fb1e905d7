#include "vexil/xlsx/view_builders.h"

#include "vexil/xlsx/attrs.h"

namespace vexil::xlsx {

void xlsx_set_opt_bool(xml::XmlElement& element, std::string_view name,
                       const std::optional<bool>& value) {
  if (value) xml_set_attr(element, name, *value ? "1" : "0");
}
void xlsx_set_opt_u32(xml::XmlElement& element, std::string_view name,
                      const std::optional<std::uint32_t>& value) {
  if (value) xml_set_attr_u32(element, name, *value);
}
void xlsx_set_opt_f64(xml::XmlElement& element, std::string_view name,
                      const std::optional<double>& value) {
  if (value) xml_set_attr_owned(element, name, xlsx_number_to_text(*value));
}
void xlsx_set_opt_text(xml::XmlElement& element, std::string_view name,
                       const std::optional<std::string>& value) {
  if (value) xml_set_attr(element, name, *value);
}

std::string xlsx_sqref_text(std::span<const sheetref::RangeRef> ranges) {
  std::string out;
  for (const auto& range : ranges) {
    if (!out.empty()) out += ' ';
    out += xlsx_range_text(range);
  }
  return out;
}

namespace {

xml::XmlElement build_pane(const XlsxPane& pane) {
  xml::XmlElement e("pane");
  xlsx_set_opt_f64(e, "xSplit", pane.x_split);
  xlsx_set_opt_f64(e, "ySplit", pane.y_split);
  xlsx_set_opt_text(e, "topLeftCell", pane.top_left_cell);
  xlsx_set_opt_text(e, "activePane", pane.active_pane);
  xlsx_set_opt_text(e, "state", pane.state);
  xlsx_append_other_attributes(e, pane.other_attributes);
  return e;
}

xml::XmlElement build_selection(const XlsxSelection& selection) {
  xml::XmlElement e("selection");
  xlsx_set_opt_text(e, "pane", selection.pane);
  xlsx_set_opt_text(e, "activeCell", selection.active_cell);
  xlsx_set_opt_u32(e, "activeCellId", selection.active_cell_id);
  xlsx_append_other_attributes(e, selection.other_attributes);
  if (!selection.sqref.empty()) e.attributes.push_back({"sqref", xlsx_sqref_text(selection.sqref)});
  return e;
}

void push_child(xml::XmlElement& parent, xml::XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

}  // namespace

xml::XmlElement xlsx_build_sheet_view(const XlsxSheetView& view) {
  xml::XmlElement e("sheetView");
  xlsx_set_opt_bool(e, "windowProtection", view.window_protection);
  xlsx_set_opt_bool(e, "showFormulas", view.show_formulas);
  xlsx_set_opt_bool(e, "showGridLines", view.show_grid_lines);
  xlsx_set_opt_bool(e, "showRowColHeaders", view.show_row_col_headers);
  xlsx_set_opt_bool(e, "showZeros", view.show_zeros);
  xlsx_set_opt_bool(e, "rightToLeft", view.right_to_left);
  xlsx_set_opt_bool(e, "tabSelected", view.tab_selected);
  xlsx_set_opt_bool(e, "showRuler", view.show_ruler);
  xlsx_set_opt_bool(e, "showOutlineSymbols", view.show_outline_symbols);
  xlsx_set_opt_bool(e, "defaultGridColor", view.default_grid_color);
  xlsx_set_opt_bool(e, "showWhiteSpace", view.show_white_space);
  xlsx_set_opt_text(e, "view", view.view);
  xlsx_set_opt_text(e, "topLeftCell", view.top_left_cell);
  xlsx_set_opt_u32(e, "colorId", view.color_id);
  xlsx_set_opt_u32(e, "zoomScale", view.zoom_scale);
  xlsx_set_opt_u32(e, "zoomScaleNormal", view.zoom_scale_normal);
  xlsx_set_opt_u32(e, "zoomScaleSheetLayoutView", view.zoom_scale_sheet_layout_view);
  xlsx_set_opt_u32(e, "zoomScalePageLayoutView", view.zoom_scale_page_layout_view);
  xlsx_set_opt_u32(e, "workbookViewId", view.workbook_view_id);
  xlsx_append_other_attributes(e, view.other_attributes);
  if (view.pane) push_child(e, build_pane(*view.pane));
  for (const auto& selection : view.selections) push_child(e, build_selection(selection));
  xml_append_element_copies(e, view.other_children);
  return e;
}

xml::XmlElement xlsx_build_header_footer(const XlsxHeaderFooter& record) {
  xml::XmlElement e("headerFooter");
  xlsx_set_opt_bool(e, "differentOddEven", record.different_odd_even);
  xlsx_set_opt_bool(e, "differentFirst", record.different_first);
  xlsx_set_opt_bool(e, "scaleWithDoc", record.scale_with_doc);
  xlsx_set_opt_bool(e, "alignWithMargins", record.align_with_margins);
  xlsx_append_other_attributes(e, record.other_attributes);
  const std::pair<std::string_view, const std::optional<std::string>*> texts[] = {
      {"oddHeader", &record.odd_header},     {"oddFooter", &record.odd_footer},
      {"evenHeader", &record.even_header},   {"evenFooter", &record.even_footer},
      {"firstHeader", &record.first_header}, {"firstFooter", &record.first_footer},
  };
  for (const auto& [name, text] : texts) {
    if (!*text) continue;
    xml::XmlElement child{std::string(name)};
    const std::string& value = **text;
    if (!value.empty()) {
      // Only U+0020 at the ends needs keeping; the codes never start with other white space.
      if (value.front() == ' ' || value.back() == ' ')
        child.attributes.push_back({"xml:space", "preserve"});
      child = xml_with_text_child(std::move(child), value);
    }
    push_child(e, std::move(child));
  }
  return e;
}

std::optional<xml::XmlElement> xlsx_build_breaks(std::string_view name,
                                                 std::span<const XlsxBreak> breaks) {
  if (breaks.empty()) return std::nullopt;
  xml::XmlElement e{std::string(name)};
  std::uint64_t manual = 0;
  for (const auto& brk : breaks)
    if (brk.man == true) ++manual;
  xml_set_attr_usize(e, "count", breaks.size());
  xml_set_attr_usize(e, "manualBreakCount", manual);
  for (const auto& brk : breaks) {
    xml::XmlElement child("brk");
    xlsx_set_opt_u32(child, "id", brk.id);
    xlsx_set_opt_u32(child, "min", brk.min);
    xlsx_set_opt_u32(child, "max", brk.max);
    xlsx_set_opt_bool(child, "man", brk.man);
    xlsx_set_opt_bool(child, "pt", brk.pt);
    xlsx_append_other_attributes(child, brk.other_attributes);
    push_child(e, std::move(child));
  }
  return e;
}

xml::XmlElement xlsx_build_hyperlink(const XlsxHyperlink& link) {
  xml::XmlElement e("hyperlink");
  xml_set_attr_owned(e, "ref", xlsx_range_text(link.range));
  xlsx_set_opt_text(e, "r:id", link.rel_id);
  xlsx_set_opt_text(e, "location", link.location);
  xlsx_set_opt_text(e, "tooltip", link.tooltip);
  xlsx_set_opt_text(e, "display", link.display);
  xlsx_append_other_attributes(e, link.other_attributes);
  return e;
}

}  // namespace vexil::xlsx
