#pragma once
// ReaderIndex: for each cell that formulas read as a one-cell range, the formulas that read it.
// A full rebuild fills it in one step from the (cell, reader) pairs of the whole workbook: sorted
// vectors, cells ascending, each cell's readers ascending beside it. Single edits then change it
// one pair at a time: a removed pair of the bulk part is only flagged, a new pair goes to a small
// hash map of reader lists, and the two are merged once that map has grown large.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/hash.h"
#include "tabulorix/calc/recalc/cell_key.h"

namespace tabulorix::calc {

// The formulas that read one cell, as kept for cells read since the last bulk build. Most cells
// have one or two readers: they are held in place, without a heap block; up to kListLimit readers
// go to a sorted heap list, more to a hash set (a shared constant read by a whole column).
class CellReaders {
 public:
  static constexpr std::size_t kInlineCount = 2;
  static constexpr std::size_t kListLimit = 8;

  CellReaders() noexcept : keys_{} {}
  CellReaders(const CellReaders& other);
  CellReaders& operator=(const CellReaders& other);
  CellReaders(CellReaders&& other) noexcept;
  CellReaders& operator=(CellReaders&& other) noexcept;
  ~CellReaders();

  void insert(const CellKey& formula);
  // True when the formula was there.
  bool erase(const CellKey& formula);
  bool empty() const noexcept { return size() == 0; }
  std::size_t size() const noexcept;
  // Appends the readers in ascending order.
  void append_to(std::vector<CellKey>& out) const;

 private:
  using Set = base::FlatSet<CellKey, WordHash>;
  enum class Mode : std::uint32_t { kInline, kList, kSet };

  void release() noexcept;

  // kInline: keys_[0, count_) ascending; kList: *list_ ascending; kSet: *set_.
  union {
    CellKey keys_[kInlineCount];
    std::vector<CellKey>* list_;
    Set* set_;
  };
  std::uint32_t count_ = 0;
  Mode mode_ = Mode::kInline;
};

// One read of the bulk build: `reader` reads `cell`.
struct CellRead {
  CellKey cell;
  CellKey reader;
};

class ReaderIndex {
 public:
  // Replaces the content by these reads (duplicates collapse). Reads given in ascending reader
  // order, as a walk of the workbook makes them, are grouped without a comparison sort.
  void build(std::vector<CellRead> reads);

  void insert(const CellKey& cell, const CellKey& reader);
  // True when the pair was there.
  bool erase(const CellKey& cell, const CellKey& reader);

  // Whether any formula reads the cell.
  bool contains(const CellKey& cell) const;
  // Appends the cell's readers, ascending.
  void append_readers(const CellKey& cell, std::vector<CellKey>& out) const;
  // Appends every read cell of the sheet inside [row0, row1] × [col0, col1], ascending.
  void cells_in(std::uint64_t sheet, std::uint32_t row0, std::uint32_t row1, std::uint32_t col0,
                std::uint32_t col1, std::vector<CellKey>& out) const;
  // Every read cell, ascending.
  std::vector<CellKey> cells() const;
  // Number of read cells; linear in the size.
  std::size_t size() const;
  bool empty() const noexcept { return live_ == 0 && added_.empty(); }

  // Merges the pairs added since the bulk build into the bulk part when they have grown large
  // against it, or when most of the bulk part was removed. Changes no answer.
  void consolidate_if_large();
  // Heap bytes held, for the benchmarks.
  std::size_t heap_bytes() const noexcept;

 private:
  // Position of the cell in cells_, or cells_.size().
  std::size_t bulk_position(const CellKey& cell) const noexcept;
  std::span<const CellKey> bulk_readers(std::size_t pos) const noexcept {
    return {readers_.data() + first_[pos], readers_.data() + first_[pos + 1]};
  }
  void consolidate();
  // Fills an empty index from reads sorted by (cell, reader).
  void build_sorted(const std::vector<CellRead>& reads);

  std::vector<CellKey> cells_;        // bulk part: read cells ascending
  std::vector<std::uint32_t> first_;  // cells_.size() + 1 offsets into readers_
  std::vector<CellKey> readers_;      // each cell's readers ascending
  std::vector<std::uint8_t> erased_;  // 1 = the pair at that position was removed
  std::vector<std::uint32_t> alive_;  // per bulk cell: readers not removed
  std::size_t live_ = 0;              // bulk pairs not removed
  base::FlatMap<CellKey, CellReaders, WordHash> added_;  // pairs added since, never empty lists
};

}  // namespace tabulorix::calc
