#pragma once
// An ordered map kept as sorted runs of at most kRun entries, shared between copies. Copying the
// map copies one pointer; the first write after a copy copies the list of runs (a key and a
// pointer per run) and the one run it changes, never the entries of the others, so sheet versions
// can share large row records and spill maps. Iterators, pointers and references into the map are
// valid only until the next write (unlike a node map's).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "base/arc.h"

namespace tabulorix::model {

template <class K, class V, std::uint32_t kRun = 128>
class ChunkedMap {
  static_assert(kRun >= 4);

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;

 private:
  struct Run {
    std::vector<value_type> items;  // ascending by key, never empty once in a map
  };
  struct Slot {
    K first;  // the run's first key
    base::Arc<Run> run;
  };
  struct Runs {
    std::vector<Slot> slots;  // ascending
    std::size_t size = 0;
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = ChunkedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const noexcept { return items()[off_]; }
    pointer operator->() const noexcept { return &items()[off_]; }
    const_iterator& operator++() noexcept {
      if (++off_ == items().size()) {
        ++slot_;
        off_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) noexcept {
      auto old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() noexcept {
      if (off_ == 0) {
        --slot_;
        off_ = items().size() - 1;
      } else {
        --off_;
      }
      return *this;
    }
    const_iterator operator--(int) noexcept {
      auto old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.slot_ == b.slot_ && a.off_ == b.off_;
    }

   private:
    friend class ChunkedMap;
    const_iterator(const Runs* runs, std::size_t slot, std::size_t off) noexcept
        : runs_(runs), slot_(slot), off_(off) {}
    const std::vector<value_type>& items() const noexcept { return runs_->slots[slot_].run->items; }
    const Runs* runs_ = nullptr;
    std::size_t slot_ = 0;
    std::size_t off_ = 0;
  };
  using iterator = const_iterator;  // reading only; write through the members below

  ChunkedMap() = default;

  // Builds a map in one pass (readers): entries in any order, sorted here unless already
  // ascending; a key given twice keeps its last value.
  static ChunkedMap from_entries(std::vector<value_type> entries) {
    ChunkedMap m;
    if (entries.empty()) return m;
    auto by_key = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (!std::is_sorted(entries.begin(), entries.end(), by_key))
      std::stable_sort(entries.begin(), entries.end(), by_key);
    Runs& runs = m.runs_.make_mut();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (kept > 0 && !(entries[kept - 1].first < entries[i].first))
        entries[kept - 1] = std::move(entries[i]);
      else
        entries[kept++] = std::move(entries[i]);
    }
    entries.resize(kept);
    for (std::size_t at = 0; at < kept; at += kRun) {
      const std::size_t end = std::min<std::size_t>(kept, at + kRun);
      auto run = base::make_arc<Run>();
      auto& items = run.make_mut().items;
      items.reserve(end - at);
      for (std::size_t i = at; i < end; ++i) items.push_back(std::move(entries[i]));
      runs.slots.push_back(Slot{items.front().first, std::move(run)});
    }
    runs.size = kept;
    return m;
  }

