// Building the whole dependency graph of a workbook, with its circular-reference list.
#include "tabulorix/calc/recalc/dependency_graph.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/detail/prefetch.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {
namespace {

bool has_error(const core::Value& v, core::ErrorKind kind) {
  return v.is_error() && v.as_error() == kind;
}

// Splits a hash table's slots into runs of neighbouring slots. Abseil places a key near slot
// (hash >> 7) ^ salt, masked by the capacity, with a salt fixed per table; keys whose masked
// (hash >> 7) share their top bits therefore land in one run of the table, whatever the salt.
// Should the placement ever change, inserting run by run stays correct, only less local.
class SlotRuns {
 public:
  // Runs of at least this many slots; at most 2^kMaxRunBits runs.
  static constexpr unsigned kMinRunBits = 11;
  static constexpr unsigned kMaxRunBits = 9;

  explicit SlotRuns(std::size_t capacity) : mask_(capacity) {
    const unsigned bits = static_cast<unsigned>(std::bit_width(capacity));
    const unsigned run_bits = bits > kMinRunBits ? std::min(bits - kMinRunBits, kMaxRunBits) : 0;
    shift_ = bits - run_bits;
    count_ = std::size_t{1} << run_bits;
  }
  std::size_t count() const noexcept { return count_; }
  std::size_t of(const CellKey& key) const noexcept {
    return ((WordHash{}(key) >> 7) & mask_) >> shift_;
  }

 private:
  std::size_t mask_;
  unsigned shift_ = 0;
  std::size_t count_ = 1;
};

// Collects every formula of a workbook, then fills the maps and builds each interval index once.
// The result is what adding every formula and compacting gives, without growing large pending
// sets on the way.
//
// The two big maps are far larger than the caches and the address translation buffers, so
// inserting in walk order waits for memory on nearly every key. Formulas and one-cell reads are
// therefore sorted by the run of slots they will occupy while the sheets are walked, and inserted
// run by run: each run's slots stay cached while it is filled.
class GraphBuilder {
 public:
  GraphBuilder(DependencyGraph& graph, std::size_t formulas, std::vector<CellKey>* registered)
      : graph_(graph), registered_(registered) {
    graph_.precedents.reserve(formulas);
    // Most formulas read about one cell of their own; a wrong guess is corrected in finish().
    graph_.cell_dependents.reserve(formulas);
    if (registered_) registered_->reserve(formulas);
    formula_runs_ = SlotRuns(graph_.precedents.capacity());
    read_runs_ = SlotRuns(graph_.cell_dependents.capacity());
    formulas_.resize(formula_runs_.count());
    reads_.resize(read_runs_.count());
    // Keys spread evenly over the runs; a little headroom spares nearly every run a regrowth.
    // Reads are guessed at two per formula: pages reserved but never written cost nothing.
    auto per_run = [](std::size_t items, std::size_t runs) {
      const std::size_t mean = items / runs;
      return mean + mean / 8 + 16;
    };
    for (auto& run : formulas_) run.reserve(per_run(formulas, formulas_.size()));
    for (auto& run : reads_) run.reserve(per_run(2 * formulas, reads_.size()));
  }

  // Duplicate reads collapse as classify_dependencies would: readers are a set, and index entries
  // are made unique when each index is built.
  void add(const CellKey& key, FormulaDeps deps) {
    if (registered_) registered_->push_back(key);
    for (const RangeDep& r : deps.ranges) {
      if (r.row0 == r.row1 && r.col0 == r.col1) {
        const CellKey cell{r.sheet, r.row0, r.col0};
        reads_[read_runs_.of(cell)].push_back(Read{cell, key});
      } else if ((r.col1 < r.col0 ? 0 : r.col1 - r.col0) < kMaxSpanColumns) {
        for (std::uint32_t c = r.col0; c <= r.col1; ++c) {
          spans_[ColumnKey{r.sheet, c}].push_back(SpanEntry{r.row0, r.row1, key});
          if (c == r.col1) break;
        }
      } else {
        wides_[r.sheet].push_back(WideEntry{r.row0, r.row1, r.col0, r.col1, key});
      }
    }
    if (deps.is_volatile) volatile_.push_back(key);
    auto& run = formulas_[formula_runs_.of(key)];
    run.emplace_back();
    run.back().key = key;
    // An empty list is not moved: its inline storage was never written, and g++ warns about it.
    if (!deps.ranges.empty()) run.back().deps.ranges = std::move(deps.ranges);
    run.back().deps.is_volatile = deps.is_volatile;
  }

