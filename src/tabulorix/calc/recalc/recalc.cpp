#include "tabulorix/calc/recalc/recalc.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/hash.h"
#include "tabulorix/calc/recalc/closure.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/calc/recalc/passes.h"
#include "tabulorix/calc/recalc/spill_area_index.h"
#include "tabulorix/calc/recalc/spill_writeback.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using detail::is_spill_error;
using detail::stored_cell;
namespace {

bool shows_spill_error(const model::Workbook& wb, const CellKey& k) {
  const model::Cell* c = stored_cell(wb, k);
  return c && is_spill_error(c->value);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

// Whether filling an index with the sheet's areas is cheaper than testing every area for each of
// the sheet's `changed_here` changed cells, counted in 16 × 16-cell blocks.
bool spill_index_pays(const model::Sheet& sheet, std::uint64_t changed_here) {
  const std::uint64_t areas = sheet.spill_areas.size();
  std::uint64_t product;
  if (__builtin_mul_overflow(changed_here, areas, &product))
    product = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = product / 16;
  std::uint64_t total = 0;
  for (const auto& [anchor, area] : sheet.spill_areas) {
    const std::uint64_t rows =
        area.end.row / kSpillBlockSize - area.start.row / kSpillBlockSize + 1;
    const std::uint64_t cols =
        area.end.col / kSpillBlockSize - area.start.col / kSpillBlockSize + 1;
    const std::uint64_t blocks = rows * cols;  // each factor below 2^28
    if (blocks > kMaxSpillAreaBlocks) continue;
    total = saturating_add(total, blocks);
    if (total > limit) return false;
  }
  return true;
}

// Removes the anchor's recorded spill area and its spilled values; the area, when there was one.
std::optional<core::RangeRef> drop_spill_area(model::Workbook& wb, const CellKey& k) {
  const auto& areas = wb.sheets[k.sheet]->spill_areas;
  if (!areas.contains(core::CellRef{k.row, k.col})) return std::nullopt;
  model::Sheet& sheet = model::sheet_make_mut(wb, k.sheet);
  auto it = sheet.spill_areas.find(core::CellRef{k.row, k.col});
  const core::RangeRef area = it->second;
  sheet.spill_areas.erase(it);
  model::clear_spill_values_in_range(sheet, area);
  return area;
}

// Phase 1: the graph follows the changed cells; spills of cells that no longer produce arrays go.
void update_changed_cells(RecalcState& state, model::Workbook& wb, std::span<const CellKey> changed,
                          FunctionKnownTest known, std::vector<FreedArea>& freed) {
  for (const CellKey& k : changed) {
    const model::Cell* c = stored_cell(wb, k);
    note_spill_error(state, k, c && is_spill_error(c->value));
    if (c && c->formula) {
      if (auto deps = formula_dependencies(*c->formula, wb, k.sheet, known)) {
        add_formula_to_graph(state.graph, k, std::move(*deps));
        continue;
      }
    }
    if (c && c->py) {
      add_formula_to_graph(state.graph, k, FormulaDeps{});
      const bool keeps_array = c->py->output && c->py->output->value.is_array();
      if (!keeps_array)
        if (auto area = drop_spill_area(wb, k)) freed.push_back({k.sheet, *area});
      continue;
    }
    remove_formula_from_graph(state.graph, k);
    if (k.sheet >= wb.sheets.size()) continue;
    const bool unparsable = c && c->formula;
    if (auto area = drop_spill_area(wb, k)) freed.push_back({k.sheet, *area});
    if (unparsable) {
      // Shows #NAME? until the formula is changed; it is never evaluated.
      model::Sheet& sheet = model::sheet_make_mut(wb, k.sheet);
      if (model::Cell* cell = model::cell_store_get_mut(sheet.cells, k.row, k.col))
        cell->value = core::Value::error(core::ErrorKind::Name);
      note_spill_error(state, k, false);
    }
  }
}

// #SPILL! cells of the sheet within [row0, row1] × [col0, col1] that still show #SPILL!, ascending.
template <class Fn>
void for_each_spill_error(const RecalcState& state, const model::Workbook& wb, std::uint64_t sheet,
                          std::uint32_t row0, std::uint32_t row1, std::uint32_t col0,
                          std::uint32_t col1, Fn&& fn) {
  const auto& errors = state.spill_error_cells;
  for (auto it = errors.lower_bound({sheet, row0});
       it != errors.end() && it->first.first == sheet && it->first.second <= row1; ++it) {
    for (auto c = it->second.lower_bound(col0); c != it->second.end() && *c <= col1; ++c) {
      const CellKey k{sheet, it->first.second, *c};
      if (shows_spill_error(wb, k)) fn(k);
    }
  }
}

struct SheetCorner {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

void raise_corner(std::vector<SheetCorner>& corners, std::uint64_t sheet, std::uint32_t row,
                  std::uint32_t col) {
  for (SheetCorner& c : corners) {
    if (c.sheet != sheet) continue;
    c.row = std::max(c.row, row);
    c.col = std::max(c.col, col);
    return;
  }
  corners.push_back({sheet, row, col});
}

// Phase 4, before the closure: the changed cells, the anchors whose spills they touch, and the
// #SPILL! anchors they may have blocked or freed.
std::vector<CellKey> gather_seeds(const RecalcState& state, const model::Workbook& wb,
                                  std::span<const CellKey> changed,
                                  std::span<const FreedArea> freed) {
  std::vector<CellKey> seeds(changed.begin(), changed.end());
  base::FlatMap<std::uint64_t, std::uint64_t, WordHash> changed_per_sheet;
  for (const CellKey& k : changed) ++changed_per_sheet[k.sheet];

  // Per sheet, decided when first met: whether its areas are looked up through `index`.
  base::FlatMap<std::uint64_t, bool, WordHash> uses_index;
  SpillAreaIndex index;
  std::vector<core::CellRef> anchors;
  std::vector<SheetCorner> corners;

  for (const CellKey& k : changed) {
    if (k.sheet >= wb.sheets.size()) continue;
    const model::Sheet& sheet = *wb.sheets[k.sheet];
    auto [decided, fresh] = uses_index.try_emplace(k.sheet, false);
    if (fresh && !sheet.spill_areas.empty() && changed.size() >= kMinChangedForSpillIndex &&
        spill_index_pays(sheet, changed_per_sheet[k.sheet])) {
      decided->second = true;
      for (const auto& [anchor, area] : sheet.spill_areas)
        register_spill_rect(index, {k.sheet, anchor.row, anchor.col}, area, false);
    }
    const core::CellRef here{k.row, k.col};
    if (decided->second) {
      spill_anchors_in_rect(index, k.sheet, {here, here}, anchors);
      for (const core::CellRef& a : anchors)
        if (a != here) seeds.push_back({k.sheet, a.row, a.col});
    } else {
      for (const auto& [anchor, area] : sheet.spill_areas)
        if (anchor != here && detail::rect_contains(area, k.row, k.col))
          seeds.push_back({k.sheet, anchor.row, anchor.col});
    }

    if (!state.spill_error_cells.empty()) {
      const std::uint32_t row0 = k.row > kSpillErrorWindow ? k.row - kSpillErrorWindow : 0;
      const std::uint32_t col0 = k.col > kSpillErrorWindow ? k.col - kSpillErrorWindow : 0;
      for_each_spill_error(state, wb, k.sheet, row0, k.row, col0, k.col, [&](const CellKey& e) {
        if (e != k) seeds.push_back(e);
      });
    }

    if (!model::cell_has_content(sheet.cells, k.row, k.col))
      raise_corner(corners, k.sheet, k.row, k.col);
  }
  for (const FreedArea& f : freed) raise_corner(corners, f.sheet, f.area.end.row, f.area.end.col);

  // An emptied cell or a removed area may unblock any spill anchored above and left of it.
  if (!state.spill_error_cells.empty()) {
    for (const SheetCorner& c : corners) {
      for_each_spill_error(state, wb, c.sheet, 0, c.row, 0, c.col, [&](const CellKey& e) {
        if (state.graph.precedents.contains(e)) seeds.push_back(e);
      });
    }
  }
  return seeds;
}

}  // namespace

void recalc_all(RecalcState& state, model::Workbook& workbook, RecalcFunctions functions) {
  // Every formula cell, row-major with sheets in order: the passes then need no sort.
  RegisteredCells registered;
  rebuild_dependency_graph(state, workbook, functions.known, &registered);

  state.previous_spill_areas.clear();
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const model::Sheet& sheet = *workbook.sheets[s];
    for (const auto& [anchor, area] : sheet.spill_areas) {
      const model::Cell* c = model::cell_store_get(sheet.cells, anchor.row, anchor.col);
      if (c && (c->formula || c->py))
        state.previous_spill_areas[{s, anchor.row, anchor.col}] = area;
    }
  }
  state.spill_marks.clear();
  for (const auto& [anchor, area] : state.previous_spill_areas) state.spill_marks.insert(anchor);

  // Every spill is placed anew by the passes.
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    if (workbook.sheets[s]->spill_values.empty() && workbook.sheets[s]->spill_areas.empty())
      continue;
    model::Sheet& sheet = model::sheet_make_mut(workbook, s);
    sheet.spill_values.clear();
    sheet.spill_areas.clear();
  }

