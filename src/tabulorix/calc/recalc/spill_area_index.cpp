#include "tabulorix/calc/recalc/spill_area_index.h"

#include <algorithm>
#include <limits>

#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc {
namespace {

bool intersects(const core::RangeRef& a, const core::RangeRef& b) noexcept {
  return a.start.row <= b.end.row && a.end.row >= b.start.row && a.start.col <= b.end.col &&
         a.end.col >= b.start.col;
}

bool contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) noexcept {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

// Blocks a rectangle touches; 0 for a reversed one.
std::uint64_t block_count(const core::RangeRef& r) noexcept {
  const std::uint32_t b0 = r.start.row / kSpillBlockSize, b1 = r.end.row / kSpillBlockSize;
  const std::uint32_t c0 = r.start.col / kSpillBlockSize, c1 = r.end.col / kSpillBlockSize;
  if (b1 < b0 || c1 < c0) return 0;
  return (std::uint64_t{b1} - b0 + 1) * (std::uint64_t{c1} - c0 + 1);
}

std::uint32_t saturating_end(std::uint32_t start, std::uint64_t count) noexcept {
  const std::uint64_t span = count == 0 ? 0 : count - 1;
  const std::uint64_t end = std::uint64_t{start} + span;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(end, kMax));
}

// Calls fn(block key) for every block the rectangle touches, block row by block row.
template <class Fn>
void for_each_block(const core::RangeRef& r, Fn&& fn) {
  const std::uint32_t b0 = r.start.row / kSpillBlockSize, b1 = r.end.row / kSpillBlockSize;
  const std::uint32_t c0 = r.start.col / kSpillBlockSize, c1 = r.end.col / kSpillBlockSize;
  if (b1 < b0 || c1 < c0) return;
  for (std::uint32_t i = b0;; ++i) {
    for (std::uint32_t j = c0;; ++j) {
      fn(pack_position(i, j));
      if (j == c1) break;
    }
    if (i == b1) break;
  }
}

}  // namespace

void register_spill_area(SpillAreaIndex& index, const CellKey& anchor, std::uint64_t rows,
                         std::uint64_t cols) {
  const core::RangeRef rect{{anchor.row, anchor.col},
                            {saturating_end(anchor.row, rows), saturating_end(anchor.col, cols)}};
  register_spill_rect(index, anchor, rect, rows == 0 || cols == 0);
}

void register_spill_rect(SpillAreaIndex& index, const CellKey& anchor, const core::RangeRef& rect,
                         bool empty) {
  unregister_spill_area(index, anchor);
  SheetSpillAreas& sheet = index.sheets[anchor.sheet];
  const core::CellRef pos{anchor.row, anchor.col};
  if (block_count(rect) > kMaxSpillAreaBlocks)
    sheet.large.push_back(pos);
  else
    for_each_block(rect, [&](std::uint64_t block) { sheet.blocks[block].push_back(pos); });
  sheet.anchors.insert_or_assign(pack_position(anchor.row, anchor.col), SpillArea{rect, empty});
}

void unregister_spill_area(SpillAreaIndex& index, const CellKey& anchor) {
  auto s = index.sheets.find(anchor.sheet);
  if (s == index.sheets.end()) return;
  SheetSpillAreas& sheet = s->second;
  auto a = sheet.anchors.find(pack_position(anchor.row, anchor.col));
  if (a == sheet.anchors.end()) return;
  const core::RangeRef rect = a->second.rect;
  sheet.anchors.erase(a);
  const core::CellRef pos{anchor.row, anchor.col};
  if (block_count(rect) > kMaxSpillAreaBlocks) {
    std::erase(sheet.large, pos);
    return;
  }
  for_each_block(rect, [&](std::uint64_t block) {
    auto b = sheet.blocks.find(block);
    if (b == sheet.blocks.end()) return;
    std::erase(b->second, pos);
    if (b->second.empty()) sheet.blocks.erase(b);
  });
}

std::optional<SpillArea> spill_area_of(const SpillAreaIndex& index, std::uint64_t sheet,
                                       std::uint32_t row, std::uint32_t col) {
  auto s = index.sheets.find(sheet);
  if (s == index.sheets.end()) return std::nullopt;
  auto a = s->second.anchors.find(pack_position(row, col));
  if (a == s->second.anchors.end()) return std::nullopt;
  return a->second;
}

void spill_anchors_in_rect(const SpillAreaIndex& index, std::uint64_t sheet,
                           const core::RangeRef& rect, std::vector<core::CellRef>& out) {
  out.clear();
  auto s = index.sheets.find(sheet);
  if (s == index.sheets.end()) return;
  const SheetSpillAreas& areas = s->second;
  auto keep_if_meets = [&](const core::CellRef& anchor) {
    auto a = areas.anchors.find(pack_position(anchor.row, anchor.col));
    if (a != areas.anchors.end() && intersects(a->second.rect, rect)) out.push_back(anchor);
  };
  // Large queries on sheets with few areas test every area instead of visiting blocks.
  if (4 * std::uint64_t{areas.anchors.size()} + 16 < block_count(rect)) {
    for (const auto& [packed, area] : areas.anchors)
      if (intersects(area.rect, rect)) out.push_back(unpack_position(packed));
  } else {
    for_each_block(rect, [&](std::uint64_t block) {
      auto b = areas.blocks.find(block);
      if (b == areas.blocks.end()) return;
      for (const core::CellRef& anchor : b->second) keep_if_meets(anchor);
    });
    for (const core::CellRef& anchor : areas.large) keep_if_meets(anchor);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

SpillCover spill_anchor_covering(const SpillAreaIndex& index, std::uint64_t sheet,
                                 std::uint32_t row, std::uint32_t col) {
  SpillCover cover;
  auto s = index.sheets.find(sheet);
  if (s == index.sheets.end()) return cover;
  const SheetSpillAreas& areas = s->second;
  auto consider = [&](const core::CellRef& anchor) {
    auto a = areas.anchors.find(pack_position(anchor.row, anchor.col));
    if (a == areas.anchors.end() || a->second.empty || !contains(a->second.rect, row, col))
      return true;
    if (cover.kind == SpillCover::Kind::One) {
      cover.kind = SpillCover::Kind::Ambiguous;
      return false;
    }
    cover = {SpillCover::Kind::One, anchor};
    return true;
  };
  if (auto b = areas.blocks.find(pack_position(row / kSpillBlockSize, col / kSpillBlockSize));
      b != areas.blocks.end())
    for (const core::CellRef& anchor : b->second)
      if (!consider(anchor)) return cover;
  for (const core::CellRef& anchor : areas.large)
    if (!consider(anchor)) return cover;
  return cover;
}

bool spill_target_blocked(const SpillTargetContext& context, std::uint32_t row, std::uint32_t col) {
  if (row == context.anchor.row && col == context.anchor.col) return false;
  const model::Sheet& sheet = context.sheet;
  if (model::cell_has_content(sheet.cells, row, col)) return true;
  if (!sheet.spill_values.contains(core::CellRef{row, col})) return false;
  if (sheet.spill_areas.empty()) return true;
  const SpillClaim mine{context.anchor, context.previous_area};
  for (const auto& [other, rect] : sheet.spill_areas) {
    if (other.row == context.anchor.row && other.col == context.anchor.col) continue;
    if (!contains(rect, row, col)) continue;
    const SpillClaim theirs{{context.anchor.sheet, other.row, other.col}, rect};
    if (spill_takes_precedence(context.conflict, mine, theirs, row, col)) return false;
  }
  return true;
}

}  // namespace tabulorix::calc
