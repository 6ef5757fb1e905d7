#include "vexil/xlsx/worksheet_builder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/row_writer.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;

constexpr std::array<std::string_view, 39> kOrder = {"sheetPr",
                                                     "dimension",
                                                     "sheetViews",
                                                     "sheetFormatPr",
                                                     "cols",
                                                     "sheetData",
                                                     "sheetCalcPr",
                                                     "sheetProtection",
                                                     "protectedRanges",
                                                     "scenarios",
                                                     "autoFilter",
                                                     "sortState",
                                                     "dataConsolidate",
                                                     "customSheetViews",
                                                     "mergeCells",
                                                     "phoneticPr",
                                                     "conditionalFormatting",
                                                     "dataValidations",
                                                     "hyperlinks",
                                                     "printOptions",
                                                     "pageMargins",
                                                     "pageSetup",
                                                     "headerFooter",
                                                     "rowBreaks",
                                                     "colBreaks",
                                                     "customProperties",
                                                     "cellWatches",
                                                     "ignoredErrors",
                                                     "smartTags",
                                                     "drawing",
                                                     "legacyDrawing",
                                                     "legacyDrawingHF",
                                                     "drawingHF",
                                                     "picture",
                                                     "oleObjects",
                                                     "controls",
                                                     "webPublishItems",
                                                     "tableParts",
                                                     "extLst"};

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::size_t position_of(std::span<const std::string_view> order, std::string_view name) {
  const auto it = std::ranges::find(order, name);
  return static_cast<std::size_t>(it - order.begin());
}

void set_optional_bool(XmlElement& e, std::string_view name, const std::optional<bool>& v) {
  if (v) xml_set_attr(e, name, *v ? "1" : "0");
}
void set_optional_u32(XmlElement& e, std::string_view name, const std::optional<std::uint32_t>& v) {
  if (v) xml_set_attr_u32(e, name, *v);
}
void set_optional_f64(XmlElement& e, std::string_view name, const std::optional<double>& v) {
  if (v) xml_set_attr_owned(e, name, xlsx_number_to_text(*v));
}

XmlElement with_rid(std::string_view name, const std::string& rid) {
  XmlElement e{std::string(name)};
  xml_set_attr(e, "r:id", rid);
  return e;
}

XmlElement build_cols(std::span<const XlsxColumn> cols) {
  XmlElement out{"cols"};
  for (const XlsxColumn& c : cols) {
    XmlElement col{"col"};
    xml_set_attr_usize(col, "min", std::uint64_t{c.first_col} + 1);
    xml_set_attr_usize(col, "max", std::uint64_t{c.last_col} + 1);
    set_optional_f64(col, "width", c.width);
    set_optional_u32(col, "style", c.style);
    if (c.hidden) xml_set_attr(col, "hidden", "1");
    if (c.best_fit) xml_set_attr(col, "bestFit", "1");
    if (c.custom_width) xml_set_attr(col, "customWidth", "1");
    if (c.outline_level != 0) xml_set_attr_u32(col, "outlineLevel", c.outline_level);
    if (c.collapsed) xml_set_attr(col, "collapsed", "1");
    out.children.push_back(xml::XmlNode{std::move(col)});
  }
  return out;
}

XmlElement build_dimension(std::span<const XlsxRow> rows) {
  std::uint32_t r0 = std::numeric_limits<std::uint32_t>::max(), r1 = 0;
  std::uint32_t c0 = std::numeric_limits<std::uint32_t>::max(), c1 = 0;
  bool any = false;
  for (const XlsxRow& row : rows)
    for (const XlsxCell& cell : row.cells) {
      any = true;
      r0 = std::min(r0, cell.row);
      r1 = std::max(r1, cell.row);
      c0 = std::min(c0, cell.col);
      c1 = std::max(c1, cell.col);
    }
  XmlElement e{"dimension"};
  xml_set_attr_owned(e, "ref",
                     any ? sheetref::sheetref_range_a1({{r0, c0}, {r1, c1}}) : std::string("A1"));
  return e;
}

XmlElement build_format(const XlsxSheetFormat& f) {
  XmlElement e{"sheetFormatPr"};
  set_optional_u32(e, "baseColWidth", f.base_col_width);
  set_optional_f64(e, "defaultColWidth", f.default_col_width);
  set_optional_f64(e, "defaultRowHeight", f.default_row_height);
  set_optional_bool(e, "customHeight", f.custom_height);
  set_optional_bool(e, "zeroHeight", f.zero_height);
  set_optional_bool(e, "thickTop", f.thick_top);
  set_optional_bool(e, "thickBottom", f.thick_bottom);
  set_optional_u32(e, "outlineLevelRow", f.outline_level_row);
  set_optional_u32(e, "outlineLevelCol", f.outline_level_col);
  xlsx_append_other_attributes(e, f.other_attributes);
  return e;
}

void set_optional_text(XmlElement& e, std::string_view name, const std::optional<std::string>& v) {
  if (v) xml_set_attr(e, name, *v);
}

}  // namespace

std::span<const std::string_view> xlsx_worksheet_element_order() noexcept { return kOrder; }

