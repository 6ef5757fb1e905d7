#pragma once
// Range routines of copy, cut and move: whole lines cut down to the used area, the data check of
// a drag-and-drop move, dropping line records of a span, and the multiple-selection refusal.

#include <cstdint>
#include <span>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/line_map.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

inline constexpr const char* kMultipleSelectionsMessage =
    "This action won't work on multiple selections.";

// Whole rows (columns 0 to 16383) or whole columns (rows 0 to 1048575).
bool is_whole_lines(const core::RangeRef& range) noexcept;

// Whole columns or rows end at the used range's last row and column (never before their own
// first); on an empty sheet they shrink to their first cell. Other ranges stay.
core::RangeRef clip_range_to_used(const model::Sheet& sheet, const core::RangeRef& range);
std::vector<core::RangeRef> clip_ranges_to_used(const model::Sheet& sheet,
                                                std::span<const core::RangeRef> ranges);

// True when a stored cell of `destination` outside `source` has a value, a formula or Python code.
bool destination_has_other_data(const model::Sheet& sheet, const core::RangeRef& destination,
                                const core::RangeRef& source);

// Removes the records of lines first..last; nothing when last < first.
void remove_line_infos_in_span(model::LineMap& lines, std::uint32_t first, std::uint32_t last);

CommandError multi_selection_error();

// The bands of consecutive rows of `range` not in `rows` (ascending), top to bottom.
std::vector<core::RangeRef> split_range_skipping_rows(const core::RangeRef& range,
                                                      std::span<const std::uint32_t> rows);

}  // namespace tabulorix::engine
