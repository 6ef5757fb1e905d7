#pragma once
// MergeIndex: the merged areas of one sheet, so that "does a merged area meet this rectangle" (a
// spill's target) costs no scan of every merge. Merges are listed in the 64 × 64-cell blocks they
// touch; merges touching more than 64 blocks are kept apart and always tested, and a query that
// touches more blocks than there are merges tests the merges one by one instead.
// SheetMergeIndexes builds one per sheet on first use, for a workbook whose merges do not change
// while it is kept (one recalculation pass, one write-back).
#include <cstdint>
#include <memory>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::calc {

inline constexpr std::uint32_t kMergeBlockSize = 64;
// Merges touching more blocks than this are tested by every query rather than listed per block.
inline constexpr std::uint64_t kMaxMergeBlocks = 64;
// Sheets with at most this many merges are scanned: an index would not pay.
inline constexpr std::size_t kMinIndexedMerges = 16;

class MergeIndex {
 public:
  explicit MergeIndex(const std::vector<core::RangeRef>& merges);
  // Whether a merged area intersects `rect` (corners included), exactly as testing each would.
  bool meets(const core::RangeRef& rect) const;

 private:
  std::vector<core::RangeRef> merges_;
  std::vector<std::uint32_t> large_;  // positions in merges_
  // (row ÷ 64) << 32 | (col ÷ 64) → positions in merges_ of the merges touching that block
  base::FlatMap<std::uint64_t, std::vector<std::uint32_t>, WordHash> blocks_;
};

class SheetMergeIndexes {
 public:
  // Whether a merged area of `sheet` (the workbook's sheet at `sheet_index`) intersects `rect`.
  bool meets(std::uint64_t sheet_index, const model::Sheet& sheet, const core::RangeRef& rect);

 private:
  base::FlatMap<std::uint64_t, std::unique_ptr<MergeIndex>, WordHash> sheets_;
};

}  // namespace tabulorix::calc