XmlElement xlsx_build_sheet_view(const XlsxSheetView& view) {
  XmlElement e{"sheetView"};
  set_optional_bool(e, "windowProtection", view.window_protection);
  set_optional_bool(e, "showFormulas", view.show_formulas);
  set_optional_bool(e, "showGridLines", view.show_grid_lines);
  set_optional_bool(e, "showRowColHeaders", view.show_row_col_headers);
  set_optional_bool(e, "showZeros", view.show_zeros);
  set_optional_bool(e, "rightToLeft", view.right_to_left);
  set_optional_bool(e, "tabSelected", view.tab_selected);
  set_optional_bool(e, "showRuler", view.show_ruler);
  set_optional_bool(e, "showOutlineSymbols", view.show_outline_symbols);
  set_optional_bool(e, "defaultGridColor", view.default_grid_color);
  set_optional_bool(e, "showWhiteSpace", view.show_white_space);
  set_optional_text(e, "view", view.view);
  set_optional_text(e, "topLeftCell", view.top_left_cell);
  set_optional_u32(e, "colorId", view.color_id);
  set_optional_u32(e, "zoomScale", view.zoom_scale);
  set_optional_u32(e, "zoomScaleNormal", view.zoom_scale_normal);
  set_optional_u32(e, "zoomScaleSheetLayoutView", view.zoom_scale_sheet_layout_view);
  set_optional_u32(e, "zoomScalePageLayoutView", view.zoom_scale_page_layout_view);
  set_optional_u32(e, "workbookViewId", view.workbook_view_id);
  xlsx_append_other_attributes(e, view.other_attributes);
  if (view.pane) {
    XmlElement pane{"pane"};
    set_optional_f64(pane, "xSplit", view.pane->x_split);
    set_optional_f64(pane, "ySplit", view.pane->y_split);
    set_optional_text(pane, "topLeftCell", view.pane->top_left_cell);
    set_optional_text(pane, "activePane", view.pane->active_pane);
    set_optional_text(pane, "state", view.pane->state);
    xlsx_append_other_attributes(pane, view.pane->other_attributes);
    e.children.push_back(xml::XmlNode{std::move(pane)});
  }
  for (const XlsxSelection& s : view.selections) {
    XmlElement sel{"selection"};
    set_optional_text(sel, "pane", s.pane);
    set_optional_text(sel, "activeCell", s.active_cell);
    set_optional_u32(sel, "activeCellId", s.active_cell_id);
    xlsx_append_other_attributes(sel, s.other_attributes);
    if (!s.sqref.empty()) {
      std::string sqref;
      for (const auto& r : s.sqref) {
        if (!sqref.empty()) sqref += ' ';
        sqref += xlsx_range_text(r);
      }
      sel.attributes.push_back({"sqref", std::move(sqref)});
    }
    e.children.push_back(xml::XmlNode{std::move(sel)});
  }
  xml_append_element_copies(e, view.other_children);
  return e;
}

