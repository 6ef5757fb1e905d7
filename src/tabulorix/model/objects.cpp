#include "tabulorix/model/objects.h"

#include "tabulorix/model/cell_store.h"

namespace tabulorix::model {

bool shared_bytes_eq(const SharedBytes& a, const SharedBytes& b) noexcept {
  if (ptr_eq(a, b)) return true;
  const bool a_empty = !a || a->empty();
  const bool b_empty = !b || b->empty();
  if (a_empty || b_empty) return a_empty && b_empty;
  return *a == *b;
}

bool operator==(const PivotItemRef& a, const PivotItemRef& b) {
  return a.field == b.field && a.label == b.label && values_identical(a.value, b.value);
}

PivotDataIndex::Holder::~Holder() { delete cells.load(std::memory_order_acquire); }

PivotDataIndex::PivotDataIndex() : h_(base::make_arc<Holder>()) {}

PivotDataIndex::PivotDataIndex(std::vector<PivotDataCell> cells) : PivotDataIndex() {
  set(std::move(cells));
}

bool PivotDataIndex::is_set() const noexcept { return cells() != nullptr; }

const std::vector<PivotDataCell>* PivotDataIndex::cells() const noexcept {
  return h_ ? h_->cells.load(std::memory_order_acquire) : nullptr;
}

bool PivotDataIndex::set(std::vector<PivotDataCell> cells) const {
  if (cells.empty() || !h_ || is_set()) return false;
  auto* fresh = new std::vector<PivotDataCell>(std::move(cells));
  const std::vector<PivotDataCell>* expected = nullptr;
  // Two threads filling the same holder: the first wins, the other's list is dropped.
  if (h_->cells.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return true;
  delete fresh;
  return false;
}

bool operator==(const PivotDataIndex& a, const PivotDataIndex& b) {
  const auto* x = a.cells();
  const auto* y = b.cells();
  if (!x || !y) return !x && !y;
  return x == y || *x == *y;
}

}  // namespace tabulorix::model
