#include "tabulorix/numfmt/format_cache.h"

#include <string>

#include "base/hash.h"

namespace tabulorix::numfmt {

namespace {

// Trivially destructible, so it stays readable while the thread's other locals are torn down.
thread_local bool t_cache_destroyed = false;

struct FormatCache {
  bool busy = false;
  base::FlatMap<std::string, SharedNumberFormat> map;
  ~FormatCache() { t_cache_destroyed = true; }
};

// None once the thread's cache is gone (a lookup from another thread-local's destructor).
FormatCache* thread_cache() {
  if (t_cache_destroyed) return nullptr;
  thread_local FormatCache cache;
  return &cache;
}

}  // namespace

SharedNumberFormat cached_number_format(std::string_view code) {
  if (code.size() > kFormatCacheMaxCodeBytes) return parse_number_format(code);
  FormatCache* cache = thread_cache();
  if (cache == nullptr || cache->busy) return parse_number_format(code);
  cache->busy = true;
  SharedNumberFormat result;
  if (auto it = cache->map.find(absl::string_view(code.data(), code.size()));
      it != cache->map.end()) {
    result = it->second;
  } else {
    result = parse_number_format(code);
    if (cache->map.size() >= kFormatCacheEntries) cache->map.clear();
    cache->map.emplace(std::string(code), result);
  }
  cache->busy = false;
  return result;
}

std::size_t format_cache_size() {
  FormatCache* cache = thread_cache();
  return cache ? cache->map.size() : 0;
}

}  // namespace tabulorix::numfmt