std::vector<XmlElement> xlsx_build_merge_cell_elements(std::span<const sheetref::RangeRef> ranges) {
  std::vector<XmlElement> out;
  for (const auto& r : ranges) {
    XmlElement m{"mergeCell"};
    xml_set_attr_owned(m, "ref", sheetref::sheetref_range_a1(r));
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<XmlElement> xlsx_build_counted_container(const XmlElement& kept_root,
                                                       std::string_view name,
                                                       std::vector<XmlElement> children) {
  if (children.empty()) return std::nullopt;
  XmlElement e{std::string(name)};
  xml_set_attr_usize(e, "count", children.size());
  for (const auto& node : kept_root.children) {
    const XmlElement* kept = node.element();
    if (!kept || kept->name != name) continue;
    for (const auto& a : kept->attributes)
      if (a.name != "count") e.attributes.push_back(a);
    break;
  }
  for (auto& child : children) e.children.push_back(xml::XmlNode{std::move(child)});
  return e;
}

std::vector<XlsxElementEntry> xlsx_build_sheet_elements(const XlsxSheetElements& elements) {
  std::vector<XlsxElementEntry> out;
  XlsxElementEntry views{"sheetViews", {}};
  if (!elements.sheet_views.empty()) {
    XmlElement container{"sheetViews"};
    for (const auto& v : elements.sheet_views)
      container.children.push_back(xml::XmlNode{xlsx_build_sheet_view(v)});
    views.elements.push_back(std::move(container));
  }
  out.push_back(std::move(views));
  XlsxElementEntry format{"sheetFormatPr", {}};
  if (elements.format) format.elements.push_back(build_format(*elements.format));
  out.push_back(std::move(format));
  XlsxElementEntry legacy{"legacyDrawing", {}};
  if (elements.legacy_drawing_rid)
    legacy.elements.push_back(with_rid("legacyDrawing", *elements.legacy_drawing_rid));
  out.push_back(std::move(legacy));
  XlsxElementEntry drawing{"drawing", {}};
  if (elements.drawing_rid) drawing.elements.push_back(with_rid("drawing", *elements.drawing_rid));
  out.push_back(std::move(drawing));
  XlsxElementEntry tables{"tableParts", {}};
  if (!elements.table_part_rids.empty()) {
    XmlElement parts{"tableParts"};
    xml_set_attr_usize(parts, "count", elements.table_part_rids.size());
    for (const auto& rid : elements.table_part_rids)
      parts.children.push_back(xml::XmlNode{with_rid("tablePart", rid)});
    tables.elements.push_back(std::move(parts));
  }
  out.push_back(std::move(tables));
  return out;
}

XmlElement xlsx_merge_in_schema_order(const XmlElement& root,
                                      std::span<const std::string_view> order,
                                      std::vector<XlsxElementEntry> entries) {
  std::ranges::stable_sort(entries, {},
                           [&](const XlsxElementEntry& e) { return position_of(order, e.name); });
  std::vector<XlsxElementEntry*> replacing, inserting;
  for (auto& entry : entries) {
    const bool kept = std::ranges::any_of(root.children, [&](const xml::XmlNode& n) {
      const XmlElement* e = n.element();
      return e && e->name == entry.name;
    });
    (kept ? replacing : inserting).push_back(&entry);
  }
  std::vector<std::string_view> done;
  XmlElement out{root.name};
  out.attributes = root.attributes;
  std::size_t next_insert = 0;
  const auto emit = [&](XlsxElementEntry& entry) {
    for (auto& e : entry.elements) out.children.push_back(xml::XmlNode{std::move(e)});
  };
  for (const auto& node : root.children) {
    const XmlElement* child = node.element();
    if (!child) {
      out.children.push_back(node);
      continue;
    }
    const std::size_t g = position_of(order, child->name);
    if (g < order.size())
      while (next_insert < inserting.size() && position_of(order, inserting[next_insert]->name) < g)
        emit(*inserting[next_insert++]);
    const auto r = std::ranges::find_if(
        replacing, [&](const XlsxElementEntry* e) { return e->name == child->name; });
    if (r != replacing.end()) {
      emit(**r);
      done.push_back((*r)->name);
      replacing.erase(r);
    } else if (std::ranges::find(done, std::string_view(child->name)) == done.end()) {
      out.children.push_back(node);
    }
  }
  while (next_insert < inserting.size()) emit(*inserting[next_insert++]);
  return out;
}

std::string xlsx_write_worksheet_xml(const XmlElement& root, std::string_view placeholder,
                                     std::span<const XlsxRow> rows) {
  xml::XmlWriter writer;
  writer.output = std::string(kXmlDeclaration);
  xml::XmlStartTag tag = xml::xml_start_element(writer, root.name);
  for (const auto& a : root.attributes)
    if (xml::is_valid_xml_name(a.name)) xml::xml_write_attr(tag, a.name, a.value);
  xml::xml_close_start_tag(tag);
  for (const auto& node : root.children) {
    if (const XmlElement* child = node.element()) {
      if (child->name == placeholder) {
        xml::XmlStartTag data = xml::xml_start_element(writer, placeholder);
        xml::xml_close_start_tag(data);
        for (const XlsxRow& row : rows) xlsx_write_row(writer, row);
        xml::xml_end_element(writer);
      } else {
        xml::xml_write_tree(writer, *child);
      }
    } else if (const xml::XmlText* text = node.text()) {
      xml::xml_escape_text_into(writer.output, text->text);
    }
  }
  return xml::xml_writer_finish(writer);
}

std::string xlsx_build_worksheet_part(const XlsxWorksheet& worksheet,
                                      std::span<const XlsxRow> rows) {
  XmlElement root = worksheet.root.name.empty() ? XmlElement{"worksheet"} : worksheet.root;
  std::vector<XlsxElementEntry> entries;
  XlsxElementEntry cols{"cols", {}};
  if (!worksheet.cols.empty()) cols.elements.push_back(build_cols(worksheet.cols));
  entries.push_back(std::move(cols));
  entries.push_back({"dimension", {}});
  entries.back().elements.push_back(build_dimension(rows));
  entries.push_back({"sheetData", {}});
  entries.back().elements.push_back(XmlElement{"sheetData"});
  XlsxElementEntry merges{"mergeCells", {}};
  if (auto m = xlsx_build_counted_container(root, "mergeCells",
                                            xlsx_build_merge_cell_elements(worksheet.merges)))
    merges.elements.push_back(std::move(*m));
  entries.push_back(std::move(merges));
  for (auto& entry : xlsx_build_sheet_elements(worksheet.elements))
    entries.push_back(std::move(entry));
  XmlElement merged = xlsx_merge_in_schema_order(root, kOrder, std::move(entries));
  std::vector<std::string> row_prefixes;
  for (const XlsxRow& row : rows)
    for (const auto& [name, value] : row.other_attributes)
      if (const std::size_t colon = name.find(':'); colon != std::string::npos)
        row_prefixes.push_back(name.substr(0, colon));
  xlsx_declare_namespaces(merged, row_prefixes);
  return xlsx_write_worksheet_xml(merged, "sheetData", rows);
}

}  // namespace vexil::xlsx
