#include "tabulorix/engine/json/elements.h"

namespace tabulorix::engine {

namespace j = base::json;

std::expected<std::vector<j::Value>, j::JsonError> json_read_macro_values(j::Reader& r) {
  j::Value v;
  if (auto s = j::Codec<j::Value>::read(r, v); !s) return std::unexpected(std::move(s.error()));
  std::vector<j::Value> out;
  if (v.is_null()) return out;
  if (j::Array* arr = v.as_array()) return std::move(*arr);
  out.push_back(std::move(v));
  return out;
}

}  // namespace tabulorix::engine