  void finish() {
    for (auto& run : formulas_) {
      for (Formula& f : run) graph_.precedents.insert_or_assign(f.key, std::move(f.deps));
      std::vector<Formula>().swap(run);  // give the memory back as the maps fill
    }
    for (auto& run : reads_) {
      for (const Read& r : run) graph_.cell_dependents[r.cell].insert(r.reader);
      std::vector<Read>().swap(run);
    }
    // Volatile formulas are few in most workbooks, but a workbook may consist of little else.
    auto& vol = graph_.volatile_cells;
    vol.reserve(volatile_.size());
    const SlotRuns vol_runs(vol.capacity());
    std::vector<std::size_t> starts(vol_runs.count() + 1, 0);
    for (const CellKey& k : volatile_) ++starts[vol_runs.of(k) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<CellKey> by_run(volatile_.size());
    for (const CellKey& k : volatile_) by_run[starts[vol_runs.of(k)]++] = k;
    std::vector<CellKey>().swap(volatile_);
    vol.insert(by_run.begin(), by_run.end());
    std::vector<CellKey>().swap(by_run);

    // The reservation guessed one read cell per formula; give back what a smaller table saves.
    auto& cells = graph_.cell_dependents;
    if (cells.size() < cells.capacity() * 7 / 16) cells.rehash(0);
    for (auto& [key, entries] : spans_) fill(graph_.column_index[key], std::move(entries));
    for (auto& [sheet, entries] : wides_) fill(graph_.wide_index[sheet], std::move(entries));
  }

 private:
  struct Formula {
    CellKey key;
    FormulaDeps deps;
  };
  struct Read {
    CellKey cell;
    CellKey reader;
  };

  template <class Entry>
  static void fill(IntervalIndex<Entry>& index, std::vector<Entry> entries) {
    // Entries arrive in walk order, which often is already sorted (one range shape per column).
    if (!std::is_sorted(entries.begin(), entries.end()))
      std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    if (entries.size() > kMaxPendingEntries)
      interval_index_set_static(index, std::move(entries));
    else
      index.pending.insert(entries.begin(), entries.end());
  }

  DependencyGraph& graph_;
  std::vector<CellKey>* registered_;
  SlotRuns formula_runs_{0};
  SlotRuns read_runs_{0};
  std::vector<std::vector<Formula>> formulas_;  // per run of `precedents`, in walk order
  std::vector<std::vector<Read>> reads_;        // per run of `cell_dependents`, in walk order
  std::vector<CellKey> volatile_;               // in walk order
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
    return sizes[component[i]] >= 2 ||
           std::binary_search(edges[i].begin(), edges[i].end(), i);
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
                              FunctionKnownTest known, std::vector<CellKey>* registered) {
  state.graph = DependencyGraph{};
  state.spill_error_cells.clear();
  state.graph_sheet_ids.clear();
  if (registered) registered->clear();
  // The formula and Python cells, in walk order: their count sizes the largest maps once, and
  // knowing the next cells lets their formula trees be loaded while earlier ones are analysed.
  struct Visit {
    CellKey key;
    const model::Cell* cell;
  };
  std::vector<Visit> visits;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const model::Sheet& sheet = *workbook.sheets[s];
    state.graph_sheet_ids.push_back(sheet.id);
    model::cell_store_for_each(
        sheet.cells, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if (has_error(cell.value, core::ErrorKind::Spill))
            state.spill_error_cells[{s, row}].insert(col);
          if (cell.formula || cell.py) visits.push_back({CellKey{s, row, col}, &cell});
        });
  }
  GraphBuilder builder(state.graph, visits.size(), registered);
  std::vector<CellKey> candidates;

  // Each step ahead needs the one before it in cache: the cell, its formula record, the tree's
  // root, the root's children.
  constexpr std::size_t kStep = 8;
  auto prefetch = [&](std::size_t i) {
    if (i + 4 * kStep < visits.size()) __builtin_prefetch(visits[i + 4 * kStep].cell);
    if (i + 3 * kStep < visits.size())
      if (const auto& f = visits[i + 3 * kStep].cell->formula) __builtin_prefetch(f.get());
    if (i + 2 * kStep < visits.size())
      if (const auto& f = visits[i + 2 * kStep].cell->formula; f && f->tree)
        __builtin_prefetch(f->tree.get());
    if (i + kStep < visits.size())
      if (const auto& f = visits[i + kStep].cell->formula; f && f->tree) {
        unsigned budget = 4;
        detail::prefetch_tree_level(*f->tree, 1, budget);
      }
  };
  for (std::size_t i = 0; i < visits.size(); ++i) {
    prefetch(i);
    const CellKey& key = visits[i].key;
    const model::Cell& cell = *visits[i].cell;
    if (cell.formula) {
      if (auto deps = formula_dependencies(*cell.formula, workbook, key.sheet, known)) {
        builder.add(key, std::move(*deps));
        if (has_error(cell.value, core::ErrorKind::Circ)) candidates.push_back(key);
        continue;
      }
    }
    // Python cells are known formula cells that no dependency re-evaluates.
    if (cell.py) builder.add(key, FormulaDeps{});
  }
  std::vector<Visit>().swap(visits);
  builder.finish();

  if (workbook.calc.iterative || candidates.empty()) {
    state.circular_cells.clear();
    return;
  }
  state.circular_cells = circular_representatives(state.graph, candidates, state.circular_cells);
}

void rebuild_dependency_graph(RecalcState& state, const model::Workbook& workbook,
                              FunctionKnownTest known) {
  rebuild_dependency_graph(state, workbook, known, nullptr);
}

bool graph_matches_workbook(const RecalcState& state, const model::Workbook& workbook) noexcept {
  if (state.graph_sheet_ids.size() != workbook.sheets.size()) return false;
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
    if (state.graph_sheet_ids[i] != workbook.sheets[i]->id) return false;
  return true;
}

}  // namespace tabulorix::calc
