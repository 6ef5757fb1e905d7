#pragma once
// Spill write-back: after a pass's values are written, turns the arrays the pass spilled into the
// sheets' stored spill state. Areas that disappeared or moved are cleared, new areas placed when
// nothing blocks them, anchors that cannot spill (or lose their area to a stronger spill) show
// #SPILL!, and everything that read a changed area is listed for the next pass.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/merge_index.h"
#include "tabulorix/calc/recalc/pass_host.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

struct FreedArea {
  std::uint64_t sheet = 0;
  core::RangeRef area;
  friend bool operator==(const FreedArea&, const FreedArea&) = default;
};

// An anchor whose recorded area changed in a write-back; none for no area.
struct SpillChange {
  CellKey anchor;
  std::optional<core::RangeRef> before;
  std::optional<core::RangeRef> after;
};

// Adds the cell to, or removes it from, the state's #SPILL! list.
void note_spill_error(RecalcState& state, const CellKey& key, bool is_spill_error);

// Whether the array refills exactly the recorded area with the values already stored there;
// `merges` answers for the merged areas of `sheet`, the workbook's sheet at `sheet_index`.
bool spill_unchanged(const model::Sheet& sheet, std::uint64_t sheet_index, std::uint32_t row,
                     std::uint32_t col, const core::RangeRef& old_area, const core::Array& array,
                     SheetMergeIndexes& merges);

// Runs over `cells` (ascending) and appends to next_cells, freed_areas and spill_changes (every
// anchor whose area was placed, moved or removed, displaced anchors included).
void write_back_spills(RecalcState& state, model::Workbook& workbook,
                       std::span<const CellKey> cells, const PassSpills& pass_spills,
                       std::vector<CellKey>& next_cells, std::vector<FreedArea>& freed_areas,
                       std::vector<SpillChange>& spill_changes);

// Gives the anchor #SPILL! with nothing placed: its recorded area and spilled values are removed.
// Answers the area it held, if any.
std::optional<core::RangeRef> settle_spill_as_blocked(RecalcState& state, model::Workbook& workbook,
                                                      const CellKey& anchor);

}  // namespace tabulorix::calc
