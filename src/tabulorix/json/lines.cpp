#include "tabulorix/json/lines.h"

#include <cmath>
#include <optional>

namespace j = base::json;
using tabulorix::model::LineSize;

namespace base::json {

// The model keeps no size that is negative or not finite, so such a number reads as none.
Status Codec<LineSize>::read(Reader& r, LineSize& out) {
  std::optional<float> size;
  if (auto s = Codec<std::optional<float>>::read(r, size); !s) return s;
  out = LineSize(size);
  return {};
}

Status Codec<LineSize>::write(Writer& w, const LineSize& s) {
  if (!s || !std::isfinite(*s)) {
    w.null();
    return {};
  }
  w.f32(*s);
  return {};
}

ValueResult Codec<LineSize>::to_value(const LineSize& s) {
  if (!s || !std::isfinite(*s)) return Value();
  return Codec<float>::to_value(*s);
}

Status Codec<LineSize>::from_value(const Value& v, LineSize& out) {
  std::optional<float> size;
  if (auto s = Codec<std::optional<float>>::from_value(v, size); !s) return s;
  out = LineSize(size);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

std::expected<model::LineInfo, j::JsonError> json_read_line_info(j::Reader& r) {
  model::LineInfo out;
  if (auto s = j::Codec<model::LineInfo>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}
j::Status json_write_line_info(j::Writer& w, const model::LineInfo& line) {
  return j::Codec<model::LineInfo>::write(w, line);
}
j::ValueResult line_info_to_json_value(const model::LineInfo& line) {
  return j::to_json_value(line);
}
std::expected<model::LineInfo, j::JsonError> line_info_from_value(const j::Value& v) {
  return j::from_json_value<model::LineInfo>(v);
}

}  // namespace tabulorix::json
