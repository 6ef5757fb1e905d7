#include "tabulorix/engine/commands/edit/filtered_rows.h"

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

std::vector<std::uint32_t> filtered_rows_in_range(const model::Sheet& sheet,
                                                  const core::RangeRef& range) {
  std::vector<std::uint32_t> rows;
  if (!sheet.autofilter && sheet.tables.empty()) return rows;
  // Only the stored row records can be hidden, so the walk is bounded by them.
  for (auto it = sheet.rows.lower_bound(range.start.row);
       it != sheet.rows.end() && it->first <= range.end.row; ++it)
    if (it->second.hidden && model::row_filtered_out(sheet, it->first)) rows.push_back(it->first);
  return rows;
}

}  // namespace tabulorix::engine
