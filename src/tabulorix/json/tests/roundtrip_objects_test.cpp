// The round-trip property over generated sheet-object records: what is written reads back equal,
// writing what was read gives the same bytes in both layouts, and the value form reads back equal.

#include <gtest/gtest.h>

#include <string>

#include "base/json/record.h"
#include "tabulorix/json/charts.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/controls.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/generate_objects.h"
#include "tabulorix/json/lines.h"
#include "tabulorix/json/pivots.h"
#include "tabulorix/json/print.h"
#include "tabulorix/json/protection.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/tables.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;

template <class T>
void round_trip(const T& rec, std::uint64_t seed) {
  for (auto layout : {json::Layout::Pretty, json::Layout::Compact}) {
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

TEST(EngineJsonRoundTrip, SheetObjects) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    round_trip(tjson::generate_print_settings(seed), seed);
    round_trip(tjson::generate_sheet_protection(seed), seed);
    round_trip(tjson::generate_edit_ranges(seed, 4), seed);
    round_trip(tjson::generate_line_infos(seed, 8), seed);
    round_trip(tjson::generate_images(seed, 3), seed);
    round_trip(tjson::generate_shapes(seed, 4), seed);
    round_trip(tjson::generate_form_controls(seed, 4), seed);
    round_trip(tjson::generate_charts(seed, 3), seed);
    round_trip(tjson::generate_pivot_tables(seed, 3), seed);
    round_trip(tjson::generate_comments(seed, 4), seed);
    round_trip(tjson::generate_hyperlinks(seed, 4), seed);
    round_trip(tjson::generate_cond_formats(seed, 20), seed);
    round_trip(tjson::generate_validations(seed, 4), seed);
    round_trip(tjson::generate_tables(seed, 3), seed);
    round_trip(tjson::generate_auto_filters(seed, 2), seed);
    round_trip(tjson::generate_slicers(seed, 3), seed);
    round_trip(tjson::generate_sparklines(seed, 3), seed);
  }
}

}  // namespace
