#include "tabulorix/calc/recalc/spill_writeback.h"

#include <algorithm>
#include <optional>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/spill_area_index.h"
#include "tabulorix/calc/recalc/spill_conflict.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {
namespace {

constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;
constexpr std::uint32_t kMaxIndex = 0xFFFF'FFFFu;

// Zero rows or columns push the far corner to the end of the index space, off the grid.
core::RangeRef target_area(std::uint32_t row, std::uint32_t col, const core::Array& a) {
  return {{row, col},
          {a.rows == 0 ? kMaxIndex : detail::saturating_end(row, a.rows),
           a.cols == 0 ? kMaxIndex : detail::saturating_end(col, a.cols)}};
}

core::Value element_or_empty(const core::Array& a, std::uint64_t i) {
  return i < a.data.size() ? a.data[i] : core::Value();
}

void erase_spilled_values(model::Sheet& sheet, const core::RangeRef& area) {
  auto& map = sheet.spill_values;
  if (map.empty()) return;
  std::vector<core::CellRef> doomed;
  detail::walk_spilled_values(sheet, area, [&](const core::CellRef& at, const core::Value&) {
    doomed.push_back(at);
    return true;
  });
  // Ascending: the walk visits keys in map order, so each run is compacted once.
  map.erase_keys(doomed);
}

void set_stored_value(model::Sheet& sheet, std::uint32_t row, std::uint32_t col, core::Value v) {
  if (model::Cell* cell = model::cell_store_get_mut(sheet.cells, row, col))
    cell->value = std::move(v);
}

bool has_stored_cell(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return model::cell_store_get(sheet.cells, row, col) != nullptr;
}

void append_range_dependents(const DependencyGraph& graph, std::uint64_t sheet,
                             const core::RangeRef& rect, const CellKey& skip, bool skip_it,
                             std::vector<CellKey>& next) {
  std::vector<CellKey> found;
  dependents_of_range(graph, sheet, rect, found);
  for (const CellKey& k : found)
    if (!skip_it || k != skip) next.push_back(k);
}

core::RangeRef bounding(const core::RangeRef& a, const core::RangeRef& b) {
  return {{std::min(a.start.row, b.start.row), std::min(a.start.col, b.start.col)},
          {std::max(a.end.row, b.end.row), std::max(a.end.col, b.end.col)}};
}

struct Displaced {
  CellKey anchor;
  core::RangeRef area;
};

// Other anchors' areas that the new spill over T takes over entirely (on every shared cell).
std::vector<Displaced> displaced_areas(const model::Sheet& sheet, const CellKey& k,
                                       const core::RangeRef& t, const SpillClaim& claim,
                                       const SpillConflictContext& context) {
  std::vector<Displaced> out;
  bool meets_spilled = false;
  detail::walk_spilled_values(sheet, t, [&](const core::CellRef& at, const core::Value&) {
    if (at.row == k.row && at.col == k.col) return true;
    meets_spilled = true;
    return false;
  });
  if (!meets_spilled) return out;
  for (const auto& [b, d] : sheet.spill_areas) {
    if (b.row == k.row && b.col == k.col) continue;
    if (!detail::rects_intersect(d, t)) continue;
    const CellKey bk{k.sheet, b.row, b.col};
    const SpillClaim theirs{bk, d};
    const std::uint32_t r0 = std::max(d.start.row, t.start.row),
                        r1 = std::min(d.end.row, t.end.row);
    const std::uint32_t c0 = std::max(d.start.col, t.start.col),
                        c1 = std::min(d.end.col, t.end.col);
    bool wins = true;
    for (std::uint32_t r = r0; wins; ++r) {
      for (std::uint32_t c = c0;; ++c) {
        if (!spill_takes_precedence(context, claim, theirs, r, c)) {
          wins = false;
          break;
        }
        if (c == c1) break;
      }
      if (r == r1) break;
    }
    if (wins) out.push_back({bk, d});
  }
  return out;
}

bool target_blocked(const model::Sheet& sheet, const CellKey& k, const core::RangeRef& t,
                    const SpillClaim& claim, const SpillConflictContext& context,
                    SheetMergeIndexes& merges) {
  if (t.end.row > kLastRow || t.end.col > kLastCol) return true;
  const SpillTargetContext target{k, claim.area, sheet, context};
  // Only stored cells and spilled values can block, so those are all that is visited.
  const bool occupied = !detail::walk_stored_cells(
      sheet.cells, t, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
        return !spill_target_blocked(target, r, c);
      });
  if (occupied) return true;
  const bool spilled_block =
      !detail::walk_spilled_values(sheet, t, [&](const core::CellRef& at, const core::Value&) {
        return !spill_target_blocked(target, at.row, at.col);
      });
  if (spilled_block) return true;
  if (merges.meets(k.sheet, sheet, t)) return true;
  for (const model::Table& table : sheet.tables)
    if (detail::rect_contains(table.range, k.row, k.col)) return true;
  return false;
}

}  // namespace

