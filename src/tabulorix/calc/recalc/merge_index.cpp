#include "tabulorix/calc/recalc/merge_index.h"

#include <algorithm>

#include "tabulorix/calc/recalc/detail/sheet_walk.h"

namespace tabulorix::calc {
namespace {

// The blocks a rectangle may meet: its corners in either order, since a reversed merge from a
// file can still intersect a rectangle that spans it.
struct BlockSpan {
  std::uint32_t row0, row1, col0, col1;
  std::uint64_t count() const noexcept {
    return (std::uint64_t{row1} - row0 + 1) * (std::uint64_t{col1} - col0 + 1);
  }
};

BlockSpan block_span(const core::RangeRef& r) noexcept {
  return {std::min(r.start.row, r.end.row) / kMergeBlockSize,
          std::max(r.start.row, r.end.row) / kMergeBlockSize,
          std::min(r.start.col, r.end.col) / kMergeBlockSize,
          std::max(r.start.col, r.end.col) / kMergeBlockSize};
}

std::uint64_t block_key(std::uint32_t block_row, std::uint32_t block_col) noexcept {
  return (std::uint64_t{block_row} << 32) | block_col;
}

}  // namespace

MergeIndex::MergeIndex(const std::vector<core::RangeRef>& merges) : merges_(merges) {
  for (std::size_t i = 0; i < merges_.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    const BlockSpan span = block_span(merges_[i]);
    if (span.count() > kMaxMergeBlocks) {
      large_.push_back(at);
      continue;
    }
    for (std::uint32_t r = span.row0; r <= span.row1; ++r)
      for (std::uint32_t c = span.col0; c <= span.col1; ++c) blocks_[block_key(r, c)].push_back(at);
  }
}

bool MergeIndex::meets(const core::RangeRef& rect) const {
  const BlockSpan span = block_span(rect);
  if (span.count() > merges_.size()) {
    return std::any_of(merges_.begin(), merges_.end(),
                       [&](const core::RangeRef& m) { return detail::rects_intersect(m, rect); });
  }
  for (std::uint32_t at : large_)
    if (detail::rects_intersect(merges_[at], rect)) return true;
  for (std::uint32_t r = span.row0; r <= span.row1; ++r) {
    for (std::uint32_t c = span.col0; c <= span.col1; ++c) {
      auto it = blocks_.find(block_key(r, c));
      if (it == blocks_.end()) continue;
      for (std::uint32_t at : it->second)
        if (detail::rects_intersect(merges_[at], rect)) return true;
    }
  }
  return false;
}

bool SheetMergeIndexes::meets(std::uint64_t sheet_index, const model::Sheet& sheet,
                              const core::RangeRef& rect) {
  if (sheet.merges.size() <= kMinIndexedMerges) {
    return std::any_of(sheet.merges.begin(), sheet.merges.end(),
                       [&](const core::RangeRef& m) { return detail::rects_intersect(m, rect); });
  }
  std::unique_ptr<MergeIndex>& index = sheets_[sheet_index];
  if (!index) index = std::make_unique<MergeIndex>(sheet.merges);
  return index->meets(rect);
}

}  // namespace tabulorix::calc
