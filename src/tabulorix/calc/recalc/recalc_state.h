#pragma once
// RecalcState: what a document keeps beside its workbook snapshot for recalculation. The graph and
// the lists it fills describe the sheet list recorded in `graph_sheet_ids`; when the workbook's
// sheets differ (inserted, deleted, reordered or swapped), the graph must be rebuilt before use.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/core/references.h"

namespace tabulorix::model {
struct Workbook;
}

namespace tabulorix::calc {

// Cells showing #SPILL!: (sheet, row) → columns, both ascending.
using SpillErrorCells = std::map<std::pair<std::uint64_t, std::uint32_t>, std::set<std::uint32_t>>;

// Part of the spill-conflict context: see spill_conflict.h.
using SpillMarks = base::FlatSet<CellKey, WordHash>;
using PreviousSpillAreas = base::FlatMap<CellKey, core::RangeRef, WordHash>;

inline constexpr std::uint64_t kInitialRngState = 0x9E3779B97F4A7C15ULL;
// A pass with fewer formula cells runs on one thread: starting workers would cost more.
inline constexpr std::size_t kMinParallelFormulas = 4096;

struct RecalcState {
  std::optional<double> fixed_now;      // NOW/TODAY serial used instead of the clock
  std::vector<CellKey> circular_cells;  // one representative per circular reference
  SpillMarks spill_marks;
  PreviousSpillAreas previous_spill_areas;
  bool full_recalc = false;
  DependencyGraph graph;
  std::uint64_t rng_state = kInitialRngState;
  std::uint64_t evaluation_count = 0;
  SpillErrorCells spill_error_cells;
  // Ids (model::Sheet::id) of the sheets the graph was built for, in workbook order.
  std::vector<std::uint64_t> graph_sheet_ids;
  // Threads a pass may use (0: one per core; 1: the caller's alone). The values are those of a
  // run on one thread whatever the count.
  std::uint32_t threads = 0;
  // Passes with fewer formula cells use one thread.
  std::size_t parallel_min_formulas = kMinParallelFormulas;
};

// True when the graph was built for exactly this workbook's sheet list (same count, same ids in the
// same order). A new state matches only a workbook without sheets.
bool graph_matches_workbook(const RecalcState& state, const model::Workbook& workbook) noexcept;

}  // namespace tabulorix::calc
