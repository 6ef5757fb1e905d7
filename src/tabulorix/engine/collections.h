#pragma once
// Small helpers the engine's commands share over the model's collections: the style fields of the
// Home toggles, taking comments and hyperlinks out of a range, ordered sets and maps built from
// computed sequences (stable sort, later duplicates win), hidden-row and column sets, and the
// sort orders the commands apply.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/line_map.h"
#include "tabulorix/model/style.h"

namespace tabulorix::engine {

// ---- Home toggles ----

struct ToggleField {
  bool (*get)(const model::Style& style);
  void (*set)(model::Style& style, bool on);
};
// The getter and setter of "home.bold", "home.italic", "home.strikethrough", "home.superscript",
// "home.subscript", "home.wrapText", "home.shrinkToFit" and "home.lockCell"; none for other ids.
std::optional<ToggleField> toggle_field(std::string_view command_id);

// ---- Entries of cell-keyed maps in a range ----

// Removes the entries inside the range (rows in `excluded` stay) and returns them in cell order.
template <class V>
std::vector<std::pair<core::CellRef, V>> extract_cell_entries_in_range(
    std::map<core::CellRef, V>& map, const core::RangeRef& range,
    const std::set<std::uint32_t>* excluded = nullptr) {
  std::vector<std::pair<core::CellRef, V>> out;
  auto it = map.lower_bound(core::CellRef{range.start.row, 0});
  while (it != map.end() && it->first.row <= range.end.row) {
    const core::CellRef at = it->first;
    bool inside = at.col >= range.start.col && at.col <= range.end.col &&
                  !(excluded && excluded->count(at.row));
    if (!inside) {
      ++it;
      continue;
    }
    out.emplace_back(at, std::move(it->second));
    it = map.erase(it);
  }
  return out;
}

// The ranges in A1 form joined by "," (a selection's text).
std::string join_ranges_a1(const std::vector<core::RangeRef>& ranges);

// ---- Ordered collections ----

// A map from the items, sorted stably by key; of equal keys the later item wins.
template <class K, class V>
std::map<K, V> collect_ordered_map(std::vector<std::pair<K, V>> items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<K, V> out;
  for (auto& [k, v] : items) out.insert_or_assign(out.end(), std::move(k), std::move(v));
  return out;
}

template <class K>
std::set<K> collect_ordered_set(std::vector<K> items) {
  std::stable_sort(items.begin(), items.end());
  return std::set<K>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// A JSON object from (key, value) pairs; of equal keys the later pair wins.
base::json::Value collect_json_object(std::vector<base::json::Object::Member> items);

// The rows inside the spans (first, last) whose row record is hidden.
std::set<std::uint32_t> hidden_rows_in_spans(
    const model::LineMap& rows, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans);
// Every column of the ranges' column spans, at most 16,384 per span.
std::set<std::uint32_t> columns_of_ranges(const std::vector<core::RangeRef>& ranges);
// The names lower-cased in ASCII.
base::FlatSet<std::string> ascii_lower_set(const std::vector<std::string>& names);

// ---- Sort orders (equal keys in no defined order) ----

void sort_cells(std::vector<core::CellRef>& cells);
void sort_sheet_rows(std::vector<std::pair<std::uint64_t, std::uint32_t>>& rows);
void sort_names_with_position(std::vector<std::pair<std::string, std::size_t>>& names);

// "chart.setValuesRange": resolves the chart its parameters name; a failed lookup is the answer
// unchanged and the prepared range is dropped, else the chart's values range is set with it.
template <class Resolve, class Set, class Range>
auto resolve_then_set_values_range(Resolve&& resolve, Set&& set, Range range)
    -> decltype(set(*resolve(), std::move(range))) {
  auto chart = resolve();
  if (!chart) return std::unexpected(chart.error());
  return set(*chart, std::move(range));
}

// n copies of the list.
template <class T>
std::vector<std::vector<T>> repeat_list(const std::vector<T>& list, std::size_t n) {
  return std::vector<std::vector<T>>(n, list);
}

}  // namespace tabulorix::engine
