// The reader lists of single cells: the bulk part built from sorted vectors, and the lists of
// cells read since.
#include "tabulorix/calc/recalc/reader_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tabulorix::calc {

// ---- CellReaders ----

// Two keys and a tag: a read cell's map slot stays small, and one or two readers need no heap.
static_assert(sizeof(CellReaders) == 2 * sizeof(CellKey) + 8);

CellReaders::CellReaders(const CellReaders& other) : keys_{} {
  switch (other.mode_) {
    case Mode::kInline:
      for (std::uint32_t i = 0; i < other.count_; ++i) keys_[i] = other.keys_[i];
      break;
    case Mode::kList:
      list_ = new std::vector<CellKey>(*other.list_);
      break;
    case Mode::kSet:
      set_ = new Set(*other.set_);
      break;
  }
  count_ = other.count_;
  mode_ = other.mode_;
}

CellReaders& CellReaders::operator=(const CellReaders& other) {
  if (this != &other) *this = CellReaders(other);
  return *this;
}

CellReaders::CellReaders(CellReaders&& other) noexcept : keys_{} { *this = std::move(other); }

CellReaders& CellReaders::operator=(CellReaders&& other) noexcept {
  if (this == &other) return *this;
  release();
  // Every mode's payload is plain bytes (keys or one owning pointer), so it moves as a copy.
  if (other.mode_ == Mode::kInline) {
    for (std::uint32_t i = 0; i < other.count_; ++i) keys_[i] = other.keys_[i];
  } else if (other.mode_ == Mode::kList) {
    list_ = other.list_;
  } else {
    set_ = other.set_;
  }
  count_ = other.count_;
  mode_ = other.mode_;
  other.mode_ = Mode::kInline;
  other.count_ = 0;
  return *this;
}

CellReaders::~CellReaders() { release(); }

void CellReaders::release() noexcept {
  if (mode_ == Mode::kList) delete list_;
  if (mode_ == Mode::kSet) delete set_;
  mode_ = Mode::kInline;
  count_ = 0;
}

std::size_t CellReaders::size() const noexcept {
  switch (mode_) {
    case Mode::kInline:
      return count_;
    case Mode::kList:
      return list_->size();
    case Mode::kSet:
      break;
  }
  return set_->size();
}

void CellReaders::insert(const CellKey& formula) {
  if (mode_ == Mode::kInline) {
    CellKey* end = keys_ + count_;
    CellKey* it = std::lower_bound(keys_, end, formula);
    if (it != end && *it == formula) return;
    if (count_ < kInlineCount) {
      std::copy_backward(it, end, end + 1);
      *it = formula;
      ++count_;
      return;
    }
    auto* list = new std::vector<CellKey>();
    list->reserve(kInlineCount + 1);
    list->insert(list->end(), keys_, it);
    list->push_back(formula);
    list->insert(list->end(), it, end);
    list_ = list;
    mode_ = Mode::kList;
    count_ = 0;
    return;
  }
  if (mode_ == Mode::kList) {
    auto it = std::lower_bound(list_->begin(), list_->end(), formula);
    if (it != list_->end() && *it == formula) return;
    if (list_->size() < kListLimit) {
      list_->insert(it, formula);
      return;
    }
    auto* set = new Set(list_->begin(), list_->end());
    set->insert(formula);
    delete list_;
    set_ = set;
    mode_ = Mode::kSet;
    return;
  }
  set_->insert(formula);
}

bool CellReaders::erase(const CellKey& formula) {
  if (mode_ == Mode::kSet) return set_->erase(formula) > 0;
  if (mode_ == Mode::kList) {
    auto it = std::lower_bound(list_->begin(), list_->end(), formula);
    if (it == list_->end() || !(*it == formula)) return false;
    list_->erase(it);
    return true;
  }
  CellKey* end = keys_ + count_;
  CellKey* it = std::lower_bound(keys_, end, formula);
  if (it == end || !(*it == formula)) return false;
  std::copy(it + 1, end, it);
  --count_;
  return true;
}

