#include "tabulorix/calc/recalc/spill_conflict.h"

namespace tabulorix::calc {
namespace {

// In a full recalculation the marked anchors (those that held an area) are eligible; in any other
// run every anchor except the marked ones (cells of this run that held no area).
bool eligible(const SpillConflictContext& context, const CellKey& anchor) {
  const bool marked = context.spill_marks && context.spill_marks->contains(anchor);
  const bool full = context.full_recalc && *context.full_recalc;
  return marked == full;
}

}  // namespace

SpillConflictContext spill_conflict_context(const RecalcState& state) noexcept {
  return {&state.spill_marks, &state.previous_spill_areas, &state.full_recalc};
}

bool previous_area_covers(const SpillConflictContext& context, const SpillClaim& a,
                          std::uint32_t row, std::uint32_t col) {
  if (!eligible(context, a.anchor)) return false;
  const core::RangeRef* area = nullptr;
  if (context.previous_spill_areas) {
    if (auto it = context.previous_spill_areas->find(a.anchor);
        it != context.previous_spill_areas->end())
      area = &it->second;
  }
  if (!area && a.area) area = &*a.area;
  if (!area) return false;
  return area->start.row <= row && row <= area->end.row && area->start.col <= col &&
         col <= area->end.col;
}

bool spill_takes_precedence(const SpillConflictContext& context, const SpillClaim& a,
                            const SpillClaim& b, std::uint32_t row, std::uint32_t col) {
  const bool ca = previous_area_covers(context, a, row, col);
  const bool cb = previous_area_covers(context, b, row, col);
  if (ca && !cb) return true;
  if (cb && !ca) return false;
  if (context.spill_marks && !context.spill_marks->empty()) {
    const bool ea = eligible(context, a.anchor);
    const bool eb = eligible(context, b.anchor);
    if (ea && !eb) return true;
    if (eb && !ea) return false;
  }
  return a.anchor.row < b.anchor.row ||
         (a.anchor.row == b.anchor.row && a.anchor.col < b.anchor.col);
}

}  // namespace tabulorix::calc
