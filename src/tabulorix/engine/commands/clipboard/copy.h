#pragma once
// edit.copy, edit.cut and edit.clearClipboard: the engine's clipboard record (a shared snapshot,
// never a deep copy) and the text form other programs read.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Several areas of one sheet laid side by side (same rows) or one under another (same columns),
// values and styles only, into a new workbook sharing everything else. None when they share
// neither, overlap, leave the grid or the sheet is missing.
std::optional<std::pair<base::Arc<model::Workbook>, core::RangeRef>> compact_areas(
    const base::Arc<model::Workbook>& workbook, std::size_t sheet,
    std::span<const core::RangeRef> areas);

// Builds and stores the clipboard record; answers {range, text, html?, truncated?}. A failure
// keeps the previous record.
CommandResult copy_or_cut(EngineState& engine, const base::json::Value& params, bool cut);

CommandResult edit_copy(EngineState& engine, const base::json::Value& params);
CommandResult edit_cut(EngineState& engine, const base::json::Value& params);
CommandResult edit_clear_clipboard(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
