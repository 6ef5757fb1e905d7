// The round-trip property over generated records: what is written reads back equal, and writing
// what was read gives the same bytes, in both layouts.

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"
#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/generate.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/json/theme.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

constexpr json::Layout kLayouts[] = {json::Layout::Pretty, json::Layout::Compact};

std::string write_store(const model::CellStore& store, json::Layout layout) {
  json::Writer w(layout);
  EXPECT_TRUE(tjson::json_write_cell_store(w, store));
  return w.take();
}

TEST(EngineJsonRoundTrip, CellStores) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const model::CellStore store = tjson::generate_cell_store(seed, 300);
    for (auto layout : kLayouts) {
      const std::string text = write_store(store, layout);
      json::Reader r(text);
      auto back = tjson::json_read_cell_store(r);
      ASSERT_TRUE(back) << "seed " << seed << ": " << back.error().display();
      EXPECT_EQ(back->len, store.len) << "seed " << seed;
      EXPECT_TRUE(model::diff_cell_stores(store, *back).empty()) << "seed " << seed;
      EXPECT_EQ(write_store(*back, layout), text) << "seed " << seed;
    }
    // The value form reads back to the same cells too.
    std::size_t checked = 0;
    model::cell_store_for_each(store, [&](std::uint32_t, std::uint32_t, const model::Cell& c) {
      if (checked++ > 50) return;
      auto v = tjson::cell_to_json_value(c);
      ASSERT_TRUE(v);
      auto back = json::from_json_value<model::Cell>(*v);
      ASSERT_TRUE(back) << back.error().display();
      EXPECT_TRUE(model::cells_equal(c, *back)) << json::print_value(*v, json::Layout::Compact);
    });
  }
}

template <class T>
void round_trip(const T& rec, std::uint64_t seed) {
  for (auto layout : kLayouts) {
    auto text = json::write_json(rec, layout);
    ASSERT_TRUE(text);
    auto back = json::read_json<T>(*text);
    ASSERT_TRUE(back) << "seed " << seed << ": " << back.error().display() << "\n" << *text;
    EXPECT_TRUE(*back == rec) << "seed " << seed << "\n" << *text;
    EXPECT_EQ(*json::write_json(*back, layout), *text) << "seed " << seed;
  }
  auto v = json::to_json_value(rec);
  ASSERT_TRUE(v);
  auto back = json::from_json_value<T>(*v);
  ASSERT_TRUE(back) << "seed " << seed << ": " << back.error().display();
  EXPECT_TRUE(*back == rec) << "seed " << seed;
}

TEST(EngineJsonRoundTrip, StylesThemesAndFilters) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    round_trip(tjson::generate_styles(seed, 20), seed);
    round_trip(tjson::generate_theme(seed), seed);
    for (const auto& c : tjson::generate_filter_criteria(seed, 10)) round_trip(c, seed);
  }
}

}  // namespace
