// The cursor and the rectangle walk against the store's own lookup: any order of questions, other
// stores, writes through a copy that shares bands, rectangles of every shape.
#include "tabulorix/model/cell_cursor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace tabulorix::model;
using tabulorix::core::RangeRef;
using tabulorix::core::Value;

CellStore sparse_store(std::uint32_t seed, std::uint32_t rows) {
  std::mt19937 gen(seed);
  CellStore store;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (gen() % 4 == 0 || (r % 300 < 90 && r > 300)) continue;  // empty rows and bands
    for (std::uint32_t c = 0; c < 9; ++c)
      if (gen() % 3) cell_store_set(store, r, c, Cell{Value::number(r * 10.0 + c), {}, 0, {}});
  }
  return store;
}

// The store's point lookup (computed places first, searches after) against a plain map, on rows
// filled from column A, rows with gaps, full and partial bands and chunks, and misses of all kinds.
TEST(CellCursor, StoreLookupMatchesAMap) {
  std::mt19937 gen(12);
  CellStore s;
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> ref;
  for (std::uint32_t r = 0; r < 9000; ++r) {
    const std::uint32_t kind = (r / 64) % 4;  // dense, gappy, empty and single-row bands
    if (kind == 2 || (kind == 3 && r % 64 != 17)) continue;
    for (std::uint32_t c = 0; c < 12; ++c) {
      if (kind == 1 && gen() % 2) continue;
      cell_store_set(s, r, c, Cell{Value::number(r * 100.0 + c), {}, 0, {}});
      ref[{r, c}] = r * 100.0 + c;
    }
  }
  for (std::uint32_t r = 0; r < 9100; ++r)
    for (std::uint32_t c = 0; c < 14; ++c) {
      const Cell* cell = cell_store_get(s, r, c);
      auto it = ref.find({r, c});
      ASSERT_EQ(cell != nullptr, it != ref.end()) << r << "," << c;
      if (cell) {
        ASSERT_EQ(cell->value.as_number(), it->second);
      }
    }
}

TEST(CellCursor, AnswersAsTheStoreAndWritesThroughACopy) {
  const CellStore a = sparse_store(1, 2000);
  CellStore copy = a;
  std::mt19937 gen(4);
  CellCursor cursor;
  for (int i = 0; i < 30000; ++i) {
    const bool walk = i < 15000;
    const std::uint32_t row = walk ? static_cast<std::uint32_t>(i / 7) : gen() % 2100;
    const std::uint32_t col = walk ? static_cast<std::uint32_t>(i % 7) : gen() % 10;
    const CellStore& store = i % 5 == 0 ? copy : a;
    ASSERT_EQ(cursor.find(store, row, col), cell_store_get(store, row, col)) << row << "," << col;
  }
  // Writing every third stored cell of the copy, row-major, as a pass writes its results.
  cursor.forget();
  std::uint64_t written = 0;
  for (std::uint32_t row = 0; row < 2000; ++row)
    for (std::uint32_t col = 0; col < 9; col += 3)
      if (cursor.find(copy, row, col)) {
        cursor.writable(copy).value = Value::number(-1);
        ++written;
      }
  ASSERT_GT(written, 1000u);
  for (std::uint32_t row = 0; row < 2000; ++row)
    for (std::uint32_t col = 0; col < 9; ++col) {
      const Cell* before = cell_store_get(a, row, col);
      const Cell* after = cell_store_get(copy, row, col);
      ASSERT_EQ(before == nullptr, after == nullptr);
      if (!before) continue;
      EXPECT_EQ(before->value.as_number(), row * 10.0 + col);  // the shared version is untouched
      EXPECT_EQ(after->value.as_number(), col % 3 == 0 ? -1 : row * 10.0 + col);
    }
}

TEST(CellCursor, RectangleWalkVisitsExactlyTheStoredCellsInside) {
  const CellStore s = sparse_store(2, 1500);
  std::mt19937 gen(8);
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t r0 = gen() % 1600, c0 = gen() % 10;
    const std::uint32_t r1 = i % 10 == 0 ? 0xFFFF'FFFFu : r0 + gen() % 200;
    const std::uint32_t c1 = i % 7 == 0 ? r0 % 2 == 0 ? c0 - 1 : 0xFFFF'FFFFu : c0 + gen() % 4;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want, got;
    cell_store_for_each(s, [&](std::uint32_t r, std::uint32_t c, const Cell&) {
      if (r >= r0 && r <= r1 && c >= c0 && c <= c1) want.emplace_back(r, c);
    });
    const std::size_t stop_after = i % 3 == 0 ? want.size() / 2 + 1 : want.size() + 1;
    bool stopped = false;
    const bool finished = walk_cells_in(s, RangeRef{{r0, c0}, {r1, c1}},
                                        [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
                                          EXPECT_EQ(&cell, cell_store_get(s, r, c));
                                          got.emplace_back(r, c);
                                          stopped = got.size() == stop_after;
                                          return !stopped;
                                        });
    if (stop_after <= want.size()) want.resize(stop_after);
    EXPECT_EQ(got, want);
    EXPECT_EQ(finished, !stopped);
  }
}

}  // namespace