  std::size_t size() const noexcept { return runs_ ? runs_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  const_iterator begin() const noexcept { return {runs_.get(), 0, 0}; }
  const_iterator end() const noexcept { return {runs_.get(), runs_ ? runs_->slots.size() : 0, 0}; }
  void clear() noexcept { runs_.reset(); }

  // The first entry whose key is at least `key`.
  const_iterator lower_bound(const K& key) const noexcept {
    if (empty()) return end();
    const std::size_t s = slot_for(key);
    const auto& items = runs_->slots[s].run->items;
    const std::size_t off = offset_in(items, key);
    if (off == items.size()) return {runs_.get(), s + 1, 0};
    return {runs_.get(), s, off};
  }
  // The first entry whose key is above `key`.
  const_iterator upper_bound(const K& key) const noexcept {
    auto it = lower_bound(key);
    if (it != end() && !(key < it->first)) ++it;
    return it;
  }
  const_iterator find(const K& key) const noexcept {
    auto it = lower_bound(key);
    return it != end() && !(key < it->first) ? it : end();
  }
  bool contains(const K& key) const noexcept { return find(key) != end(); }

  // The value stored under `key`, made writable, or null; nothing is created.
  V* find_mut(const K& key) {
    auto it = find(key);
    if (it == end()) return nullptr;
    return &writable_run(it.slot_).items[it.off_].second;
  }
  // The value under `key`, inserted as V{} when missing.
  V& operator[](const K& key) { return *place(key, nullptr).first; }
  // Stores the value under `key`; true when the key was new.
  bool insert_or_assign(const K& key, V value) {
    auto [slot, inserted] = place(key, &value);
    if (!inserted) *slot = std::move(value);
    return inserted;
  }
  // Removes the entry under `key`; returns the number removed (0 or 1).
  std::size_t erase(const K& key) {
    auto it = find(key);
    if (it == end()) return 0;
    erase(it);
    return 1;
  }
  // Removes the entry and returns the one after it.
  const_iterator erase(const_iterator it) {
    const std::size_t s = it.slot_;
    Runs& runs = runs_.make_mut();
    auto& items = runs.slots[s].run.make_mut().items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(it.off_));
    --runs.size;
    if (items.empty()) {
      runs.slots.erase(runs.slots.begin() + static_cast<std::ptrdiff_t>(s));
      return {runs_.get(), s, 0};
    }
    runs.slots[s].first = items.front().first;
    if (it.off_ == items.size()) return {runs_.get(), s + 1, 0};
    return {runs_.get(), s, it.off_};
  }
  // Removes every entry with lo <= key <= hi for which pred(entry) holds; only runs that lose an
  // entry are copied. Returns the number removed.
  template <class Pred>
  std::size_t erase_range_if(const K& lo, const K& hi, Pred&& pred) {
    if (empty() || hi < lo) return 0;
    std::size_t removed = 0;
    std::size_t s = slot_for(lo);
    while (s < runs_->slots.size() && !(hi < runs_->slots[s].first)) {
      const auto& shared = runs_->slots[s].run->items;
      auto in_range = [&](const value_type& e) { return !(e.first < lo) && !(hi < e.first); };
      auto hit = [&](const value_type& e) { return in_range(e) && pred(e); };
      if (std::none_of(shared.begin(), shared.end(), hit)) {
        ++s;
        continue;
      }
      Runs& runs = runs_.make_mut();
      auto& items = runs.slots[s].run.make_mut().items;
      const std::size_t n = std::erase_if(items, hit);
      removed += n;
      runs.size -= n;
      if (items.empty()) {
        runs.slots.erase(runs.slots.begin() + static_cast<std::ptrdiff_t>(s));
        continue;
      }
      runs.slots[s].first = items.front().first;
      ++s;
    }
    if (removed > 0) join_sparse_runs();
    return removed;
  }
  // Removes the entries under `keys` (ascending, unique; keys not stored are ignored). Each run
  // that loses entries is copied and compacted once. Returns the number removed.
  std::size_t erase_keys(std::span<const K> keys) {
    std::size_t removed = 0;
    std::size_t i = 0;
    while (i < keys.size() && !empty()) {
      const std::size_t s = slot_for(keys[i]);
      std::size_t j = keys.size();
      if (s + 1 < runs_->slots.size()) {
        const K& next = runs_->slots[s + 1].first;
        j = i + 1;
        while (j < keys.size() && keys[j] < next) ++j;
      }
      std::size_t k = i;
      auto doomed = [&](const value_type& e) {
        while (k < j && keys[k] < e.first) ++k;
        return k < j && !(e.first < keys[k]);
      };
      const auto& shared = runs_->slots[s].run->items;
      if (std::any_of(shared.begin(), shared.end(), doomed)) {
        k = i;
        Runs& runs = runs_.make_mut();
        auto& items = runs.slots[s].run.make_mut().items;
        const std::size_t n = std::erase_if(items, doomed);
        removed += n;
        runs.size -= n;
        if (items.empty())
          runs.slots.erase(runs.slots.begin() + static_cast<std::ptrdiff_t>(s));
        else
          runs.slots[s].first = items.front().first;
      }
      i = j;
    }
    if (removed > 0) join_sparse_runs();
    return removed;
  }
  template <class Pred>
  std::size_t erase_if(Pred&& pred) {
    if (empty()) return 0;
    return erase_range_if(begin()->first, std::prev(end())->first, std::forward<Pred>(pred));
  }

