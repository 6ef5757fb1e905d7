#include "tabulorix/model/cell_store.h"

#include <gtest/gtest.h>

namespace {

using namespace tabulorix::model;
using tabulorix::core::Value;

Cell num(double x) { return Cell{Value::number(x), {}, 0, {}}; }
Cell styled(std::uint32_t style) { return Cell{Value(), {}, style, {}}; }

double at(const CellStore& s, std::uint32_t r, std::uint32_t c) {
  const Cell* cell = cell_store_get(s, r, c);
  return cell && cell->value.is_number() ? cell->value.as_number() : -1;
}

const void* band_id(const CellStore& s, std::uint32_t index) {
  for (const auto& be : s.bands)
    if (be.index == index) return be.band.raw();
  return nullptr;
}

TEST(CellStore, SetGetRemoveKeepBandsAndCount) {
  CellStore s;
  cell_store_set(s, 63, 0, num(1));
  cell_store_set(s, 64, 0, num(2));
  cell_store_set(s, 1'048'575, 3, styled(7));
  EXPECT_EQ(s.bands.size(), 3u);
  EXPECT_EQ(s.bands.back().index, 16'383u);
  EXPECT_EQ(s.len, 3u);
  EXPECT_FALSE(cell_has_content(s, 1'048'575, 3));  // a style alone is stored, not content
  ASSERT_NE(cell_store_get(s, 1'048'575, 3), nullptr);
  cell_store_set(s, 63, 0, num(5));  // replace
  EXPECT_EQ(s.len, 3u);
  cell_store_set(s, 10, 10, Cell{});  // blank where nothing is: no band
  EXPECT_EQ(s.bands.size(), 3u);
  cell_store_set(s, 64, 0, Cell{});  // blank over a cell removes it and its band
  EXPECT_EQ(s.bands.size(), 2u);
  EXPECT_EQ(s.len, 2u);
  EXPECT_FALSE(cell_store_remove(s, 5, 5).has_value());
  auto extent = cell_store_extent(s);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->start.row, 63u);
  EXPECT_EQ(extent->end.row, 1'048'575u);
  EXPECT_EQ(extent->end.col, 3u);
  EXPECT_FALSE(cell_store_extent(CellStore{}));
}

TEST(CellStore, CopyOnWriteTouchesOneBand) {
  CellStore a;
  for (std::uint32_t r = 0; r < 300; ++r) cell_store_set(a, r, 0, num(r));
  CellStore b = a;
  cell_store_set(b, 130, 0, num(-1));
  EXPECT_EQ(at(a, 130, 0), 130);
  EXPECT_EQ(at(b, 130, 0), -1);
  for (std::uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(band_id(a, i) == band_id(b, i), i != 2) << i;
  // Removing a cell that isn't there copies nothing.
  CellStore c = a;
  cell_store_remove(c, 5, 9);
  EXPECT_EQ(band_id(a, 0), band_id(c, 0));
}

TEST(CellStore, RowSlicesRunsAndGridCleanup) {
  CellStore s;
  for (std::uint32_t r = 5; r <= 70; ++r) cell_store_set(s, r, 2, num(r));
  cell_store_set(s, 4, 2, styled(1));
  EXPECT_EQ(column_run_end(s, 5, 2, 1'048'575), 70u);
  EXPECT_EQ(column_run_end(s, 5, 2, 40), 40u);
  EXPECT_FALSE(column_run_end(s, 4, 2, 100));  // style only
  EXPECT_FALSE(column_run_end(s, 9, 2, 8));

  cell_store_set(s, 5, 0, num(1));
  cell_store_set(s, 5, 7, num(1));
  auto row = row_cells_in_columns(s, 5, 1, 6);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].col, 2u);
  EXPECT_TRUE(row_cells_in_columns(s, 6000, 0, 10).empty());

