#pragma once
// The searches of the lookup family: exact_search and approximate_search (VLOOKUP, HLOOKUP,
// LOOKUP, MATCH) and flexible_search (XLOOKUP, XMATCH), over a LookupVector: a row, a column or
// all elements of an array, read in place. Positions are 0-based.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "base/arc.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

// `size` elements at data[start], data[start + stride], …; positions past `stored` read as Empty.
struct LookupVector {
  const core::Value* data = nullptr;
  std::size_t stored = 0;
  std::size_t start = 0;
  std::size_t stride = 1;
  std::size_t size = 0;

  const core::Value& operator[](std::size_t i) const noexcept {
    static const core::Value kEmpty;
    const std::size_t at = start + i * stride;
    return at < stored ? data[at] : kEmpty;
  }

  static LookupVector row(const core::Array& a, std::size_t r) noexcept {
    return {a.data.data(), a.data.size(), r * a.cols, 1, a.cols};
  }
  static LookupVector column(const core::Array& a, std::size_t c) noexcept {
    return {a.data.data(), a.data.size(), c, a.cols, a.rows};
  }
  // Every element, row by row.
  static LookupVector all(const core::Array& a) noexcept {
    return {a.data.data(), a.data.size(), 0, 1, a.rows * a.cols};
  }
};

// The first argument of a lookup reduced to one value: an Array by its first element, Empty as
// Number 0; an Error is the call's result.
std::expected<core::Value, core::ErrorKind> lookup_value_of(const core::Value& value);

// The first element equal to the value (texts caselessly, as wildcard patterns when they hold
// "*", "?" or "~"); none when no element is equal. With `array`, the storage `vector` views,
// repeated searches of the same vector are answered from an index (exact_index.h).
std::optional<std::size_t> exact_search(const core::Value& value, const LookupVector& vector,
                                        const base::Arc<core::Array>* array = nullptr);

// Binary search over data sorted ascending (descending when `descending`) that probes only
// elements of the value's kind; an equal run resolves to its last element.
std::optional<std::size_t> approximate_search(const core::Value& value, const LookupVector& vector,
                                              bool descending);

// match_mode -1 exact or next smaller, 0 exact, 1 exact or next larger, 2 wildcard; search_mode
// 1 first to last, -1 last to first, 2 binary ascending, -2 binary descending. #VALUE! for a mode
// out of range; nullopt when nothing is found.
std::expected<std::optional<std::size_t>, core::ErrorKind> flexible_search(
    const core::Value& value, const LookupVector& vector, std::int64_t match_mode,
    std::int64_t search_mode, const base::Arc<core::Array>* array = nullptr);

}  // namespace tabulorix::functions
