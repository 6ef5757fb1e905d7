#pragma once
// A parameter documented as a list also takes one item without the list around it.

#include <vector>

#include "base/json/value.h"

namespace tabulorix::engine {

inline constexpr std::size_t kMaxParameterListItems = 512;

// None → []; a string → [it]; an array → copies of its first 512 elements; anything else → [].
std::vector<base::json::Value> collect_values_or_list(const base::json::Value* value);

}  // namespace tabulorix::engine