  // True when both maps share their storage (a copy not written since).
  friend bool same_storage(const ChunkedMap& a, const ChunkedMap& b) noexcept {
    return ptr_eq(a.runs_, b.runs_);
  }
  friend bool operator==(const ChunkedMap& a, const ChunkedMap& b) {
    if (same_storage(a, b)) return true;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // The slot whose run holds `key` or would receive it; the map must not be empty.
  std::size_t slot_for(const K& key) const noexcept {
    const auto& slots = runs_->slots;
    if (!(key < slots.back().first)) return slots.size() - 1;  // appending in order
    auto it = std::upper_bound(slots.begin(), slots.end(), key,
                               [](const K& k, const Slot& x) { return k < x.first; });
    return it == slots.begin() ? 0 : static_cast<std::size_t>(it - slots.begin()) - 1;
  }
  static std::size_t offset_in(const std::vector<value_type>& items, const K& key) noexcept {
    return static_cast<std::size_t>(
        std::lower_bound(items.begin(), items.end(), key,
                         [](const value_type& e, const K& k) { return e.first < k; }) -
        items.begin());
  }
  Run& writable_run(std::size_t s) { return runs_.make_mut().slots[s].run.make_mut(); }

  // The value slot for `key` and whether it was inserted; a new entry takes *value (or V{}).
  std::pair<V*, bool> place(const K& key, V* value) {
    Runs& runs = runs_.make_mut();
    if (runs.slots.empty()) {
      auto run = base::make_arc<Run>();
      run.make_mut().items.emplace_back(key, value ? std::move(*value) : V{});
      runs.slots.push_back(Slot{key, std::move(run)});
      runs.size = 1;
      return {&runs.slots.back().run.make_mut().items.back().second, true};
    }
    std::size_t s = slot_for(key);
    std::size_t off = offset_in(runs.slots[s].run->items, key);
    {
      const auto& shared = runs.slots[s].run->items;
      if (off < shared.size() && !(key < shared[off].first))
        return {&runs.slots[s].run.make_mut().items[off].second, false};
    }
    auto* items = &runs.slots[s].run.make_mut().items;
    if (items->size() == kRun) {
      // A full run is split; appending past the last run starts a new one, so filling in
      // ascending order leaves full runs behind.
      const bool append = s + 1 == runs.slots.size() && off == kRun;
      const std::size_t keep = append ? kRun : kRun / 2;
      auto upper = base::make_arc<Run>();
      auto& moved = upper.make_mut().items;
      moved.reserve(kRun);
      moved.assign(std::make_move_iterator(items->begin() + static_cast<std::ptrdiff_t>(keep)),
                   std::make_move_iterator(items->end()));
      items->resize(keep);
      if (!append)
        runs.slots.insert(runs.slots.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                          Slot{moved.front().first, std::move(upper)});
      else
        runs.slots.push_back(Slot{key, std::move(upper)});
      if (off >= keep) {
        ++s;
        off -= keep;
        items = &runs.slots[s].run.make_mut().items;
      }
    }
    items->insert(items->begin() + static_cast<std::ptrdiff_t>(off),
                  value_type{key, value ? std::move(*value) : V{}});
    if (off == 0) runs.slots[s].first = key;
    ++runs.size;
    return {&(*items)[off].second, true};
  }

  // Neighbouring runs that fit together in half a run are joined, so the run list stays short
  // after many removals.
  void join_sparse_runs() {
    if (!runs_) return;
    if (runs_->size == 0) {
      runs_.reset();
      return;
    }
    const auto& slots = runs_->slots;
    bool any = false;
    for (std::size_t s = 0; s + 1 < slots.size() && !any; ++s)
      any = slots[s].run->items.size() + slots[s + 1].run->items.size() <= kRun / 2;
    if (!any) return;
    Runs& runs = runs_.make_mut();
    std::vector<Slot> joined;
    joined.reserve(runs.slots.size());
    for (auto& slot : runs.slots) {
      if (!joined.empty() && joined.back().run->items.size() + slot.run->items.size() <= kRun / 2) {
        auto& into = joined.back().run.make_mut().items;
        for (const auto& e : slot.run->items) into.push_back(e);
        continue;
      }
      joined.push_back(std::move(slot));
    }
    runs.slots = std::move(joined);
  }

  base::Arc<Runs> runs_;
};

}  // namespace tabulorix::model
