// The closure of dependents over a small hand-made graph: which formula cells a set of changed
// cells and areas brings into a recalculation.
#include "tabulorix/calc/recalc/closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace tabulorix::calc::testing {
namespace {

std::vector<CellKey> keys(std::initializer_list<std::string_view> cells) {
  std::vector<CellKey> out;
  for (std::string_view c : cells) out.push_back(key(c));
  return out;
}

std::string sorted_text(std::vector<CellKey> cells) {
  std::sort(cells.begin(), cells.end());
  return keys_text(cells);
}

TEST(ClosureTest, SeedsAreasAndVolatileFormulas) {
  model::Workbook wb = workbook_with_sheets({"Sheet1"});
  RecalcState state;
  DependencyGraph& g = state.graph;
  add_formula_to_graph(g, key("B1"), reads({"A1"}));
  add_formula_to_graph(g, key("C1"), reads({"B1"}));
  add_formula_to_graph(g, key("D1"), reads({"A1:A10"}));
  add_formula_to_graph(g, key("E1"), reads({"E2"}));  // E1 ↔ E2
  add_formula_to_graph(g, key("E2"), reads({"E1"}));
  add_formula_to_graph(g, key("F1"), reads({}, true));
  add_formula_to_graph(g, key("G1"), reads({"F1"}));
  add_formula_to_graph(g, key("H5"), reads({}));
  put_formula(wb, 0, "H5", "1");
  add_formula_to_graph(g, key("I1"), reads({"H4:J6"}));
  add_formula_to_graph(g, key("J1"), reads({"I1"}));
  compact_range_indexes(g);

  struct Case {
    std::vector<CellKey> seeds;
    std::vector<FreedArea> extra;
    std::string_view expected;  // sorted; F1 and G1 (volatile and its reader) are always in
  };
  const Case cases[] = {
      {keys({"A1"}), {}, "B1,C1,D1,F1,G1"},                    // a constant: its dependents only
      {keys({"B1"}), {}, "B1,C1,F1,G1"},                       // a formula: itself too
      {keys({"A1", "A1", "B1", "A1"}), {}, "B1,C1,D1,F1,G1"},  // duplicates change nothing
      {keys({"A7"}), {}, "D1,F1,G1"},                          // inside a read range
      {keys({"E1"}), {}, "E1,F1,G1,E2"},                       // a cycle ends
      {{}, {}, "F1,G1"},
      {{CellKey{7, 0, 0}}, {}, "F1,G1"},  // a sheet that does not exist
      // The formula inside the area and the readers of the area, with their own dependents.
      {{}, {FreedArea{0, *core::parse_range_a1("H1:H9")}}, "F1,G1,I1,J1,H5"},
      {{}, {FreedArea{3, *core::parse_range_a1("H1:H9")}}, "F1,G1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(keys_text(c.seeds));
    EXPECT_EQ(sorted_text(dependents_closure(state, wb, c.seeds, c.extra)), c.expected);
  }

  RecalcState empty;
  EXPECT_TRUE(dependents_closure(empty, wb, keys({"A1"}), {}).empty());
}

}  // namespace
}  // namespace tabulorix::calc::testing
