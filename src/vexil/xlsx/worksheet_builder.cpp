#include "vexil/xlsx/worksheet_builder.h"

#include <algorithm>
#include <array>
#include <deque>

#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/cf_dv_builders.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/row_writer.h"
#include "vexil/xlsx/view_builders.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {

namespace {

constexpr std::array<std::string_view, 39> kWorksheetOrder = {
    "sheetPr",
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
    "extLst",
};

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::size_t position_of(std::span<const std::string_view> order, std::string_view name) {
  const auto it = std::find(order.begin(), order.end(), name);
  return static_cast<std::size_t>(it - order.begin());
}

void push_child(xml::XmlElement& parent, xml::XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

std::vector<xml::XmlElement> one(std::optional<xml::XmlElement> element) {
  std::vector<xml::XmlElement> out;
  if (element) out.push_back(std::move(*element));
  return out;
}

xml::XmlElement build_sheet_format(const XlsxSheetFormat& f) {
  xml::XmlElement e("sheetFormatPr");
  xlsx_set_opt_u32(e, "baseColWidth", f.base_col_width);
  xlsx_set_opt_f64(e, "defaultColWidth", f.default_col_width);
  xlsx_set_opt_f64(e, "defaultRowHeight", f.default_row_height);
  xlsx_set_opt_bool(e, "customHeight", f.custom_height);
  xlsx_set_opt_bool(e, "zeroHeight", f.zero_height);
  xlsx_set_opt_bool(e, "thickTop", f.thick_top);
  xlsx_set_opt_bool(e, "thickBottom", f.thick_bottom);
  xlsx_set_opt_u32(e, "outlineLevelRow", f.outline_level_row);
  xlsx_set_opt_u32(e, "outlineLevelCol", f.outline_level_col);
  xlsx_append_other_attributes(e, f.other_attributes);
  return e;
}

xml::XmlElement build_print_options(const XlsxPrintOptions& p) {
  xml::XmlElement e("printOptions");
  xlsx_set_opt_bool(e, "horizontalCentered", p.horizontal_centered);
  xlsx_set_opt_bool(e, "verticalCentered", p.vertical_centered);
  xlsx_set_opt_bool(e, "headings", p.headings);
  xlsx_set_opt_bool(e, "gridLines", p.grid_lines);
  xlsx_set_opt_bool(e, "gridLinesSet", p.grid_lines_set);
  xlsx_append_other_attributes(e, p.other_attributes);
  return e;
}

xml::XmlElement build_page_margins(const XlsxPageMargins& m) {
  xml::XmlElement e("pageMargins");
  xlsx_set_opt_f64(e, "left", m.left);
  xlsx_set_opt_f64(e, "right", m.right);
  xlsx_set_opt_f64(e, "top", m.top);
  xlsx_set_opt_f64(e, "bottom", m.bottom);
  xlsx_set_opt_f64(e, "header", m.header);
  xlsx_set_opt_f64(e, "footer", m.footer);
  xlsx_append_other_attributes(e, m.other_attributes);
  return e;
}

xml::XmlElement build_page_setup(const XlsxPageSetup& s) {
  xml::XmlElement e("pageSetup");
  xlsx_set_opt_u32(e, "paperSize", s.paper_size);
  xlsx_set_opt_text(e, "paperHeight", s.paper_height);
  xlsx_set_opt_text(e, "paperWidth", s.paper_width);
  xlsx_set_opt_u32(e, "scale", s.scale);
  xlsx_set_opt_u32(e, "firstPageNumber", s.first_page_number);
  xlsx_set_opt_u32(e, "fitToWidth", s.fit_to_width);
  xlsx_set_opt_u32(e, "fitToHeight", s.fit_to_height);
  xlsx_set_opt_text(e, "pageOrder", s.page_order);
  xlsx_set_opt_text(e, "orientation", s.orientation);
  xlsx_set_opt_bool(e, "usePrinterDefaults", s.use_printer_defaults);
  xlsx_set_opt_bool(e, "blackAndWhite", s.black_and_white);
  xlsx_set_opt_bool(e, "draft", s.draft);
  xlsx_set_opt_text(e, "cellComments", s.cell_comments);
  xlsx_set_opt_bool(e, "useFirstPageNumber", s.use_first_page_number);
  xlsx_set_opt_text(e, "errors", s.errors);
  xlsx_set_opt_u32(e, "horizontalDpi", s.horizontal_dpi);
  xlsx_set_opt_u32(e, "verticalDpi", s.vertical_dpi);
  xlsx_set_opt_u32(e, "copies", s.copies);
  xlsx_set_opt_text(e, "r:id", s.rel_id);
  xlsx_append_other_attributes(e, s.other_attributes);
  return e;
}

xml::XmlElement build_cols(const std::vector<XlsxColumn>& cols) {
  xml::XmlElement e("cols");
  for (const auto& c : cols) {
    xml::XmlElement col("col");
    xml_set_attr_usize(col, "min", std::uint64_t{c.first_col} + 1);
    xml_set_attr_usize(col, "max", std::uint64_t{c.last_col} + 1);
    xlsx_set_opt_f64(col, "width", c.width);
    xlsx_set_opt_u32(col, "style", c.style);
    if (c.hidden) xml_set_attr(col, "hidden", "1");
    if (c.best_fit) xml_set_attr(col, "bestFit", "1");
    if (c.custom_width) xml_set_attr(col, "customWidth", "1");
    if (c.outline_level != 0) xml_set_attr_u32(col, "outlineLevel", c.outline_level);
    if (c.collapsed) xml_set_attr(col, "collapsed", "1");
    push_child(e, std::move(col));
  }
  return e;
}

xml::XmlElement build_dimension(std::span<const XlsxRow> rows) {
  bool any = false;
  sheetref::RangeRef bounds;
  for (const auto& row : rows) {
    for (const auto& cell : row.cells) {
      if (!any) {
        bounds = {{cell.row, cell.col}, {cell.row, cell.col}};
        any = true;
        continue;
      }
      bounds.start.row = std::min(bounds.start.row, cell.row);
      bounds.start.col = std::min(bounds.start.col, cell.col);
      bounds.end.row = std::max(bounds.end.row, cell.row);
      bounds.end.col = std::max(bounds.end.col, cell.col);
    }
  }
  xml::XmlElement e("dimension");
  xml_set_attr_owned(e, "ref", any ? sheetref::sheetref_range_a1(bounds) : std::string("A1"));
  return e;
}

xml::XmlElement rel_id_element(std::string_view name, const std::string& id) {
  xml::XmlElement e{std::string(name)};
  xml_set_attr(e, "r:id", id);
  return e;
}

}  // namespace

std::span<const std::string_view> xlsx_worksheet_element_order() noexcept {
  return kWorksheetOrder;
}

std::string xlsx_build_worksheet_part(const XlsxWorksheet& worksheet,
                                      std::span<const XlsxRow> rows) {
  xml::XmlElement root =
      worksheet.root.name.empty() ? xml::XmlElement("worksheet") : worksheet.root;
  std::vector<XlsxElementEntry> entries;
  entries.push_back({"cols", {}});
  if (!worksheet.cols.empty()) entries.back().elements.push_back(build_cols(worksheet.cols));
  entries.push_back({"dimension", {}});
  entries.back().elements.push_back(build_dimension(rows));
  entries.push_back({"sheetData", {}});
  entries.back().elements.push_back(xml::XmlElement("sheetData"));
  entries.push_back(
      {"mergeCells", one(xlsx_build_counted_container(
                         root, "mergeCells", xlsx_build_merge_cell_elements(worksheet.merges)))});
  for (auto& entry : xlsx_build_sheet_elements(worksheet.elements))
    entries.push_back(std::move(entry));
  xml::XmlElement merged = xlsx_merge_in_schema_order(root, kWorksheetOrder, std::move(entries));

  std::vector<std::string> prefixes;
  for (const auto& row : rows) {
    for (const auto& [name, value] : row.other_attributes) {
      const std::size_t colon = name.find(':');
      if (colon != std::string::npos) prefixes.push_back(name.substr(0, colon));
    }
  }
  xlsx_declare_namespaces(merged, prefixes);
  return xlsx_write_worksheet_xml(merged, "sheetData", rows);
}

std::vector<XlsxElementEntry> xlsx_build_sheet_elements(const XlsxSheetElements& elements) {
  std::vector<XlsxElementEntry> out;
  out.reserve(14);

  std::vector<xml::XmlElement> views;
  if (!elements.sheet_views.empty()) {
    xml::XmlElement e("sheetViews");
    for (const auto& view : elements.sheet_views) push_child(e, xlsx_build_sheet_view(view));
    views.push_back(std::move(e));
  }
  out.push_back({"sheetViews", std::move(views)});

  std::vector<xml::XmlElement> format;
  if (elements.format) format.push_back(build_sheet_format(*elements.format));
  out.push_back({"sheetFormatPr", std::move(format)});

  std::vector<xml::XmlElement> cfs;
  for (const auto& cf : elements.conditional_formattings)
    cfs.push_back(xlsx_build_conditional_formatting(cf));
  out.push_back({"conditionalFormatting", std::move(cfs)});

  std::vector<xml::XmlElement> dvs;
  if (elements.data_validations && !elements.data_validations->validations.empty()) {
    const XlsxDataValidations& d = *elements.data_validations;
    xml::XmlElement e("dataValidations");
    xml_set_attr_usize(e, "count", d.validations.size());
    xlsx_set_opt_bool(e, "disablePrompts", d.disable_prompts);
    xlsx_set_opt_u32(e, "xWindow", d.x_window);
    xlsx_set_opt_u32(e, "yWindow", d.y_window);
    xlsx_append_other_attributes(e, d.other_attributes);
    for (const auto& dv : d.validations) push_child(e, xlsx_build_data_validation(dv));
    dvs.push_back(std::move(e));
  }
  out.push_back({"dataValidations", std::move(dvs)});

  std::vector<xml::XmlElement> links;
  if (!elements.hyperlinks.empty()) {
    xml::XmlElement e("hyperlinks");
    for (const auto& link : elements.hyperlinks) push_child(e, xlsx_build_hyperlink(link));
    links.push_back(std::move(e));
  }
  out.push_back({"hyperlinks", std::move(links)});

  std::vector<xml::XmlElement> print, margins, setup, header;
  if (elements.print_options) print.push_back(build_print_options(*elements.print_options));
  if (elements.page_margins) margins.push_back(build_page_margins(*elements.page_margins));
  if (elements.page_setup) setup.push_back(build_page_setup(*elements.page_setup));
  if (elements.header_footer) header.push_back(xlsx_build_header_footer(*elements.header_footer));
  out.push_back({"printOptions", std::move(print)});
  out.push_back({"pageMargins", std::move(margins)});
  out.push_back({"pageSetup", std::move(setup)});
  out.push_back({"headerFooter", std::move(header)});
  out.push_back({"rowBreaks", one(xlsx_build_breaks("rowBreaks", elements.row_breaks))});
  out.push_back({"colBreaks", one(xlsx_build_breaks("colBreaks", elements.col_breaks))});

  std::vector<xml::XmlElement> legacy, drawing, tables;
  if (elements.legacy_drawing_rid)
    legacy.push_back(rel_id_element("legacyDrawing", *elements.legacy_drawing_rid));
  if (elements.drawing_rid) drawing.push_back(rel_id_element("drawing", *elements.drawing_rid));
  if (!elements.table_part_rids.empty()) {
    xml::XmlElement e("tableParts");
    xml_set_attr_usize(e, "count", elements.table_part_rids.size());
    for (const auto& id : elements.table_part_rids) push_child(e, rel_id_element("tablePart", id));
    tables.push_back(std::move(e));
  }
  out.push_back({"legacyDrawing", std::move(legacy)});
  out.push_back({"drawing", std::move(drawing)});
  out.push_back({"tableParts", std::move(tables)});
  return out;
}

std::vector<xml::XmlElement> xlsx_build_merge_cell_elements(
    std::span<const sheetref::RangeRef> ranges) {
  std::vector<xml::XmlElement> out;
  out.reserve(ranges.size());
  for (const auto& range : ranges) {
    xml::XmlElement e("mergeCell");
    xml_set_attr_owned(e, "ref", sheetref::sheetref_range_a1(range));
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<xml::XmlElement> xlsx_build_counted_container(const xml::XmlElement& kept_root,
                                                            std::string_view name,
                                                            std::vector<xml::XmlElement> children) {
  if (children.empty()) return std::nullopt;
  xml::XmlElement e{std::string(name)};
  xml_set_attr_usize(e, "count", children.size());
  for (const auto& node : kept_root.children) {
    const xml::XmlElement* kept = node.element();
    if (!kept || kept->name != name) continue;
    for (const auto& attr : kept->attributes)
      if (attr.name != "count") e.attributes.push_back(attr);
    break;
  }
  for (auto& child : children) push_child(e, std::move(child));
  return e;
}

xml::XmlElement xlsx_merge_in_schema_order(const xml::XmlElement& root,
                                           std::span<const std::string_view> order,
                                           std::vector<XlsxElementEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return position_of(order, a.name) < position_of(order, b.name);
  });
  const auto kept_has = [&](std::string_view name) {
    for (const auto& node : root.children)
      if (const xml::XmlElement* e = node.element(); e && e->name == name) return true;
    return false;
  };
  std::vector<XlsxElementEntry> replacing;
  std::deque<XlsxElementEntry> inserting;
  for (auto& entry : entries)
    (kept_has(entry.name) ? replacing.emplace_back(std::move(entry))
                          : inserting.emplace_back(std::move(entry)));
  std::vector<std::string_view> done;

  xml::XmlElement out{root.name};
  out.attributes = root.attributes;
  const auto append = [&](std::vector<xml::XmlElement>& elements) {
    for (auto& e : elements) push_child(out, std::move(e));
  };
  for (const auto& node : root.children) {
    const xml::XmlElement* child = node.element();
    if (!child) {
      out.children.push_back(node);
      continue;
    }
    const std::size_t position = position_of(order, child->name);
    if (position < order.size()) {
      while (!inserting.empty() && position_of(order, inserting.front().name) < position) {
        append(inserting.front().elements);
        inserting.pop_front();
      }
    }
    const auto replaced = std::find_if(replacing.begin(), replacing.end(),
                                       [&](const auto& e) { return e.name == child->name; });
    if (replaced != replacing.end()) {
      append(replaced->elements);
      done.push_back(replaced->name);
      replacing.erase(replaced);
      continue;
    }
    if (std::find(done.begin(), done.end(), child->name) != done.end()) continue;
    out.children.push_back(node);
  }
  for (auto& entry : inserting) append(entry.elements);
  return out;
}

std::string xlsx_write_worksheet_xml(const xml::XmlElement& root, std::string_view placeholder,
                                     std::span<const XlsxRow> rows) {
  xml::XmlWriter writer;
  writer.output.append(kXmlDeclaration);
  xml::XmlStartTag tag = xml::xml_start_element(writer, root.name);
  for (const auto& attr : root.attributes)
    if (xml::is_valid_xml_name(attr.name)) xml::xml_write_attr(tag, attr.name, attr.value);
  xml::xml_close_start_tag(tag);
  for (const auto& node : root.children) {
    if (const xml::XmlElement* child = node.element()) {
      if (child->name == placeholder) {
        xml::XmlStartTag data = xml::xml_start_element(writer, placeholder);
        xml::xml_close_start_tag(data);
        for (const auto& row : rows) xlsx_write_row(writer, row);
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

}  // namespace vexil::xlsx
