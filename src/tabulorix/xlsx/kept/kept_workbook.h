#pragma once
// What the workbook keeps beyond the model: custom properties, custom XML, connections, XML maps,
// chart sheets with their drawings and charts, external links, and two fragments of workbook.xml.
// Each item is kept whole or dropped with a notice; the workbook always opens.

#include <optional>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/xlsx/kept/kept_reader.h"

namespace tabulorix::xlsx {

// `read_as_worksheet[i]` tells whether the i-th sheet entry became a worksheet of the model.
base::Arc<model::PassthroughContent> keep_passthrough_parts(
    PassthroughReader& context, XlsxReader& reader, std::string_view workbook_part,
    const XlsxElement& root, const std::vector<bool>& read_as_worksheet);

}  // namespace tabulorix::xlsx
