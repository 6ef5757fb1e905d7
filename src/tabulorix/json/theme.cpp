#include "tabulorix/json/theme.h"

namespace j = base::json;

namespace tabulorix::json {

std::expected<model::Theme, j::JsonError> json_read_theme(j::Reader& r) {
  model::Theme out;
  if (auto s = j::Codec<model::Theme>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}

j::Status json_write_theme(j::Writer& w, const model::Theme& theme) {
  return j::Codec<model::Theme>::write(w, theme);
}

j::ValueResult theme_to_json_value(const model::Theme& theme) { return j::to_json_value(theme); }

}  // namespace tabulorix::json
