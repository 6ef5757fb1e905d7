#pragma once
// Sets of cell positions and line indexes that paste, copy and structural edits work with: the
// stored cells of a block as offsets from its corner, every offset of a block, filter-hidden rows
// inside spans, span indexes, and in-cell picture keys carried through an edit.

#include <compare>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/line_map.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// A cell's place relative to a block's top-left corner.
struct CellOffset {
  std::int32_t row = 0;
  std::int32_t col = 0;
  friend constexpr auto operator<=>(const CellOffset&, const CellOffset&) = default;
};

// An inclusive span of line indexes; empty when `last` < `first`.
struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// Offsets from `origin` of the stored cells inside `rect`, rows then columns ascending.
std::vector<CellOffset> occupied_offsets(const model::CellStore& cells, const core::RangeRef& rect,
                                         core::CellRef origin);
// Every offset of the rectangle, row by row (a reversed side counts as one line).
std::vector<CellOffset> all_offsets(const core::RangeRef& rect);
// The set's offsets in order, then the list's.
std::vector<CellOffset> chain_offsets(std::span<const CellOffset> set,
                                      std::span<const CellOffset> list);
// Rows (ascending) whose record is hidden and that lie in some span.
std::vector<std::uint32_t> hidden_rows_in_spans(const model::LineMap& rows,
                                                std::span<const LineSpan> spans);
// Each span's indexes, at most 16,384 of one span.
std::vector<std::uint32_t> span_indexes(std::span<const LineSpan> spans);

using PictureEntry = std::pair<core::CellRef, base::Arc<model::CellPicture>>;
// The pictures whose cell survives the edit, at their new cells, in old key order.
std::vector<PictureEntry> rekey_cells_through_edit(model::CellMap pictures,
                                                   const formula::RefEdit& edit);
// Pictures moved by `delta` rows (axis Rows) or columns; keys leaving the grid are dropped.
std::vector<PictureEntry> shift_cell_keys(model::CellMap pictures, formula::Axis axis,
                                          std::int64_t delta);
// Every range through `transform`, results concatenated in order.
template <class Transform>
std::vector<core::RangeRef> transformed_ranges(std::span<const core::RangeRef> ranges,
                                               Transform&& transform) {
  std::vector<core::RangeRef> out;
  for (const auto& r : ranges) {
    auto pieces = transform(r);
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

}  // namespace tabulorix::engine
