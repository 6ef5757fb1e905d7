#pragma once
// A per-thread memo from format code text to its parsed, shared NumberFormat.
#include <string_view>

#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::numfmt {

// At most this many codes are cached per thread; the whole cache is emptied when full.
inline constexpr std::size_t kFormatCacheEntries = 64;
// Longer codes bypass the cache so that one long code cannot crowd out the common ones.
inline constexpr std::size_t kFormatCacheMaxCodeBytes = 256;

// Same result as parse_number_format(code), from the calling thread's cache when possible.
SharedNumberFormat cached_number_format(std::string_view code);

// The number of codes in the calling thread's cache (for tests and diagnostics).
std::size_t format_cache_size();

}  // namespace tabulorix::numfmt
