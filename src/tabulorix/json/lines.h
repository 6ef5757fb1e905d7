#pragma once
// The JSON form of one row or column record, `LineInfo`: size (a 32-bit float or null), hidden,
// outline (u8), collapsed, style (u32 or null), custom (false when absent). All six keys are
// always written; a size that is none, or not finite, is written as null.

#include <expected>

#include "base/json/record.h"
#include "tabulorix/model/line_map.h"

template <>
struct base::json::Codec<tabulorix::model::LineSize> {
  static std::string_view expecting() { return "f32"; }
  static Status read(Reader& r, tabulorix::model::LineSize& out);
  static Status write(Writer& w, const tabulorix::model::LineSize& s);
  static ValueResult to_value(const tabulorix::model::LineSize& s);
  static Status from_value(const Value& v, tabulorix::model::LineSize& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<LineInfo>) {
  namespace j = base::json;
  using L = LineInfo;
  static const auto desc =
      j::record<L>("LineInfo", j::optional("size", &L::size), j::required("hidden", &L::hidden),
                   j::required("outline", &L::outline), j::required("collapsed", &L::collapsed),
                   j::optional("style", &L::style), j::defaulted("custom", &L::custom, false));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

std::expected<model::LineInfo, base::json::JsonError> json_read_line_info(base::json::Reader& r);
base::json::Status json_write_line_info(base::json::Writer& w, const model::LineInfo& line);
base::json::ValueResult line_info_to_json_value(const model::LineInfo& line);
std::expected<model::LineInfo, base::json::JsonError> line_info_from_value(
    const base::json::Value& v);

}  // namespace tabulorix::json
