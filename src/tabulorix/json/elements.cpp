#include "tabulorix/json/elements.h"

#include <array>

namespace tabulorix::json {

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

namespace {
std::array<float, 6> margin_list(const model::Margins& m) {
  return {m.left, m.right, m.top, m.bottom, m.header, m.footer};
}
}  // namespace

base::json::Status json_write_margins(base::json::Writer& w, const model::Margins& m) {
  return base::json::Codec<std::array<float, 6>>::write(w, margin_list(m));
}

base::json::ValueResult margins_to_json_value(const model::Margins& m) {
  return base::json::Codec<std::array<float, 6>>::to_value(margin_list(m));
}

}  // namespace tabulorix::json
