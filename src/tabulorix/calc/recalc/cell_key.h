#pragma once
// The keys of recalculation: one cell, one rectangle a formula reads, what a formula reads, and the
// word hash every recalculation map and set uses. Sheets are positions in the workbook's `sheets`;
// rows and columns are 0-based.

#include <absl/container/inlined_vector.h>

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tabulorix::calc {

struct CellKey {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr auto operator<=>(const CellKey&, const CellKey&) = default;
  // Only so that base::FlatMap's default hasher parameter can be named; maps use WordHash.
  template <class H>
  friend H AbslHashValue(H h, const CellKey& k) {
    return H::combine(std::move(h), k.sheet, k.row, k.col);
  }
};

// One rectangle a formula reads, corners included and normalised (row0 <= row1, col0 <= col1).
struct RangeDep {
  std::uint32_t row0 = 0;
  std::uint32_t col0 = 0;
  std::uint32_t row1 = 0;
  std::uint32_t col1 = 0;
  std::uint64_t sheet = 0;
  friend constexpr bool operator==(const RangeDep&, const RangeDep&) = default;
};

// What one formula reads, in the order the analysis found it (duplicates allowed), and whether it
// must be evaluated in every recalculation. Most formulas read one or two ranges: they are held
// inline.
struct FormulaDeps {
  absl::InlinedVector<RangeDep, 2> ranges;
  bool is_volatile = false;
  friend bool operator==(const FormulaDeps&, const FormulaDeps&) = default;
};

// The word hash: fields in order, each word folded as h = (rotl(h, 5) ^ word) * K. Fixed, so the
// cost of a map never depends on the process; iteration order is never relied on.
struct WordHash {
  static constexpr std::uint64_t kMultiplier = 0x517cc1b727220a95ULL;
  static constexpr std::uint64_t fold(std::uint64_t h, std::uint64_t word) noexcept {
    return (std::rotl(h, 5) ^ word) * kMultiplier;
  }
  // The multiply only carries bits upward, so neighbouring keys differ little in the low bits that
  // the hash maps use to screen candidates; folding the high half down spreads them.
  static constexpr std::uint64_t finish(std::uint64_t h) noexcept { return h ^ (h >> 32); }
  std::size_t operator()(const CellKey& k) const noexcept {
    return static_cast<std::size_t>(finish(fold(fold(fold(0, k.sheet), k.row), k.col)));
  }
  std::size_t operator()(std::uint64_t sheet) const noexcept {
    return static_cast<std::size_t>(finish(fold(0, sheet)));
  }
};

// A column of one sheet, the key of the per-column range indexes.
struct ColumnKey {
  std::uint64_t sheet = 0;
  std::uint32_t col = 0;
  friend constexpr auto operator<=>(const ColumnKey&, const ColumnKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const ColumnKey& k) {
    return H::combine(std::move(h), k.sheet, k.col);
  }
};

struct ColumnKeyHash {
  std::size_t operator()(const ColumnKey& k) const noexcept {
    return static_cast<std::size_t>(WordHash::fold(WordHash::fold(0, k.sheet), k.col));
  }
};

}  // namespace tabulorix::calc
