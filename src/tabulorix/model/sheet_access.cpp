#include "tabulorix/model/sheet_access.h"

#include <algorithm>
#include <limits>

#include "base/unicode.h"

namespace tabulorix::model {
namespace {

using core::CellRef;
using core::Value;

void remove_picture(Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  sheet.cell_pictures.erase(CellRef{row, col});
}

// Applies fn to the anchor of the first object of `kind` bearing `id` in the list it selects.
template <class SheetT, class Fn>
auto with_object_list(SheetT& sheet, ObjectKind kind, Fn&& fn) {
  switch (kind) {
    case ObjectKind::Image:
      return fn(sheet.images, false);
    case ObjectKind::Shape:
      return fn(sheet.shapes, false);
    case ObjectKind::Slicer:
      return fn(sheet.slicers, false);
    case ObjectKind::Equation:
      return fn(sheet.shapes, true);
    case ObjectKind::Control:
      return fn(sheet.controls, false);
    default:
      return fn(sheet.charts, false);
  }
}

template <class T>
bool is_equation(const T&) {
  return false;
}
bool is_equation(const Shape& s) { return s.kind == ShapeKind::Equation; }

}  // namespace

std::optional<ObjectKind> object_kind_from_name(std::string_view name) noexcept {
  static constexpr std::pair<std::string_view, ObjectKind> kNames[] = {
      {"chart", ObjectKind::Chart},       {"image", ObjectKind::Image},
      {"shape", ObjectKind::Shape},       {"slicer", ObjectKind::Slicer},
      {"equation", ObjectKind::Equation}, {"control", ObjectKind::Control}};
  for (const auto& [n, k] : kNames)
    if (base::ascii_eq_ignore_case(name, n)) return k;
  return std::nullopt;
}

const Value* cell_value_ref(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (const Cell* c = cell_store_get(sheet.cells, row, col)) {
    if (!c->value.is_empty() || c->formula) return &c->value;
  }
  auto it = sheet.spill_values.find(CellRef{row, col});
  return it == sheet.spill_values.end() ? nullptr : &it->second;
}

Value cell_value(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value* v = cell_value_ref(sheet, row, col);
  return v ? *v : Value();
}

std::uint32_t cell_style_index(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (const Cell* c = cell_store_get(sheet.cells, row, col)) return c->style;
  if (const LineInfo* r = sheet.rows.find(row); r && r->style) return *r->style;
  if (const LineInfo* c = sheet.cols.find(col); c && c->style) return *c->style;
  return 0;
}

std::string cell_source_text(const Cell& cell) {
  if (cell.py) return cell.py->code;
  if (cell.formula) return "=" + cell.formula->text;
  if (cell.value.is_text()) return std::string(cell.value.as_text());
  return core::value_display_text(cell.value);
}

std::optional<core::RangeRef> sheet_used_range(const Sheet& sheet) {
  auto range = cell_store_extent(sheet.cells);
  for (const auto& [anchor, area] : sheet.spill_areas) {
    if (!range) {
      range = area;
      continue;
    }
    range->start.row = std::min(range->start.row, area.start.row);
    range->start.col = std::min(range->start.col, area.start.col);
    range->end.row = std::max(range->end.row, area.end.row);
    range->end.col = std::max(range->end.col, area.end.col);
  }
  return range;
}

std::uint32_t data_block_end_row(const Sheet& sheet, std::uint32_t col, std::uint32_t start_row,
                                 std::uint32_t last_row) {
  if (last_row < start_row) return start_row - 1;
  std::uint32_t row = start_row;
  for (;;) {
    const Value* v = cell_value_ref(sheet, row, col);
    if (!v || v->is_empty()) return row == 0 ? 0 : row - 1;
    // Skip over stored non-Empty values in one go.
    if (auto end = column_run_end(sheet.cells, row, col, last_row)) row = *end;
    if (row >= last_row) return last_row;
    ++row;
  }
}

void set_cell(Sheet& sheet, std::uint32_t row, std::uint32_t col, Cell cell) {
  remove_picture(sheet, row, col);
  cell_store_set(sheet.cells, row, col, std::move(cell));
}

void set_cell_value(Sheet& sheet, std::uint32_t row, std::uint32_t col, Value value) {
  std::uint32_t style = cell_style_index(sheet, row, col);
  remove_picture(sheet, row, col);
  cell_store_set(sheet.cells, row, col, Cell{std::move(value), {}, style, {}});
}

void set_cell_style(Sheet& sheet, std::uint32_t row, std::uint32_t col, std::uint32_t style) {
  Cell cell;
  if (const Cell* c = cell_store_get(sheet.cells, row, col)) cell = *c;
  cell.style = style;
  cell_store_set(sheet.cells, row, col, std::move(cell));
}

void cell_clear_content(Cell& cell) {
  cell.value = Value();
  cell.formula.reset();
  cell.py.reset();
}

std::optional<Cell> remove_cell(Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  remove_picture(sheet, row, col);
  return cell_store_remove(sheet.cells, row, col);
}

std::vector<TakenCell> remove_cells_in_range(Sheet& sheet, const core::RangeRef& range) {
  std::erase_if(sheet.cell_pictures,
                [&](const auto& e) { return range_contains(range, e.first.row, e.first.col); });
  return take_cells_in_range(sheet.cells, range);
}

void place_cell_picture(Sheet& sheet, std::uint32_t row, std::uint32_t col,
                        base::Arc<CellPicture> picture) {
  std::uint32_t style = cell_style_index(sheet, row, col);
  cell_store_set(sheet.cells, row, col, Cell{Value::error(core::ErrorKind::Value), {}, style, {}});
  sheet.cell_pictures[CellRef{row, col}] = std::move(picture);
}

std::optional<CellRef> spill_anchor_at(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  for (const auto& [anchor, area] : sheet.spill_areas)
    if (!(anchor == CellRef{row, col}) && range_contains(area, row, col)) return anchor;
  return std::nullopt;
}

void clear_spill_at(Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const CellRef anchor{row, col};
  auto it = sheet.spill_areas.find(anchor);
  if (it == sheet.spill_areas.end()) return;
  const core::RangeRef area = it->second;
  sheet.spill_areas.erase(it);
  std::vector<CellRef> cells;
  std::vector<Value> values;
  spilled_values_in(sheet.spill_values, area, [&](const CellRef& at, const Value& v) {
    cells.push_back(at);
    values.push_back(v);
    return true;
  });
  sheet.spill_values.erase_keys(cells);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellRef cell = cells[i];
    Value& value = values[i];
    if (value.is_empty() || cell == anchor) continue;
    const Cell* existing = cell_store_get(sheet.cells, cell.row, cell.col);
    if (!existing) {
      std::uint32_t style = cell_style_index(sheet, cell.row, cell.col);
      cell_store_set(sheet.cells, cell.row, cell.col, Cell{std::move(value), {}, style, {}});
    } else if (existing->value.is_empty() && !existing->formula && !existing->py) {
      cell_store_get_mut(sheet.cells, cell.row, cell.col)->value = std::move(value);
    }
  }
}

