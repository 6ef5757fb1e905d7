#include "vexil/xlsx/worksheet_builder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/cf_dv_builders.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/row_writer.h"
#include "vexil/xlsx/view_builders.h"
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

void push_child(XmlElement& parent, XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

std::vector<XmlElement> one_or_none(std::optional<XmlElement> element) {
  std::vector<XmlElement> out;
  if (element) out.push_back(std::move(*element));
  return out;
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

}  // namespace

std::span<const std::string_view> xlsx_worksheet_element_order() noexcept { return kOrder; }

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
  out.reserve(14);

  std::vector<xml::XmlElement> views;
  if (!elements.sheet_views.empty()) {
    xml::XmlElement e("sheetViews");
    for (const auto& view : elements.sheet_views) push_child(e, xlsx_build_sheet_view(view));
    views.push_back(std::move(e));
  }
  out.push_back({"sheetViews", std::move(views)});

  std::vector<xml::XmlElement> format;
  if (elements.format) format.push_back(build_format(*elements.format));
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
  out.push_back({"rowBreaks", one_or_none(xlsx_build_breaks("rowBreaks", elements.row_breaks))});
  out.push_back({"colBreaks", one_or_none(xlsx_build_breaks("colBreaks", elements.col_breaks))});

  std::vector<xml::XmlElement> legacy, drawing, tables;
  if (elements.legacy_drawing_rid)
    legacy.push_back(with_rid("legacyDrawing", *elements.legacy_drawing_rid));
  if (elements.drawing_rid) drawing.push_back(with_rid("drawing", *elements.drawing_rid));
  if (!elements.table_part_rids.empty()) {
    xml::XmlElement e("tableParts");
    xml_set_attr_usize(e, "count", elements.table_part_rids.size());
    for (const auto& id : elements.table_part_rids) push_child(e, with_rid("tablePart", id));
    tables.push_back(std::move(e));
  }
  out.push_back({"legacyDrawing", std::move(legacy)});
  out.push_back({"drawing", std::move(drawing)});
  out.push_back({"tableParts", std::move(tables)});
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
  writer.output = std::string(kXlsxXmlDeclaration);
  xml::XmlStartTag tag = xml::xml_start_element(writer, root.name);
  for (std::size_t i = 0; i < root.attributes.size(); ++i) {
    const auto& a = root.attributes[i];
    const auto same = [&](const xml::XmlAttribute& b) { return b.name == a.name; };
    // The first of a repeated name is the one every reader sees; a repeat would be ill-formed.
    if (!xml::is_valid_xml_name(a.name) ||
        std::any_of(root.attributes.begin(),
                    root.attributes.begin() + static_cast<std::ptrdiff_t>(i), same))
      continue;
    xml::xml_write_attr(tag, a.name, a.value);
  }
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
  // A root in a namespace outside the table reads as "?:name", which no XML text can carry: the
  // part is written as a worksheet, keeping what is under it.
  if (!xml::is_valid_xml_name(root.name)) root.name = "worksheet";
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
