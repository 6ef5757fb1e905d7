#include "tabulorix/engine/commands/clipboard/range_routines.h"

#include <algorithm>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

bool is_whole_lines(const core::RangeRef& r) noexcept {
  return (r.start.row == 0 && r.end.row == core::kLastRow) ||
         (r.start.col == 0 && r.end.col == core::kLastCol);
}

core::RangeRef clip_range_to_used(const model::Sheet& sheet, const core::RangeRef& range) {
  if (!is_whole_lines(range)) return range;
  const auto used = model::sheet_used_range(sheet);
  if (!used) return {range.start, range.start};
  core::RangeRef r = range;
  r.end.row = std::min(range.end.row, std::max(range.start.row, used->end.row));
  r.end.col = std::min(range.end.col, std::max(range.start.col, used->end.col));
  return r;
}

std::vector<core::RangeRef> clip_ranges_to_used(const model::Sheet& sheet,
                                                std::span<const core::RangeRef> ranges) {
  std::vector<core::RangeRef> out;
  out.reserve(ranges.size());
  for (const auto& r : ranges) out.push_back(clip_range_to_used(sheet, r));
  return out;
}

bool destination_has_other_data(const model::Sheet& sheet, const core::RangeRef& destination,
                                const core::RangeRef& source) {
  bool found = false;
  model::walk_cells_in(sheet.cells, destination,
                       [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                         if (!model::range_contains(source, r, c) && model::cell_has_content(cell))
                           found = true;
                         return !found;
                       });
  return found;
}

void remove_line_infos_in_span(model::LineMap& lines, std::uint32_t first, std::uint32_t last) {
  if (last < first) return;
  lines.erase_range_if(first, last, [](std::uint32_t, const model::LineInfo&) { return true; });
}

CommandError multi_selection_error() { return CommandError::message(kMultipleSelectionsMessage); }

std::vector<core::RangeRef> split_range_skipping_rows(const core::RangeRef& range,
                                                      std::span<const std::uint32_t> rows) {
  const std::uint32_t c0 = std::min(range.start.col, range.end.col);
  const std::uint32_t c1 = std::max(range.start.col, range.end.col);
  const std::uint32_t r0 = std::min(range.start.row, range.end.row);
  const std::uint32_t r1 = std::max(range.start.row, range.end.row);
  std::vector<core::RangeRef> out;
  std::uint64_t band_start = r0;
  auto it = std::lower_bound(rows.begin(), rows.end(), r0);
  for (; it != rows.end() && *it <= r1; ++it) {
    if (*it > band_start)
      out.push_back({{static_cast<std::uint32_t>(band_start), c0}, {*it - 1, c1}});
    band_start = std::uint64_t(*it) + 1;
  }
  if (band_start <= r1) out.push_back({{static_cast<std::uint32_t>(band_start), c0}, {r1, c1}});
  return out;
}

}  // namespace tabulorix::engine