  state.full_recalc = true;
  // Only the spill maps changed since the rebuild: the first pass takes the trees the rebuild read.
  std::vector<CellKey> cells = std::move(registered.keys);
  run_recalc_passes(state, workbook, std::move(cells), PassMode::Full, functions.registry,
                    registered.trees);
  state.previous_spill_areas.clear();
  state.spill_marks.clear();
  state.full_recalc = false;
}

void recalc_after_edit(RecalcState& state, model::Workbook& workbook,
                       std::span<const CellKey> changed, RecalcFunctions functions) {
  // A graph keyed by the positions of another sheet list would silently read the wrong cells.
  if (!graph_matches_workbook(state, workbook))
    rebuild_dependency_graph(state, workbook, functions.known);

  std::vector<FreedArea> freed;
  update_changed_cells(state, workbook, changed, functions.known, freed);
  compact_range_indexes(state.graph);

  if (workbook.calc.mode == model::CalcMode::Manual) {
    std::vector<CellKey> cells;
    for (const CellKey& k : changed)
      if (state.graph.precedents.contains(k)) cells.push_back(k);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    run_recalc_passes(state, workbook, std::move(cells), PassMode::Incremental, functions.registry);
    return;
  }

  const std::vector<CellKey> seeds = gather_seeds(state, workbook, changed, freed);
  std::vector<FreedArea> extra = freed;
  for (const CellKey& k : changed) {
    if (k.sheet >= workbook.sheets.size()) continue;
    const auto& areas = workbook.sheets[k.sheet]->spill_areas;
    if (auto it = areas.find(core::CellRef{k.row, k.col}); it != areas.end())
      extra.push_back({k.sheet, it->second});
  }

  const double t0 = wall_clock_ms();
  std::vector<CellKey> closure = dependents_closure(state, workbook, seeds, extra);
  const double t1 = wall_clock_ms();
  const std::size_t closure_cells = closure.size();
  run_recalc_passes(state, workbook, std::move(closure), PassMode::Incremental, functions.registry);
  if (profile_enabled()) {
    const double t2 = wall_clock_ms();
    const std::string line = "recalc: " + base::format_unsigned(seeds.size()) + " seeds, closure " +
                             base::format_unsigned(closure_cells) + " cells " +
                             format_profile_ms(t1 - t0) + " ms, run " + format_profile_ms(t2 - t1) +
                             " ms\n";
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace tabulorix::calc
