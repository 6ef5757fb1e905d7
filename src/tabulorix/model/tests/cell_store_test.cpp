#include "tabulorix/model/cell_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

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
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(band_id(a, i) == band_id(b, i), i != 2) << i;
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
  loaded.bands.front().band.make_mut().rows.front().cells.push_back(
      {20, Cell{}});  // a blank record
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

// ---- The chunked band index ----

using Key = std::pair<std::uint32_t, std::uint32_t>;  // (row, col)
using Reference = std::map<Key, double>;

Reference contents(const CellStore& s) {
  Reference out;
  cell_store_for_each(s, [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
    out[{r, c}] = cell.value.as_number();
  });
  return out;
}

// The index against its own read paths: iteration, positions, lookups, iterator arithmetic.
void expect_consistent(const CellStore& s) {
  const BandIndex& b = s.bands;
  ASSERT_EQ(static_cast<std::size_t>(b.end() - b.begin()), b.size());
  std::size_t i = 0;
  std::uint32_t last = 0;
  for (auto it = b.begin(); it != b.end(); ++it, ++i) {
    ASSERT_EQ(&*it, &b[i]);
    ASSERT_EQ(&*it, &*(b.begin() + static_cast<std::ptrdiff_t>(i)));
    if (i > 0) {
      ASSERT_LT(last, it->index);
    }
    last = it->index;
    ASSERT_FALSE(it->band->rows.empty());
    ASSERT_EQ(b.find(it->index), it->band.get());
  }
  ASSERT_EQ(i, b.size());
  std::size_t chunked = 0;
  for (const auto& slot : b.slots()) {
    ASSERT_EQ(slot.start, chunked);
    ASSERT_EQ(slot.first, slot.chunk->entries[0].index);
    chunked += slot.chunk->count;
  }
  ASSERT_EQ(chunked, b.size());
  // Searching through the iterators, as generic code does, agrees with the index's own search.
  for (std::uint32_t key = 0; key <= last + 1; key += 7) {
    auto generic = std::lower_bound(
        b.begin(), b.end(), key, [](const BandEntry& e, std::uint32_t k) { return e.index < k; });
    ASSERT_EQ(generic, b.lower_bound(key)) << key;
  }
  // Every key, present or not, finds what the iterators find (the computed-place path included).
  for (std::uint32_t key = 0; key <= last + 70; ++key) {
    auto it = b.lower_bound(key);
    const Band* want = it != b.end() && it->index == key ? it->band.get() : nullptr;
    ASSERT_EQ(b.find(key), want) << key;
  }
  if (!b.empty()) {
    auto it = b.end();
    --it;
    EXPECT_EQ(&*it, &b.back());
  }
}

TEST(CellStoreBands, ProbedSearchAgreesWithLowerBound) {
  const std::vector<std::uint32_t> keys{3, 4, 5, 9, 20, 21};
  // Floors at or below the first key, and above it (a wrong hint must cost time, not correctness).
  for (std::uint32_t floor : {0u, 3u, 10u, 30u})
    for (std::uint32_t key = 0; key < 25; ++key)
      EXPECT_EQ(probe_lower_bound(keys.begin(), keys.end(), key, floor,
                                  [](std::uint32_t k) { return k; }),
                std::lower_bound(keys.begin(), keys.end(), key))
          << key << " " << floor;
}

TEST(CellStoreBands, RandomEditsMatchAReference) {
  std::mt19937 rng(11);
  CellStore s;
  Reference ref;
  std::vector<std::pair<CellStore, Reference>> versions;
  for (int step = 0; step < 6000; ++step) {
    // Rows over ~700 bands, so that chunks split, empty and merge.
    const std::uint32_t row = (rng() % 700) * kBandRows + rng() % 3;
    const std::uint32_t col = rng() % 3;
    if (rng() % 3 == 0) {
      cell_store_remove(s, row, col);
      ref.erase({row, col});
    } else {
      cell_store_set(s, row, col, num(step));
      ref[{row, col}] = step;
    }
    if (step % 500 == 0) versions.emplace_back(s, ref);
    if (step % 1500 == 1499) {  // wipe most bands so that chunks shrink and merge
      const std::size_t chunks = s.bands.slots().size();
      for (std::uint32_t band = 0; band < 700; ++band) {
        if (band % 9 == 0) continue;
        for (std::uint32_t r = band * kBandRows; r < band * kBandRows + 3; ++r)
          for (std::uint32_t c = 0; c < 3; ++c) {
            cell_store_remove(s, r, c);
            ref.erase({r, c});
          }
      }
      EXPECT_LT(s.bands.slots().size() * 3, chunks);
      ASSERT_NO_FATAL_FAILURE(expect_consistent(s));
    }
  }
  ASSERT_NO_FATAL_FAILURE(expect_consistent(s));
  EXPECT_EQ(contents(s), ref);
  EXPECT_EQ(s.len, ref.size());
  for (const auto& [old, old_ref] : versions) {
    EXPECT_EQ(contents(old), old_ref);  // later edits never reach an earlier copy
    ASSERT_NO_FATAL_FAILURE(expect_consistent(old));
    std::set<Key> expected;
    for (const auto& [k, v] : old_ref) {
      auto it = ref.find(k);
      if (it == ref.end() || it->second != v) expected.insert(k);
    }
    for (const auto& [k, v] : ref)
      if (!old_ref.contains(k)) expected.insert(k);
    std::set<Key> listed;
    for (auto p : diff_cell_stores(old, s)) EXPECT_TRUE(listed.insert({p.row, p.col}).second);
    EXPECT_EQ(listed, expected);
  }
}

