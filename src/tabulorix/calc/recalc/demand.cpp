#include "tabulorix/calc/recalc/demand.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/calc/recalc/parallel_pass.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using detail::sheet_at;
namespace {

using core::ErrorKind;
using core::Value;

using core::kGridCols;
using core::kGridRows;

__attribute__((noinline)) std::uintptr_t current_stack_position() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

bool keeps_blanks(const formula::FormulaExpr& expr) {
  const auto* call = expr.get_if<formula::CallNode>();
  return call && (call->name == "GROUPBY" || call->name == "PIVOTBY");
}

void pop_eval_stack(PassHost& host) {
  if (host.iterative && !host.eval_stack.empty()) host.eval_stack.pop_back();
}

// Results of formulas are never blank: Empty becomes 0, inside arrays too (unless the formula is
// a top-level GROUPBY or PIVOTBY, whose blanks are part of the layout); numbers are rounded as
// displayed when the workbook asks for it.
Value shape_result(PassHost& host, const CellKey& key, const formula::FormulaExpr& expr, Value v) {
  if (v.is_empty()) return Value::number(0);
  if (v.is_number()) {
    if (host.precision_cache)
      return apply_displayed_precision(*host.precision_cache, host.workbook(), key.sheet, key.row,
                                       key.col, std::move(v));
    return v;
  }
  if (!v.is_array()) return v;
  const core::Array& a = v.as_array();
  bool has_blank = false, has_number = false;
  for (const Value& e : a.data) {
    has_blank = has_blank || e.is_empty();
    has_number = has_number || e.is_number();
  }
  const bool fill_blanks = has_blank && !keeps_blanks(expr);
  const bool round = host.precision_cache && (has_number || fill_blanks);
  if (!fill_blanks && !round) return v;
  std::vector<Value> data = a.data;
  if (fill_blanks)
    for (Value& e : data)
      if (e.is_empty()) e = Value::number(0);
  if (round) {
    const std::size_t cols = a.cols == 0 ? 1 : a.cols;
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (!data[i].is_number()) continue;
      const std::uint32_t r = detail::saturating_end(key.row, std::uint64_t{i / cols} + 1);
      const std::uint32_t c = detail::saturating_end(key.col, std::uint64_t{i % cols} + 1);
      data[i] = Value::number(round_to_displayed_precision(*host.precision_cache, host.workbook(),
                                                           key.sheet, r, c, data[i].as_number()));
    }
  }
  auto rebuilt = core::array_from_values(a.rows, a.cols, std::move(data));
  if (!rebuilt) return v;
  return Value::array(std::move(*rebuilt));
}

// Records an array result as this pass's spill from the anchor; the anchor shows element 0.
Value record_spill(PassHost& host, const CellKey& key, const Value& v) {
  const core::Array& a = v.as_array();
  register_spill_area(host.spill_index, key, a.rows, a.cols);
  host.pass_spills[key] = v.shared_array();
  return a.data.empty() ? Value() : a.data.front();
}

Value store_result(PassHost& host, const CellKey& key, Value v) {
  if (auto it = host.pass_spills.find(key); it != host.pass_spills.end()) {
    const core::Array& a = *it->second;
    if (spill_blocked(host, key, a.rows, a.cols)) {
      host.pass_spills.erase(it);
      unregister_spill_area(host.spill_index, key);
      v = Value::error(ErrorKind::Spill);
    }
  }
  if (const auto slot = host.slot_of(key)) {
    host.slot_values[*slot] = v;
    host.slot_states[*slot] = SlotState::Done;
  }
  return v;
}

Value precomputed_value(PassHost& host, const CellKey& key, Value v) {
  if (!v.is_array()) return v;
  const core::Array& a = v.as_array();
  std::uint64_t n = 0;
  if (a.rows == 0 || a.cols == 0 || __builtin_mul_overflow(std::uint64_t{a.rows}, a.cols, &n) ||
      n > kMaxPrecomputedSpill || n != a.data.size())
    return Value::error(ErrorKind::Spill);
  register_spill_rect(
      host.spill_index, key,
      {{key.row, key.col},
       {detail::saturating_end(key.row, a.rows), detail::saturating_end(key.col, a.cols)}},
      false);
  host.pass_spills[key] = v.shared_array();
  return a.data.front();
}

// What the evaluator answered becomes the cell's result: fitted to a legacy array range, shaped,
// spilled when an array, stored.
Value finish_result(PassHost& host, const CellKey& key, const formula::FormulaExpr& expr, Value v) {
  if (host.array_ranges_known) {
    if (!host.array_ranges.empty())
      if (auto it = host.array_ranges.find(key); it != host.array_ranges.end())
        v = fit_to_array_range(v, it->second);
  } else if (const model::Sheet* s = sheet_at(host.workbook(), key.sheet)) {
    const model::Cell* cell = model::cell_store_get(s->cells, key.row, key.col);
    if (cell && cell->formula && cell->formula->array)
      v = fit_to_array_range(v, *cell->formula->array);
  }
  v = shape_result(host, key, expr, std::move(v));
  if (v.is_array())
    v = host.no_spill.contains(key) ? Value::error(ErrorKind::Spill) : record_spill(host, key, v);
  return store_result(host, key, std::move(v));
}

