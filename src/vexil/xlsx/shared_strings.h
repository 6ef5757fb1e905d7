#pragma once
// The workbook's shared-string table, streamed: each "si" is converted as it closes and the XML
// limits on nodes and attributes apply to each string on its own. A damaged part keeps the
// strings read before the damage.

#include <expected>
#include <string_view>
#include <vector>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/rich_text.h"

namespace vexil::xlsx {

struct SharedStringParse {
  std::vector<XlsxRichText> strings;
  std::optional<xml::XmlError> error;  // where the parse stopped
};

// Reads the shared-string part; position n is shared string n.
std::expected<std::vector<XlsxRichText>, XlsxError> xlsx_read_shared_strings(
    XlsxPackageReader& reader);
// The streaming parse of one shared-string part's text.
SharedStringParse xlsx_parse_shared_strings(std::string_view text, const ReadLimits& limits);

}  // namespace vexil::xlsx
