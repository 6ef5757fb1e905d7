#include "tabulorix/calc/recalc/pass_host.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tabulorix/calc/recalc/demand.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/functions/lookup/exact_index.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc {

using detail::sheet_at;
namespace {

constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;
// Up to this many pass spills meeting a read are checked pairwise for overlap.
constexpr std::size_t kPairwiseSpillCheck = 16;

core::RangeRef to_range(const CellRect& r) {
  return {{r.start_row, r.start_col}, {r.end_row, r.end_col}};
}

bool is_formula_cell(const model::Cell& cell) noexcept {
  return static_cast<bool>(cell.formula) || static_cast<bool>(cell.py);
}

// The area a pass array occupies from its anchor, far corner saturating.
core::RangeRef array_area(const CellKey& anchor, const core::Array& a) {
  return {{anchor.row, anchor.col},
          {detail::saturating_end(anchor.row, a.rows), detail::saturating_end(anchor.col, a.cols)}};
}

core::Value array_element(const core::Array& a, const CellKey& anchor, std::uint32_t row,
                          std::uint32_t col) {
  const std::uint64_t dr = row - anchor.row;
  const std::uint64_t dc = col - anchor.col;
  if (dr < a.rows && dc < a.cols) {
    const std::uint64_t i = dr * a.cols + dc;
    if (i < a.data.size()) return a.data[i];
  }
  return {};
}

}  // namespace

double next_random(std::uint64_t& state) noexcept {
  std::uint64_t s = state;
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  state = s;
  return static_cast<double>((s * 0x2545F4914F6CDD1DULL) >> 11) * 0x1p-53;
}

core::Value stored_cell_value(const model::Workbook& workbook, const CellKey& key) {
  const model::Sheet* s = sheet_at(workbook, key.sheet);
  return s ? model::cell_value(*s, key.row, key.col) : core::Value();
}

PassHost::PassHost(const model::Workbook& workbook, const FormulaCells& cells,
                   std::uint64_t& rng_state, double now)
    : workbook_(workbook), rng_state_(rng_state), now_(now) {
  std::vector<CellKey> keys;
  std::vector<const formula::FormulaExpr*> exprs;
  keys.reserve(cells.size());
  exprs.reserve(cells.size());
  for (const auto& [key, expr] : cells) {
    keys.push_back(key);
    exprs.push_back(expr.get());
  }
  set_slots(std::move(keys), std::move(exprs));
}

PassHost::~PassHost() { functions::clear_lookup_indexes(); }

PassHost::PassHost(const model::Workbook& workbook, std::vector<CellKey> keys,
                   std::vector<const formula::FormulaExpr*> exprs, std::uint64_t& rng_state,
                   double now)
    : workbook_(workbook), rng_state_(rng_state), now_(now) {
  set_slots(std::move(keys), std::move(exprs));
}

void PassHost::set_slots(std::vector<CellKey> keys,
                         std::vector<const formula::FormulaExpr*> exprs) {
  exprs.resize(keys.size());
  // Lookups rely on strictly ascending keys; a caller's slip is put right, not trusted.
  if (std::adjacent_find(keys.begin(), keys.end(), [](const CellKey& a, const CellKey& b) {
        return !(a < b);
      }) != keys.end()) {
    struct Entry {
      CellKey key;
      const formula::FormulaExpr* expr;
    };
    std::vector<Entry> list;
    list.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) list.push_back({keys[i], exprs[i]});
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const Entry& a, const Entry& b) { return a.key == b.key; }),
               list.end());
    keys.clear();
    exprs.clear();
    for (const Entry& e : list) {
      keys.push_back(e.key);
      exprs.push_back(e.expr);
    }
  }
  slot_keys = std::move(keys);
  slot_exprs = std::move(exprs);
  slot_values.assign(slot_keys.size(), core::Value());
  slot_states.assign(slot_keys.size(), SlotState::Unevaluated);
  if (workbook_.calc.precision_as_displayed) precision_cache.emplace();
}

