#pragma once
// IntervalIndex: finds the entries whose row interval [row0, row1] overlaps a given interval. A
// static part (sorted, duplicate-free, with deleted flags and a max-end tree) is rebuilt only at
// compaction; additions since then wait in a small ordered pending set that queries scan in full.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"

namespace tabulorix::calc {

// A range at most 64 columns wide, entered in the index of each column it covers.
struct SpanEntry {
  std::uint32_t row0 = 0;
  std::uint32_t row1 = 0;
  CellKey formula;
  friend constexpr auto operator<=>(const SpanEntry&, const SpanEntry&) = default;
};

// A range wider than 64 columns, entered once in its sheet's index.
struct WideEntry {
  std::uint32_t row0 = 0;
  std::uint32_t row1 = 0;
  std::uint32_t col0 = 0;
  std::uint32_t col1 = 0;
  CellKey formula;
  friend constexpr auto operator<=>(const WideEntry&, const WideEntry&) = default;
};

template <class Entry>
struct IntervalIndex {
  std::vector<Entry> entries;          // static part, ascending, no duplicates
  std::vector<std::uint8_t> deleted;   // 1 = removed since this index was last rebuilt
  std::vector<std::uint32_t> max_end;  // 2·J slots; slot J + i holds entries[i].row1; slot 0 unused
  std::uint64_t deleted_count = 0;
  std::set<Entry> pending;  // added since the last rebuild; small between compactions
};

// Pending entries beyond this make a compaction rebuild the static part.
inline constexpr std::size_t kMaxPendingEntries = 32;
// Deleted entries beyond max(this, half the static part) make a compaction rebuild it.
inline constexpr std::uint64_t kMinDeletedForRebuild = 32;

namespace detail {

// J = 2^L where L is the number of bits needed for n − 1 (J = 1 for n <= 1).
inline std::size_t tree_leaves(std::size_t n) noexcept {
  std::size_t j = 1;
  while (j < n) j <<= 1;
  return j;
}

// First static position whose row0 is above b: the number of entries that can reach row b.
template <class Entry>
std::size_t entries_reaching(const std::vector<Entry>& entries, std::uint32_t b) noexcept {
  return static_cast<std::size_t>(
      std::upper_bound(entries.begin(), entries.end(), b,
                       [](std::uint32_t v, const Entry& e) { return v < e.row0; }) -
      entries.begin());
}

}  // namespace detail

// Replaces the static part by `sorted` (ascending, duplicate-free), with clear flags and a new tree.
template <class Entry>
void interval_index_set_static(IntervalIndex<Entry>& index, std::vector<Entry> sorted) {
  const std::size_t n = sorted.size();
  index.entries = std::move(sorted);
  index.deleted.assign(n, 0);
  index.deleted_count = 0;
  index.max_end.clear();
  if (n == 0) return;
  const std::size_t j = detail::tree_leaves(n);
  index.max_end.assign(2 * j, 0);
  for (std::size_t i = 0; i < n; ++i) index.max_end[j + i] = index.entries[i].row1;
  for (std::size_t i = j - 1; i >= 1; --i)
    index.max_end[i] = std::max(index.max_end[2 * i], index.max_end[2 * i + 1]);
}

// Static entries with a clear flag, then pending, sorted and without duplicates; pending emptied.
template <class Entry>
void interval_index_rebuild(IntervalIndex<Entry>& index) {
  std::vector<Entry> all;
  all.reserve(index.entries.size() - static_cast<std::size_t>(index.deleted_count) +
              index.pending.size());
  for (std::size_t i = 0; i < index.entries.size(); ++i)
    if (i >= index.deleted.size() || !index.deleted[i]) all.push_back(index.entries[i]);
  all.insert(all.end(), index.pending.begin(), index.pending.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  index.pending.clear();
  interval_index_set_static(index, std::move(all));
}

// Makes the entry live: revives it in the static part, or adds it to pending.
template <class Entry>
void interval_index_add(IntervalIndex<Entry>& index, const Entry& e) {
  auto it = std::lower_bound(index.entries.begin(), index.entries.end(), e);
  if (it != index.entries.end() && *it == e) {
    const auto pos = static_cast<std::size_t>(it - index.entries.begin());
    if (index.deleted[pos]) {
      index.deleted[pos] = 0;
      --index.deleted_count;
    }
    return;
  }
  index.pending.insert(e);
}

// Makes the entry dead: flags it in the static part, or drops it from pending.
template <class Entry>
void interval_index_remove(IntervalIndex<Entry>& index, const Entry& e) {
  auto it = std::lower_bound(index.entries.begin(), index.entries.end(), e);
  if (it != index.entries.end() && *it == e) {
    const auto pos = static_cast<std::size_t>(it - index.entries.begin());
    if (!index.deleted[pos]) {
      index.deleted[pos] = 1;
      ++index.deleted_count;
    }
    return;
  }
  index.pending.erase(e);
}

enum class CompactOutcome : std::uint8_t { Kept, Rebuilt, Dropped };

// The compaction policy for one dirty index; Dropped means the caller removes it from its map.
template <class Entry>
CompactOutcome interval_index_compact(IntervalIndex<Entry>& index) {
  const std::uint64_t pending = index.pending.size();
  const std::uint64_t size = index.entries.size();
  const std::uint64_t dead = index.deleted_count;
  if (pending > kMaxPendingEntries || dead > std::max(kMinDeletedForRebuild, size / 2)) {
    interval_index_rebuild(index);
    return index.entries.empty() ? CompactOutcome::Dropped : CompactOutcome::Rebuilt;
  }
  if (dead < size) return CompactOutcome::Kept;
  return pending == 0 ? CompactOutcome::Dropped : CompactOutcome::Kept;
}

// Calls report(entry) for every live entry overlapping [a, b]: pending in order, then the static
// part in ascending order.
template <class Entry, class Report>
void interval_query(const IntervalIndex<Entry>& index, std::uint32_t a, std::uint32_t b,
                    Report&& report) {
  for (const Entry& e : index.pending)
    if (e.row0 <= b && e.row1 >= a) report(e);
  if (index.entries.empty()) return;
  const std::size_t d = detail::entries_reaching(index.entries, b);
  if (d == 0) return;
  const std::size_t slots = index.max_end.size();
  const std::size_t leaves = slots / 2;
  struct Frame {
    std::size_t slot, lo, hi;
  };
  // Depth is log2 of the static size, so a fixed stack suffices; right halves are pushed first so
  // that entries come out in ascending order.
  Frame stack[2 * 64 + 2];
  std::size_t top = 0;
  stack[top++] = {1, 0, leaves};
  while (top > 0) {
    const Frame f = stack[--top];
    if (f.lo >= d || f.slot >= slots) continue;
    if (index.max_end[f.slot] < a) continue;
    if (f.hi - f.lo == 1) {
      if (f.lo < index.entries.size() && f.lo < index.deleted.size() && !index.deleted[f.lo] &&
          index.entries[f.lo].row1 >= a)
        report(index.entries[f.lo]);
      continue;
    }
    const std::size_t mid = f.lo + (f.hi - f.lo) / 2;
    if (mid < d) stack[top++] = {2 * f.slot + 1, mid, f.hi};
    stack[top++] = {2 * f.slot, f.lo, mid};
  }
}

}  // namespace tabulorix::calc
