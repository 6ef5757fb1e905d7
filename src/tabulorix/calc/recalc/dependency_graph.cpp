// Building the whole dependency graph of a workbook, with its circular-reference list.
#include "tabulorix/calc/recalc/dependency_graph.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {
namespace {

bool has_error(const core::Value& v, core::ErrorKind kind) {
  return v.is_error() && v.as_error() == kind;
}

// Collects every formula of a workbook in walk order, then builds each index in one step: the
// formula table grows by appending (the walk is in ascending key order), the single-cell reads
// are grouped by cell in one sort, and each interval index gets its static part once. The result
// answers every query as adding every formula and compacting would.
class GraphBuilder {
 public:
  // `stored`: the workbook's stored cells, a bound on its formulas; the formula table gives back
  // the surplus when finished.
  GraphBuilder(DependencyGraph& graph, std::size_t stored) : graph_(graph) {
    graph_.precedents.reserve(stored);
    // Most formulas read about one cell of their own; a wrong guess costs a regrowth.
    reads_.reserve(stored);
  }

  // Duplicate reads collapse as classify_dependencies would: readers are a set, and index entries
  // are made unique when each index is built.
  void add(const CellKey& key, std::span<const RangeDep> ranges, bool is_volatile) {
    graph_.precedents.append_sorted(key, ranges, is_volatile);
    for (const RangeDep& r : ranges) {
      if (r.row0 == r.row1 && r.col0 == r.col1) {
        reads_.push_back(CellRead{CellKey{r.sheet, r.row0, r.col0}, key});
      } else if ((r.col1 < r.col0 ? 0 : r.col1 - r.col0) < kMaxSpanColumns) {
        for (std::uint32_t c = r.col0; c <= r.col1; ++c) {
          spans_[ColumnKey{r.sheet, c}].push_back(SpanEntry{r.row0, r.row1, key});
          if (c == r.col1) break;
        }
      } else {
        wides_[r.sheet].push_back(WideEntry{r.row0, r.row1, r.col0, r.col1, key});
      }
    }
    if (is_volatile) graph_.volatile_cells.push_back_largest(key);
  }

  void finish() {
    graph_.precedents.trim();
    graph_.cell_dependents.build(std::move(reads_));
    for (auto& [key, entries] : spans_) fill(graph_.column_index[key], std::move(entries));
    for (auto& [sheet, entries] : wides_) fill(graph_.wide_index[sheet], std::move(entries));
  }

 private:
  template <class Entry>
  static void fill(IntervalIndex<Entry>& index, std::vector<Entry> entries) {
    // Entries arrive in walk order, which often is already sorted (one range shape per column).
    if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    if (entries.size() > kMaxPendingEntries)
      interval_index_set_static(index, std::move(entries));
    else
      index.pending.insert(entries.begin(), entries.end());
  }

  DependencyGraph& graph_;
  std::vector<CellRead> reads_;  // in walk order, so ascending by reader
  base::FlatMap<ColumnKey, std::vector<SpanEntry>, ColumnKeyHash> spans_;
  base::FlatMap<std::uint64_t, std::vector<WideEntry>, WordHash> wides_;
};

// Strongly connected components by Tarjan's algorithm with an explicit stack; roots in number
// order, components numbered in completion order. Returns each node's component.
std::vector<std::uint32_t> strong_components(const std::vector<std::vector<std::uint32_t>>& edges) {
  constexpr std::uint32_t kUnvisited = std::numeric_limits<std::uint32_t>::max();
  const std::size_t n = edges.size();
  std::vector<std::uint32_t> index(n, kUnvisited), low(n, 0), component(n, kUnvisited);
  std::vector<std::uint8_t> on_stack(n, 0);
  std::vector<std::uint32_t> members;
  struct Call {
    std::uint32_t node;
    std::size_t next_edge;
  };
  std::vector<Call> calls;
  std::uint32_t counter = 0;
  std::uint32_t components = 0;
  auto enter = [&](std::uint32_t v) {
    index[v] = low[v] = counter++;
    members.push_back(v);
    on_stack[v] = 1;
    calls.push_back({v, 0});
  };
  for (std::uint32_t root = 0; root < n; ++root) {
    if (index[root] != kUnvisited) continue;
    enter(root);
    while (!calls.empty()) {
      Call& call = calls.back();
      const std::uint32_t v = call.node;
      if (call.next_edge < edges[v].size()) {
        const std::uint32_t w = edges[v][call.next_edge++];
        if (index[w] == kUnvisited)
          enter(w);
        else if (on_stack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      calls.pop_back();
      if (low[v] == index[v]) {
        std::uint32_t w;
        do {
          w = members.back();
          members.pop_back();
          on_stack[w] = 0;
          component[w] = components;
        } while (w != v);
        ++components;
      }
      if (!calls.empty()) low[calls.back().node] = std::min(low[calls.back().node], low[v]);
    }
  }
  return component;
}

// One representative per cycle among the cells showing #CIRC!; earlier representatives that are
// still part of their cycle (or volatile) keep their place.
std::vector<CellKey> circular_representatives(const DependencyGraph& graph,
                                              const std::vector<CellKey>& candidates,
                                              const std::vector<CellKey>& old_list) {
  const std::size_t n = candidates.size();
  base::FlatMap<CellKey, std::uint32_t, WordHash> number;
  number.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) number.emplace(candidates[i], i);

  std::vector<std::vector<std::uint32_t>> edges(n);
  std::vector<CellKey> readers;
  for (std::uint32_t i = 0; i < n; ++i) {
    readers.clear();
    const CellKey& k = candidates[i];
    direct_dependents(graph, k.sheet, k.row, k.col, readers);
    for (const CellKey& r : readers)
      if (auto it = number.find(r); it != number.end()) edges[i].push_back(it->second);
    std::sort(edges[i].begin(), edges[i].end());
    edges[i].erase(std::unique(edges[i].begin(), edges[i].end()), edges[i].end());
  }

  const std::vector<std::uint32_t> component = strong_components(edges);
  std::vector<std::uint32_t> sizes(n, 0);
  for (std::uint32_t c : component) ++sizes[c];
  auto in_cycle = [&](std::uint32_t i) {
    return sizes[component[i]] >= 2 || std::binary_search(edges[i].begin(), edges[i].end(), i);
  };

  std::vector<std::uint8_t> represented(n, 0);
  std::vector<CellKey> out;
  for (const CellKey& k : old_list) {
    auto it = number.find(k);
    if (it == number.end()) continue;
    if (!in_cycle(it->second) && !graph.volatile_cells.contains(k)) continue;
    out.push_back(k);
    represented[component[it->second]] = 1;
  }
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return candidates[a] < candidates[b]; });
  for (std::uint32_t i : order) {
    if (!in_cycle(i) || represented[component[i]]) continue;
    out.push_back(candidates[i]);
    represented[component[i]] = 1;
  }
  return out;
}

}  // namespace

