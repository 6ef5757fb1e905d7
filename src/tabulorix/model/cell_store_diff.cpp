// Comparing two versions of a cell store: shared bands are skipped by identity, so the cost
// follows what changed, not the size of the sheet.

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/saturating.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/detail/band_lookup.h"

namespace tabulorix::model {
namespace {

using namespace detail;
using core::Value;
using core::ValueKind;

bool formulas_equal(const base::Arc<CellFormula>& a, const base::Arc<CellFormula>& b) {
  if (!a || !b) return !a && !b;
  if (ptr_eq(a, b)) return true;
  if (a->dynamic != b->dynamic || a->text != b->text || a->array != b->array) return false;
  if (!a->tree || !b->tree) return !a->tree && !b->tree;
  return ptr_eq(a->tree, b->tree) || formula::formula_tree_eq(*a->tree, *b->tree);
}

bool py_equal(const base::Arc<PyCode>& a, const base::Arc<PyCode>& b) {
  if (!a || !b) return !a && !b;
  if (ptr_eq(a, b)) return true;
  if (a->object != b->object || a->stale != b->stale || a->code != b->code) return false;
  if (!a->output || !b->output) return !a->output && !b->output;
  const PyOutput& x = *a->output;
  const PyOutput& y = *b->output;
  return x.convertible == y.convertible && x.typeName == y.typeName && x.preview == y.preview &&
         values_identical(x.value, y.value);
}

// Calls fn(index, older band, newer band) in ascending index order for every index where the two
// stores hold different bands (null where one holds none). Chunks that both stores share at the
// same place are skipped whole and bands they share are skipped unvisited, so the walk follows
// what changed.
template <class Fn>
void for_each_differing_band(const BandIndex& older, const BandIndex& newer, Fn&& fn) {
  const auto a = older.slots();
  const auto b = newer.slots();
  std::size_t i = 0, j = 0;
  std::uint32_t oi = 0, oj = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && oi == 0 && oj == 0 && ptr_eq(a[i].chunk, b[j].chunk)) {
      ++i;
      ++j;
      continue;
    }
    const BandEntry* ea = i < a.size() ? &a[i].chunk->entries[oi] : nullptr;
    const BandEntry* eb = j < b.size() ? &b[j].chunk->entries[oj] : nullptr;
    const std::uint32_t index = !eb || (ea && ea->index < eb->index) ? ea->index : eb->index;
    const Band* ob = nullptr;
    const Band* nb = nullptr;
    if (ea && ea->index == index) {
      ob = ea->band.get();
      if (++oi == a[i].chunk->count) {
        ++i;
        oi = 0;
      }
    }
    if (eb && eb->index == index) {
      nb = eb->band.get();
      if (++oj == b[j].chunk->count) {
        ++j;
        oj = 0;
      }
    }
    if (ob != nb) fn(index, ob, nb);
  }
}

void add_sat(std::uint64_t& total, std::uint64_t n) {
  if (__builtin_add_overflow(total, n, &total)) total = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

namespace {

// The same shared text is equal without comparing bytes.
inline bool texts_identical(std::string_view x, std::string_view y) {
  return x.size() == y.size() && (x.data() == y.data() || x == y);
}

// Values of which at most one is an array.
inline bool scalars_identical(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Number:
      return a.as_number() == b.as_number();
    case ValueKind::Text:
      return texts_identical(a.as_text(), b.as_text());
    case ValueKind::Bool:
      return a.as_bool() == b.as_bool();
    case ValueKind::Error:
      return a.as_error() == b.as_error();
    case ValueKind::Empty:
      return true;
    case ValueKind::Array:
      return false;
  }
  return false;
}

[[gnu::noinline]] bool arrays_identical(const Value& a, const Value& b) {
  // Arrays may nest; compare with a work list instead of recursion.
  std::vector<std::pair<const Value*, const Value*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x->kind() != ValueKind::Array || y->kind() != ValueKind::Array) {
      if (!scalars_identical(*x, *y)) return false;
      continue;
    }
    const core::Array& p = x->as_array();
    const core::Array& q = y->as_array();
    if (p.rows != q.rows || p.cols != q.cols || p.data.size() != q.data.size()) return false;
    for (std::size_t i = 0; i < p.data.size(); ++i) work.emplace_back(&p.data[i], &q.data[i]);
  }
  return true;
}

inline bool identical(const Value& a, const Value& b) {
  return a.kind() == ValueKind::Array && b.kind() == ValueKind::Array ? arrays_identical(a, b)
                                                                      : scalars_identical(a, b);
}

// Cheap fields first; shared formulas and Python records are equal by identity.
inline bool same_cell(const Cell& a, const Cell& b) {
  return a.style == b.style && identical(a.value, b.value) &&
         (ptr_eq(a.formula, b.formula) || formulas_equal(a.formula, b.formula)) &&
         (ptr_eq(a.py, b.py) || py_equal(a.py, b.py));
}

}  // namespace

