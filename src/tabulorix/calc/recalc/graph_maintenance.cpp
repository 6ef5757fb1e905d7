// Registering, removing and querying formula cells in the DependencyGraph, and compacting its
// interval indexes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/dependency_graph.h"

namespace tabulorix::calc {

// ---- Registration ----

ClassifiedDeps classify_dependencies(std::span<const RangeDep> ranges) {
  ClassifiedDeps out;
  for (const RangeDep& r : ranges) {
    if (r.row0 == r.row1 && r.col0 == r.col1) {
      out.cells.push_back({r.sheet, r.row0, r.col0});
      continue;
    }
    const std::uint32_t width = r.col1 < r.col0 ? 0 : r.col1 - r.col0;
    if (width < kMaxSpanColumns) {
      for (std::uint32_t c = r.col0; c <= r.col1; ++c) {
        out.spans.push_back({r.sheet, c, r.row0, r.row1});
        if (c == r.col1) break;
      }
    } else {
      out.wides.push_back({r.sheet, r.row0, r.col0, r.row1, r.col1});
    }
  }
  auto tidy = [](auto& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  tidy(out.cells);
  tidy(out.spans);
  tidy(out.wides);
  return out;
}

void add_formula_to_graph(DependencyGraph& graph, const CellKey& formula, FormulaDeps deps) {
  remove_formula_from_graph(graph, formula);
  const ClassifiedDeps c = classify_dependencies(deps.ranges);
  for (const CellKey& cell : c.cells) graph.cell_dependents.insert(cell, formula);
  for (const ColumnSpan& s : c.spans) {
    const ColumnKey key{s.sheet, s.col};
    interval_index_add(graph.column_index[key], SpanEntry{s.row0, s.row1, formula});
    graph.dirty_columns.insert(key);
  }
  for (const WideSpan& w : c.wides) {
    interval_index_add(graph.wide_index[w.sheet],
                       WideEntry{w.row0, w.row1, w.col0, w.col1, formula});
    graph.dirty_sheets.insert(w.sheet);
  }
  if (deps.is_volatile) graph.volatile_cells.insert(formula);
  graph.precedents.assign(formula, std::move(deps));
}

void remove_formula_from_graph(DependencyGraph& graph, const CellKey& formula) {
  const std::optional<FormulaDeps> deps = graph.precedents.erase(formula);
  if (!deps) return;
  const ClassifiedDeps c = classify_dependencies(deps->ranges);
  for (const CellKey& cell : c.cells) graph.cell_dependents.erase(cell, formula);
  for (const ColumnSpan& s : c.spans) {
    const ColumnKey key{s.sheet, s.col};
    auto it = graph.column_index.find(key);
    if (it == graph.column_index.end()) continue;
    interval_index_remove(it->second, SpanEntry{s.row0, s.row1, formula});
    graph.dirty_columns.insert(key);
  }
  for (const WideSpan& w : c.wides) {
    auto it = graph.wide_index.find(w.sheet);
    if (it == graph.wide_index.end()) continue;
    interval_index_remove(it->second, WideEntry{w.row0, w.row1, w.col0, w.col1, formula});
    graph.dirty_sheets.insert(w.sheet);
  }
  graph.volatile_cells.erase(formula);
}

void compact_range_indexes(DependencyGraph& graph) {
  graph.precedents.consolidate_if_large();
  graph.cell_dependents.consolidate_if_large();
  auto columns = std::move(graph.dirty_columns);
  graph.dirty_columns.clear();
  for (const ColumnKey& key : columns) {
    auto it = graph.column_index.find(key);
    if (it == graph.column_index.end()) continue;
    if (interval_index_compact(it->second) == CompactOutcome::Dropped) graph.column_index.erase(it);
  }
  auto sheets = std::move(graph.dirty_sheets);
  graph.dirty_sheets.clear();
  for (std::uint64_t sheet : sheets) {
    auto it = graph.wide_index.find(sheet);
    if (it == graph.wide_index.end()) continue;
    if (interval_index_compact(it->second) == CompactOutcome::Dropped) graph.wide_index.erase(it);
  }
}

// ---- Queries ----

void direct_dependents(const DependencyGraph& graph, std::uint64_t sheet, std::uint32_t row,
                       std::uint32_t col, std::vector<CellKey>& out) {
  graph.cell_dependents.append_readers(CellKey{sheet, row, col}, out);
  if (auto it = graph.column_index.find(ColumnKey{sheet, col}); it != graph.column_index.end())
    interval_query(it->second, row, row, [&](const SpanEntry& e) { out.push_back(e.formula); });
  if (auto it = graph.wide_index.find(sheet); it != graph.wide_index.end())
    interval_query(it->second, row, row, [&](const WideEntry& e) {
      if (e.col0 <= col && col <= e.col1) out.push_back(e.formula);
    });
}

namespace {

// Walks the static part of an index for one row with the closure's flags: a slot is finished
// when every entry under it was reported or can never be reported in this closure, and is not
// entered again. `accept` decides per entry whether it reads the queried cell at all.
template <class Entry, class Accept, class Report>
void walk_once(const IntervalIndex<Entry>& index, std::uint32_t row,
               std::vector<std::uint8_t>& flags, Accept&& accept, Report&& report) {
  if (index.entries.empty()) return;
  const std::size_t d = detail::entries_reaching(index.entries, row);
  if (d == 0) return;
  if (flags.size() != index.max_end.size()) flags.assign(index.max_end.size(), 0);
  const std::size_t slots = index.max_end.size();
  // The tree is at most 64 levels deep, so the recursion is bounded whatever the input.
  auto walk = [&](auto&& self, std::size_t slot, std::size_t lo, std::size_t hi) -> bool {
    if (slot >= flags.size() || flags[slot]) return true;
    if (lo >= d || slot >= slots || index.max_end[slot] < row) return false;
    bool finished;
    if (hi - lo == 1) {
      if (lo >= index.entries.size() || lo >= index.deleted.size()) {
        finished = false;
      } else if (index.deleted[lo]) {
        finished = true;
      } else if (index.entries[lo].row1 >= row && accept(index.entries[lo])) {
        report(index.entries[lo]);
        finished = true;
      } else {
        finished = false;
      }
    } else {
      const std::size_t mid = lo + (hi - lo) / 2;
      const bool left = self(self, 2 * slot, lo, mid);
      const bool right = self(self, 2 * slot + 1, mid, hi);
      finished = left && right;
    }
    if (finished) flags[slot] = 1;
    return finished;
  };
  walk(walk, 1, 0, slots / 2);
}

}  // namespace

void dependents_of_cell_once(const DependencyGraph& graph, std::uint64_t sheet, std::uint32_t row,
                             std::uint32_t col, DependentsMemo& memo, std::vector<CellKey>& out) {
  graph.cell_dependents.append_readers(CellKey{sheet, row, col}, out);
  if (auto it = graph.column_index.find(ColumnKey{sheet, col}); it != graph.column_index.end()) {
    const auto& index = it->second;
    for (const SpanEntry& e : index.pending)
      if (e.row0 <= row && e.row1 >= row) out.push_back(e.formula);
    if (!index.entries.empty() && detail::entries_reaching(index.entries, row) > 0)
      walk_once(
          index, row, memo.columns[ColumnKey{sheet, col}], [](const SpanEntry&) { return true; },
          [&](const SpanEntry& e) { out.push_back(e.formula); });
  }
  if (auto it = graph.wide_index.find(sheet); it != graph.wide_index.end()) {
    const auto& index = it->second;
    auto reads_col = [col](const WideEntry& e) { return e.col0 <= col && col <= e.col1; };
    for (const WideEntry& e : index.pending)
      if (e.row0 <= row && e.row1 >= row && reads_col(e)) out.push_back(e.formula);
    if (!index.entries.empty() && detail::entries_reaching(index.entries, row) > 0)
      walk_once(index, row, memo.sheets[sheet], reads_col,
                [&](const WideEntry& e) { out.push_back(e.formula); });
  }
}

void dependents_of_range(const DependencyGraph& graph, std::uint64_t sheet,
                         const core::RangeRef& rect, std::vector<CellKey>& out) {
  const std::uint32_t row0 = rect.start.row, col0 = rect.start.col;
  const std::uint32_t row1 = rect.end.row, col1 = rect.end.col;
  const std::uint64_t rows = row1 < row0 ? 0 : std::uint64_t{row1} - row0 + 1;
  const std::uint64_t cols = col1 < col0 ? 0 : std::uint64_t{col1} - col0 + 1;

  std::uint64_t cells = 0;
  if (__builtin_mul_overflow(rows, cols, &cells)) cells = UINT64_MAX;  // 2^32 × 2^32 at most
  if (cells > kMaxRangeCellLookups) {
    // One walk over the read cells of the rows; the matches come in row-major order, as lookups
    // would give them.
    std::vector<CellKey> hits;
    graph.cell_dependents.cells_in(sheet, row0, row1, col0, col1, hits);
    for (const CellKey& key : hits) graph.cell_dependents.append_readers(key, out);
  } else if (cells > 0) {
    for (std::uint32_t r = row0;; ++r) {
      for (std::uint32_t c = col0;; ++c) {
        graph.cell_dependents.append_readers(CellKey{sheet, r, c}, out);
        if (c == col1) break;
      }
      if (r == row1) break;
    }
  }

  if (col0 <= col1) {
    auto query = [&](const IntervalIndex<SpanEntry>& index) {
      interval_query(index, row0, row1, [&](const SpanEntry& e) { out.push_back(e.formula); });
    };
    if (graph.column_index.size() < cols) {
      std::vector<std::uint32_t> found;
      for (const auto& [key, index] : graph.column_index)
        if (key.sheet == sheet && col0 <= key.col && key.col <= col1) found.push_back(key.col);
      std::sort(found.begin(), found.end());
      for (std::uint32_t c : found) query(graph.column_index.find(ColumnKey{sheet, c})->second);
    } else {
      for (std::uint32_t c = col0;; ++c) {
        if (auto it = graph.column_index.find(ColumnKey{sheet, c}); it != graph.column_index.end())
          query(it->second);
        if (c == col1) break;
      }
    }
  }

  if (auto it = graph.wide_index.find(sheet); it != graph.wide_index.end())
    interval_query(it->second, row0, row1, [&](const WideEntry& e) {
      if (e.col0 <= col1 && e.col1 >= col0) out.push_back(e.formula);
    });
}

std::vector<RangeDep> direct_precedents(const DependencyGraph& graph, const CellKey& formula) {
  const std::optional<FormulaReads> reads = graph.precedents.find(formula);
  if (!reads) return {};
  return {reads->ranges.begin(), reads->ranges.end()};
}

std::size_t dependency_graph_heap_bytes(const DependencyGraph& graph) {
  std::size_t bytes = graph.precedents.heap_bytes() + graph.cell_dependents.heap_bytes() +
                      graph.volatile_cells.heap_bytes();
  auto index_bytes = [](const auto& index) {
    using Entry = typename std::decay_t<decltype(index.entries)>::value_type;
    return index.entries.capacity() * sizeof(Entry) + index.deleted.capacity() +
           index.max_end.capacity() * sizeof(std::uint32_t) +
           index.pending.size() * (sizeof(Entry) + 4 * sizeof(void*));
  };
  for (const auto& [key, index] : graph.column_index)
    bytes += sizeof(key) + sizeof(index) + index_bytes(index);
  for (const auto& [key, index] : graph.wide_index)
    bytes += sizeof(key) + sizeof(index) + index_bytes(index);
  return bytes;
}

}  // namespace tabulorix::calc
