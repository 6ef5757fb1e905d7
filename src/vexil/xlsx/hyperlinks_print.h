#pragma once
// Hyperlinks (with the address of external links from the part's relationships), print
// options, page margins, page setup, header and footer, and page breaks, as written in the
// worksheet. Reading never fails; a hyperlink without a readable ref is dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxHyperlink {
  sheetref::RangeRef range;
  std::optional<std::string> rel_id;  // "r:id" only
  std::optional<std::string> location;
  std::optional<std::string> tooltip;
  std::optional<std::string> display;
  std::optional<std::string> target;  // Target of an external relationship, as written
  AttributePairs other_attributes;
};

struct XlsxPrintOptions {
  std::optional<bool> horizontal_centered;
  std::optional<bool> vertical_centered;
  std::optional<bool> headings;
  std::optional<bool> grid_lines;
  std::optional<bool> grid_lines_set;
  AttributePairs other_attributes;
};

// In the units the file uses.
struct XlsxPageMargins {
  std::optional<double> left, right, top, bottom, header, footer;
  AttributePairs other_attributes;
};

struct XlsxPageSetup {
  std::optional<std::uint32_t> paper_size;
  std::optional<std::string> paper_height;  // a measure with its unit, as written
  std::optional<std::string> paper_width;
  std::optional<std::uint32_t> scale;
  std::optional<std::uint32_t> first_page_number;
  std::optional<std::uint32_t> fit_to_width;
  std::optional<std::uint32_t> fit_to_height;
  std::optional<std::string> page_order;
  std::optional<std::string> orientation;
  std::optional<bool> use_printer_defaults;
  std::optional<bool> black_and_white;
  std::optional<bool> draft;
  std::optional<std::string> cell_comments;
  std::optional<bool> use_first_page_number;
  std::optional<std::string> errors;
  std::optional<std::uint32_t> horizontal_dpi;
  std::optional<std::uint32_t> vertical_dpi;
  std::optional<std::uint32_t> copies;
  std::optional<std::string> rel_id;  // printer settings part
  AttributePairs other_attributes;
};

// The texts keep the header and footer codes as written, untrimmed.
struct XlsxHeaderFooter {
  std::optional<std::string> odd_header, odd_footer, even_header, even_footer, first_header,
      first_footer;
  std::optional<bool> different_odd_even;
  std::optional<bool> different_first;
  std::optional<bool> scale_with_doc;
  std::optional<bool> align_with_margins;
  AttributePairs other_attributes;
};

struct XlsxBreak {
  std::optional<std::uint32_t> id, min, max;
  std::optional<bool> man, pt;
  AttributePairs other_attributes;
};

// Nothing when the ref is missing or does not parse.
std::optional<XlsxHyperlink> xlsx_read_hyperlink(const xml::XmlElement& element,
                                                 const opc::Relationships& rels);
XlsxPrintOptions xlsx_read_print_options(const xml::XmlElement& element);
XlsxPageMargins xlsx_read_page_margins(const xml::XmlElement& element);
XlsxPageSetup xlsx_read_page_setup(const xml::XmlElement& element);
XlsxHeaderFooter xlsx_read_header_footer(const xml::XmlElement& element);
XlsxBreak xlsx_read_break(const xml::XmlElement& element);
// One record per "brk" child.
std::vector<XlsxBreak> xlsx_read_breaks(const xml::XmlElement& element);

}  // namespace vexil::xlsx
