#pragma once
// Reading and writing cells at sheet level: in-cell pictures, spilled values, effective styles,
// merges, tables, filters and drawing objects by id. Writers take a sheet the caller already owns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/sheet.h"

namespace tabulorix::model {

// Codes are fixed: callers store and compare them.
enum class ObjectKind : std::uint8_t {
  Chart = 0,
  Image = 1,
  Shape = 2,
  Slicer = 3,
  Equation = 4,
  Control = 5,
  None = 255
};
// "chart", "image", "shape", "slicer", "equation", "control", ASCII case ignored.
std::optional<ObjectKind> object_kind_from_name(std::string_view name) noexcept;

// The cell's own non-Empty value; Empty for an Empty formula cell; otherwise its spilled value.
core::Value cell_value(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
const core::Value* cell_value_ref(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The cell's own style, else its row's, else its column's, else 0.
std::uint32_t cell_style_index(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// Text that re-creates the cell when typed.
std::string cell_source_text(const Cell& cell);
// Stored cells and spill areas together.
std::optional<core::RangeRef> sheet_used_range(const Sheet& sheet);
// Last row of the unbroken block of filled cells from start_row (start_row - 1 when none).
std::uint32_t data_block_end_row(const Sheet& sheet, std::uint32_t col, std::uint32_t start_row,
                                 std::uint32_t last_row);

void set_cell(Sheet& sheet, std::uint32_t row, std::uint32_t col, Cell cell);
void set_cell_value(Sheet& sheet, std::uint32_t row, std::uint32_t col, core::Value value);
void set_cell_style(Sheet& sheet, std::uint32_t row, std::uint32_t col, std::uint32_t style);
void cell_clear_content(Cell& cell);
std::optional<Cell> remove_cell(Sheet& sheet, std::uint32_t row, std::uint32_t col);
std::vector<TakenCell> remove_cells_in_range(Sheet& sheet, const core::RangeRef& range);
void place_cell_picture(Sheet& sheet, std::uint32_t row, std::uint32_t col,
                        base::Arc<CellPicture> picture);

// fn(const CellRef&, const Value&) for each entry of `values` inside `range`, row by row and within
// a row by column; fn returns false to stop. Visits only the keys inside the range (plus one
// search per row that holds keys), never the positions between them nor the rest of the map.
template <class Fn>
void spilled_values_in(const SpillValueMap& values, const core::RangeRef& range, Fn&& fn) {
  const core::RangeRef& r = range;
  if (r.end.row < r.start.row || r.end.col < r.start.col) return;
  auto it = values.lower_bound(r.start);
  while (it != values.end() && it->first.row <= r.end.row) {
    const core::CellRef at = it->first;
    if (at.col < r.start.col) {
      it = values.lower_bound(core::CellRef{at.row, r.start.col});
    } else if (at.col > r.end.col) {
      if (at.row == r.end.row) return;
      it = values.lower_bound(core::CellRef{at.row + 1, r.start.col});
    } else {
      if (!fn(at, it->second)) return;
      ++it;
    }
  }
}

std::optional<core::CellRef> spill_anchor_at(const Sheet& sheet, std::uint32_t row,
                                             std::uint32_t col);
void clear_spill_at(Sheet& sheet, std::uint32_t row, std::uint32_t col);
void clear_spill_values_in_range(Sheet& sheet, const core::RangeRef& range);

std::optional<core::RangeRef> merge_at_cell(const Sheet& sheet, std::uint32_t row,
                                            std::uint32_t col);
const Table* table_at_cell(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
bool has_filter_button(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
bool row_filtered_out(const Sheet& sheet, std::uint32_t row);

ObjectKind object_kind_by_id(const Sheet& sheet, std::uint32_t id);
std::optional<Anchor> object_anchor(const Sheet& sheet, std::uint32_t id, ObjectKind kind);
Anchor* object_anchor_mut(Sheet& sheet, std::uint32_t id, ObjectKind kind);
bool remove_object(Sheet& sheet, std::uint32_t id, ObjectKind kind);

inline bool range_contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) noexcept {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

}  // namespace tabulorix::model