Value circular_read(PassHost& host, const CellKey& key) {
  if (!host.iterative) {
    if (host.circular_set.insert(key).second) host.circular_list.push_back(key);
    return Value::error(ErrorKind::Circ);
  }
  host.taint = true;
  std::size_t from = host.eval_stack.size();
  for (std::size_t i = host.eval_stack.size(); i-- > 0;)
    if (host.eval_stack[i] == key) {
      from = i;
      break;
    }
  if (from == host.eval_stack.size())
    host.cycle_members.insert(key);
  else
    for (std::size_t i = from; i < host.eval_stack.size(); ++i)
      host.cycle_members.insert(host.eval_stack[i]);
  Value previous;
  if (auto it = host.previous_values.find(key); it != host.previous_values.end())
    previous = it->second;
  else
    previous = stored_cell_value(host.workbook(), key);
  if (previous.is_empty() || (previous.is_error() && previous.as_error() == ErrorKind::Circ))
    return Value::number(0);
  return previous;
}

}  // namespace

Value demand_value(PassHost& host, const CellKey& key) {
  const auto found = host.slot_of(key);
  if (!found) return host.stored_value(key);
  const std::size_t slot = *found;
  if (host.slot_states[slot] == SlotState::Done) {
    if (host.iterative && host.tainted.contains(key)) host.taint = true;
    return host.slot_values[slot];
  }
  if (!host.precomputed.empty()) {
    if (auto it = host.precomputed.find(key); it != host.precomputed.end())
      return store_result(host, key, precomputed_value(host, key, it->second));
  }
  if (!host.slot_exprs[slot]) return host.stored_value(key);
  // Held by the slot for the whole pass; the slot vectors never move during an evaluation.
  const formula::FormulaExpr& expr = *host.slot_exprs[slot];

  const bool in_progress = host.slot_states[slot] == SlotState::InProgress;
  if (host.restart) {
    if (host.depth > kMaxNestedCells - 1 && !in_progress && !host.suspended.contains(key))
      host.deep_requests.push_back(key);
    return Value::error(ErrorKind::Calc);
  }
  if (in_progress || host.suspended.contains(key)) return circular_read(host, key);

  if (host.depth >= kMaxNestedCells) {
    host.restart = key;
    return Value::error(ErrorKind::Calc);
  }
  // Computed ahead on a worker: taken here, where the serial order evaluates it.
  if (host.ahead) {
    if (std::optional<Value> v = take_result_ahead(host, slot)) {
      Value computed = *v;
      Value out = finish_result(host, key, expr, std::move(*v));
      note_result_taken(host, slot, computed);
      return out;
    }
  }
  if (host.depth == 0) host.stack_base_address = current_stack_position();
  host.slot_states[slot] = SlotState::InProgress;
  ++host.depth;
  const bool saved_taint = std::exchange(host.taint, false);
  if (host.iterative) host.eval_stack.push_back(key);
  const bool saved_exhausted = std::exchange(host.stack_exhausted, false);

  Value v;
  {
    EvalContext ctx(host, key.sheet, key.row, key.col);
    ctx.pivot_reports = &host.pivot_reports;
    ctx.registry = host.registry;
    eval_to_value(v, ctx, expr);
  }
  const bool exhausted = std::exchange(host.stack_exhausted, saved_exhausted);

  auto unwind = [&] {
    --host.depth;
    host.slot_states[slot] = SlotState::Unevaluated;
    pop_eval_stack(host);
    host.taint = saved_taint;
    return Value::error(ErrorKind::Calc);
  };
  if (host.depth >= 2 && exhausted && !host.restart) {
    host.restart = key;
    return unwind();
  }
  if (host.restart) {
    host.cut_short.push_back(key);
    return unwind();
  }

  --host.depth;
  // Still without a result: store_result marks it Done.
  host.slot_states[slot] = SlotState::Unevaluated;
  if (host.iterative) {
    pop_eval_stack(host);
    if (host.taint)
      host.tainted.insert(key);
    else
      host.tainted.erase(key);
  }
  host.taint = saved_taint || host.taint;
  return finish_result(host, key, expr, std::move(v));
}

