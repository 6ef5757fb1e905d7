#pragma once
// The bands of a cell store and their index. The index keeps its entries ascending by band index
// in shared chunks of up to kBandChunk entries: copying an index copies one pointer per chunk, a
// write makes one chunk unique, and comparing two versions skips the chunks they share.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "base/arc.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::model {

inline constexpr std::uint32_t kBandRows = 64;
inline constexpr std::uint32_t band_of_row(std::uint32_t row) noexcept { return row >> 6; }

struct ColumnCell {
  std::uint32_t col;
  Cell cell;
};

// One row of a band: cells ascending by column, never empty once stored.
struct BandRow {
  std::uint32_t row;  // absolute sheet row
  std::vector<ColumnCell> cells;
};

// The rows of one band, held inside the band record itself rather than in an array of their own:
// a lookup goes from the band straight to the row's cells, one dependent memory load fewer on
// every read. Vector-like; holds at most kBandRows rows, which the rows of one band never exceed
// (a loader files each row into its own band).
class BandRows {
 public:
  using value_type = BandRow;
  using iterator = BandRow*;
  using const_iterator = const BandRow*;

  BandRows() = default;
  BandRows(const BandRows& o) : size_(o.size_) { std::copy(o.begin(), o.end(), rows_.begin()); }
  BandRows(BandRows&& o) noexcept : size_(o.size_) {
    std::move(o.begin(), o.end(), rows_.begin());
    o.clear();
  }
  BandRows& operator=(const BandRows& o) {
    if (this != &o) {
      clear();
      std::copy(o.begin(), o.end(), rows_.begin());
      size_ = o.size_;
    }
    return *this;
  }
  BandRows& operator=(BandRows&& o) noexcept {
    if (this != &o) {
      clear();
      std::move(o.begin(), o.end(), rows_.begin());
      size_ = o.size_;
      o.clear();
    }
    return *this;
  }
  // Takes rows ascending, at most kBandRows of them.
  BandRows& operator=(std::vector<BandRow>&& rows) {
    clear();
    for (auto& r : rows) push_back(std::move(r));
    return *this;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  static constexpr std::size_t capacity() noexcept { return kBandRows; }
  iterator begin() noexcept { return rows_.data(); }
  iterator end() noexcept { return rows_.data() + size_; }
  const_iterator begin() const noexcept { return rows_.data(); }
  const_iterator end() const noexcept { return rows_.data() + size_; }
  BandRow* data() noexcept { return rows_.data(); }
  const BandRow* data() const noexcept { return rows_.data(); }
  BandRow& operator[](std::size_t i) noexcept { return rows_[i]; }
  const BandRow& operator[](std::size_t i) const noexcept { return rows_[i]; }
  // The row at `row & 63` if it is stored there (the place of a row in a full band), else null;
  // slots past the last row hold no cells, so no size check is needed.
  const BandRow* at_own_place(std::uint32_t row) const noexcept {
    const BandRow& r = rows_[row & (kBandRows - 1)];
    return r.row == row && !r.cells.empty() ? &r : nullptr;
  }
  BandRow& front() noexcept { return rows_[0]; }
  BandRow& back() noexcept { return rows_[size_ - 1]; }
  const BandRow& front() const noexcept { return rows_[0]; }
  const BandRow& back() const noexcept { return rows_[size_ - 1]; }

  iterator insert(const_iterator at, BandRow row) {
    full_check();
    const auto i = static_cast<std::size_t>(at - begin());
    std::move_backward(begin() + i, end(), end() + 1);
    rows_[i] = std::move(row);
    ++size_;
    return begin() + i;
  }
  void push_back(BandRow row) {
    full_check();
    rows_[size_++] = std::move(row);
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const auto i = static_cast<std::size_t>(first - begin());
    const auto n = static_cast<std::size_t>(last - first);
    std::move(begin() + i + n, end(), begin() + i);
    for (std::size_t k = size_ - n; k < size_; ++k) rows_[k] = BandRow{};
    size_ -= static_cast<std::uint32_t>(n);
    return begin() + i;
  }
  void clear() noexcept {
    for (std::size_t k = 0; k < size_; ++k) rows_[k] = BandRow{};
    size_ = 0;
  }

 private:
  void full_check() const {
    // Only a row filed under another band can overflow a band; the store never does that.
    if (size_ == kBandRows) std::abort();
  }
  std::array<BandRow, kBandRows> rows_{};
  std::uint32_t size_ = 0;
};

// 64 rows: rows ascending, each in this band, never empty once stored.
struct Band {
  BandRows rows;
};

struct BandEntry {
  std::uint32_t index;  // row >> 6
  base::Arc<Band> band;
};

// Entries per chunk: a write copies one chunk (its band pointers), a store copy costs one pointer
// per chunk; 64 keeps both small up to the grid's 16,384 bands.
inline constexpr std::uint32_t kBandChunk = 64;

struct BandChunk {
  std::uint32_t count = 0;  // entries [0, count) are used, ascending by index
  std::array<BandEntry, kBandChunk> entries{};

