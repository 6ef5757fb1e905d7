#include "tabulorix/engine/commands/clipboard/positions.h"

#include <algorithm>

#include "tabulorix/model/rewrite.h"

namespace tabulorix::engine {

std::vector<CellOffset> occupied_offsets(const model::CellStore& cells, const core::RangeRef& rect,
                                         core::CellRef origin) {
  std::vector<CellOffset> out;
  model::walk_cells_in(cells, rect, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
    out.push_back({static_cast<std::int32_t>(static_cast<std::int64_t>(r) - origin.row),
                   static_cast<std::int32_t>(static_cast<std::int64_t>(c) - origin.col)});
    return true;
  });
  return out;
}

std::vector<CellOffset> all_offsets(const core::RangeRef& rect) {
  const std::uint32_t h = rect.end.row < rect.start.row ? 1 : rect.end.row - rect.start.row + 1;
  const std::uint32_t w = rect.end.col < rect.start.col ? 1 : rect.end.col - rect.start.col + 1;
  std::vector<CellOffset> out;
  out.reserve(std::size_t(h) * w);
  for (std::uint32_t i = 0; i < h; ++i)
    for (std::uint32_t j = 0; j < w; ++j)
      out.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
  return out;
}

std::vector<CellOffset> chain_offsets(std::span<const CellOffset> set,
                                      std::span<const CellOffset> list) {
  std::vector<CellOffset> out(set.begin(), set.end());
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

std::vector<std::uint32_t> hidden_rows_in_spans(const model::LineMap& rows,
                                                std::span<const LineSpan> spans) {
  std::vector<std::uint32_t> out;
  for (const auto& [row, info] : rows) {
    if (!info.hidden) continue;
    if (std::any_of(spans.begin(), spans.end(),
                    [&](const LineSpan& s) { return s.first <= row && row <= s.last; }))
      out.push_back(row);
  }
  return out;
}

std::vector<std::uint32_t> span_indexes(std::span<const LineSpan> spans) {
  std::vector<std::uint32_t> out;
  for (const LineSpan& s : spans) {
    if (s.last < s.first) continue;
    const std::uint32_t last = std::min<std::uint64_t>(s.last, std::uint64_t(s.first) + 16383);
    for (std::uint32_t i = s.first;; ++i) {
      out.push_back(i);
      if (i == last) break;
    }
  }
  return out;
}

std::vector<PictureEntry> rekey_cells_through_edit(model::CellMap pictures,
                                                   const formula::RefEdit& edit) {
  std::vector<PictureEntry> out;
  for (auto& [cell, picture] : pictures) {
    auto moved = model::transform_range({cell, cell}, edit);
    if (!moved || moved->start.row > core::kLastRow || moved->start.col > core::kLastCol) continue;
    out.emplace_back(moved->start, std::move(picture));
  }
  return out;
}

std::vector<PictureEntry> shift_cell_keys(model::CellMap pictures, formula::Axis axis,
                                          std::int64_t delta) {
  std::vector<PictureEntry> out;
  for (auto& [cell, picture] : pictures) {
    const bool rows = axis == formula::Axis::Rows;
    const std::int64_t moved = (rows ? cell.row : cell.col) + delta;
    if (moved < 0 || moved > (rows ? core::kLastRow : core::kLastCol)) continue;
    core::CellRef at = cell;
    (rows ? at.row : at.col) = static_cast<std::uint32_t>(moved);
    out.emplace_back(at, std::move(picture));
  }
  return out;
}

}  // namespace tabulorix::engine
