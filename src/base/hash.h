#pragma once
// Project aliases for hash containers, so the implementation can change in one place.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

namespace base {

template <class K, class V, class Hash = typename absl::flat_hash_map<K, V>::hasher,
          class Eq = typename absl::flat_hash_map<K, V>::key_equal>
using FlatMap = absl::flat_hash_map<K, V, Hash, Eq>;

template <class K, class Hash = typename absl::flat_hash_set<K>::hasher,
          class Eq = typename absl::flat_hash_set<K>::key_equal>
using FlatSet = absl::flat_hash_set<K, Hash, Eq>;

}  // namespace base
