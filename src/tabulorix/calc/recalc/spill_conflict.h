#pragma once
// Which of two spill anchors keeps a cell both want. Anchors that held an area before this
// recalculation keep the cells of that area; otherwise eligibility, then position decides.

#include <cstdint>
#include <optional>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/core/references.h"

namespace tabulorix::calc {

// The state's `spill_marks`, `previous_spill_areas` and `full_recalc`, by reference. A
// default-constructed context is the empty one (no marks, no previous areas, not full).
struct SpillConflictContext {
  const SpillMarks* spill_marks = nullptr;
  const PreviousSpillAreas* previous_spill_areas = nullptr;
  const bool* full_recalc = nullptr;
};

SpillConflictContext spill_conflict_context(const RecalcState& state) noexcept;

// An anchor with the area the caller knows for it, if any.
struct SpillClaim {
  CellKey anchor;
  std::optional<core::RangeRef> area;
};

// Whether the area that a held before this recalculation contains the cell.
bool previous_area_covers(const SpillConflictContext& context, const SpillClaim& a,
                          std::uint32_t row, std::uint32_t col);

// True when anchor a keeps (or takes) the cell against anchor b; both on the same sheet.
bool spill_takes_precedence(const SpillConflictContext& context, const SpillClaim& a,
                            const SpillClaim& b, std::uint32_t row, std::uint32_t col);

}  // namespace tabulorix::calc