void note_spill_error(RecalcState& state, const CellKey& key, bool is_spill_error) {
  if (is_spill_error) {
    state.spill_error_cells[{key.sheet, key.row}].insert(key.col);
    return;
  }
  auto it = state.spill_error_cells.find({key.sheet, key.row});
  if (it == state.spill_error_cells.end()) return;
  it->second.erase(key.col);
  if (it->second.empty()) state.spill_error_cells.erase(it);
}

bool spill_unchanged(const model::Sheet& sheet, std::uint64_t sheet_index, std::uint32_t row,
                     std::uint32_t col, const core::RangeRef& old_area, const core::Array& array,
                     SheetMergeIndexes& merges) {
  const core::RangeRef t = target_area(row, col, array);
  if (old_area != t) return false;
  if (merges.meets(sheet_index, sheet, old_area)) return false;
  for (const model::Table& table : sheet.tables)
    if (detail::rect_contains(table.range, row, col)) return false;
  std::uint64_t i = 0;
  for (std::uint32_t r = t.start.row;; ++r) {
    for (std::uint32_t c = t.start.col;; ++c) {
      const std::uint64_t index = i++;
      if (r != row || c != col) {
        if (model::cell_has_content(sheet.cells, r, c)) return false;
        auto v = sheet.spill_values.find(core::CellRef{r, c});
        if (v == sheet.spill_values.end() ||
            !model::values_identical(v->second, element_or_empty(array, index)))
          return false;
      }
      if (c == t.end.col) break;
    }
    if (r == t.end.row) break;
  }
  return true;
}