void evaluate_with_restarts(PassHost& host, const CellKey& key) {
  struct Frame {
    CellKey cell;
    std::vector<CellKey> held;
  };
  // Almost every cell finishes without a restart: no frame stack is built for those.
  demand_value(host, key);
  if (!host.restart) return;
  std::vector<Frame> frames;
  frames.push_back({key, {}});
  bool first = true;
  while (!frames.empty()) {
    if (!std::exchange(first, false)) demand_value(host, frames.back().cell);
    const std::optional<CellKey> restart = std::exchange(host.restart, std::nullopt);
    if (restart) {
      std::vector<CellKey> cut = std::exchange(host.cut_short, {});
      for (const CellKey& c : cut) host.suspended.insert(c);
      frames.back().held = std::move(cut);
      std::vector<CellKey> deep = std::exchange(host.deep_requests, {});
      CellSet pushed;
      for (const CellKey& c : deep)
        if (pushed.insert(c).second) frames.push_back({c, {}});
      frames.push_back({*restart, {}});
      continue;
    }
    frames.pop_back();
    if (!frames.empty()) {
      for (const CellKey& c : frames.back().held) host.suspended.erase(c);
      frames.back().held.clear();
    }
  }
}

bool spill_blocked(PassHost& host, const CellKey& anchor, std::uint64_t rows, std::uint64_t cols) {
  const model::Sheet* s = sheet_at(host.workbook(), anchor.sheet);
  if (!s) return false;
  const core::RangeRef area{
      {anchor.row, anchor.col},
      {detail::saturating_end(anchor.row, rows), detail::saturating_end(anchor.col, cols)}};
  if (area.end.row >= kGridRows || area.end.col >= kGridCols) return true;
  if (host.merge_indexes.meets(anchor.sheet, *s, area)) return true;
  for (const model::Table& t : s->tables)
    if (detail::rect_contains(t.range, anchor.row, anchor.col)) return true;
  const bool occupied = !detail::walk_stored_cells(
      s->cells, area, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
        if (r == anchor.row && c == anchor.col) return true;
        return cell.value.is_empty() && !cell.formula;
      });
  if (occupied) return true;
  if (s->spill_values.empty()) return false;

  std::optional<core::RangeRef> own;
  if (auto it = s->spill_areas.find(core::CellRef{anchor.row, anchor.col});
      it != s->spill_areas.end())
    own = it->second;
  const SpillConflictContext context = host.spill_priority.value_or(SpillConflictContext{});
  const SpillClaim mine{anchor, own};
  bool blocked = false;
  detail::walk_spilled_values(*s, area, [&](const core::CellRef& at, const Value&) {
    if (own && detail::rect_contains(*own, at.row, at.col)) return true;
    for (const auto& [other, rect] : s->spill_areas) {
      if (other.row == anchor.row && other.col == anchor.col) continue;
      if (!detail::rect_contains(rect, at.row, at.col)) continue;
      // The area another anchor of this pass holds decides here as it will at write-back: were
      // it ignored, readers would see an array that write-back then refuses to place.
      const CellKey other_key{anchor.sheet, other.row, other.col};
      if (spill_takes_precedence(context, SpillClaim{other_key, rect}, mine, at.row, at.col)) {
        blocked = true;
        return false;
      }
    }
    return true;
  });
  return blocked;
}

Value fit_to_array_range(const Value& value, const core::RangeRef& range) {
  // Counts saturate at 2^32 - 1, so their product fits in 64 bits.
  auto count = [](std::uint32_t a, std::uint32_t b) -> std::uint64_t {
    return b < a ? 1 : std::min<std::uint64_t>(std::uint64_t{b} - a + 1, 0xFFFF'FFFFu);
  };
  const std::uint64_t rows = count(range.start.row, range.end.row);
  const std::uint64_t cols = count(range.start.col, range.end.col);
  const std::uint64_t n = rows * cols;
  if (n > kMaxLegacyArrayCells) return Value::error(ErrorKind::Num);
  if (!value.is_array()) {
    if (n == 1) return value;
    auto a = core::array_from_values(rows, cols, std::vector<Value>(n, value));
    return a ? Value::array(std::move(*a)) : Value::error(ErrorKind::Value);
  }
  const core::Array& src = value.as_array();
  if (n == 1) return src.data.empty() ? Value() : src.data.front();
  std::vector<Value> data;
  data.reserve(n);
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < cols; ++j) {
      const std::uint64_t si = src.rows == 1 ? 0 : i;
      const std::uint64_t sj = src.cols == 1 ? 0 : j;
      const Value* e = si < src.rows && sj < src.cols ? src.at(si, sj) : nullptr;
      data.push_back(e ? *e : Value::error(ErrorKind::NA));
    }
  auto a = core::array_from_values(rows, cols, std::move(data));
  return a ? Value::array(std::move(*a)) : Value::error(ErrorKind::Value);
}

}  // namespace tabulorix::calc
