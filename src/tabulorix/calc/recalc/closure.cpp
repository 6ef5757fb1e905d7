#include "tabulorix/calc/recalc/closure.h"

#include <deque>

#include "tabulorix/calc/recalc/detail/sheet_walk.h"

namespace tabulorix::calc {

std::vector<CellKey> dependents_closure(const RecalcState& state, const model::Workbook& workbook,
                                        std::span<const CellKey> seeds,
                                        std::span<const FreedArea> extra) {
  const DependencyGraph& graph = state.graph;
  CellSet visited;
  std::deque<CellKey> queue;
  DependentsMemo memo;
  std::vector<CellKey> out;
  auto add = [&](const CellKey& k) {
    if (visited.insert(k).second) queue.push_back(k);
  };
  auto add_out = [&] {
    for (const CellKey& k : out) add(k);
  };
  for (const CellKey& seed : seeds) {
    if (graph.precedents.contains(seed)) add(seed);
    out.clear();
    dependents_of_cell_once(graph, seed.sheet, seed.row, seed.col, memo, out);
    add_out();
  }
  for (const FreedArea& e : extra) {
    if (e.sheet < workbook.sheets.size()) {
      detail::walk_stored_cells(workbook.sheets[e.sheet]->cells, e.area,
                                [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                                  const CellKey k{e.sheet, r, c};
                                  if (graph.precedents.contains(k)) add(k);
                                  return true;
                                });
    }
    out.clear();
    dependents_of_range(graph, e.sheet, e.area, out);
    add_out();
  }
  for (const CellKey& k : graph.volatile_cells) add(k);
  while (!queue.empty()) {
    const CellKey k = queue.front();
    queue.pop_front();
    out.clear();
    dependents_of_cell_once(graph, k.sheet, k.row, k.col, memo, out);
    add_out();
  }
  return {visited.begin(), visited.end()};
}

}  // namespace tabulorix::calc