void CellReaders::append_to(std::vector<CellKey>& out) const {
  if (mode_ == Mode::kInline) {
    out.insert(out.end(), keys_, keys_ + count_);
    return;
  }
  if (mode_ == Mode::kList) {
    out.insert(out.end(), list_->begin(), list_->end());
    return;
  }
  // The hash set's own order depends on the process; readers come out sorted instead.
  const std::size_t start = out.size();
  out.insert(out.end(), set_->begin(), set_->end());
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

// ---- ReaderIndex ----

namespace {

// Rows of at most this many reads are sorted in place (insertion sort), longer ones through a
// sorted copy.
constexpr std::size_t kInPlaceSortReads = 32;

// Below this many cells read since the bulk build (or pairs removed from it), nothing is merged.
constexpr std::size_t kMinAddedForMerge = 256;

bool read_less(const CellRead& a, const CellRead& b) noexcept {
  return a.cell < b.cell || (a.cell == b.cell && a.reader < b.reader);
}

// Where each read cell's row lands among the buckets of a counting sort: a sheet has one bucket
// per row up to its last read row. None when the rows are too sparse for buckets to pay.
std::optional<std::vector<std::uint64_t>> row_buckets(const std::vector<CellRead>& reads) {
  const std::size_t limit = 2 * reads.size() + 65'536;
  std::uint64_t max_sheet = 0;
  for (const CellRead& r : reads) max_sheet = std::max(max_sheet, r.cell.sheet);
  if (max_sheet >= limit) return std::nullopt;
  // start[s]: the first bucket of sheet s; start.back(): the number of buckets.
  std::vector<std::uint64_t> start(max_sheet + 2, 0);
  for (const CellRead& r : reads)
    start[r.cell.sheet + 1] = std::max<std::uint64_t>(start[r.cell.sheet + 1], r.cell.row + 1ull);
  for (std::size_t s = 1; s < start.size(); ++s) {
    start[s] += start[s - 1];
    if (start[s] > limit) return std::nullopt;
  }
  return start;
}

// Puts one row's reads, (cols[i], readers[i]) for i in [lo, hi), in (column, reader) order. A
// walk makes reads in ascending reader order, which the scatter keeps, so rows are mostly sorted
// already or hold a few reads: those are put in order where they stand, with no heap block.
void sort_row(std::vector<std::uint32_t>& cols, std::vector<CellKey>& readers, std::size_t lo,
              std::size_t hi) {
  auto less = [&](std::size_t a, std::size_t b) {
    return cols[a] < cols[b] || (cols[a] == cols[b] && readers[a] < readers[b]);
  };
  bool sorted = true;
  for (std::size_t i = lo + 1; i < hi && sorted; ++i) sorted = !less(i, i - 1);
  if (sorted) return;
  if (hi - lo <= kInPlaceSortReads) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const std::uint32_t col = cols[i];
      const CellKey reader = readers[i];
      std::size_t j = i;
      for (; j > lo && (col < cols[j - 1] || (col == cols[j - 1] && reader < readers[j - 1]));
           --j) {
        cols[j] = cols[j - 1];
        readers[j] = readers[j - 1];
      }
      cols[j] = col;
      readers[j] = reader;
    }
    return;
  }
  std::vector<std::pair<std::uint32_t, CellKey>> row;
  row.reserve(hi - lo);
  for (std::size_t i = lo; i < hi; ++i) row.emplace_back(cols[i], readers[i]);
  std::sort(row.begin(), row.end());
  for (std::size_t i = lo; i < hi; ++i) std::tie(cols[i], readers[i]) = row[i - lo];
}

}  // namespace

