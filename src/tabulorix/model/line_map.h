#pragma once
// Row and column records of a sheet: an ordered map index -> LineInfo, kept in shared runs
// (chunked_map.h): copying a sheet copies one pointer, and a change to a shared sheet copies the
// run list and one run of records, not all of them.

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tabulorix/model/chunked_map.h"

namespace tabulorix::model {

// A line's own size in pixels, or none. A size that is not a finite number at least 0 (NaN, an
// infinity, a negative number) is never kept: it reads as no size, so offsets and layouts stay
// finite whatever a file or a caller hands in.
class LineSize {
 public:
  constexpr LineSize() noexcept = default;
  constexpr LineSize(std::nullopt_t) noexcept {}
  LineSize(float size) noexcept {  // NOLINT: assigned like the optional it stands for
    if (usable(size)) size_ = size;
  }
  LineSize(std::optional<float> size) noexcept {  // NOLINT
    if (size && usable(*size)) size_ = *size;
  }

  bool has_value() const noexcept { return size_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  float operator*() const noexcept { return *size_; }
  float value_or(float fallback) const noexcept { return size_.value_or(fallback); }
  void reset() noexcept { size_.reset(); }
  operator std::optional<float>() const noexcept { return size_; }  // NOLINT
  friend bool operator==(const LineSize&, const LineSize&) = default;

  static bool usable(float size) noexcept { return std::isfinite(size) && size >= 0; }

 private:
  std::optional<float> size_;
};

// One row or column. A line without an entry has the default size, no style, outline level 0
// and is visible.
struct LineInfo {
  LineSize size;             // own height/width in pixels at 100% zoom
  bool hidden = false;       // effective size 0 whatever `size` says
  std::uint8_t outline = 0;  // 0..7
  bool collapsed = false;
  std::optional<std::uint32_t> style;
  bool custom = false;  // sized by hand: not refitted to content
  bool operator==(const LineInfo&) const = default;
};

class LineMap {
  using Map = ChunkedMap<std::uint32_t, LineInfo, 128>;

 public:
  using Entry = Map::value_type;
  using const_iterator = Map::const_iterator;

  LineMap() = default;
  // All records at once (readers): any order, a repeated index keeps its last record.
  static LineMap from_entries(std::vector<Entry> entries) {
    LineMap m;
    m.map_ = Map::from_entries(std::move(entries));
    return m;
  }

  const_iterator begin() const noexcept { return map_.begin(); }
  const_iterator end() const noexcept { return map_.end(); }
  bool empty() const noexcept { return map_.empty(); }
  std::size_t size() const noexcept { return map_.size(); }

  const LineInfo* find(std::uint32_t index) const noexcept {
    auto it = map_.find(index);
    return it == map_.end() ? nullptr : &it->second;
  }
  // First entry whose index is >= `index`.
  const_iterator lower_bound(std::uint32_t index) const noexcept { return map_.lower_bound(index); }
  // The entry for `index`, created with defaults when missing.
  LineInfo& get_or_insert(std::uint32_t index) { return map_[index]; }
  void set(std::uint32_t index, LineInfo info) { map_.insert_or_assign(index, std::move(info)); }
  void erase(std::uint32_t index) { map_.erase(index); }
  void clear() noexcept { map_.clear(); }
  // Removes the entries with first <= index <= last for which pred(index, info) holds.
  template <class Pred>
  std::size_t erase_range_if(std::uint32_t first, std::uint32_t last, Pred&& pred) {
    return map_.erase_range_if(first, last,
                               [&](const Entry& e) { return pred(e.first, e.second); });
  }

  friend bool same_storage(const LineMap& a, const LineMap& b) noexcept {
    return same_storage(a.map_, b.map_);
  }
  friend bool operator==(const LineMap& a, const LineMap& b) { return a.map_ == b.map_; }

 private:
  Map map_;
};

}  // namespace tabulorix::model