TEST(CellStoreBands, CopiesShareEveryChunkButTheWrittenOne) {
  CellStore a;  // bands 0, 2, 4, … 1998
  for (std::uint32_t i = 0; i < 1000; ++i) cell_store_set(a, 2 * i * kBandRows, 0, num(i));
  ASSERT_GT(a.bands.slots().size(), 4u);
  auto shared_chunks = [](const CellStore& x, const CellStore& y) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(x.bands.slots().size(), y.bands.slots().size()); ++i)
      n += ptr_eq(x.bands.slots()[i].chunk, y.bands.slots()[i].chunk);
    return n;
  };
  CellStore b = a;
  EXPECT_EQ(shared_chunks(a, b), a.bands.slots().size());
  EXPECT_TRUE(diff_cell_stores(a, b).empty());
  EXPECT_EQ(cell_store_unshared_bytes(b, a), 0u);
  cell_store_set(b, 1000 * kBandRows + 1, 1, num(-1));
  EXPECT_EQ(shared_chunks(a, b), a.bands.slots().size() - 1);
  EXPECT_EQ(band_id(a, 998), band_id(b, 998));  // the copied chunk still shares its other bands
  EXPECT_NE(band_id(a, 1000), band_id(b, 1000));
  EXPECT_EQ(diff_cell_stores(a, b),
            (std::vector<tabulorix::core::CellRef>{{1000 * kBandRows + 1, 1}}));

  // Writable access by position, as the recalculation's cursor uses it, unshares one chunk only.
  CellStore c = a;
  c.bands[700].band.make_mut().rows.front().cells.front().cell = num(-7);
  EXPECT_EQ(at(a, 1400 * kBandRows, 0), 700);
  EXPECT_EQ(at(c, 1400 * kBandRows, 0), -7);
  EXPECT_EQ(shared_chunks(a, c), a.bands.slots().size() - 1);

  // New bands between existing ones split chunks and shift their boundaries; the diff still lists
  // exactly what changed, in band order.
  CellStore d = a;
  std::vector<tabulorix::core::CellRef> added;
  for (std::uint32_t i = 300; i < 500; ++i) {
    cell_store_set(d, (2 * i + 1) * kBandRows, 0, num(i));
    added.push_back({(2 * i + 1) * kBandRows, 0});
  }
  ASSERT_NO_FATAL_FAILURE(expect_consistent(d));
  EXPECT_EQ(diff_cell_stores(a, d), added);
  CellStore e = d;
  for (std::uint32_t k = 0; k < 70; ++k)
    cell_store_set(e, 1200 * kBandRows + 1 + k % 60, 0, num(k));
  EXPECT_EQ(diff_cell_stores(d, e).size(), 60u);
  EXPECT_EQ(diff_cell_stores(a, e).size(), 260u);
}