  BandChunk() = default;
  // Copies only the used entries (the copy on first write of a shared chunk).
  BandChunk(const BandChunk& o) : count(o.count) {
    std::copy_n(o.entries.begin(), o.count, entries.begin());
  }
  BandChunk& operator=(const BandChunk&) = delete;
};

// Band entries ascending by index, with vector-like read access (positions 0 … size() - 1).
// Writable access (the non-const operator[], front, back and the *_mut calls) makes the entry's
// chunk unique first, so a band reached through it can be made unique with make_mut.
class BandIndex {
 public:
  struct Slot {
    std::uint32_t first;  // band index of the chunk's first entry
    std::uint32_t start;  // position of that entry in the whole index
    base::Arc<BandChunk> chunk;
  };

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = BandEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const BandEntry*;
    using reference = const BandEntry&;

    const_iterator() = default;

    reference operator*() const noexcept { return owner_->slots_[slot_].chunk->entries[offset_]; }
    pointer operator->() const noexcept { return &**this; }
    reference operator[](difference_type n) const noexcept { return *(*this + n); }

    const_iterator& operator++() noexcept {
      if (++offset_ == owner_->slots_[slot_].chunk->count) {
        ++slot_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) noexcept {
      auto old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() noexcept {
      if (offset_ == 0) {
        --slot_;
        offset_ = owner_->slots_[slot_].chunk->count - 1;
      } else {
        --offset_;
      }
      return *this;
    }
    const_iterator operator--(int) noexcept {
      auto old = *this;
      --*this;
      return old;
    }
    const_iterator& operator+=(difference_type n) noexcept {
      if (n != 0) *this = owner_->at_position(position() + static_cast<std::size_t>(n));
      return *this;
    }
    const_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) noexcept {
      return it += n;
    }
    friend const_iterator operator+(difference_type n, const_iterator it) noexcept {
      return it += n;
    }
    friend const_iterator operator-(const_iterator it, difference_type n) noexcept {
      return it -= n;
    }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
      return static_cast<difference_type>(a.position()) -
             static_cast<difference_type>(b.position());
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.slot_ == b.slot_ && a.offset_ == b.offset_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) noexcept {
      return a.position() <=> b.position();
    }

    // Position in the whole index.
    std::size_t position() const noexcept {
      return slot_ < owner_->slots_.size() ? owner_->slots_[slot_].start + offset_ : owner_->size_;
    }

   private:
    friend class BandIndex;
    const_iterator(const BandIndex* owner, std::size_t slot, std::uint32_t offset) noexcept
        : owner_(owner), slot_(slot), offset_(offset) {}
    const BandIndex* owner_ = nullptr;
    std::size_t slot_ = 0;
    std::uint32_t offset_ = 0;
  };
  using iterator = const_iterator;  // iteration is read-only; write through operator[] or *_mut

  BandIndex() = default;
  BandIndex(const BandIndex&) = default;
  BandIndex& operator=(const BandIndex&) = default;
  BandIndex(BandIndex&& o) noexcept : slots_(std::move(o.slots_)), size_(o.size_) { o.clear(); }
  BandIndex& operator=(BandIndex&& o) noexcept {
    if (this != &o) {
      slots_ = std::move(o.slots_);
      size_ = o.size_;
      o.clear();
    }
    return *this;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return {this, 0, 0}; }
  const_iterator end() const noexcept { return {this, slots_.size(), 0}; }

