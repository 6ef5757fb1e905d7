#pragma once
// SpillAreaIndex: the spill areas of one recalculation run, per sheet, so that "which anchor's
// area covers this cell" and "which areas meet this range" need no scan of all anchors. Areas are
// listed in the 16 × 16-cell blocks they touch; areas touching more than 1,024 blocks go to a
// separate list instead. Also the test whether a cell stops an anchor's spill.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/spill_conflict.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::calc {

inline constexpr std::uint32_t kSpillBlockSize = 16;
// Areas touching more blocks than this are kept in `large` rather than copied into block lists.
inline constexpr std::uint64_t kMaxSpillAreaBlocks = 1024;

// A position packed as row << 32 | col: the key of the per-sheet maps.
inline constexpr std::uint64_t pack_position(std::uint32_t row, std::uint32_t col) noexcept {
  return (std::uint64_t{row} << 32) | col;
}
inline constexpr core::CellRef unpack_position(std::uint64_t packed) noexcept {
  return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
}

// Word hash over (row, col) as two 32-bit words.
struct PackedPositionHash {
  std::size_t operator()(std::uint64_t packed) const noexcept {
    return static_cast<std::size_t>(
        WordHash::fold(WordHash::fold(0, packed >> 32), packed & 0xFFFF'FFFFu));
  }
};

struct SpillArea {
  core::RangeRef rect;  // corners included
  bool empty = false;   // registered with zero rows or columns: never covers a cell
};

struct SheetSpillAreas {
  std::vector<core::CellRef> large;  // anchors whose area touches more than 1,024 blocks
  base::FlatMap<std::uint64_t, SpillArea, PackedPositionHash> anchors;
  // (row ÷ 16, col ÷ 16) → anchors whose area touches that block
  base::FlatMap<std::uint64_t, std::vector<core::CellRef>, PackedPositionHash> blocks;
};

struct SpillAreaIndex {
  base::FlatMap<std::uint64_t, SheetSpillAreas, WordHash> sheets;
};

// Records (or replaces) the anchor's area of rows × cols cells; the far corner saturates at the
// largest 32-bit index, and zero rows or columns register an empty area.
void register_spill_area(SpillAreaIndex& index, const CellKey& anchor, std::uint64_t rows,
                         std::uint64_t cols);
void register_spill_rect(SpillAreaIndex& index, const CellKey& anchor, const core::RangeRef& rect,
                         bool empty);
// Forgets the anchor's area; nothing happens for an anchor that is not registered.
void unregister_spill_area(SpillAreaIndex& index, const CellKey& anchor);

std::optional<SpillArea> spill_area_of(const SpillAreaIndex& index, std::uint64_t sheet,
                                       std::uint32_t row, std::uint32_t col);

// Clears out, then fills it with every anchor whose area intersects rect, ascending by (row, col),
// without duplicates. Empty areas count here.
void spill_anchors_in_rect(const SpillAreaIndex& index, std::uint64_t sheet,
                           const core::RangeRef& rect, std::vector<core::CellRef>& out);

struct SpillCover {
  enum class Kind : std::uint8_t { None, One, Ambiguous };
  Kind kind = Kind::None;
  core::CellRef anchor;  // for One
};

// The anchor whose non-empty area contains the cell (an anchor covers its own cell).
SpillCover spill_anchor_covering(const SpillAreaIndex& index, std::uint64_t sheet,
                                 std::uint32_t row, std::uint32_t col);

// The anchor about to spill on `sheet`, with the area it held before this recalculation.
struct SpillTargetContext {
  CellKey anchor;
  std::optional<core::RangeRef> previous_area;
  const model::Sheet& sheet;
  SpillConflictContext conflict;
};

// Whether the cell stops the anchor's spill: content blocks; a spilled value blocks unless an
// area recorded on the sheet claims it and the anchor takes precedence over that area's anchor.
bool spill_target_blocked(const SpillTargetContext& context, std::uint32_t row, std::uint32_t col);

}  // namespace tabulorix::calc
