#pragma once
// The JSON forms of the objects floating over a sheet: `Anchor` (5–6 values; `mode` defaults to
// "MoveAndSize"), `Image` (all five keys required; `data` as Base64 into a new shared buffer),
// `Shape` (6–8 values; default `format`, `rotation` 0), `ShapeFormat` (every key defaulted, so
// {} and [] are the default format) with its text outline [colour, width], and the value form of
// an `ObjectRef` {kind, id}. Every key is always written; absent optional values as null.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/records/drawing.h"

namespace tabulorix::json::detail {

// Picture bytes: one Base64 text, decoded into a buffer of its own (a null buffer writes "").
struct SharedBytesCodec {
  static std::string_view expecting() { return "a Base64 string"; }
  static base::json::Status read(base::json::Reader& r, model::SharedBytes& out);
  static base::json::Status write(base::json::Writer& w, const model::SharedBytes& b);
  static base::json::ValueResult to_value(const model::SharedBytes& b);
  static base::json::Status from_value(const base::json::Value& v, model::SharedBytes& out);
};

}  // namespace tabulorix::json::detail

// [colour, width] as a tuple of size 2.
template <>
struct base::json::Codec<tabulorix::model::TextOutline> {
  static std::string_view expecting() { return "a tuple of size 2"; }
  static Status read(Reader& r, tabulorix::model::TextOutline& out);
  static Status write(Writer& w, const tabulorix::model::TextOutline& t);
  static ValueResult to_value(const tabulorix::model::TextOutline& t);
  static Status from_value(const Value& v, tabulorix::model::TextOutline& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<Anchor>) {
  namespace j = base::json;
  static const auto desc = j::record<Anchor>(
      "Anchor", j::required("cell", &Anchor::cell), j::required("dx", &Anchor::dx),
      j::required("dy", &Anchor::dy), j::required("width", &Anchor::width),
      j::required("height", &Anchor::height),
      j::defaulted("mode", &Anchor::mode, AnchorMode::MoveAndSize));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Image>) {
  namespace j = base::json;
  using json::detail::SharedBytesCodec;
  static const auto desc = j::record<Image>(
      "Image", j::required("id", &Image::id), j::required("anchor", &Image::anchor),
      j::required<SharedBytesCodec>("data", &Image::data), j::required("mime", &Image::mime),
      j::required("alt", &Image::alt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<ShapeFormat>) {
  namespace j = base::json;
  using F = ShapeFormat;
  static const auto desc = j::record<F>(
      "ShapeFormat", j::defaulted("no_line", &F::no_line, false),
      j::defaulted("font_size", &F::font_size, std::nullopt), j::defaulted("bold", &F::bold, false),
      j::defaulted("italic", &F::italic, false), j::defaulted("font", &F::font, std::nullopt),
      j::defaulted("text_color", &F::text_color, std::nullopt),
      j::defaulted("text_outline", &F::text_outline, std::nullopt),
      j::defaulted("text_shadow", &F::text_shadow, std::nullopt),
      j::defaulted("align", &F::align, std::nullopt),
      j::defaulted("anchor", &F::anchor, std::nullopt), j::defaulted("rtl", &F::rtl, false));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Shape>) {
  namespace j = base::json;
  static const auto desc =
      j::record<Shape>("Shape", j::required("id", &Shape::id), j::required("kind", &Shape::kind),
                       j::required("anchor", &Shape::anchor), j::required("fill", &Shape::fill),
                       j::required("line", &Shape::line), j::required("text", &Shape::text),
                       j::defaulted("format", &Shape::format, ShapeFormat{}),
                       j::defaulted("rotation", &Shape::rotation, 0.0f));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// The object a command names: its kind and id (value form only).
struct ObjectRef {
  model::ObjectKind kind = model::ObjectKind::Chart;
  std::uint32_t id = 0;
  bool operator==(const ObjectRef&) const = default;
};

inline const auto& json_record(base::json::RecordTag<ObjectRef>) {
  namespace j = base::json;
  static const auto desc = j::record<ObjectRef>("ObjectRef", j::required("kind", &ObjectRef::kind),
                                                j::required("id", &ObjectRef::id));
  return desc;
}

// ---- Readers of the text at the reader's position ----

std::expected<model::Anchor, base::json::JsonError> json_read_anchor(base::json::Reader& r);
std::expected<model::Image, base::json::JsonError> json_read_image(base::json::Reader& r);
std::expected<model::Shape, base::json::JsonError> json_read_shape(base::json::Reader& r);
std::expected<model::ShapeFormat, base::json::JsonError> json_read_shape_format(
    base::json::Reader& r);
std::expected<model::TextOutline, base::json::JsonError> json_read_text_outline(
    base::json::Reader& r);
std::expected<model::SharedBytes, base::json::JsonError> json_read_image_data(
    base::json::Reader& r);
std::expected<model::AnchorMode, base::json::JsonError> json_read_anchor_mode(
    base::json::Reader& r);
std::expected<model::ShapeKind, base::json::JsonError> json_read_shape_kind(base::json::Reader& r);
std::expected<model::ShapeTextAlign, base::json::JsonError> json_read_shape_text_align(
    base::json::Reader& r);
std::expected<model::ShapeTextAnchor, base::json::JsonError> json_read_shape_text_anchor(
    base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::Image>, base::json::JsonError> json_read_image_list(
    base::json::Reader& r);
std::expected<std::vector<model::Shape>, base::json::JsonError> json_read_shape_list(
    base::json::Reader& r);
// Exact, case-sensitive.
std::optional<model::ShapeKind> shape_kind_from_name(std::string_view name);

// ---- Writers ----

base::json::Status json_write_anchor(base::json::Writer& w, const model::Anchor& a);
base::json::Status json_write_image(base::json::Writer& w, const model::Image& image);
base::json::Status json_write_shape(base::json::Writer& w, const model::Shape& shape);
base::json::Status json_write_shape_format(base::json::Writer& w, const model::ShapeFormat& f);
base::json::Status json_write_shape_kind(base::json::Writer& w, model::ShapeKind kind);

// ---- Value forms ----

base::json::ValueResult anchor_to_json_value(const model::Anchor& a);
base::json::ValueResult image_to_json_value(const model::Image& image);
base::json::ValueResult shape_to_json_value(const model::Shape& shape);
base::json::ValueResult shape_format_to_json_value(const model::ShapeFormat& f);
base::json::ValueResult object_ref_to_json_value(model::ObjectKind kind, std::uint32_t id);
base::json::ValueResult anchor_mode_to_json_value(model::AnchorMode mode);
base::json::ValueResult shape_kind_to_json_value(model::ShapeKind kind);
base::json::ValueResult shape_text_align_to_json_value(model::ShapeTextAlign align);
base::json::ValueResult shape_text_anchor_to_json_value(model::ShapeTextAnchor anchor);
base::json::ValueResult object_kind_to_json_value(model::ObjectKind kind);

}  // namespace tabulorix::json