void ReaderIndex::build(std::vector<CellRead> reads) {
  *this = ReaderIndex{};
  const std::size_t n = reads.size();
  if (n >= std::numeric_limits<std::uint32_t>::max()) {
    // Offsets are 32-bit; so many reads never fit in memory anyway, but stay correct.
    for (const CellRead& r : reads) insert(r.cell, r.reader);
    return;
  }
  const auto start = row_buckets(reads);
  if (!start) {
    std::sort(reads.begin(), reads.end(), read_less);
    build_sorted(reads);
    return;
  }
  // A counting sort by row: one pass counts, one scatters each read's reader and column straight
  // to its place in readers_.
  const std::size_t buckets = start->back();
  std::vector<std::uint32_t> end(buckets + 1, 0);
  for (const CellRead& r : reads) ++end[(*start)[r.cell.sheet] + r.cell.row + 1];
  for (std::size_t b = 1; b <= buckets; ++b) end[b] += end[b - 1];
  readers_.resize(n);
  std::vector<std::uint32_t> cols(n);
  for (const CellRead& r : reads) {
    const std::uint32_t at = end[(*start)[r.cell.sheet] + r.cell.row]++;
    readers_[at] = r.reader;
    cols[at] = r.cell.col;
  }
  std::vector<CellRead>().swap(reads);
  // Now end[b] is where bucket b ends. Each row is put in order and its cells counted, so that
  // the cell lists are allocated once; then the cells are listed and repeated pairs dropped,
  // compacting readers_ in place.
  std::size_t distinct = 0;
  for (std::size_t b = 0, lo = 0; b < buckets; lo = end[b], ++b) {
    const std::size_t hi = end[b];
    if (hi - lo > 1) sort_row(cols, readers_, lo, hi);
    for (std::size_t i = lo; i < hi; ++i) distinct += i == lo || cols[i] != cols[i - 1];
  }
  cells_.reserve(distinct);
  first_.reserve(distinct + 1);
  alive_.reserve(distinct);
  std::size_t kept = 0;
  std::size_t lo = 0;
  for (std::uint64_t sheet = 0; sheet + 1 < start->size(); ++sheet) {
    for (std::uint64_t b = (*start)[sheet]; b < (*start)[sheet + 1]; ++b) {
      const std::size_t hi = end[b];
      const auto row = static_cast<std::uint32_t>(b - (*start)[sheet]);
      for (std::size_t i = lo; i < hi; ++i) {
        if (i == lo || cols[i] != cols[i - 1]) {
          cells_.push_back(CellKey{sheet, row, cols[i]});
          first_.push_back(static_cast<std::uint32_t>(kept));
          alive_.push_back(0);
        } else if (readers_[i] == readers_[kept - 1]) {
          continue;
        }
        readers_[kept++] = readers_[i];
        ++alive_.back();
      }
      lo = hi;
    }
  }
  first_.push_back(static_cast<std::uint32_t>(kept));
  readers_.resize(kept);
  erased_.assign(kept, 0);
  live_ = kept;
}

void ReaderIndex::build_sorted(const std::vector<CellRead>& reads) {
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const CellRead& r = reads[i];
    if (i == 0 || !(r.cell == reads[i - 1].cell)) {
      cells_.push_back(r.cell);
      first_.push_back(static_cast<std::uint32_t>(readers_.size()));
      alive_.push_back(0);
    } else if (r.reader == reads[i - 1].reader) {
      continue;
    }
    readers_.push_back(r.reader);
    ++alive_.back();
  }
  first_.push_back(static_cast<std::uint32_t>(readers_.size()));
  erased_.assign(readers_.size(), 0);
  live_ = readers_.size();
}

std::size_t ReaderIndex::bulk_position(const CellKey& cell) const noexcept {
  auto it = std::lower_bound(cells_.begin(), cells_.end(), cell);
  if (it == cells_.end() || !(*it == cell)) return cells_.size();
  return static_cast<std::size_t>(it - cells_.begin());
}

void ReaderIndex::insert(const CellKey& cell, const CellKey& reader) {
  const std::size_t pos = bulk_position(cell);
  if (pos < cells_.size()) {
    const auto span = bulk_readers(pos);
    auto it = std::lower_bound(span.begin(), span.end(), reader);
    if (it != span.end() && *it == reader) {
      const std::size_t at = first_[pos] + static_cast<std::size_t>(it - span.begin());
      if (erased_[at]) {
        erased_[at] = 0;
        ++alive_[pos];
        ++live_;
      }
      return;
    }
  }
  added_[cell].insert(reader);
}

bool ReaderIndex::erase(const CellKey& cell, const CellKey& reader) {
  const std::size_t pos = bulk_position(cell);
  if (pos < cells_.size()) {
    const auto span = bulk_readers(pos);
    auto it = std::lower_bound(span.begin(), span.end(), reader);
    if (it != span.end() && *it == reader) {
      const std::size_t at = first_[pos] + static_cast<std::size_t>(it - span.begin());
      if (erased_[at]) return false;
      erased_[at] = 1;
      --alive_[pos];
      --live_;
      return true;
    }
  }
  auto found = added_.find(cell);
  if (found == added_.end() || !found->second.erase(reader)) return false;
  if (found->second.empty()) added_.erase(found);
  return true;
}

