#include "tabulorix/calc/recalc/iteration.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/demand.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc {
namespace {

using core::Value;

bool settled(const Value& current, const Value& previous, double max_change) {
  if (current.is_number() && previous.is_number()) {
    const double a = current.as_number(), b = previous.as_number();
    return std::fabs(a - b) < max_change || a == b;
  }
  if (current.kind() != previous.kind()) return false;
  return model::values_identical(current, previous);
}

bool all_settled(PassHost& host, double max_change) {
  for (const CellKey& member : host.cycle_members) {
    const Value* cur = host.result_of(member);
    if (!cur) continue;
    Value previous;
    if (auto p = host.previous_values.find(member); p != host.previous_values.end())
      previous = p->second;
    else
      previous = stored_cell_value(host.workbook(), member);
    if (previous.is_empty() ||
        (previous.is_error() && previous.as_error() == core::ErrorKind::Circ))
      previous = Value::number(0);
    if (!settled(*cur, previous, max_change)) return false;
  }
  return true;
}

}  // namespace

std::uint32_t iterate_cycles(PassHost& host, std::span<const CellKey> order,
                             std::uint32_t max_iterations, double max_change) {
  std::vector<CellKey> cells;
  for (const CellKey& k : order)
    if (host.tainted.contains(k)) cells.push_back(k);
  const std::uint64_t n = std::max<std::uint64_t>(cells.size(), 1);
  std::uint64_t limit = n <= kIterationEvaluationBudget ? kIterationEvaluationBudget / n : 0;
  if (limit < 2) limit = 1;
  limit = std::min<std::uint64_t>(limit, max_iterations);

  std::uint32_t passes = 1;
  while (passes < limit) {
    if (all_settled(host, max_change)) break;
    CellValues previous;
    previous.reserve(cells.size());
    // Every other cell of the pass keeps its result; these are evaluated again.
    for (const CellKey& k : cells) {
      const auto slot = host.slot_of(k);
      if (!slot) continue;
      if (host.slot_states[*slot] == SlotState::Done)
        previous.emplace(k, std::exchange(host.slot_values[*slot], Value()));
      host.slot_states[*slot] = SlotState::Unevaluated;
    }
    host.previous_values = std::move(previous);
    for (const CellKey& k : cells) {
      if (host.pass_spills.erase(k) != 0) unregister_spill_area(host.spill_index, k);
    }
    for (const CellKey& k : cells) evaluate_with_restarts(host, k);
    ++passes;
  }
  return passes;
}

}  // namespace tabulorix::calc
