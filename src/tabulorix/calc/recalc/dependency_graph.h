#pragma once
// DependencyGraph: for every formula cell, what it reads, and the same facts in reverse so that the
// formulas reading given cells are found quickly. Keys use sheet positions, so a graph describes
// exactly one workbook's sheet list; after sheets move, or another snapshot is swapped in, it must
// be rebuilt (rebuild_dependency_graph).
//
// Where a read lands: a one-cell range in `cell_dependents`; a range at most 64 columns wide as one
// SpanEntry per column in `column_index`; a wider one as one WideEntry in its sheet's `wide_index`.
// Queries append and never clear; a formula may be appended once per way it reads the cell.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/formula_table.h"
#include "tabulorix/calc/recalc/interval_index.h"
#include "tabulorix/calc/recalc/reader_index.h"
#include "tabulorix/core/references.h"

namespace tabulorix::model {
struct Workbook;
}  // namespace tabulorix::model

namespace tabulorix::calc {

struct RecalcState;

// Ranges up to this many columns are indexed per column; wider ones per sheet.
inline constexpr std::uint32_t kMaxSpanColumns = 64;

// The formula table and the single-cell readers are sorted vectors built in one step by the
// rebuild, with small hash maps for the edits since (formula_table.h, reader_index.h); the range
// indexes are few (one per read column, one per sheet) and stay in maps.
struct DependencyGraph {
  FormulaTable precedents;
  ReaderIndex cell_dependents;
  base::FlatMap<ColumnKey, IntervalIndex<SpanEntry>, ColumnKeyHash> column_index;
  base::FlatMap<std::uint64_t, IntervalIndex<WideEntry>, WordHash> wide_index;
  SortedKeys volatile_cells;
  base::FlatSet<ColumnKey, ColumnKeyHash> dirty_columns;
  base::FlatSet<std::uint64_t, WordHash> dirty_sheets;
};

// Column span of one range as stored per column: (sheet, col, row0, row1).
struct ColumnSpan {
  std::uint64_t sheet = 0;
  std::uint32_t col = 0;
  std::uint32_t row0 = 0;
  std::uint32_t row1 = 0;
  friend constexpr auto operator<=>(const ColumnSpan&, const ColumnSpan&) = default;
};

// A wide range as stored per sheet: (sheet, row0, col0, row1, col1).
struct WideSpan {
  std::uint64_t sheet = 0;
  std::uint32_t row0 = 0;
  std::uint32_t col0 = 0;
  std::uint32_t row1 = 0;
  std::uint32_t col1 = 0;
  friend constexpr auto operator<=>(const WideSpan&, const WideSpan&) = default;
};

struct ClassifiedDeps {
  std::vector<CellKey> cells;
  std::vector<ColumnSpan> spans;
  std::vector<WideSpan> wides;
};

// Splits ranges into cells, per-column spans and wide ranges; each list ascending, no duplicates.
ClassifiedDeps classify_dependencies(std::span<const RangeDep> ranges);

// Registers a formula cell (replacing an earlier registration of the same key).
void add_formula_to_graph(DependencyGraph& graph, const CellKey& formula, FormulaDeps deps);
// Removes every trace of a formula cell; nothing happens for an unregistered key.
void remove_formula_from_graph(DependencyGraph& graph, const CellKey& formula);
// Rebuilds or drops the indexes changed since the last compaction. Queries of a closure need it.
void compact_range_indexes(DependencyGraph& graph);

// Heap bytes the graph holds (its vectors, maps and indexes), for the benchmarks.
std::size_t dependency_graph_heap_bytes(const DependencyGraph& graph);

// Formula cells that read the cell directly.
void direct_dependents(const DependencyGraph& graph, std::uint64_t sheet, std::uint32_t row,
                       std::uint32_t col, std::vector<CellKey>& out);

// Per-closure memory of dependents_of_cell_once: one flag per max-end tree slot; a set flag means
// nothing under that slot is left to report in this closure.
struct DependentsMemo {
  base::FlatMap<ColumnKey, std::vector<std::uint8_t>, ColumnKeyHash> columns;
  base::FlatMap<std::uint64_t, std::vector<std::uint8_t>, WordHash> sheets;
};

// As direct_dependents, but static range entries already reported with this memo are skipped
// (pending entries are reported every time). Valid while the indexes are not rebuilt.
void dependents_of_cell_once(const DependencyGraph& graph, std::uint64_t sheet, std::uint32_t row,
                             std::uint32_t col, DependentsMemo& memo, std::vector<CellKey>& out);

// Above this many cells, dependents_of_range scans all single-cell readers instead of looking up
// each cell of the rectangle.
inline constexpr std::uint64_t kMaxRangeCellLookups = 4096;

// Formula cells that read any cell of the rectangle (corners included; a reversed one reads none).
void dependents_of_range(const DependencyGraph& graph, std::uint64_t sheet,
                         const core::RangeRef& rect, std::vector<CellKey>& out);

// The ranges the formula was registered with, in registration order; empty when not registered.
std::vector<RangeDep> direct_precedents(const DependencyGraph& graph, const CellKey& formula);

// Replaces the state's graph by the graph of the whole workbook (row-major per sheet, sheets in
// order), refills `spill_error_cells`, recomputes `circular_cells` and records the sheet list the
// graph now describes. Cannot fail.
// `known` decides which function names the analysis treats as known (dependency_analysis.h).
void rebuild_dependency_graph(RecalcState& state, const model::Workbook& workbook,
                              FunctionKnownTest known = registry_knows_function);
// The registered formula cells in walk order (ascending CellKey order): what the first pass of a
// full recalculation evaluates, with what the walk already read of each so the pass need not read
// it again.
struct RegisteredCells {
  std::vector<CellKey> keys;
  // trees[i]: the kept tree of keys[i] when the cell holds nothing else a pass looks at (a formula
  // with no legacy array range, no Python record); else null. Owned by the workbook's cells.
  std::vector<const formula::FormulaExpr*> trees;
};
// The same, also listing the registered formula cells; `registered` is replaced. No list is made
// when it is null.
void rebuild_dependency_graph(RecalcState& state, const model::Workbook& workbook,
                              FunctionKnownTest known, RegisteredCells* registered);

}  // namespace tabulorix::calc
