#pragma once
// Project aliases for hash containers, so the implementation can change in one place.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/internal/hash_function_defaults.h>

namespace base {

// The defaults are the containers' own (heterogeneous lookup for strings), named without
// instantiating a container, so custom hashers work for keys Abseil cannot hash.
template <class K, class V, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using FlatMap = absl::flat_hash_map<K, V, Hash, Eq>;

template <class K, class Hash = absl::container_internal::hash_default_hash<K>,
          class Eq = absl::container_internal::hash_default_eq<K>>
using FlatSet = absl::flat_hash_set<K, Hash, Eq>;

}  // namespace base