void rebuild_dependency_graph(RecalcState& state, const model::Workbook& workbook,
                              FunctionKnownTest known, RegisteredCells* registered) {
  state.graph = DependencyGraph{};
  state.spill_error_cells.clear();
  state.graph_sheet_ids.clear();
  std::size_t stored = 0;
  for (const auto& sheet : workbook.sheets) stored += static_cast<std::size_t>(sheet->cells.len);
  GraphBuilder builder(state.graph, stored);
  if (registered) {
    // The stored cells bound the formulas; room never written costs no memory.
    registered->keys.clear();
    registered->trees.clear();
    registered->keys.reserve(stored);
    registered->trees.reserve(stored);
  }

  std::vector<CellKey> candidates;
  // Cells of a shared formula (filled down, or read from a file's shared formulas) hold one
  // record: on one sheet they read the same ranges, so the analysis runs once per run of them.
  const model::CellFormula* analysed = nullptr;
  std::uint64_t analysed_sheet = 0;
  std::optional<FormulaDeps> deps;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const model::Sheet& sheet = *workbook.sheets[s];
    state.graph_sheet_ids.push_back(sheet.id);
    model::cell_store_for_each(
        sheet.cells, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if (has_error(cell.value, core::ErrorKind::Spill))
            state.spill_error_cells[{s, row}].insert(col);
          const CellKey key{s, row, col};
          bool added = false;
          if (cell.formula) {
            if (cell.formula.get() != analysed || s != analysed_sheet) {
              analysed = cell.formula.get();
              analysed_sheet = s;
              deps = formula_dependencies(*cell.formula, workbook, s, known);
            }
            if (deps) {
              builder.add(key, {deps->ranges.data(), deps->ranges.size()}, deps->is_volatile);
              if (has_error(cell.value, core::ErrorKind::Circ)) candidates.push_back(key);
              added = true;
            }
          }
          // Python cells are known formula cells that no dependency re-evaluates.
          if (!added && cell.py) {
            builder.add(key, {}, false);
            added = true;
          }
          if (added && registered) {
            registered->keys.push_back(key);
            const bool plain = cell.formula && !cell.formula->array && !cell.py;
            registered->trees.push_back(plain ? cell.formula->tree.get() : nullptr);
          }
        });
  }
  builder.finish();

  if (workbook.calc.iterative || candidates.empty()) {
    state.circular_cells.clear();
    return;
  }
  state.circular_cells = circular_representatives(state.graph, candidates, state.circular_cells);
}

void rebuild_dependency_graph(RecalcState& state, const model::Workbook& workbook,
                              FunctionKnownTest known) {
  rebuild_dependency_graph(state, workbook, known, static_cast<RegisteredCells*>(nullptr));
}

bool graph_matches_workbook(const RecalcState& state, const model::Workbook& workbook) noexcept {
  if (state.graph_sheet_ids.size() != workbook.sheets.size()) return false;
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
    if (state.graph_sheet_ids[i] != workbook.sheets[i]->id) return false;
  return true;
}

}  // namespace tabulorix::calc
