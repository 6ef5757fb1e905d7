// The cached cell reader answers exactly as the store's own lookup, whatever the order of the
// questions: forward walks (its fast path), jumps back, other bands, gaps and other stores.
#include "tabulorix/calc/recalc/detail/sheet_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc::testing {
namespace {

model::CellStore sparse_store(std::uint32_t seed, std::uint32_t rows) {
  std::mt19937 gen(seed);
  model::CellStore store;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (gen() % 5 == 0) continue;  // empty rows, and whole empty bands now and then
    if (r % 200 < 70 && r > 200) continue;
    for (std::uint32_t c = 0; c < 6; ++c) {
      if (gen() % 2) continue;
      model::Cell cell;
      cell.value = core::Value::number(double(r) * 10 + c);
      model::cell_store_set(store, r, c, std::move(cell));
    }
  }
  return store;
}

TEST(StoredCellReader, AnswersAsTheStoreInAnyOrder) {
  const model::CellStore a = sparse_store(1, 3000);
  const model::CellStore b = sparse_store(2, 3000);
  std::mt19937 gen(7);
  struct Question {
    const model::CellStore* store;
    std::uint32_t row;
    std::uint32_t col;
  };
  std::vector<Question> questions;
  for (std::uint32_t r = 0; r < 3100; ++r)  // row-major over everything, gaps included
    for (std::uint32_t c = 0; c < 7; ++c) questions.push_back({&a, r, c});
  for (int i = 0; i < 20000; ++i)  // jumps, backwards too, alternating stores
    questions.push_back({gen() % 3 ? &a : &b, std::uint32_t(gen() % 3100), std::uint32_t(gen() % 7)});
  for (std::uint32_t r = 0; r < 3100; r += 1 + gen() % 3)  // neighbours of a walk, both stores
    questions.push_back({r % 2 ? &a : &b, r, std::uint32_t(gen() % 7)});

  detail::StoredCellReader reader;
  std::size_t found = 0;
  for (const Question& q : questions) {
    const model::Cell* want = model::cell_store_get(*q.store, q.row, q.col);
    const model::Cell* got = reader.find(*q.store, q.row, q.col);
    ASSERT_EQ(got, want) << "row " << q.row << " col " << q.col;
    const model::BandRow* row = reader.find_row(*q.store, q.row);
    ASSERT_EQ(row != nullptr, model::cell_store_get(*q.store, q.row, 0) != nullptr ||
                                  [&] {
                                    for (std::uint32_t c = 1; c < 6; ++c)
                                      if (model::cell_store_get(*q.store, q.row, c)) return true;
                                    return false;
                                  }());
    found += want != nullptr;
  }
  EXPECT_GT(found, 1000u);  // the questions did reach stored cells
}

TEST(StoredCellReader, EmptyStoreAndForget) {
  const model::CellStore empty;
  const model::CellStore full = sparse_store(3, 300);
  detail::StoredCellReader reader;
  EXPECT_EQ(reader.find(empty, 0, 0), nullptr);
  EXPECT_EQ(reader.find_row(empty, 5), nullptr);
  for (std::uint32_t r = 0; r < 300; ++r) {
    ASSERT_EQ(reader.find(full, r, 1), model::cell_store_get(full, r, 1));
    if (r % 50 == 0) reader.forget();
  }
  EXPECT_EQ(reader.find(empty, 0, 1), nullptr);
}

}  // namespace
}  // namespace tabulorix::calc::testing