void PassHost::attach_precomputed(CellValues values) {
  std::vector<CellKey> added;
  for (const auto& [key, value] : values) {
    if (auto slot = slot_of(key)) {
      slot_values[*slot] = core::Value();
      slot_states[*slot] = SlotState::Unevaluated;
    } else {
      added.push_back(key);
    }
  }
  precomputed = std::move(values);
  if (added.empty()) return;
  // Merge the new keys in, keeping every slot vector in key order.
  std::sort(added.begin(), added.end());
  const std::size_t total = slot_keys.size() + added.size();
  std::vector<CellKey> keys;
  std::vector<const formula::FormulaExpr*> exprs;
  std::vector<core::Value> vals;
  std::vector<SlotState> states;
  keys.reserve(total);
  exprs.reserve(total);
  vals.reserve(total);
  states.reserve(total);
  std::size_t i = 0, j = 0;
  while (i < slot_keys.size() || j < added.size()) {
    if (j == added.size() || (i < slot_keys.size() && slot_keys[i] < added[j])) {
      keys.push_back(slot_keys[i]);
      exprs.push_back(slot_exprs[i]);
      vals.push_back(std::move(slot_values[i]));
      states.push_back(slot_states[i]);
      ++i;
    } else {
      keys.push_back(added[j]);
      exprs.push_back(nullptr);
      vals.emplace_back();
      states.push_back(SlotState::Unevaluated);
      ++j;
    }
  }
  slot_keys = std::move(keys);
  slot_exprs = std::move(exprs);
  slot_values = std::move(vals);
  slot_states = std::move(states);
  slot_hint_ = 0;
}

std::optional<std::size_t> find_slot(std::span<const CellKey> slot_keys, const CellKey& key,
                                     std::size_t& hint) {
  const std::size_t n = slot_keys.size();
  if (n == 0) return std::nullopt;
  // Gallop out from the last slot found to bracket the key, then search the bracket.
  const std::size_t h = std::min(hint, n - 1);
  if (slot_keys[h] == key) return h;
  std::size_t lo = 0, hi = n;
  if (slot_keys[h] < key) {
    lo = h + 1;
    for (std::size_t step = 1;; step *= 2) {
      if (step >= n - h) break;  // probe past the end: the bracket runs to n
      const std::size_t probe = h + step;
      if (!(slot_keys[probe] < key)) {
        hi = probe + 1;
        break;
      }
      lo = probe + 1;
    }
  } else {
    hi = h;
    for (std::size_t step = 1;; step *= 2) {
      if (step > h) break;  // probe before the start: the bracket runs from 0
      const std::size_t probe = h - step;
      if (slot_keys[probe] < key) {
        lo = probe + 1;
        break;
      }
      hi = probe + 1;
    }
  }
  const auto first = slot_keys.begin();
  const auto it = std::lower_bound(first + static_cast<std::ptrdiff_t>(lo),
                                   first + static_cast<std::ptrdiff_t>(hi), key);
  if (it == first + static_cast<std::ptrdiff_t>(hi) || *it != key) return std::nullopt;
  hint = static_cast<std::size_t>(it - first);
  return hint;
}

std::optional<std::size_t> PassHost::slot_of(const CellKey& key) {
  return find_slot(slot_keys, key, slot_hint_);
}

core::Value read_stored_value(detail::StoredCellReader& reader, const model::Workbook& workbook,
                              const CellKey& key) {
  const model::Sheet* s = sheet_at(workbook, key.sheet);
  if (!s) return {};
  // The same answer as model::cell_value: the cell's own value, else a spilled one.
  if (const model::Cell* c = reader.find(s->cells, key.row, key.col))
    if (!c->value.is_empty() || c->formula) return c->value;
  if (s->spill_values.empty()) return {};
  auto it = s->spill_values.find(core::CellRef{key.row, key.col});
  return it == s->spill_values.end() ? core::Value() : it->second;
}

core::Value PassHost::stored_value(const CellKey& key) {
  return read_stored_value(stored_reader_, workbook_, key);
}

const core::Value* PassHost::result_of(const CellKey& key) {
  const auto slot = slot_of(key);
  if (!slot || slot_states[*slot] != SlotState::Done) return nullptr;
  return &slot_values[*slot];
}

