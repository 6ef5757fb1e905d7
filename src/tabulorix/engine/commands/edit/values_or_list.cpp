#include "tabulorix/engine/commands/edit/values_or_list.h"

#include <algorithm>

namespace tabulorix::engine {

std::vector<base::json::Value> collect_values_or_list(const base::json::Value* value) {
  std::vector<base::json::Value> out;
  if (!value) return out;
  if (const std::string* s = value->as_string()) {
    out.push_back(base::json::Value(*s));
  } else if (const base::json::Array* a = value->as_array()) {
    const std::size_t n = std::min(a->size(), kMaxParameterListItems);
    out.assign(a->begin(), a->begin() + std::ptrdiff_t(n));
  }
  return out;
}

}  // namespace tabulorix::engine