bool values_identical(const Value& a, const Value& b) { return identical(a, b); }

bool value_lists_identical(std::span<const Value> a, std::span<const Value> b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!values_identical(a[i], b[i])) return false;
  return true;
}

bool cells_equal(const Cell& a, const Cell& b) { return same_cell(a, b); }

namespace {

// Lists the positions where two versions of one band differ (either may be absent).
void diff_band(const Band* ob, const Band* nb, std::vector<core::CellRef>& out) {
  // Two ordered passes; the other band is followed with cursors, as both sides ascend. The
  // second pass is skipped when every cell of N matched a position of O in the first.
  std::uint64_t matched = 0;
  if (ob) {
    const BandRow* nr = nb ? nb->rows.data() : nullptr;
    const BandRow* ne = nb ? nr + nb->rows.size() : nullptr;
    for (const auto& r : ob->rows) {
      while (nr != ne && nr->row < r.row) ++nr;
      if (nr == ne || nr->row != r.row) {
        for (const auto& cc : r.cells) out.push_back({r.row, cc.col});
        continue;
      }
      auto nc = nr->cells.begin();
      for (const auto& cc : r.cells) {
        while (nc != nr->cells.end() && nc->col < cc.col) ++nc;
        if (nc == nr->cells.end() || nc->col != cc.col) {
          out.push_back({r.row, cc.col});
          continue;
        }
        ++matched;
        if (!same_cell(cc.cell, nc->cell)) out.push_back({r.row, cc.col});
      }
    }
  }
  std::uint64_t stored = 0;
  if (nb)
    for (const auto& r : nb->rows) stored += r.cells.size();
  if (stored > matched) {
    const BandRow* orow = ob ? ob->rows.data() : nullptr;
    const BandRow* oe = ob ? orow + ob->rows.size() : nullptr;
    for (const auto& r : nb->rows) {
      while (orow != oe && orow->row < r.row) ++orow;
      if (orow == oe || orow->row != r.row) {
        for (const auto& cc : r.cells) out.push_back({r.row, cc.col});
        continue;
      }
      auto oc = orow->cells.begin();
      for (const auto& cc : r.cells) {
        while (oc != orow->cells.end() && oc->col < cc.col) ++oc;
        if (oc == orow->cells.end() || oc->col != cc.col) out.push_back({r.row, cc.col});
      }
    }
  }
}

}  // namespace

std::vector<core::CellRef> diff_cell_stores(const CellStore& older, const CellStore& newer) {
  std::vector<core::CellRef> out;
  for_each_differing_band(
      older.bands, newer.bands,
      [&](std::uint32_t, const Band* ob, const Band* nb) { diff_band(ob, nb, out); });
  return out;
}

namespace {

// Adds the estimate of what `band` holds that its counterpart (possibly absent) does not share.
void add_unshared_bytes(const Band& band, const Band* counterpart, std::uint64_t& total) {
  add_sat(total, 24);
  for (const auto& r : band.rows) {
    add_sat(total, 28);
    const BandRow* crow = row_in(counterpart, r.row);
    for (const auto& cc : r.cells) {
      add_sat(total, 76);
      const Cell* c = cell_in(crow, cc.col);
      const Cell& cell = cc.cell;
      if (cell.formula && !(c && ptr_eq(cell.formula, c->formula))) {
        add_sat(total, 56);
        add_sat(total, cell.formula->text.size());
        if (cell.formula->tree) {
          std::uint64_t nodes = 0;
          formula::visit_formula_tree(*cell.formula->tree,
                                      [&](const formula::FormulaExpr&) { ++nodes; });
          add_sat(total, base::saturating_mul<std::uint64_t>(nodes, 96));
        }
      }
      if (cell.value.is_text()) {
        bool shared = c && c->value.is_text() &&
                      c->value.as_text().data() == cell.value.as_text().data() &&
                      c->value.as_text().size() == cell.value.as_text().size();
        if (!shared) add_sat(total, cell.value.as_text().size());
      } else if (cell.value.is_array()) {
        bool shared = c && c->value.is_array() && &c->value.as_array() == &cell.value.as_array();
        if (!shared)
          add_sat(total,
                  40 + base::saturating_mul<std::uint64_t>(24, cell.value.as_array().data.size()));
      }
    }
  }
}

}  // namespace

std::uint64_t cell_store_unshared_bytes(const CellStore& measured, const CellStore& other) {
  std::uint64_t total = 0;
  for_each_differing_band(other.bands, measured.bands,
                          [&](std::uint32_t, const Band* counterpart, const Band* band) {
                            if (band) add_unshared_bytes(*band, counterpart, total);
                          });
  return total;
}

}  // namespace tabulorix::model