std::size_t PassHost::result_count() const {
  return static_cast<std::size_t>(
      std::count(slot_states.begin(), slot_states.end(), SlotState::Done));
}

std::size_t PassHost::unevaluated_count() const { return slot_states.size() - result_count(); }

double PassHost::random() { return next_random(rng_state_); }

std::optional<std::uintptr_t> PassHost::stack_base() {
  if (depth >= 2) return stack_base_address;
  return std::nullopt;
}

core::Value PassHost::cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, row, col};
  // Same answer as demand_value's first step, without looking the slot up twice.
  if (const auto slot = slot_of(key)) {
    if (slot_states[*slot] == SlotState::Done) {
      if (iterative && tainted.contains(key)) taint = true;
      return slot_values[*slot];
    }
    return demand_value(*this, key);
  }
  if (!pass_spills.empty()) {
    const SpillCover cover = spill_anchor_covering(spill_index, sheet, row, col);
    const core::Array* array = nullptr;
    CellKey anchor;
    if (cover.kind == SpillCover::Kind::One) {
      anchor = {sheet, cover.anchor.row, cover.anchor.col};
      if (auto it = pass_spills.find(anchor); it != pass_spills.end()) array = it->second.get();
    } else if (cover.kind == SpillCover::Kind::Ambiguous) {
      for (auto it = pass_spills.lower_bound(CellKey{sheet, 0, 0});
           it != pass_spills.end() && it->first.sheet == sheet; ++it) {
        const core::Array& a = *it->second;
        const CellKey& k = it->first;
        if (row >= k.row && col >= k.col && row - k.row < a.rows && col - k.col < a.cols) {
          anchor = k;
          array = &a;
          break;
        }
      }
    }
    if (array) {
      if (iterative && tainted.contains(anchor)) taint = true;
      return array_element(*array, anchor, row, col);
    }
  }
  return stored_value(key);
}

std::optional<core::RangeRef> PassHost::spill_range(std::uint64_t sheet, std::uint32_t row,
                                                    std::uint32_t col) {
  const CellKey key{sheet, row, col};
  const model::Sheet* s = sheet_at(workbook_, sheet);
  if (slot_of(key)) {
    demand_value(*this, key);
    auto it = pass_spills.find(key);
    if (it == pass_spills.end() || !s) return std::nullopt;
    const core::RangeRef area = array_area(key, *it->second);
    if (area.end.row > kLastRow || area.end.col > kLastCol) return std::nullopt;
    const bool occupied = !detail::walk_stored_cells(
        s->cells, area, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
          if (r == row && c == col) return true;
          return cell.value.is_empty() && !cell.formula;
        });
    if (occupied) return std::nullopt;
    if (merge_indexes.meets(sheet, *s, area)) return std::nullopt;
    return area;
  }
  if (!s) return std::nullopt;
  auto it = s->spill_areas.find(core::CellRef{row, col});
  if (it == s->spill_areas.end()) return std::nullopt;
  return it->second;
}

std::optional<core::RangeRef> cached_used_extent(RangeReadCaches& caches,
                                                 const model::Workbook& workbook,
                                                 std::uint64_t sheet) {
  if (auto it = caches.extent_cache.find(sheet); it != caches.extent_cache.end()) return it->second;
  const model::Sheet* s = sheet_at(workbook, sheet);
  std::optional<core::RangeRef> extent = s ? model::sheet_used_range(*s) : std::nullopt;
  caches.extent_cache.emplace(sheet, extent);
  return extent;
}

std::optional<core::RangeRef> PassHost::used_extent(std::uint64_t sheet) {
  return cached_used_extent(range_caches, workbook_, sheet);
}