void write_back_spills(RecalcState& state, model::Workbook& workbook,
                       std::span<const CellKey> cells, const PassSpills& pass_spills,
                       std::vector<CellKey>& next_cells, std::vector<FreedArea>& freed_areas,
                       std::vector<SpillChange>& spill_changes) {
  // Without arrays in this pass or recorded areas there is nothing to place or free.
  if (pass_spills.empty() && std::all_of(workbook.sheets.begin(), workbook.sheets.end(),
                                         [](const auto& s) { return s->spill_areas.empty(); }))
    return;
  const SpillConflictContext context = spill_conflict_context(state);
  SheetMergeIndexes merges;
  for (const CellKey& k : cells) {
    if (k.sheet >= workbook.sheets.size()) continue;
    const core::CellRef at{k.row, k.col};
    auto spill = pass_spills.find(k);
    const core::Array* array = spill != pass_spills.end() ? spill->second.get() : nullptr;
    std::optional<core::RangeRef> old;
    {
      // Read first: an anchor with nothing to change leaves a shared sheet shared.
      const model::Sheet& current = *workbook.sheets[k.sheet];
      if (auto it = current.spill_areas.find(at); it != current.spill_areas.end()) old = it->second;
      if (!array && !old) continue;
      if (old && array && spill_unchanged(current, k.sheet, k.row, k.col, *old, *array, merges))
        continue;
    }
    model::Sheet& sheet = model::sheet_make_mut(workbook, k.sheet);

    std::optional<core::RangeRef> changed;  // R: the rectangle whose readers must recalculate
    if (old) {
      erase_spilled_values(sheet, *old);
      sheet.spill_areas.erase(at);
      if (!array) changed = old;
    }
    if (array) {
      const core::RangeRef t = target_area(k.row, k.col, *array);
      const SpillClaim claim{k, old};
      std::vector<Displaced> displaced = displaced_areas(sheet, k, t, claim, context);
      if (target_blocked(sheet, k, t, claim, context, merges)) {
        if (has_stored_cell(sheet, k.row, k.col)) {
          set_stored_value(sheet, k.row, k.col, core::Value::error(core::ErrorKind::Spill));
          note_spill_error(state, k, true);
        }
        append_range_dependents(state.graph, k.sheet, t, k, true, next_cells);
        if (!old) continue;
        changed = old;
      } else {
        for (const Displaced& d : displaced) {
          erase_spilled_values(sheet, d.area);
          sheet.spill_areas.erase(core::CellRef{d.anchor.row, d.anchor.col});
          if (has_stored_cell(sheet, d.anchor.row, d.anchor.col)) {
            set_stored_value(sheet, d.anchor.row, d.anchor.col,
                             core::Value::error(core::ErrorKind::Spill));
            note_spill_error(state, d.anchor, true);
          }
          next_cells.push_back(d.anchor);
          append_range_dependents(state.graph, k.sheet, d.area, k, false, next_cells);
          freed_areas.push_back({k.sheet, d.area});
          spill_changes.push_back({d.anchor, d.area, std::nullopt});
        }
        std::uint64_t i = 0;
        for (std::uint32_t r = t.start.row;; ++r) {
          for (std::uint32_t c = t.start.col;; ++c) {
            const std::uint64_t index = i++;
            if (r != k.row || c != k.col)
              sheet.spill_values.insert_or_assign(core::CellRef{r, c},
                                                  element_or_empty(*array, index));
            if (c == t.end.col) break;
          }
          if (r == t.end.row) break;
        }
        sheet.spill_areas[at] = t;
        changed = old ? bounding(*old, t) : t;
      }
    }

    std::optional<core::RangeRef> now;
    if (auto it = sheet.spill_areas.find(at); it != sheet.spill_areas.end()) now = it->second;
    if (now != old) spill_changes.push_back({k, old, now});
    const bool keep_self = !now || (old && !detail::rect_inside(*old, *now));
    append_range_dependents(state.graph, k.sheet, *changed, k, !keep_self, next_cells);
    if (old && (!now || !detail::rect_inside(*old, *now))) freed_areas.push_back({k.sheet, *old});
  }
}

std::optional<core::RangeRef> settle_spill_as_blocked(RecalcState& state, model::Workbook& workbook,
                                                      const CellKey& anchor) {
  if (anchor.sheet >= workbook.sheets.size()) return std::nullopt;
  model::Sheet& sheet = model::sheet_make_mut(workbook, anchor.sheet);
  const core::CellRef at{anchor.row, anchor.col};
  std::optional<core::RangeRef> held;
  if (auto it = sheet.spill_areas.find(at); it != sheet.spill_areas.end()) {
    held = it->second;
    erase_spilled_values(sheet, *held);
    sheet.spill_areas.erase(at);
  }
  if (has_stored_cell(sheet, anchor.row, anchor.col)) {
    set_stored_value(sheet, anchor.row, anchor.col, core::Value::error(core::ErrorKind::Spill));
    note_spill_error(state, anchor, true);
  }
  return held;
}

}  // namespace tabulorix::calc
