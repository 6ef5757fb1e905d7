#pragma once
// An index for repeated exact-match searches in one array: a column of VLOOKUPs into the same
// table reads the same shared Array in every call, so the second search of a vector builds a hash
// index of its first positions and later searches are constant time. Results are those of the
// linear scan: the first equal element; numbers by exact equality, ASCII texts caselessly (a
// vector holding any other text, and a lookup text that is not ASCII, are scanned instead);
// wildcard patterns never reach the index.
//
// The cache is per thread and small; each entry holds a reference to its array, whose storage
// is immutable while shared, so an entry can never describe other data than it indexed.
#include <cstddef>
#include <optional>

#include "base/arc.h"
#include "tabulorix/core/value.h"
#include "tabulorix/functions/lookup/search.h"

namespace tabulorix::functions {

// Vectors shorter than this are always scanned.
inline constexpr std::size_t kMinIndexedLookup = 256;
// Arrays whose index the cache keeps per thread.
inline constexpr std::size_t kLookupIndexSlots = 4;

// The first position whose element equals `value` (a Number, a Text without wildcards or a Bool),
// answered from an index when `vector` views `array` and was searched before; nullopt for "not
// found", and `unanswered` set when the caller must scan.
struct IndexedAnswer {
  std::optional<std::size_t> position;
  bool unanswered = true;
};
IndexedAnswer indexed_exact_search(const core::Value& value, const LookupVector& vector,
                                   const base::Arc<core::Array>& array);

// Drops every cached index of this thread (tests).
void clear_lookup_indexes();

}  // namespace tabulorix::functions
