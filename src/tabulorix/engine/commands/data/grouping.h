#pragma once
// Outlines: the groups derived from the outline levels of row and column records, and the
// commands that group, ungroup, hide and show detail.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/model/line_map.h"

namespace tabulorix::engine {

inline constexpr std::uint8_t kMaxOutlineLevel = 7;

struct OutlineGroup {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint8_t level = 1;  // 1..7
  bool collapsed = false;  // every line of the group is hidden
  std::uint8_t tag = 0;    // the caller's byte, copied into every group
  bool operator==(const OutlineGroup&) const = default;
};

// The maximal runs of consecutive lines at each level, in the order they end (deeper groups
// first where several end on one line). Levels above 7 count as 7.
std::vector<OutlineGroup> outline_groups(const model::LineMap& lines, std::uint8_t tag);
// The deepest level in use (capped at 7), 0 when none.
std::uint8_t max_outline_level(const model::LineMap& lines);

// The line that summarises a group (before its first line, or after its last), none when that
// would leave the grid of `line_count` lines.
std::optional<std::uint32_t> outline_summary_line(const OutlineGroup& group, bool summary_before,
                                                  std::uint32_t line_count);

// The lines an outline command acts on, 0-based, first <= last.
struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool is_rows = true;
};
// `rows`, else `cols`, else the selection's last block (its rows, or its columns for whole
// columns or with `by`).
LineSpan resolve_outline_span(const base::json::Value& params, const Document& document);

// "data.group" / "data.ungroup" {rows? | cols? | by?, sheet?} → null.
CommandResult handle_outline_group(EngineState& engine, const base::json::Value& params,
                                   bool group);
// "data.hideDetail" / "data.showDetail" {rows? | cols? | by?, level?} → null.
CommandResult handle_outline_detail(EngineState& engine, const base::json::Value& params,
                                    bool hide);

}  // namespace tabulorix::engine
