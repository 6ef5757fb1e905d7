#include "vexil/xlsx/hyperlinks_print.h"

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

std::optional<std::string> child_text(const xml::XmlElement& element, std::string_view name) {
  if (const xml::XmlElement* child = xml::xml_child(element, name))
    return xml::xml_text(*child).str();
  return std::nullopt;
}

}  // namespace

std::optional<XlsxHyperlink> xlsx_read_hyperlink(const xml::XmlElement& element,
                                                 const opc::Relationships& rels) {
  const auto ref = xml::xml_attr(element, "ref");
  if (!ref) return std::nullopt;
  const auto range = sheetref::sheetref_parse_range(*ref);
  if (!range) return std::nullopt;
  XlsxHyperlink link;
  link.range = *range;
  link.rel_id = xlsx_attr_text(element, "r:id");
  link.location = xlsx_attr_text(element, "location");
  link.tooltip = xlsx_attr_text(element, "tooltip");
  link.display = xlsx_attr_text(element, "display");
  link.other_attributes =
      xlsx_collect_other_attributes(element, {"r:id", "location", "tooltip", "display"});
  if (link.rel_id && !rels.items.empty()) {
    const opc::Relationship* rel = opc::opc_rel_by_id(rels, *link.rel_id);
    // A relationship to a part of the package is no address.
    if (rel && rel->external) link.target = rel->target_as_written;
  }
  return link;
}

XlsxPrintOptions xlsx_read_print_options(const xml::XmlElement& element) {
  XlsxPrintOptions out;
  out.horizontal_centered = xlsx_attr_bool(element, "horizontalCentered");
  out.vertical_centered = xlsx_attr_bool(element, "verticalCentered");
  out.headings = xlsx_attr_bool(element, "headings");
  out.grid_lines = xlsx_attr_bool(element, "gridLines");
  out.grid_lines_set = xlsx_attr_bool(element, "gridLinesSet");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"horizontalCentered", "verticalCentered", "headings", "gridLines", "gridLinesSet"});
  return out;
}

XlsxPageMargins xlsx_read_page_margins(const xml::XmlElement& element) {
  XlsxPageMargins out;
  out.left = xlsx_attr_f64(element, "left");
  out.right = xlsx_attr_f64(element, "right");
  out.top = xlsx_attr_f64(element, "top");
  out.bottom = xlsx_attr_f64(element, "bottom");
  out.header = xlsx_attr_f64(element, "header");
  out.footer = xlsx_attr_f64(element, "footer");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"left", "right", "top", "bottom", "header", "footer"});
  return out;
}

XlsxPageSetup xlsx_read_page_setup(const xml::XmlElement& element) {
  XlsxPageSetup out;
  out.paper_size = xlsx_attr_u32(element, "paperSize");
  out.paper_height = xlsx_attr_text(element, "paperHeight");
  out.paper_width = xlsx_attr_text(element, "paperWidth");
  out.scale = xlsx_attr_u32(element, "scale");
  out.first_page_number = xlsx_attr_u32(element, "firstPageNumber");
  out.fit_to_width = xlsx_attr_u32(element, "fitToWidth");
  out.fit_to_height = xlsx_attr_u32(element, "fitToHeight");
  out.page_order = xlsx_attr_text(element, "pageOrder");
  out.orientation = xlsx_attr_text(element, "orientation");
  out.use_printer_defaults = xlsx_attr_bool(element, "usePrinterDefaults");
  out.black_and_white = xlsx_attr_bool(element, "blackAndWhite");
  out.draft = xlsx_attr_bool(element, "draft");
  out.cell_comments = xlsx_attr_text(element, "cellComments");
  out.use_first_page_number = xlsx_attr_bool(element, "useFirstPageNumber");
  out.errors = xlsx_attr_text(element, "errors");
  out.horizontal_dpi = xlsx_attr_u32(element, "horizontalDpi");
  out.vertical_dpi = xlsx_attr_u32(element, "verticalDpi");
  out.copies = xlsx_attr_u32(element, "copies");
  out.rel_id = xlsx_attr_text(element, "r:id");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"paperSize", "paperHeight", "paperWidth", "scale", "firstPageNumber", "fitToWidth",
                "fitToHeight", "pageOrder", "orientation", "usePrinterDefaults", "blackAndWhite",
                "draft", "cellComments", "useFirstPageNumber", "errors", "horizontalDpi",
                "verticalDpi", "copies", "r:id"});
  return out;
}

XlsxHeaderFooter xlsx_read_header_footer(const xml::XmlElement& element) {
  XlsxHeaderFooter out;
  out.odd_header = child_text(element, "oddHeader");
  out.odd_footer = child_text(element, "oddFooter");
  out.even_header = child_text(element, "evenHeader");
  out.even_footer = child_text(element, "evenFooter");
  out.first_header = child_text(element, "firstHeader");
  out.first_footer = child_text(element, "firstFooter");
  out.different_odd_even = xlsx_attr_bool(element, "differentOddEven");
  out.different_first = xlsx_attr_bool(element, "differentFirst");
  out.scale_with_doc = xlsx_attr_bool(element, "scaleWithDoc");
  out.align_with_margins = xlsx_attr_bool(element, "alignWithMargins");
  out.other_attributes = xlsx_collect_other_attributes(
      element, {"differentOddEven", "differentFirst", "scaleWithDoc", "alignWithMargins"});
  return out;
}

XlsxBreak xlsx_read_break(const xml::XmlElement& element) {
  XlsxBreak out;
  out.id = xlsx_attr_u32(element, "id");
  out.min = xlsx_attr_u32(element, "min");
  out.max = xlsx_attr_u32(element, "max");
  out.man = xlsx_attr_bool(element, "man");
  out.pt = xlsx_attr_bool(element, "pt");
  out.other_attributes = xlsx_collect_other_attributes(element, {"id", "min", "max", "man", "pt"});
  return out;
}

std::vector<XlsxBreak> xlsx_read_breaks(const xml::XmlElement& element) {
  std::vector<XlsxBreak> out;
  xlsx_for_each_child(element, "brk",
                      [&](const xml::XmlElement& brk) { out.push_back(xlsx_read_break(brk)); });
  return out;
}

}  // namespace vexil::xlsx
