#pragma once
// The one formatting edit behind every Home style command: it rewrites the style index of every
// target cell, whole row or whole column through a memo from old to new style index, so each
// distinct style is transformed and interned once per command. Whole columns (the whole sheet
// included) and whole rows go through their line records plus the stored cells; other ranges
// are walked position by position up to a fixed count.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/style.h"

namespace tabulorix::engine {

// Changes a private copy of one style; reads nothing but the copy and the command's value.
using StyleTransform = std::function<void(model::Style&)>;

// Positions a cell-mode range may have: larger blocks that are not whole lines are refused.
inline constexpr std::uint64_t kMaxRestylePositions = 4'000'000;
// Cell-mode ranges taller than this queue no rows for the height refit.
inline constexpr std::uint32_t kMaxRestyleRefitRows = 100'000;

inline constexpr const char* kProtectedSheetMessage =
    "The cell or chart you're trying to change is on a protected sheet.";
inline constexpr const char* kProtectionChangeMessage =
    "You can't change cell protection on a protected sheet. Unprotect it first.";

// The target of a formatting command after the common steps.
struct FormatTarget {
  std::size_t sheet = 0;
  std::vector<core::RangeRef> ranges;
  bool sheet_protected = false;  // the sheet carries a protection record
};

// `param_sheet`, `param_ranges`, the active document and the protected-sheet gate (a protected
// sheet whose protection does not allow formatting cells refuses).
std::expected<FormatTarget, CommandError> resolve_format_target(EngineState& engine,
                                                                const base::json::Value& params);

// The body inside an edit already begun: every range in order, failing as a whole.
CommandResult restyle_in_edit(EditContext& ctx, const FormatTarget& target,
                              const StyleTransform& transform);

// One edit transaction running `restyle_in_edit`; the result is null.
CommandResult restyle_ranges(EngineState& engine, const FormatTarget& target,
                             const StyleTransform& transform);

// The common steps followed by `restyle_ranges`.
CommandResult restyle_command(EngineState& engine, const base::json::Value& params,
                              const StyleTransform& transform);

}  // namespace tabulorix::engine
