#pragma once
// FormulaTable: every registered formula cell with the ranges it was registered with. A full
// rebuild appends the formulas of its walk in ascending key order to sorted vectors (the keys, an
// offset each, and one array of every formula's ranges), with no per-formula heap block. Single
// edits then change it one formula at a time: a removed bulk entry is only flagged, a new or
// replaced registration goes to a small hash map, and the two are merged once that map has grown
// large against the bulk part.
//
// SortedKeys: a set of cell keys as one sorted vector (the volatile formulas).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"

namespace tabulorix::calc {

// What one registered formula reads: a view into the table, valid until the table changes.
struct FormulaReads {
  std::span<const RangeDep> ranges;
  bool is_volatile = false;
};

class FormulaTable {
 public:
  class const_iterator;

  // Bulk registration: keys ascending and not yet registered, only while nothing was added
  // otherwise since the table was cleared.
  void append_sorted(const CellKey& key, std::span<const RangeDep> ranges, bool is_volatile);
  // Registers or replaces the formula.
  void assign(const CellKey& key, FormulaDeps deps);
  // Removes the formula; its registration when there was one.
  std::optional<FormulaDeps> erase(const CellKey& key);

  bool contains(const CellKey& key) const;
  std::optional<FormulaReads> find(const CellKey& key) const;
  std::size_t size() const noexcept { return keys_.size() - removed_ + added_.size(); }
  bool empty() const noexcept { return size() == 0; }
  // Registered keys, ascending.
  std::vector<CellKey> keys() const;

  // (key, FormulaDeps) pairs by value: bulk entries ascending, then later ones in no set order.
  const_iterator begin() const;
  const_iterator end() const;

  // Merges the registrations made since the bulk build into the bulk part when they have grown
  // large against it, or when most of the bulk part was removed. Changes no answer.
  void consolidate_if_large();
  // Room for this many bulk formulas reading one range each.
  void reserve(std::size_t formulas);
  // Gives back reserved room when most of it went unused.
  void trim();
  // Heap bytes held, for the benchmarks.
  std::size_t heap_bytes() const noexcept;

 private:
  static constexpr std::uint8_t kVolatile = 1;
  static constexpr std::uint8_t kRemoved = 2;

  // Position of a live bulk entry, or keys_.size().
  std::size_t live_position(const CellKey& key) const noexcept;
  FormulaReads bulk_reads(std::size_t pos) const noexcept {
    return {{ranges_.data() + first_[pos], ranges_.data() + first_[pos + 1]},
            (flags_[pos] & kVolatile) != 0};
  }
  void remove_bulk(std::size_t pos) noexcept;

  std::vector<CellKey> keys_;         // bulk part, ascending
  std::vector<std::uint32_t> first_;  // keys_.size() + 1 offsets into ranges_ (empty when none)
  std::vector<RangeDep> ranges_;      // every bulk formula's ranges in registration order
  std::vector<std::uint8_t> flags_;   // kVolatile, kRemoved
  std::size_t removed_ = 0;           // bulk entries flagged kRemoved
  base::FlatMap<CellKey, FormulaDeps, WordHash> added_;  // registered since; never in bulk live

  friend class const_iterator;
};

class FormulaTable::const_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = std::pair<CellKey, FormulaDeps>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = value_type;

  const_iterator() = default;
  value_type operator*() const;
  const_iterator& operator++();
  const_iterator operator++(int) {
    const_iterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) {
    return a.pos_ == b.pos_ && a.added_ == b.added_;
  }

 private:
  friend class FormulaTable;
  using Added = base::FlatMap<CellKey, FormulaDeps, WordHash>::const_iterator;
  const_iterator(const FormulaTable* table, std::size_t pos, Added added)
      : table_(table), pos_(pos), added_(added) {}
  void skip_removed();

  const FormulaTable* table_ = nullptr;
  std::size_t pos_ = 0;
  Added added_{};
};

class SortedKeys {
 public:
  using const_iterator = std::vector<CellKey>::const_iterator;

  bool contains(const CellKey& key) const noexcept {
    return std::binary_search(keys_.begin(), keys_.end(), key);
  }
  // True when the key was new.
  bool insert(const CellKey& key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it != keys_.end() && *it == key) return false;
    keys_.insert(it, key);
    return true;
  }
  // Appends a key above every key held (the bulk build).
  void push_back_largest(const CellKey& key) { keys_.push_back(key); }
  // True when the key was there.
  bool erase(const CellKey& key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || !(*it == key)) return false;
    keys_.erase(it);
    return true;
  }
  std::size_t size() const noexcept { return keys_.size(); }
  bool empty() const noexcept { return keys_.empty(); }
  const_iterator begin() const noexcept { return keys_.begin(); }
  const_iterator end() const noexcept { return keys_.end(); }
  void reserve(std::size_t n) { keys_.reserve(n); }
  std::size_t heap_bytes() const noexcept { return keys_.capacity() * sizeof(CellKey); }
  friend bool operator==(const SortedKeys&, const SortedKeys&) = default;

 private:
  std::vector<CellKey> keys_;  // ascending, no repeats
};

}  // namespace tabulorix::calc
