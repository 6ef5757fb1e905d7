// Registering, removing and querying formula cells in the DependencyGraph, and compacting its
// interval indexes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/dependency_graph.h"

namespace tabulorix::calc {

// ---- CellReaders ----

// Two keys and a tag: a read cell's map slot stays small, and one or two readers need no heap.
static_assert(sizeof(CellReaders) == 2 * sizeof(CellKey) + 8);

CellReaders::CellReaders(const CellReaders& other) : keys_{} {
  switch (other.mode_) {
    case Mode::kInline:
      for (std::uint32_t i = 0; i < other.count_; ++i) keys_[i] = other.keys_[i];
      break;
    case Mode::kList:
      list_ = new std::vector<CellKey>(*other.list_);
      break;
    case Mode::kSet:
      set_ = new Set(*other.set_);
      break;
  }
  count_ = other.count_;
  mode_ = other.mode_;
}

CellReaders& CellReaders::operator=(const CellReaders& other) {
  if (this != &other) *this = CellReaders(other);
  return *this;
}

CellReaders::CellReaders(CellReaders&& other) noexcept : keys_{} {
  *this = std::move(other);
}

CellReaders& CellReaders::operator=(CellReaders&& other) noexcept {
  if (this == &other) return *this;
  release();
  // Every mode's payload is plain bytes (keys or one owning pointer), so it moves as a copy.
  if (other.mode_ == Mode::kInline) {
    for (std::uint32_t i = 0; i < other.count_; ++i) keys_[i] = other.keys_[i];
  } else if (other.mode_ == Mode::kList) {
    list_ = other.list_;
  } else {
    set_ = other.set_;
  }
  count_ = other.count_;
  mode_ = other.mode_;
  other.mode_ = Mode::kInline;
  other.count_ = 0;
  return *this;
}

CellReaders::~CellReaders() { release(); }

void CellReaders::release() noexcept {
  if (mode_ == Mode::kList) delete list_;
  if (mode_ == Mode::kSet) delete set_;
  mode_ = Mode::kInline;
  count_ = 0;
}

std::size_t CellReaders::size() const noexcept {
  switch (mode_) {
    case Mode::kInline:
      return count_;
    case Mode::kList:
      return list_->size();
    case Mode::kSet:
      break;
  }
  return set_->size();
}

void CellReaders::insert(const CellKey& formula) {
  if (mode_ == Mode::kInline) {
    CellKey* end = keys_ + count_;
    CellKey* it = std::lower_bound(keys_, end, formula);
    if (it != end && *it == formula) return;
    if (count_ < kInlineCount) {
      std::copy_backward(it, end, end + 1);
      *it = formula;
      ++count_;
      return;
    }
    auto* list = new std::vector<CellKey>();
    list->reserve(kInlineCount + 1);
    list->insert(list->end(), keys_, it);
    list->push_back(formula);
    list->insert(list->end(), it, end);
    list_ = list;
    mode_ = Mode::kList;
    count_ = 0;
    return;
  }
  if (mode_ == Mode::kList) {
    auto it = std::lower_bound(list_->begin(), list_->end(), formula);
    if (it != list_->end() && *it == formula) return;
    if (list_->size() < kListLimit) {
      list_->insert(it, formula);
      return;
    }
    auto* set = new Set(list_->begin(), list_->end());
    set->insert(formula);
    delete list_;
    set_ = set;
    mode_ = Mode::kSet;
    return;
  }
  set_->insert(formula);
}

bool CellReaders::erase(const CellKey& formula) {
  if (mode_ == Mode::kSet) return set_->erase(formula) > 0;
  if (mode_ == Mode::kList) {
    auto it = std::lower_bound(list_->begin(), list_->end(), formula);
    if (it == list_->end() || !(*it == formula)) return false;
    list_->erase(it);
    return true;
  }
  CellKey* end = keys_ + count_;
  CellKey* it = std::lower_bound(keys_, end, formula);
  if (it == end || !(*it == formula)) return false;
  std::copy(it + 1, end, it);
  --count_;
  return true;
}

void CellReaders::append_to(std::vector<CellKey>& out) const {
  if (mode_ == Mode::kInline) {
    out.insert(out.end(), keys_, keys_ + count_);
    return;
  }
  if (mode_ == Mode::kList) {
    out.insert(out.end(), list_->begin(), list_->end());
    return;
  }
  // The hash set's own order depends on the process; readers come out sorted instead.
  const std::size_t start = out.size();
  out.insert(out.end(), set_->begin(), set_->end());
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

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
  for (const CellKey& cell : c.cells) graph.cell_dependents[cell].insert(formula);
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
  graph.precedents.insert_or_assign(formula, std::move(deps));
}

void remove_formula_from_graph(DependencyGraph& graph, const CellKey& formula) {
  auto found = graph.precedents.find(formula);
  if (found == graph.precedents.end()) return;
  const FormulaDeps deps = std::move(found->second);
  graph.precedents.erase(found);
  const ClassifiedDeps c = classify_dependencies(deps.ranges);
  for (const CellKey& cell : c.cells) {
    auto it = graph.cell_dependents.find(cell);
    if (it == graph.cell_dependents.end()) continue;
    it->second.erase(formula);
    if (it->second.empty()) graph.cell_dependents.erase(it);
  }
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
  auto columns = std::move(graph.dirty_columns);
  graph.dirty_columns.clear();
  for (const ColumnKey& key : columns) {
    auto it = graph.column_index.find(key);
    if (it == graph.column_index.end()) continue;
    if (interval_index_compact(it->second) == CompactOutcome::Dropped)
      graph.column_index.erase(it);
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
  if (auto it = graph.cell_dependents.find(CellKey{sheet, row, col});
      it != graph.cell_dependents.end())
    it->second.append_to(out);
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
void walk_once(const IntervalIndex<Entry>& index, std::uint32_t row, std::vector<std::uint8_t>& flags,
               Accept&& accept, Report&& report) {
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
  if (auto it = graph.cell_dependents.find(CellKey{sheet, row, col});
      it != graph.cell_dependents.end())
    it->second.append_to(out);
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
    // One scan of every read cell; the matches are visited in row-major order, as lookups would.
    std::vector<CellKey> hits;
    for (const auto& [key, readers] : graph.cell_dependents)
      if (key.sheet == sheet && row0 <= key.row && key.row <= row1 && col0 <= key.col &&
          key.col <= col1)
        hits.push_back(key);
    std::sort(hits.begin(), hits.end());
    for (const CellKey& key : hits) graph.cell_dependents.find(key)->second.append_to(out);
  } else if (cells > 0) {
    for (std::uint32_t r = row0;; ++r) {
      for (std::uint32_t c = col0;; ++c) {
        if (auto it = graph.cell_dependents.find(CellKey{sheet, r, c});
            it != graph.cell_dependents.end())
          it->second.append_to(out);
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
  auto it = graph.precedents.find(formula);
  if (it == graph.precedents.end()) return {};
  return {it->second.ranges.begin(), it->second.ranges.end()};
}

}  // namespace tabulorix::calc
