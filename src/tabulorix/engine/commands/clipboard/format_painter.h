#pragma once
// edit.formatPainter: the first call picks up the selection's formats (a shared snapshot of the
// workbook), a call with "apply" paints them onto a range of the active sheet, tiling the source.

#include <cstddef>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Same styles at the same positions: indexes of one table mean the same styles in the other.
bool style_tables_equal(const model::StyleTable& a, const model::StyleTable& b);

// Cells painted one by one at most; a larger block that is not whole lines is refused.
inline constexpr std::uint64_t kMaxPaintedCells = 2'000'000;

struct FormatPainterApply {
  base::Arc<model::Workbook> snapshot;
  std::size_t source_sheet = 0;
  core::RangeRef source;
  core::RangeRef target;
  bool same_styles = false;
  std::size_t target_sheet = 0;
  bool sheet_protected = false;  // style changes of protection flags are refused
};

// The painting body: styles of the source's cells (and lines) onto the target, selecting it.
CommandResult commit_format_painter(EditContext& ctx, const FormatPainterApply& apply);

CommandResult edit_format_painter(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
