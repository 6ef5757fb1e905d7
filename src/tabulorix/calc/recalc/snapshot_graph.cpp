#include "tabulorix/calc/recalc/snapshot_graph.h"

#include <cstdint>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/calc/recalc/spill_writeback.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc {
namespace {

bool is_circular_error(const core::Value& v) noexcept {
  return v.is_error() && v.as_error() == core::ErrorKind::Circ;
}

// What a formula's dependencies are resolved against besides the formula itself: sheet names
// (references by name) and pivot report ranges (GETPIVOTDATA).
bool same_resolution(const model::Sheet& a, const model::Sheet& b) {
  if (a.name != b.name || a.pivots.size() != b.pivots.size()) return false;
  for (std::size_t i = 0; i < a.pivots.size(); ++i)
    if (a.pivots[i].last_range != b.pivots[i].last_range) return false;
  return true;
}

// Whether the cell is registered the same way in both versions: the same shared formula record
// gives the same dependencies once sheet names and pivots agree.
bool same_registration(const model::Cell* a, const model::Cell* b) {
  const bool a_py = a && a->py, b_py = b && b->py;
  const model::CellFormula* fa = a ? a->formula.get() : nullptr;
  const model::CellFormula* fb = b ? b->formula.get() : nullptr;
  return fa == fb && a_py == b_py;
}

}  // namespace

bool follow_snapshot(RecalcState& state, const model::Workbook& from, const model::Workbook& to,
                     FunctionKnownTest known) {
  if (!graph_matches_workbook(state, from) || !graph_matches_workbook(state, to)) return false;
  if (!(from.calc == to.calc) || !(from.names == to.names)) return false;
  // Circular references are found by a walk over every cell showing #CIRC!. Without a cycle in the
  // graph (none listed) and with no changed cell showing #CIRC!, none can have come.
  const bool iterative = to.calc.iterative;
  if (!iterative && !state.circular_cells.empty()) return false;

  struct Changed {
    CellKey key;
    const model::Cell* before;
    const model::Cell* after;
  };
  std::vector<Changed> changed;
  for (std::size_t s = 0; s < to.sheets.size(); ++s) {
    const model::Sheet& a = *from.sheets[s];
    const model::Sheet& b = *to.sheets[s];
    if (&a == &b) continue;
    if (!same_resolution(a, b)) return false;
    for (const core::CellRef& at : model::diff_cell_stores(a.cells, b.cells)) {
      const model::Cell* after = model::cell_store_get(b.cells, at.row, at.col);
      if (!iterative && after && is_circular_error(after->value)) return false;
      changed.push_back(
          {{s, at.row, at.col}, model::cell_store_get(a.cells, at.row, at.col), after});
    }
  }

  for (const Changed& c : changed) {
    note_spill_error(state, c.key, c.after && detail::is_spill_error(c.after->value));
    if (same_registration(c.before, c.after)) continue;
    // As the rebuild registers a cell: a formula that parses, else Python code, else nothing.
    if (c.after && c.after->formula) {
      if (auto deps = formula_dependencies(*c.after->formula, to, c.key.sheet, known)) {
        add_formula_to_graph(state.graph, c.key, std::move(*deps));
        continue;
      }
    }
    if (c.after && c.after->py)
      add_formula_to_graph(state.graph, c.key, FormulaDeps{});
    else
      remove_formula_from_graph(state.graph, c.key);
  }
  compact_range_indexes(state.graph);
  if (iterative) state.circular_cells.clear();
  return true;
}

}  // namespace tabulorix::calc
