#pragma once
// What the package reader hands to readers that are not built yet: pivot caches and tables, and
// the parts the model does not represent. Each keeps the file's data for saving and says so in a
// notice; nothing is dropped silently.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/model/passthrough.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

// The sheet part's related parts that the worksheet reader does not read, kept with their bytes.
std::expected<base::Arc<model::PassthroughContent>, XlsxReadError> keep_sheet_parts(
    XlsxReader& reader, std::string_view sheet_name, std::string_view sheet_part,
    model::PassthroughContent kept);

}  // namespace tabulorix::xlsx