void clear_spill_values_in_range(Sheet& sheet, const core::RangeRef& range) {
  // Only the keys inside the range are visited, whether the range is a few cells or whole
  // columns, so the choice between per-cell lookups and a pass over the map is not needed.
  std::vector<CellRef> doomed;
  spilled_values_in(sheet.spill_values, range, [&](const CellRef& at, const Value&) {
    doomed.push_back(at);
    return true;
  });
  sheet.spill_values.erase_keys(doomed);
}

std::optional<core::RangeRef> merge_at_cell(const Sheet& sheet, std::uint32_t row,
                                            std::uint32_t col) {
  for (const auto& m : sheet.merges)
    if (range_contains(m, row, col)) return m;
  return std::nullopt;
}

const Table* table_at_cell(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  for (const auto& t : sheet.tables)
    if (range_contains(t.range, row, col)) return &t;
  return nullptr;
}

bool has_filter_button(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  auto on_first_row = [&](const core::RangeRef& r) {
    return row == r.start.row && r.start.col <= col && col <= r.end.col;
  };
  if (sheet.autofilter && on_first_row(sheet.autofilter->range)) return true;
  for (const auto& t : sheet.tables)
    if (t.header_row && t.filter_button && on_first_row(t.range)) return true;
  return false;
}

bool row_filtered_out(const Sheet& sheet, std::uint32_t row) {
  const LineInfo* info = sheet.rows.find(row);
  if (!info || !info->hidden) return false;
  if (const auto& af = sheet.autofilter; af && !af->criteria.empty()) {
    std::uint32_t first = af->range.start.row == std::numeric_limits<std::uint32_t>::max()
                              ? af->range.start.row
                              : af->range.start.row + 1;
    if (first <= row && row <= af->range.end.row) return true;
  }
  for (const auto& t : sheet.tables) {
    if (t.filter.empty()) continue;
    std::int64_t first = std::int64_t(t.range.start.row) + (t.header_row ? 1 : 0);
    std::int64_t last = std::int64_t(t.range.end.row) - (t.totals_row ? 1 : 0);
    if (first <= last && first <= row && row <= last) return true;
  }
  return false;
}

ObjectKind object_kind_by_id(const Sheet& sheet, std::uint32_t id) {
  for (const auto& o : sheet.charts)
    if (o.id == id) return ObjectKind::Chart;
  for (const auto& o : sheet.images)
    if (o.id == id) return ObjectKind::Image;
  for (const auto& o : sheet.shapes)
    if (o.id == id) return is_equation(o) ? ObjectKind::Equation : ObjectKind::Shape;
  for (const auto& o : sheet.slicers)
    if (o.id == id) return ObjectKind::Slicer;
  for (const auto& o : sheet.controls)
    if (o.id == id) return ObjectKind::Control;
  return ObjectKind::None;
}

std::optional<Anchor> object_anchor(const Sheet& sheet, std::uint32_t id, ObjectKind kind) {
  return with_object_list(sheet, kind,
                          [&](const auto& list, bool equations) -> std::optional<Anchor> {
                            for (const auto& o : list)
                              if (o.id == id && (!equations || is_equation(o))) return o.anchor;
                            return std::nullopt;
                          });
}

Anchor* object_anchor_mut(Sheet& sheet, std::uint32_t id, ObjectKind kind) {
  return with_object_list(sheet, kind, [&](auto& list, bool equations) -> Anchor* {
    for (auto& o : list)
      if (o.id == id && (!equations || is_equation(o))) return &o.anchor;
    return nullptr;
  });
}

bool remove_object(Sheet& sheet, std::uint32_t id, ObjectKind kind) {
  return with_object_list(sheet, kind, [&](auto& list, bool equations) {
    return std::erase_if(list, [&](const auto& o) {
             return o.id == id && (!equations || is_equation(o));
           }) > 0;
  });
}

}  // namespace tabulorix::model
