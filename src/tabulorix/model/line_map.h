#pragma once
// Row and column records of a sheet: an ordered map index -> LineInfo. Sheet versions share the
// entries until one of them writes, so copying a sheet with many sized rows stays cheap.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/arc.h"

namespace tabulorix::model {

// One row or column. A line without an entry has the default size, no style, outline level 0
// and is visible.
struct LineInfo {
  std::optional<float> size;  // own height/width in pixels at 100% zoom
  bool hidden = false;        // effective size 0 whatever `size` says
  std::uint8_t outline = 0;   // 0..7
  bool collapsed = false;
  std::optional<std::uint32_t> style;
  bool custom = false;  // sized by hand: not refitted to content
  bool operator==(const LineInfo&) const = default;
};

class LineMap {
 public:
  using Entry = std::pair<std::uint32_t, LineInfo>;
  using const_iterator = std::vector<Entry>::const_iterator;

  const std::vector<Entry>& entries() const { return data_ ? *data_ : no_entries(); }
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  bool empty() const { return entries().empty(); }
  std::size_t size() const { return entries().size(); }

  const LineInfo* find(std::uint32_t index) const {
    auto it = lower_bound(index);
    return it != end() && it->first == index ? &it->second : nullptr;
  }
  // First entry whose index is >= `index`.
  const_iterator lower_bound(std::uint32_t index) const {
    return std::lower_bound(begin(), end(), index,
                            [](const Entry& e, std::uint32_t i) { return e.first < i; });
  }
  // The entry for `index`, created with defaults when missing.
  LineInfo& get_or_insert(std::uint32_t index) {
    auto& v = data_.make_mut();
    auto it = std::lower_bound(v.begin(), v.end(), index,
                               [](const Entry& e, std::uint32_t i) { return e.first < i; });
    if (it == v.end() || it->first != index) it = v.insert(it, Entry{index, LineInfo{}});
    return it->second;
  }
  void set(std::uint32_t index, LineInfo info) { get_or_insert(index) = std::move(info); }
  void erase(std::uint32_t index) {
    if (!find(index)) return;
    auto& v = data_.make_mut();
    v.erase(std::lower_bound(v.begin(), v.end(), index,
                             [](const Entry& e, std::uint32_t i) { return e.first < i; }));
  }
  // Whole-list access for bulk edits; the caller keeps the entries sorted by index and unique.
  std::vector<Entry>& entries_mut() { return data_.make_mut(); }

  friend bool operator==(const LineMap& a, const LineMap& b) {
    return ptr_eq(a.data_, b.data_) || a.entries() == b.entries();
  }

 private:
  static const std::vector<Entry>& no_entries() {
    static const std::vector<Entry> e;
    return e;
  }
  base::Arc<std::vector<Entry>> data_;
};

}  // namespace tabulorix::model
