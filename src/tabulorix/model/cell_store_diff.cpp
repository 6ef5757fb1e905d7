// Comparing two versions of a cell store: shared bands are skipped by identity, so the cost
// follows what changed, not the size of the sheet.

#include <algorithm>
#include <limits>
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

void add_sat(std::uint64_t& total, std::uint64_t n) {
  if (__builtin_add_overflow(total, n, &total)) total = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

bool values_identical(const Value& a, const Value& b) {
  // Arrays may nest; compare with a work list instead of recursion.
  std::vector<std::pair<const Value*, const Value*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case ValueKind::Empty: break;
      case ValueKind::Number:
        if (!(x->as_number() == y->as_number())) return false;
        break;
      case ValueKind::Text:
        if (x->as_text() != y->as_text()) return false;
        break;
      case ValueKind::Bool:
        if (x->as_bool() != y->as_bool()) return false;
        break;
      case ValueKind::Error:
        if (x->as_error() != y->as_error()) return false;
        break;
      case ValueKind::Array: {
        const core::Array& p = x->as_array();
        const core::Array& q = y->as_array();
        if (p.rows != q.rows || p.cols != q.cols || p.data.size() != q.data.size()) return false;
        for (std::size_t i = 0; i < p.data.size(); ++i) work.emplace_back(&p.data[i], &q.data[i]);
        break;
      }
    }
  }
  return true;
}

bool value_lists_identical(std::span<const Value> a, std::span<const Value> b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!values_identical(a[i], b[i])) return false;
  return true;
}

bool cells_equal(const Cell& a, const Cell& b) {
  return a.style == b.style && values_identical(a.value, b.value) &&
         formulas_equal(a.formula, b.formula) && py_equal(a.py, b.py);
}

std::vector<core::CellRef> diff_cell_stores(const CellStore& older, const CellStore& newer) {
  std::vector<core::CellRef> out;
  auto o = older.bands.begin(), n = newer.bands.begin();
  while (o != older.bands.end() || n != newer.bands.end()) {
    std::uint32_t index;
    if (n == newer.bands.end() || (o != older.bands.end() && o->index < n->index))
      index = o->index;
    else
      index = n->index;
    const Band* ob = o != older.bands.end() && o->index == index ? o->band.get() : nullptr;
    const Band* nb = n != newer.bands.end() && n->index == index ? n->band.get() : nullptr;
    if (ob) ++o;
    if (nb) ++n;
    if (ob == nb) continue;  // the same shared band: nothing in it differs
    if (ob) {
      for (const auto& r : ob->rows) {
        const BandRow* nr = row_in(nb, r.row);
        for (const auto& cc : r.cells) {
          const Cell* other = cell_in(nr, cc.col);
          if (!other || !cells_equal(cc.cell, *other)) out.push_back({r.row, cc.col});
        }
      }
    }
    if (nb) {
      for (const auto& r : nb->rows) {
        const BandRow* orow = row_in(ob, r.row);
        for (const auto& cc : r.cells)
          if (!cell_in(orow, cc.col)) out.push_back({r.row, cc.col});
      }
    }
  }
  return out;
}

std::uint64_t cell_store_unshared_bytes(const CellStore& measured, const CellStore& other) {
  std::uint64_t total = 0;
  for (const auto& be : measured.bands) {
    const Band* counterpart = band_at(other, be.index);
    if (counterpart == be.band.get()) continue;
    add_sat(total, 24);
    for (const auto& r : be.band->rows) {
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
            formula::visit_formula_tree(*cell.formula->tree, [&](const formula::FormulaExpr&) { ++nodes; });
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
            add_sat(total, 40 + base::saturating_mul<std::uint64_t>(24, cell.value.as_array().data.size()));
        }
      }
    }
  }
  return total;
}

}  // namespace tabulorix::model
