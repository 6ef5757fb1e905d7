#include "tabulorix/calc/recalc/passes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "base/decimal.h"
#include "tabulorix/calc/eval/getpivotdata.h"
#include "tabulorix/calc/recalc/closure.h"
#include "tabulorix/calc/recalc/demand.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/calc/recalc/iteration.h"
#include "tabulorix/calc/recalc/parallel_pass.h"
#include "tabulorix/calc/recalc/pass_host.h"
#include "tabulorix/calc/recalc/spill_writeback.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/model/cell_cursor.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc {

using detail::is_spill_error;
using detail::stored_cell;
namespace {

void profile_line(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

// Every #SPILL! anchor on the sheet above and to the left of (row1, col1) that is still a formula
// showing #SPILL!: a freed area may let it spill now.
void append_unblocked_candidates(const RecalcState& state, const model::Workbook& wb,
                                 const FreedArea& freed, std::vector<CellKey>& next) {
  const auto& errors = state.spill_error_cells;
  for (auto it = errors.lower_bound({freed.sheet, 0});
       it != errors.end() && it->first.first == freed.sheet &&
       it->first.second <= freed.area.end.row;
       ++it) {
    for (std::uint32_t col : it->second) {
      if (col > freed.area.end.col) break;
      const CellKey k{freed.sheet, it->first.second, col};
      const model::Cell* cell = stored_cell(wb, k);
      if (cell && is_spill_error(cell->value) && state.graph.precedents.contains(k))
        next.push_back(k);
    }
  }
}

// Stores the pass's results in the working copy, in key order so that the cell store is walked
// once per sheet. A cell whose value is unchanged is not written, so its band stays shared.
// `keys` ascend without repeats; values[i] is the result of keys[i] where states[i] is Done.
void write_back_results(RecalcState& state, model::Workbook& workbook,
                        std::span<const CellKey> keys, std::span<core::Value> values,
                        std::span<const SlotState> states) {
  std::uint64_t cursor_sheet = std::numeric_limits<std::uint64_t>::max();
  model::CellCursor cursor;
  model::Sheet* writable_sheet = nullptr;  // the cursor's sheet, once made unique
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const CellKey& k = keys[i];
    if (k.sheet >= workbook.sheets.size()) break;
    if (states[i] != SlotState::Done) continue;
    if (k.sheet != cursor_sheet) {
      cursor_sheet = k.sheet;
      cursor.forget();
      writable_sheet = nullptr;
    }
    const model::Cell* current = cursor.find(workbook.sheets[k.sheet]->cells, k.row, k.col);
    if (!current) continue;
    core::Value& value = values[i];
    note_spill_error(state, k, is_spill_error(value));
    if (model::values_identical(current->value, value)) continue;
    if (!writable_sheet) writable_sheet = &model::sheet_make_mut(workbook, k.sheet);
    cursor.writable(writable_sheet->cells).value = std::move(value);
  }
}

// The areas an anchor held during a run, oldest first, from the pass after the first on (none:
// no area). Consecutive entries differ.
using SpillHistory = base::FlatMap<CellKey, std::vector<std::optional<core::RangeRef>>, WordHash>;

// At the pass cap, with `pending` the cells a further pass would evaluate: an anchor among them
// that came back to an area (or to no area) it held earlier in the run alternates without end
// (two spills that block each other by turns, say). Each gets #SPILL! with nothing placed and is
// added to `settled`; the cells to evaluate once more are those anchors, the dependents of them
// and of every area they held, and the #SPILL! anchors those areas may free, so that what readers
// show matches the sheet. A settled anchor evaluated again shows a value that is not an array
// (it may read another settled anchor), else #SPILL!.
std::vector<CellKey> settle_alternating_spills(RecalcState& state, model::Workbook& workbook,
                                               const SpillHistory& history,
                                               std::span<const CellKey> pending,
                                               CellSet& settled_set) {
  CellSet alternating;
  for (const auto& [anchor, areas] : history) {
    for (std::size_t j = 1; j < areas.size(); ++j) {
      if (std::find(areas.begin(), areas.begin() + std::ptrdiff_t(j), areas[j]) !=
          areas.begin() + std::ptrdiff_t(j)) {
        alternating.insert(anchor);
        break;
      }
    }
  }
  std::vector<CellKey> settled;
  for (const CellKey& k : pending)
    if (alternating.erase(k)) settled.push_back(k);
  if (settled.empty()) return {};
  std::sort(settled.begin(), settled.end());
  std::vector<FreedArea> involved;
  for (const CellKey& k : settled) {
    for (const auto& area : history.find(k)->second)
      if (area) involved.push_back({k.sheet, *area});
    settle_spill_as_blocked(state, workbook, k);
  }
  std::vector<CellKey> seeds = settled;
  for (const FreedArea& freed : involved)
    if (freed.sheet < workbook.sheets.size())
      append_unblocked_candidates(state, workbook, freed, seeds);
  settled_set.insert(settled.begin(), settled.end());
  return dependents_closure(state, workbook, seeds, involved);
}

}  // namespace

