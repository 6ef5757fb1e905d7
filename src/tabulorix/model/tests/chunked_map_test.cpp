#include "tabulorix/model/chunked_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tabulorix/model/line_map.h"
#include "tabulorix/model/sheet.h"

namespace {

using namespace tabulorix::model;

using Small = ChunkedMap<std::uint32_t, int, 8>;  // small runs: splits and joins happen often
using Reference = std::map<std::uint32_t, int>;

void expect_same(const Small& m, const Reference& ref) {
  ASSERT_EQ(m.size(), ref.size());
  ASSERT_TRUE(std::equal(
      m.begin(), m.end(), ref.begin(), ref.end(),
      [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }));
  if (!ref.empty()) {  // walking back agrees too
    auto it = m.end();
    auto rit = ref.rbegin();
    for (; rit != ref.rend(); ++rit) ASSERT_EQ((--it)->first, rit->first);
    ASSERT_TRUE(it == m.begin());
  }
}

// Every write path against std::map, with copies taken along the way that later writes must not
// reach; keys dense (ascending appends), sparse and clustered.
TEST(ChunkedMap, RandomEditsMatchAnOrderedMap) {
  std::mt19937 rng(3);
  for (int round = 0; round < 30; ++round) {
    Small m;
    Reference ref;
    std::vector<std::pair<Small, Reference>> versions;
    const std::uint32_t span = round % 3 == 0 ? 50 : round % 3 == 1 ? 2000 : 0xFFFF'FFFFu;
    auto key = [&] {
      return span == 0xFFFF'FFFFu ? static_cast<std::uint32_t>(rng()) : rng() % span;
    };
    for (int step = 0; step < 1500; ++step) {
      const int op = static_cast<int>(rng() % 12);
      if (op < 4) {
        const std::uint32_t k = key();
        EXPECT_EQ(m.insert_or_assign(k, step), !ref.contains(k));
        ref[k] = step;
      } else if (op < 5) {
        const std::uint32_t k = static_cast<std::uint32_t>(step);  // ascending appends
        m[k] = step;
        ref[k] = step;
      } else if (op < 7) {
        const std::uint32_t k = key();
        EXPECT_EQ(m.erase(k), ref.erase(k));
      } else if (op < 8) {
        const std::uint32_t k = key();
        if (int* v = m.find_mut(k)) {
          *v = -step;
          ref[k] = -step;
        } else {
          EXPECT_FALSE(ref.contains(k));
        }
      } else if (op < 9) {
        const std::uint32_t lo = key(), hi = lo + rng() % 300;
        const int parity = static_cast<int>(rng() % 2);
        auto pred = [&](const auto& e) { return e.second % 2 == parity; };
        std::size_t n = 0;
        for (auto it = ref.begin(); it != ref.end();)
          if (it->first >= lo && it->first <= hi && pred(*it)) {
            it = ref.erase(it);
            ++n;
          } else {
            ++it;
          }
        EXPECT_EQ(m.erase_range_if(lo, hi, pred), n);
      } else if (op < 10) {
        std::vector<std::uint32_t> keys;
        for (std::uint32_t k = key(), i = 0; i < 20; ++i, k += 1 + rng() % 40) keys.push_back(k);
        std::size_t n = 0;
        for (auto k : keys) n += ref.erase(k);
        EXPECT_EQ(m.erase_keys(keys), n);
      } else if (op < 11) {
        for (auto it = m.lower_bound(key()); it != m.end() && rng() % 4 != 0;) {
          const std::uint32_t gone = it->first;
          ref.erase(gone);
          it = m.erase(it);
          auto next = ref.upper_bound(gone);
          ASSERT_EQ(it == m.end(), next == ref.end());
          if (it != m.end()) {
            EXPECT_EQ(it->first, next->first);
          }
        }
      } else {
        const std::uint32_t k = key();
        auto a = m.lower_bound(k);
        auto b = ref.lower_bound(k);
        ASSERT_EQ(a == m.end(), b == ref.end());
        if (b != ref.end()) {
          EXPECT_EQ(a->first, b->first);
        }
        auto c = m.upper_bound(k);
        auto d = ref.upper_bound(k);
        ASSERT_EQ(c == m.end(), d == ref.end());
        if (d != ref.end()) {
          EXPECT_EQ(c->first, d->first);
        }
        EXPECT_EQ(m.contains(k), ref.contains(k));
      }
      if (step % 100 == 0) versions.emplace_back(m, ref);
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(m, ref));
    for (const auto& [old, old_ref] : versions) ASSERT_NO_FATAL_FAILURE(expect_same(old, old_ref));
    std::vector<std::pair<std::uint32_t, int>> entries(ref.begin(), ref.end());
    std::shuffle(entries.begin(), entries.end(), rng);
    ASSERT_NO_FATAL_FAILURE(expect_same(Small::from_entries(entries), ref));
    EXPECT_TRUE(Small::from_entries(entries) == m);
  }
}

TEST(ChunkedMap, CopiesShareUntilAWriteAndThenShareTheOtherRuns) {
  Small a;
  for (std::uint32_t k = 0; k < 100; ++k) a[k] = static_cast<int>(k);
  Small b = a;
  EXPECT_TRUE(same_storage(a, b));
  EXPECT_EQ(b.erase(1000), 0u);  // nothing removed: still shared
  EXPECT_EQ(b.find_mut(1000), nullptr);
  EXPECT_TRUE(same_storage(a, b));
  b[50] = -1;
  EXPECT_FALSE(same_storage(a, b));
  EXPECT_EQ(a.find(50)->second, 50);
  EXPECT_FALSE(a == b);
  // The unchanged runs are the same objects in both.
  EXPECT_EQ(&a.find(3)->second, &b.find(3)->second);
  EXPECT_NE(&a.find(50)->second, &b.find(50)->second);
  // A repeated key keeps its last value.
  auto c = Small::from_entries({{5, 1}, {2, 0}, {5, 2}});
  EXPECT_EQ(c.size(), 2u);
  EXPECT_EQ(c.find(5)->second, 2);
}

// Sizes that are not a finite number at least 0 are not kept, on every way into the records.
TEST(LineMap, NonFiniteOrNegativeSizesAreAbsent) {
  const float kCases[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -1.0f, -1e-30f};
  for (float bad : kCases) {
    Sheet s = new_sheet("S");
    LineInfo info;
    info.size = bad;
    EXPECT_FALSE(info.size.has_value()) << bad;
    s.rows.set(3, info);
    s.rows.get_or_insert(5).size = bad;
    s.cols = LineMap::from_entries({{2, LineInfo{bad, false, 0, false, {}, false}}});
    EXPECT_FALSE(s.rows.find(3)->size);
    EXPECT_FALSE(s.rows.find(5)->size);
    EXPECT_FALSE(s.cols.find(2)->size);
    EXPECT_EQ(row_height(s, 5), 20);
    EXPECT_EQ(column_width(s, 2), 64);
    EXPECT_EQ(row_offset(s, 10), 200);
    EXPECT_EQ(line_at_offset(1e9, 20, s.rows, 1'048'576), 1'048'575u);
    LineLayout layout = build_line_layout(s.rows, 20, 1'048'576);
    EXPECT_EQ(line_layout_offset(layout, 10), 200);
    EXPECT_EQ(line_layout_index_at(layout, 210), 10u);
  }
  for (float good : {0.0f, -0.0f, 0.5f, 409.5f}) {
    LineInfo info;
    info.size = good;
    ASSERT_TRUE(info.size.has_value()) << good;
    EXPECT_EQ(*info.size, good);
  }
}

// Records built in one go equal the same records inserted one by one, and a copy of the sheet
// shares them until it writes.
TEST(LineMap, BulkBuildAndSharing) {
  std::vector<LineMap::Entry> entries;
  LineMap one_by_one;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const std::uint32_t row = (i * 7919u) % 100'000;
    LineInfo info;
    info.size = static_cast<float>(i % 50);
    info.hidden = i % 3 == 0;
    entries.emplace_back(row, info);
    one_by_one.set(row, info);
  }
  const LineMap bulk = LineMap::from_entries(entries);
  EXPECT_TRUE(bulk == one_by_one);
  EXPECT_EQ(bulk.size(), 5000u);
  Sheet a = new_sheet("A");
  a.rows = bulk;
  Sheet b = a;
  EXPECT_TRUE(same_storage(a.rows, b.rows));
  b.rows.get_or_insert(100'007).outline = 2;
  EXPECT_FALSE(same_storage(a.rows, b.rows));
  EXPECT_EQ(a.rows.find(100'007), nullptr);
  EXPECT_EQ(b.rows.find(100'007)->outline, 2);
}

}  // namespace