TEST(CellStoreBands, ShiftsAndDeletesOverManyChunks) {
  CellStore s;
  Reference ref;
  for (std::uint32_t r = 0; r < 40'000; r += 3) {
    cell_store_set(s, r, r % 5, num(r));
    ref[{r, r % 5}] = r;
  }
  CellStore before = s;
  shift_rows(s, 10'000, 130);
  Reference shifted;
  for (const auto& [k, v] : ref)
    shifted[{k.first >= 10'000 ? k.first + 130 : k.first, k.second}] = v;
  EXPECT_EQ(contents(s), shifted);
  ASSERT_NO_FATAL_FAILURE(expect_consistent(s));
  EXPECT_EQ(band_id(s, 100), band_id(before, 100));
  EXPECT_EQ(contents(before), ref);

  std::vector<LineSpan> spans;
  for (std::uint32_t i = 0; i < 300; ++i) spans.push_back({i * 130 + 7, 2});
  delete_lines(s, spans, LineAxis::Rows);
  Reference deleted;
  for (const auto& [k, v] : shifted) {
    std::uint32_t row = k.first, gone = 0;
    bool dropped = false;
    for (const auto& sp : spans) {
      if (row >= sp.start && row < sp.start + sp.count) dropped = true;
      if (row >= sp.start + sp.count) gone += sp.count;
    }
    if (!dropped) deleted[{row - gone, k.second}] = v;
  }
  EXPECT_EQ(contents(s), deleted);
  EXPECT_EQ(s.len, deleted.size());
  ASSERT_NO_FATAL_FAILURE(expect_consistent(s));
}

}  // namespace

namespace {

// Cell by cell, as the operations are defined: survivors move back by the lines deleted before
// them.
Reference delete_reference(const Reference& ref, const std::vector<LineSpan>& spans,
                           LineAxis axis) {
  Reference out;
  for (const auto& [k, v] : ref) {
    std::uint32_t key = axis == LineAxis::Rows ? k.first : k.second, gone = 0;
    bool dropped = false;
    for (const auto& sp : spans) {
      if (key >= sp.start && key - sp.start < sp.count) dropped = true;
      if (key >= sp.start && key - sp.start >= sp.count) gone += sp.count;
    }
    if (dropped) continue;
    if (axis == LineAxis::Rows)
      out[{k.first - gone, k.second}] = v;
    else
      out[{k.first, k.second - gone}] = v;
  }
  return out;
}

}  // namespace

// Deleting lines that cover whole bands (detached without copying) and parts of others, on a store
// whose bands another version shares, against the cell-by-cell reference.
TEST(CellStoreShift, DeleteLinesOverWholeBandsOfASharedStore) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    CellStore s;
    Reference ref;
    for (int k = 0; k < 3000; ++k) {
      const std::uint32_t r = rng() % 1500, c = rng() % 40;
      cell_store_set(s, r, c, num(k));
      ref[{r, c}] = k;
    }
    const CellStore before = s;
    const LineAxis axis = round % 2 ? LineAxis::Columns : LineAxis::Rows;
    std::vector<LineSpan> spans;
    std::uint32_t at = rng() % (axis == LineAxis::Rows ? 200 : 10);
    while (at < (axis == LineAxis::Rows ? 1500u : 40u)) {
      const std::uint32_t count =
          axis == LineAxis::Rows ? 1 + rng() % (round % 4 < 2 ? 300 : 5) : 1 + rng() % 6;
      spans.push_back({at, count});
      at += count + (axis == LineAxis::Rows ? rng() % 200 : rng() % 8);
    }
    delete_lines(s, spans, axis);
    EXPECT_EQ(contents(s), delete_reference(ref, spans, axis)) << "round " << round;
    EXPECT_EQ(s.len, contents(s).size());
    ASSERT_NO_FATAL_FAILURE(expect_consistent(s));
    EXPECT_EQ(contents(before), ref);  // the other version keeps every band
  }
}

// The clean-up after loading: bands held only by the store move (a clean one is kept whole), bands
// shared with another version are copied, rows filed under the wrong band land in the right one,
// and the row vectors hold no spare room afterwards.
TEST(CellStore, GridCleanupMovesUniqueBandsAndTrims) {
  CellStore loaded;
  for (std::uint32_t r = 0; r < 300; ++r)
    for (std::uint32_t c = 0; c < 7; ++c) cell_store_set(loaded, r, c, num(r * 10 + c));
  cell_store_set(loaded, 400, 16'384, num(1));  // outside the grid
  // A row of band 9 filed under band 6, as a reader might leave it.
  loaded.bands.back().band.make_mut().rows.push_back(BandRow{600, {{3, num(6003)}}});
  const CellStore shared = loaded;
  loaded.bands[1].band.make_mut();  // band 1 now unique again, band 2 still shared
  EXPECT_EQ(cell_store_drop_outside_grid(loaded), 1u);
  EXPECT_EQ(loaded.len, 300u * 7 + 1);
  EXPECT_EQ(at(loaded, 600, 3), 6003);
  EXPECT_EQ(at(loaded, 299, 6), 2996);
  ASSERT_NO_FATAL_FAILURE(expect_consistent(loaded));
  for (const auto& be : loaded.bands) {
    for (const auto& r : be.band->rows) EXPECT_EQ(r.cells.capacity(), r.cells.size());
  }
  EXPECT_EQ(at(shared, 299, 6), 2996);  // the version sharing band 2 keeps it
  EXPECT_EQ(cell_store_get(shared, 600, 3), nullptr);
}