std::vector<core::Value> PassHost::range_values(std::uint64_t sheet, const CellRect& rect) {
  const model::Sheet* s = sheet_at(workbook_, sheet);
  // Formula cells may evaluate other cells and spill into pass_spills; pass spills are read only
  // afterwards.
  std::vector<core::Value> out = read_rect_values(
      s, rect, [&](std::uint32_t r, std::uint32_t c) { return cell_value(sheet, r, c); });
  if (!s || pass_spills.empty()) return out;
  const std::uint64_t cols =
      rect.end_col >= rect.start_col ? std::uint64_t{rect.end_col} - rect.start_col + 1 : 1;
  const core::RangeRef area = to_range(rect);
  auto slot = [&](std::uint32_t r, std::uint32_t c) {
    return std::uint64_t{r - rect.start_row} * cols + (c - rect.start_col);
  };
  std::vector<core::CellRef> anchors;
  spill_anchors_in_rect(spill_index, sheet, area, anchors);
  if (anchors.empty()) return out;
  if (iterative)
    for (const core::CellRef& a : anchors)
      if (tainted.contains(CellKey{sheet, a.row, a.col})) taint = true;

  auto write = [&](const CellKey& anchor, const core::Array& array) {
    const core::RangeRef sa = array_area(anchor, array);
    if (!detail::rects_intersect(sa, area)) return;
    const std::uint32_t r0 = std::max(sa.start.row, area.start.row);
    const std::uint32_t r1 = std::min(sa.end.row, area.end.row);
    const std::uint32_t c0 = std::max(sa.start.col, area.start.col);
    const std::uint32_t c1 = std::min(sa.end.col, area.end.col);
    for (std::uint32_t r = r0;; ++r) {
      for (std::uint32_t c = c0;; ++c) {
        if (r != anchor.row || c != anchor.col)
          out[slot(r, c)] = array_element(array, anchor, r, c);
        if (c == c1) break;
      }
      if (r == r1) break;
    }
  };

  bool overlap = anchors.size() > kPairwiseSpillCheck;
  if (!overlap) {
    std::vector<core::RangeRef> clipped;
    for (const core::CellRef& a : anchors) {
      auto sa = spill_area_of(spill_index, sheet, a.row, a.col);
      if (!sa || sa->empty) continue;
      if (!detail::rects_intersect(sa->rect, area)) continue;
      core::RangeRef c{
          {std::max(sa->rect.start.row, area.start.row),
           std::max(sa->rect.start.col, area.start.col)},
          {std::min(sa->rect.end.row, area.end.row), std::min(sa->rect.end.col, area.end.col)}};
      for (const core::RangeRef& other : clipped)
        if (detail::rects_intersect(other, c)) overlap = true;
      clipped.push_back(c);
    }
  }
  if (!overlap) {
    for (const core::CellRef& a : anchors) {
      const CellKey k{sheet, a.row, a.col};
      auto sa = spill_area_of(spill_index, sheet, a.row, a.col);
      if (!sa || sa->empty) continue;
      if (auto it = pass_spills.find(k); it != pass_spills.end()) write(k, *it->second);
    }
    return out;
  }
  // Overlapping spills: the smallest anchor is written last, so it supplies shared cells.
  std::vector<core::CellRef> sorted = anchors;
  std::sort(sorted.begin(), sorted.end());
  for (auto a = sorted.rbegin(); a != sorted.rend(); ++a) {
    const CellKey k{sheet, a->row, a->col};
    if (auto it = pass_spills.find(k); it != pass_spills.end()) write(k, *it->second);
  }
  return out;
}

bool PassHost::for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) {
  const model::Sheet* s = sheet_at(workbook_, sheet);
  if (!s) return false;
  std::vector<core::CellRef> anchors;
  return visit_rect_cells(
      *s, to_range(rect), [&](std::uint32_t r, std::uint32_t c) { return cell_value(sheet, r, c); },
      [&](const core::RangeRef& area) {
        spill_anchors_in_rect(spill_index, sheet, area, anchors);
        return !anchors.empty();
      },
      visitor);
}

const model::Sheet* PassHost::constants_sheet(std::uint64_t sheet) const {
  const model::Sheet* s = sheet_at(workbook_, sheet);
  if (iterative || !s) return nullptr;
  if (auto it = pass_spills.lower_bound(CellKey{sheet, 0, 0});
      it != pass_spills.end() && it->first.sheet == sheet)
    return nullptr;
  return s;
}

std::optional<CachedAggregate> PassHost::cached_aggregate(std::uint64_t sheet,
                                                          const CellRect& rect) {
  const model::Sheet* s = constants_sheet(sheet);
  if (!s) return std::nullopt;
  return aggregate_of_constants(range_caches, *s, sheet, rect);
}

