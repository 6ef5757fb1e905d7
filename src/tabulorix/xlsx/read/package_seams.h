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

struct PivotCacheId {
  std::uint32_t cache_id = 0;
  std::string relationship_id;
};

// The pivot caches the workbook part declares.
std::vector<PivotCacheId> read_pivot_cache_ids(const XlsxElement& workbook_root);

// The sheet's pivot tables: kept as parts, with a notice, until the pivot reader exists.
std::expected<void, XlsxReadError> read_pivot_caches(XlsxReader& reader,
                                                     std::string_view sheet_name,
                                                     const RelList& sheet_relationships,
                                                     const std::vector<PivotCacheId>& cache_ids,
                                                     model::PassthroughContent& kept);

// The sheet part's related parts that the worksheet reader does not read, kept with their bytes.
std::expected<base::Arc<model::PassthroughContent>, XlsxReadError> keep_sheet_parts(
    XlsxReader& reader, std::string_view sheet_name, std::string_view sheet_part,
    model::PassthroughContent kept);

}  // namespace tabulorix::xlsx
