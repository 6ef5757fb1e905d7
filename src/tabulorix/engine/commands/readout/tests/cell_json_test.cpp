#include "tabulorix/engine/commands/readout/cell_json.h"

#include <gtest/gtest.h>

#include "base/json/writer.h"

namespace tabulorix::engine {
namespace {

TEST(CellJson, SelectionStats) {
  auto stats = [](display::SelectionStats s) {
    return base::json::print_value(*stats_to_json_value(s), base::json::Layout::Compact);
  };
  EXPECT_EQ(stats({}), R"({"average":null,"count":0,"max":0.0,"min":0.0,"numeric":0,"sum":0.0})");
  EXPECT_EQ(stats({3, 2, 5, 1, 4}),
            R"({"average":2.5,"count":3,"max":4.0,"min":1.0,"numeric":2,"sum":5.0})");
}

}  // namespace
}  // namespace tabulorix::engine