  CellStore loaded;
  cell_store_set(loaded, 0, 16'384, num(1));
  cell_store_set(loaded, 1'048'576, 0, num(1));
  cell_store_set(loaded, 1, 1, num(1));
  loaded.bands.front().band.make_mut().rows.front().cells.push_back({20, Cell{}});  // a blank record
  EXPECT_EQ(cell_store_drop_outside_grid(loaded), 2u);
  EXPECT_EQ(loaded.len, 1u);
}

TEST(CellStoreShift, ColumnsMoveDropAndReplace) {
  CellStore s;
  for (std::uint32_t c : {0u, 1u, 2u, 16'382u}) cell_store_set(s, 4, c, num(c));
  shift_columns(s, 2, 3);
  EXPECT_EQ(at(s, 4, 0), 0);
  EXPECT_EQ(at(s, 4, 1), 1);
  EXPECT_EQ(at(s, 4, 5), 2);
  EXPECT_EQ(s.len, 3u);  // the cell at 16,382 fell off

  CellStore t;
  cell_store_set(t, 0, 3, num(30));
  cell_store_set(t, 0, 5, num(50));
  shift_columns(t, 5, -2);
  EXPECT_EQ(at(t, 0, 3), 50);
  EXPECT_EQ(t.len, 1u);
  CellStore u;
  cell_store_set(u, 0, 2, num(2));
  cell_store_set(u, 0, 3, num(3));
  shift_columns(u, 2, -3);
  EXPECT_EQ(at(u, 0, 0), 3);
  EXPECT_EQ(u.len, 1u);
}

TEST(CellStoreShift, RowsKeepUntouchedBandsShared) {
  CellStore s;
  for (std::uint32_t r : {0u, 70u, 150u, 255u}) cell_store_set(s, r, 0, num(r));
  cell_store_set(s, 1'048'575, 0, num(9));
  CellStore before = s;
  shift_rows(s, 200, 1);
  EXPECT_EQ(at(s, 256, 0), 255);
  EXPECT_EQ(at(s, 255, 0), -1);
  EXPECT_EQ(s.len, 4u);  // the last row fell off
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(band_id(s, i), band_id(before, i));
  EXPECT_EQ(at(before, 255, 0), 255);

  CellStore empty;
  shift_rows(empty, 0, 5);
  EXPECT_TRUE(empty.bands.empty());
}

TEST(CellStoreShift, BlankRecordsAndPartialRectangles) {
  CellStore s;
  for (std::uint32_t r = 1; r <= 5; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) cell_store_set(s, r, c, num(r * 10 + c));
  shift_cells_horizontally(s, 2, 4, 1, 2);
  EXPECT_EQ(at(s, 1, 1), 11);
  EXPECT_EQ(at(s, 5, 1), 51);
  EXPECT_EQ(at(s, 3, 1), -1);
  EXPECT_EQ(at(s, 3, 3), 31);
  EXPECT_EQ(at(s, 3, 5), 33);
  EXPECT_EQ(at(s, 3, 0), 30);

  CellStore v;
  cell_store_set(v, 1, 1, num(1));
  cell_store_set(v, 3, 1, num(3));
  shift_cells_vertically(v, 1, 1, 1, 2);
  EXPECT_EQ(at(v, 3, 1), 1);
  EXPECT_EQ(at(v, 5, 1), 3);
  EXPECT_EQ(v.len, 2u);
}

TEST(CellStoreShift, DeleteLines) {
  CellStore s;
  for (std::uint32_t r : {1u, 2u, 3u, 5u, 7u, 8u}) cell_store_set(s, r, 0, num(r));
  const LineSpan spans[] = {{2, 2}, {7, 1}};
  delete_lines(s, spans, LineAxis::Rows);
  EXPECT_EQ(at(s, 1, 0), 1);
  EXPECT_EQ(at(s, 3, 0), 5);
  EXPECT_EQ(at(s, 5, 0), 8);
  EXPECT_EQ(s.len, 3u);
  delete_lines(s, {}, LineAxis::Rows);
  EXPECT_EQ(s.len, 3u);

  CellStore c;
  for (std::uint32_t col : {0u, 1u, 4u}) cell_store_set(c, 9, col, num(col));
  const LineSpan one[] = {{1, 2}};
  delete_lines(c, one, LineAxis::Columns);
  EXPECT_EQ(at(c, 9, 0), 0);
  EXPECT_EQ(at(c, 9, 2), 4);
  EXPECT_EQ(c.len, 2u);
}

}  // namespace