  const BandEntry& operator[](std::size_t i) const noexcept { return *at_position(i); }
  BandEntry& operator[](std::size_t i);
  const BandEntry& front() const noexcept { return (*this)[0]; }
  const BandEntry& back() const noexcept { return (*this)[size_ - 1]; }
  BandEntry& front() { return (*this)[0]; }
  BandEntry& back() { return (*this)[size_ - 1]; }

  // The first entry whose index is at least `index`.
  const_iterator lower_bound(std::uint32_t index) const noexcept;
  // The band stored at `index`, or null.
  const Band* find(std::uint32_t index) const noexcept {
    // Chunks filled in order hold 64 consecutive bands each, which puts a band of a dense sheet
    // at a computed place: checking that place first spares the search and its mispredicted
    // branches on most reads.
    if (slots_.empty()) return nullptr;
    const std::size_t guess = (index - slots_[0].first) / kBandChunk;
    if (guess < slots_.size()) {
      const Slot& slot = slots_[guess];
      const std::uint32_t off = index - slot.first;
      const BandChunk& chunk = *slot.chunk;
      if (off < chunk.count && chunk.entries[off].index == index)
        return chunk.entries[off].band.get();
    }
    return find_searched(index);
  }
  // The band at its computed place (see find), or null when it is not there; never searches.
  const Band* find_placed(std::uint32_t index) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::size_t guess = (index - slots_[0].first) / kBandChunk;
    if (guess >= slots_.size()) return nullptr;
    const BandChunk& chunk = *slots_[guess].chunk;
    const std::uint32_t off = index - slots_[guess].first;
    return off < chunk.count && chunk.entries[off].index == index ? chunk.entries[off].band.get()
                                                                  : nullptr;
  }
  // The entry at `index` with its chunk made unique, or null; nothing is created.
  BandEntry* find_mut(std::uint32_t index);
  // The entry at `index` with its chunk made unique, inserted with an empty band when missing.
  BandEntry& get_or_insert(std::uint32_t index);
  // Removes the entry at `index` and returns its band (empty when there was none).
  base::Arc<Band> take(std::uint32_t index);
  void clear() noexcept {
    slots_.clear();
    size_ = 0;
  }

  // The chunks in order, for walks that skip what two versions share.
  std::span<const Slot> slots() const noexcept { return slots_; }

 private:
  const_iterator at_position(std::size_t pos) const noexcept;
  const Band* find_searched(std::uint32_t index) const noexcept;
  // The slot whose chunk holds or would receive `index`; slots_ must not be empty.
  std::size_t slot_for_index(std::uint32_t index) const noexcept;
  BandChunk& unique_chunk(std::size_t slot) { return slots_[slot].chunk.make_mut(); }
  void erase_at(std::size_t slot, std::uint32_t offset);
  void merge_into(std::size_t slot);  // appends chunk slot + 1 to chunk slot, drops slot + 1

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// std::lower_bound over unique ascending integer keys, given `floor` <= the first key (a band's
// first row, column 0, a chunk's first index): the key k can sit no further in than k - floor, so
// that place is probed first. Dense runs are found on that one probe, and the probe's address does
// not wait on reading the first element. A floor above the first key still gives the right answer.
template <class It, class KeyOf>
It probe_lower_bound(It first, It last, std::uint32_t key, std::uint32_t floor, KeyOf key_of) {
  const auto n = static_cast<std::uint64_t>(last - first);
  if (n == 0) return first;
  const std::uint64_t gap = key > floor ? std::uint64_t{key} - floor : 0;
  const It at = first + static_cast<std::ptrdiff_t>(gap < n ? gap : n - 1);
  const std::uint32_t probe = key_of(*at);
  if (probe == key) return at;
  auto less = [&](const auto& e, std::uint32_t k) { return key_of(e) < k; };
  if (probe > key) return std::lower_bound(first, at, key, less);
  return std::lower_bound(at + 1, last, key, less);
}

// The first entry of a chunk whose index is at least `index`; `first` is the chunk's first index.
inline std::uint32_t chunk_lower_bound(const BandChunk& chunk, std::uint32_t first,
                                       std::uint32_t index) noexcept {
  const BandEntry* begin = chunk.entries.data();
  return static_cast<std::uint32_t>(probe_lower_bound(begin, begin + chunk.count, index, first,
                                                      [](const BandEntry& e) { return e.index; }) -
                                    begin);
}

}  // namespace tabulorix::model