double wall_clock_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0.0 : static_cast<double>(ms);
}

double pass_now(const std::optional<double>& fixed_now) {
  if (fixed_now) return *fixed_now;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  if (ms < 0) return kPreEpochNow;
  return static_cast<double>(ms) / 86'400'000.0 + 25'569.0;
}

bool profile_enabled() { return std::getenv("TABULORIX_PROFILE") != nullptr; }

std::string format_profile_ms(double ms) {
  return base::format_precision(ms, base::FloatLayout::Fixed, 1);
}

void run_recalc_passes(RecalcState& state, model::Workbook& workbook, std::vector<CellKey> cells,
                       PassMode mode, const functions::FunctionRegistry* registry,
                       std::span<const formula::FormulaExpr* const> first_trees) {
  const bool full = mode == PassMode::Full;
  bool volatile_pending = !state.graph.volatile_cells.empty();
  state.evaluation_count = 0;
  if (!full) {
    state.spill_marks.clear();
    state.previous_spill_areas.clear();
    state.full_recalc = false;
  }
  CellSet seen_cells;
  // The pass's formula cells, ascending, with their trees: handed to each pass's host.
  std::vector<CellKey> formula_keys;
  std::vector<const formula::FormulaExpr*> formula_exprs;
  // Trees parsed for cells that keep none; the pass's host borrows them.
  std::vector<std::unique_ptr<formula::FormulaExpr>> parsed;
  // Reused from pass to pass.
  CellValues precomputed;
  std::vector<CellKey> next_cells;
  std::vector<FreedArea> freed_areas;
  base::FlatMap<CellKey, core::RangeRef, WordHash> array_ranges;
  std::vector<SpillChange> spill_changes;
  SpillHistory spill_history;
  // The pass after the cap that evaluates the readers of settled anchors; it is the last.
  bool settling = false;
  CellSet settled_anchors;

  for (int pass = 0; !cells.empty(); ++pass) {
    if (pass >= kMaxRecalcPasses) {
      if (settling) break;
      settling = true;
      cells = settle_alternating_spills(state, workbook, spill_history, cells, settled_anchors);
      if (cells.empty()) break;
    }
    if (!full) {
      for (const CellKey& k : cells) {
        if (!seen_cells.insert(k).second) continue;
        std::optional<core::RangeRef> area;
        if (k.sheet < workbook.sheets.size()) {
          const auto& areas = workbook.sheets[k.sheet]->spill_areas;
          if (auto it = areas.find(core::CellRef{k.row, k.col}); it != areas.end())
            area = it->second;
        }
        if (area)
          state.previous_spill_areas[k] = *area;
        else
          state.spill_marks.insert(k);
      }
    }
    // A full recalculation hands its cells over in row-major order already.
    const bool in_order = std::is_sorted(cells.begin(), cells.end());
    if (!in_order) std::sort(cells.begin(), cells.end());

    formula_keys.clear();
    formula_exprs.clear();
    formula_keys.reserve(cells.size());
    formula_exprs.reserve(cells.size());
    parsed.clear();
    precomputed.clear();
    array_ranges.clear();
    std::uint64_t cursor_sheet = std::numeric_limits<std::uint64_t>::max();
    model::CellCursor cursor;
    const CellKey* previous_key = nullptr;
    const bool given = pass == 0 && in_order && first_trees.size() == cells.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellKey& k = cells[i];
      if (k.sheet >= workbook.sheets.size()) break;
      // A repeated cell is computed once.
      if (previous_key && *previous_key == k) continue;
      previous_key = &k;
      if (given && first_trees[i]) {
        formula_keys.push_back(k);
        formula_exprs.push_back(first_trees[i]);
        continue;
      }
      if (k.sheet != cursor_sheet) {
        cursor_sheet = k.sheet;
        cursor.forget();
      }
      const model::Cell* cell = cursor.find(workbook.sheets[k.sheet]->cells, k.row, k.col);
      if (!cell) continue;
      if (cell->formula) {
        if (cell->formula->array) array_ranges.insert_or_assign(k, *cell->formula->array);
        if (cell->formula->tree) {
          formula_keys.push_back(k);
          formula_exprs.push_back(cell->formula->tree.get());
        } else if (auto tree = formula::parse_formula(cell->formula->text)) {
          parsed.push_back(std::make_unique<formula::FormulaExpr>(std::move(*tree)));
          formula_keys.push_back(k);
          formula_exprs.push_back(parsed.back().get());
        }
      }
      if (cell->py && cell->py->output) precomputed.emplace(k, cell->py->output->value);
    }

    const double now = pass_now(state.fixed_now);
    const double t0 = wall_clock_ms();
    std::uint64_t rng = state.rng_state;
    std::vector<CellKey> result_keys;
    std::vector<core::Value> result_values;
    std::vector<SlotState> result_states;
    std::size_t result_count = 0;
    PassSpills pass_spills;
    std::vector<CellKey> circular_list;
    PivotReportMemo pivot_reports;
    {
      PassHost host(workbook, std::move(formula_keys), std::move(formula_exprs), rng, now);
      host.attach_precomputed(std::move(precomputed));
      host.array_ranges = std::move(array_ranges);
      host.array_ranges_known = true;
      host.spill_priority = spill_conflict_context(state);
      host.iterative = workbook.calc.iterative;
      host.registry = registry;
      host.no_spill = std::move(settled_anchors);
      const unsigned threads = recalc_thread_count(state.threads);
      if (threads > 1 && !host.iterative &&
          host.slot_keys.size() >= std::max<std::size_t>(state.parallel_min_formulas, 1))
        evaluate_ahead(host, threads);
      for (const CellKey& k : cells) evaluate_with_restarts(host, k);
      if (host.iterative && !host.cycle_members.empty()) {
        const std::uint32_t passes =
            iterate_cycles(host, cells, workbook.calc.max_iterations, workbook.calc.max_change);
        if (profile_enabled())
          profile_line("  iterative calculation: " + base::format_unsigned(passes) +
                       " passes over " + base::format_unsigned(host.tainted.size()) + " formulas");
      }
      result_count = host.result_count();
      result_keys = std::move(host.slot_keys);
      result_values = std::move(host.slot_values);
      result_states = std::move(host.slot_states);
      pass_spills = std::move(host.pass_spills);
      circular_list = std::move(host.circular_list);
      pivot_reports = std::move(host.pivot_reports);
      precomputed = std::move(host.precomputed);
      array_ranges = std::move(host.array_ranges);
    }
    state.rng_state = rng;
    if (profile_enabled())
      profile_line("  eval " + base::format_unsigned(result_count) + " formulas " +
                   format_profile_ms(wall_clock_ms() - t0) + " ms");
    const double t1 = wall_clock_ms();
    state.evaluation_count += result_count;

    if (!state.circular_cells.empty()) {
      CellSet in_pass(cells.begin(), cells.end());
      std::erase_if(state.circular_cells, [&](const CellKey& k) { return in_pass.contains(k); });
    }
    state.circular_cells.insert(state.circular_cells.end(), circular_list.begin(),
                                circular_list.end());

    write_back_results(state, workbook, result_keys, result_values, result_states);
    store_refreshed_pivot_reports(workbook, pivot_reports);

    next_cells.clear();
    freed_areas.clear();
    spill_changes.clear();
    write_back_spills(state, workbook, cells, pass_spills, next_cells, freed_areas, spill_changes);
    // Most runs end after one pass: the history starts with the second.
    if (pass > 0) {
      for (const SpillChange& change : spill_changes) {
        auto& areas = spill_history[change.anchor];
        if (areas.empty()) areas.push_back(change.before);
        areas.push_back(change.after);
      }
    }
    if (!state.spill_error_cells.empty())
      for (const FreedArea& freed : freed_areas)
        if (freed.sheet < workbook.sheets.size())
          append_unblocked_candidates(state, workbook, freed, next_cells);
    if (!pass_spills.empty() && volatile_pending) {
      next_cells.insert(next_cells.end(), state.graph.volatile_cells.begin(),
                        state.graph.volatile_cells.end());
      volatile_pending = false;
    }
    if (profile_enabled())
      profile_line("  write-back " + format_profile_ms(wall_clock_ms() - t1) + " ms");

    std::sort(next_cells.begin(), next_cells.end());
    next_cells.erase(std::unique(next_cells.begin(), next_cells.end()), next_cells.end());
    if (next_cells.empty() || settling) break;
    cells = dependents_closure(state, workbook, next_cells, {});
  }

  if (workbook.calc.iterative) {
    state.circular_cells.clear();
  } else {
    std::erase_if(state.circular_cells,
                  [&](const CellKey& k) { return !state.graph.precedents.contains(k); });
  }
}

}  // namespace tabulorix::calc