// Shared only where a fresh read would give the same values: no iteration, no spill placed on the
// sheet in this pass, no spilled value inside, and no formula cell inside (formula results are
// the pass's own and may not exist yet). The workbook's constants do not change while the host
// lives. The first read of a rectangle is left to the caller, so one-off reads cost nothing.
std::optional<core::Value> PassHost::shared_range(std::uint64_t sheet, const CellRect& rect) {
  const model::Sheet* s = constants_sheet(sheet);
  if (!s) return std::nullopt;
  return shared_constant_range(range_caches, *s, sheet, rect);
}

std::optional<CachedAggregate> aggregate_of_constants(RangeReadCaches& caches,
                                                      const model::Sheet& s, std::uint64_t sheet,
                                                      const CellRect& rect) {
  AggregateAnswers& answers =
      caches.aggregate_cache[AggregateKey{sheet, rect.start_row, rect.start_col, rect.end_col}];
  if (auto hit = answers.find(rect.end_row); hit != answers.end()) return hit->second;

  CachedAggregate acc;
  std::uint32_t from = rect.start_row;
  auto below = answers.lower_bound(rect.end_row);
  if (below != answers.begin()) {
    --below;
    if (!below->second) {
      answers.emplace(rect.end_row, std::nullopt);
      return std::nullopt;
    }
    acc = *below->second;
    from = below->first + 1;
  }
  const core::RangeRef region{
      {std::min(from, rect.end_row), std::min(rect.start_col, rect.end_col)},
      {std::max(from, rect.end_row), std::max(rect.start_col, rect.end_col)}};
  std::optional<CachedAggregate> result;
  if (!detail::has_spilled_value_in(s, region)) {
    bool answerable = true;
    detail::walk_stored_cells(s.cells, region,
                              [&](std::uint32_t, std::uint32_t, const model::Cell& cell) {
                                if (is_formula_cell(cell) || cell.value.is_error()) {
                                  answerable = false;
                                  return false;
                                }
                                if (cell.value.is_number()) {
                                  acc.sum += cell.value.as_number();
                                  if (acc.count != std::numeric_limits<std::uint64_t>::max())
                                    ++acc.count;
                                }
                                return true;
                              });
    if (answerable) result = acc;
  }
  answers.emplace(rect.end_row, result);
  return result;
}

// The workbook's constants do not change while the caches live. The first read of a rectangle is
// left to the caller, so one-off reads cost nothing.
std::optional<core::Value> shared_constant_range(RangeReadCaches& caches, const model::Sheet& s,
                                                 std::uint64_t sheet, const CellRect& rect) {
  SharedRange& entry = caches.shared_ranges[RangeKey{sheet, rect.start_row, rect.start_col,
                                                     rect.end_row, rect.end_col}];
  if (!entry.constant) return std::nullopt;
  if (!entry.array.is_empty()) return entry.array;
  if (++entry.reads < 2) return std::nullopt;

  const std::uint64_t rows = std::uint64_t{rect.end_row} - rect.start_row + 1;
  const std::uint64_t cols = std::uint64_t{rect.end_col} - rect.start_col + 1;
  const core::RangeRef area = to_range(rect);
  if (rect.end_row < rect.start_row || rect.end_col < rect.start_col ||
      rows * cols > kMaxSharedRangeCells - caches.shared_range_cells ||
      detail::has_spilled_value_in(s, area)) {
    entry.constant = false;
    return std::nullopt;
  }
  std::vector<core::Value> values(rows * cols);
  bool constant = true;
  detail::walk_stored_cells(
      s.cells, area, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
        if (is_formula_cell(cell)) {
          constant = false;
          return false;
        }
        values[std::uint64_t{r - rect.start_row} * cols + (c - rect.start_col)] = cell.value;
        return true;
      });
  auto array = constant ? core::array_from_values(rows, cols, std::move(values)) : std::nullopt;
  if (!array) {
    entry.constant = false;
    return std::nullopt;
  }
  entry.array = core::Value::array(std::move(*array));
  caches.shared_range_cells += rows * cols;
  return entry.array;
}

}  // namespace tabulorix::calc