bool ReaderIndex::contains(const CellKey& cell) const {
  if (!added_.empty() && added_.contains(cell)) return true;
  const std::size_t pos = bulk_position(cell);
  return pos < cells_.size() && alive_[pos] > 0;
}

void ReaderIndex::append_readers(const CellKey& cell, std::vector<CellKey>& out) const {
  const std::size_t start = out.size();
  const std::size_t pos = bulk_position(cell);
  if (pos < cells_.size() && alive_[pos] > 0) {
    for (std::size_t i = first_[pos]; i < first_[pos + 1]; ++i)
      if (!erased_[i]) out.push_back(readers_[i]);
  }
  if (added_.empty()) return;
  auto found = added_.find(cell);
  if (found == added_.end()) return;
  const std::size_t middle = out.size();
  found->second.append_to(out);
  if (middle > start)
    std::inplace_merge(out.begin() + static_cast<std::ptrdiff_t>(start),
                       out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
}

void ReaderIndex::cells_in(std::uint64_t sheet, std::uint32_t row0, std::uint32_t row1,
                           std::uint32_t col0, std::uint32_t col1,
                           std::vector<CellKey>& out) const {
  if (row0 > row1 || col0 > col1) return;
  const std::size_t start = out.size();
  auto it = std::lower_bound(cells_.begin(), cells_.end(), CellKey{sheet, row0, col0});
  const CellKey last{sheet, row1, col1};
  for (; it != cells_.end() && !(last < *it); ++it) {
    if (it->col < col0 || it->col > col1) continue;
    if (alive_[static_cast<std::size_t>(it - cells_.begin())] > 0) out.push_back(*it);
  }
  if (added_.empty()) return;
  const std::size_t middle = out.size();
  for (const auto& [cell, readers] : added_)
    if (cell.sheet == sheet && row0 <= cell.row && cell.row <= row1 && col0 <= cell.col &&
        cell.col <= col1)
      out.push_back(cell);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  std::inplace_merge(out.begin() + static_cast<std::ptrdiff_t>(start),
                     out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  // A cell can have readers in both parts.
  out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(start), out.end()), out.end());
}

std::vector<CellKey> ReaderIndex::cells() const {
  std::vector<CellKey> out;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (alive_[i] > 0) out.push_back(cells_[i]);
  const std::size_t middle = out.size();
  for (const auto& [cell, readers] : added_) out.push_back(cell);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(middle), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::size_t ReaderIndex::size() const { return cells().size(); }

void ReaderIndex::consolidate_if_large() {
  const std::size_t removed = readers_.size() - live_;
  if (added_.size() > std::max(kMinAddedForMerge, cells_.size() / 4) ||
      removed > std::max(kMinAddedForMerge, readers_.size() / 2))
    consolidate();
}

void ReaderIndex::consolidate() {
  std::vector<CellRead> reads;
  reads.reserve(live_ + added_.size());
  for (std::size_t pos = 0; pos < cells_.size(); ++pos)
    for (std::size_t i = first_[pos]; i < first_[pos + 1]; ++i)
      if (!erased_[i]) reads.push_back({cells_[pos], readers_[i]});
  std::vector<CellKey> list;
  for (const auto& [cell, readers] : added_) {
    list.clear();
    readers.append_to(list);
    for (const CellKey& r : list) reads.push_back({cell, r});
  }
  std::sort(reads.begin(), reads.end(), read_less);
  *this = ReaderIndex{};
  build_sorted(reads);
}

std::size_t ReaderIndex::heap_bytes() const noexcept {
  return cells_.capacity() * sizeof(CellKey) + first_.capacity() * sizeof(std::uint32_t) +
         readers_.capacity() * sizeof(CellKey) + erased_.capacity() +
         alive_.capacity() * sizeof(std::uint32_t) +
         added_.capacity() * (sizeof(CellKey) + sizeof(CellReaders) + 1);
}

}  // namespace tabulorix::calc
