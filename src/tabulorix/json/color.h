#pragma once
// The JSON forms of a colour: "Auto" (also {"Auto": null}), {"Rgb": 0xRRGGBB} and
// {"Theme": [index, tint]}. The reader takes the full widths (index u8, tint i16) and stores them
// as read; what they resolve to is the model's business.

#include "base/json/record.h"
#include "tabulorix/model/color.h"

template <>
struct base::json::Codec<tabulorix::model::Color> {
  static std::string_view expecting() { return "enum Color"; }
  static Status read(Reader& r, tabulorix::model::Color& out);
  static Status write(Writer& w, const tabulorix::model::Color& c);
  static ValueResult to_value(const tabulorix::model::Color& c);
  static Status from_value(const Value& v, tabulorix::model::Color& out);
};

namespace tabulorix::json {

std::expected<model::Color, base::json::JsonError> json_read_color(base::json::Reader& r);
// The payload of "Theme" after its key: [index, tint].
std::expected<model::Color, base::json::JsonError> json_read_color_theme(base::json::Reader& r);
base::json::Status json_write_color(base::json::Writer& w, const model::Color& c);
base::json::ValueResult color_to_json_value(const model::Color& c);
std::expected<model::Color, base::json::JsonError> color_from_value(const base::json::Value& v);

}  // namespace tabulorix::json
