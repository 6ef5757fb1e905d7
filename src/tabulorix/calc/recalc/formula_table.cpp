// The registered formula cells: the bulk part in sorted vectors, and registrations made since.
#include "tabulorix/calc/recalc/formula_table.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tabulorix::calc {
namespace {

// Below this many registrations made since the bulk build, they are never merged into it.
constexpr std::size_t kMinAddedForMerge = 256;

}  // namespace

void FormulaTable::append_sorted(const CellKey& key, std::span<const RangeDep> ranges,
                                 bool is_volatile) {
  if (first_.empty()) first_.push_back(0);
  // Offsets are 32-bit; so many ranges never fit in memory anyway, but stay correct.
  if (ranges_.size() + ranges.size() > std::numeric_limits<std::uint32_t>::max()) {
    FormulaDeps deps;
    deps.ranges.assign(ranges.begin(), ranges.end());
    deps.is_volatile = is_volatile;
    added_.insert_or_assign(key, std::move(deps));
    return;
  }
  keys_.push_back(key);
  ranges_.insert(ranges_.end(), ranges.begin(), ranges.end());
  first_.push_back(static_cast<std::uint32_t>(ranges_.size()));
  flags_.push_back(is_volatile ? kVolatile : 0);
}

std::size_t FormulaTable::live_position(const CellKey& key) const noexcept {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (it == keys_.end() || !(*it == key)) return keys_.size();
  const auto pos = static_cast<std::size_t>(it - keys_.begin());
  return (flags_[pos] & kRemoved) ? keys_.size() : pos;
}

void FormulaTable::remove_bulk(std::size_t pos) noexcept {
  flags_[pos] |= kRemoved;
  ++removed_;
}

void FormulaTable::assign(const CellKey& key, FormulaDeps deps) {
  if (const std::size_t pos = live_position(key); pos < keys_.size()) remove_bulk(pos);
  added_.insert_or_assign(key, std::move(deps));
}

std::optional<FormulaDeps> FormulaTable::erase(const CellKey& key) {
  if (!added_.empty()) {
    if (auto it = added_.find(key); it != added_.end()) {
      FormulaDeps deps = std::move(it->second);
      added_.erase(it);
      return deps;
    }
  }
  const std::size_t pos = live_position(key);
  if (pos == keys_.size()) return std::nullopt;
  const FormulaReads reads = bulk_reads(pos);
  FormulaDeps deps;
  deps.ranges.assign(reads.ranges.begin(), reads.ranges.end());
  deps.is_volatile = reads.is_volatile;
  remove_bulk(pos);
  return deps;
}

bool FormulaTable::contains(const CellKey& key) const {
  if (!added_.empty() && added_.contains(key)) return true;
  return live_position(key) < keys_.size();
}

std::optional<FormulaReads> FormulaTable::find(const CellKey& key) const {
  if (!added_.empty()) {
    if (auto it = added_.find(key); it != added_.end())
      return FormulaReads{{it->second.ranges.data(), it->second.ranges.size()},
                          it->second.is_volatile};
  }
  const std::size_t pos = live_position(key);
  if (pos == keys_.size()) return std::nullopt;
  return bulk_reads(pos);
}

std::vector<CellKey> FormulaTable::keys() const {
  std::vector<CellKey> out;
  out.reserve(size());
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (!(flags_[i] & kRemoved)) out.push_back(keys_[i]);
  const std::size_t middle = out.size();
  for (const auto& [key, deps] : added_) out.push_back(key);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  return out;
}

FormulaTable::const_iterator FormulaTable::begin() const {
  const_iterator it(this, 0, added_.begin());
  it.skip_removed();
  return it;
}

FormulaTable::const_iterator FormulaTable::end() const {
  return const_iterator(this, keys_.size(), added_.end());
}

void FormulaTable::const_iterator::skip_removed() {
  while (pos_ < table_->keys_.size() && (table_->flags_[pos_] & kRemoved)) ++pos_;
}

FormulaTable::const_iterator::value_type FormulaTable::const_iterator::operator*() const {
  if (pos_ < table_->keys_.size()) {
    const FormulaReads reads = table_->bulk_reads(pos_);
    FormulaDeps deps;
    deps.ranges.assign(reads.ranges.begin(), reads.ranges.end());
    deps.is_volatile = reads.is_volatile;
    return {table_->keys_[pos_], std::move(deps)};
  }
  return {added_->first, added_->second};
}

FormulaTable::const_iterator& FormulaTable::const_iterator::operator++() {
  if (pos_ < table_->keys_.size()) {
    ++pos_;
    skip_removed();
  } else {
    ++added_;
  }
  return *this;
}

void FormulaTable::consolidate_if_large() {
  if (added_.size() <= std::max(kMinAddedForMerge, keys_.size() / 4) &&
      removed_ <= std::max(kMinAddedForMerge, keys_.size() / 2))
    return;
  std::vector<std::pair<CellKey, const FormulaDeps*>> later;
  later.reserve(added_.size());
  for (const auto& [key, deps] : added_) later.emplace_back(key, &deps);
  std::sort(later.begin(), later.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  FormulaTable merged;
  merged.keys_.reserve(size());
  merged.flags_.reserve(size());
  merged.first_.reserve(size() + 1);
  auto next = later.begin();
  auto take_later_below = [&](const CellKey* bound) {
    for (; next != later.end() && (!bound || next->first < *bound); ++next)
      merged.append_sorted(next->first, {next->second->ranges.data(), next->second->ranges.size()},
                           next->second->is_volatile);
  };
  for (std::size_t pos = 0; pos < keys_.size(); ++pos) {
    if (flags_[pos] & kRemoved) continue;
    take_later_below(&keys_[pos]);
    const FormulaReads reads = bulk_reads(pos);
    merged.append_sorted(keys_[pos], reads.ranges, reads.is_volatile);
  }
  take_later_below(nullptr);
  *this = std::move(merged);
}

void FormulaTable::reserve(std::size_t formulas) {
  keys_.reserve(formulas);
  first_.reserve(formulas + 1);
  ranges_.reserve(formulas);
  flags_.reserve(formulas);
}

void FormulaTable::trim() {
  // The bulk build reserves for every stored cell; the copy costs less than the formulas' analysis.
  auto trim_one = [](auto& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  };
  trim_one(keys_);
  trim_one(first_);
  trim_one(ranges_);
  trim_one(flags_);
}

std::size_t FormulaTable::heap_bytes() const noexcept {
  std::size_t bytes = keys_.capacity() * sizeof(CellKey) +
                      first_.capacity() * sizeof(std::uint32_t) +
                      ranges_.capacity() * sizeof(RangeDep) + flags_.capacity();
  bytes += added_.capacity() * (sizeof(CellKey) + sizeof(FormulaDeps) + 1);
  for (const auto& [key, deps] : added_)
    if (deps.ranges.size() > 1) bytes += deps.ranges.capacity() * sizeof(RangeDep);
  return bytes;
}

}  // namespace tabulorix::calc
