#pragma once
// The limits of one workbook package import. The XML limits go into every SpreadsheetML part's
// parse; the binary ones bound a whole binary workbook; `package` goes to the OPC layer as is.

#include <cstdint>

#include "vexil/opc/read.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct ReadLimits {
  std::uint64_t xml_max_bytes;
  std::uint64_t xml_max_depth;
  std::uint64_t xml_max_nodes;
  std::uint64_t xml_max_elements;  // xml::kXmlNoLimit for none
  std::uint64_t xml_max_attributes_per_element;
  std::uint64_t xml_max_attributes;
  std::uint64_t xlsb_max_records;
  std::uint64_t xlsb_max_cells;
  std::uint64_t xlsb_max_text_bytes;
  std::uint64_t xlsb_max_formula_text_bytes;
  opc::PackageLimits package;
};

// What every importer and the format probe use.
inline constexpr ReadLimits kDefaultReadLimits{
    .xml_max_bytes = 536'870'912,
    .xml_max_depth = 256,  // hostile files must not exhaust the stack
    .xml_max_nodes = 2'000'000,
    .xml_max_elements = xml::kXmlNoLimit,
    .xml_max_attributes_per_element = 1024,
    .xml_max_attributes = 4'000'000,
    .xlsb_max_records = 40'000'000,
    .xlsb_max_cells = 4'000'000,
    .xlsb_max_text_bytes = 268'435'456,
    .xlsb_max_formula_text_bytes = 134'217'728,
    .package = opc::kDefaultPackageLimits,
};

}  // namespace vexil::xlsx
