#include "tabulorix/json/drawings.h"

#include "tabulorix/json/cells.h"

namespace j = base::json;
using tabulorix::model::TextOutline;

namespace tabulorix::json::detail {

j::Status SharedBytesCodec::read(j::Reader& r, model::SharedBytes& out) {
  std::vector<std::uint8_t> bytes;
  if (auto s = j::Base64Codec::read(r, bytes); !s) return s;
  out = model::SharedBytes::make(std::move(bytes));
  return {};
}

j::Status SharedBytesCodec::write(j::Writer& w, const model::SharedBytes& b) {
  if (!b) return j::Base64Codec::write(w, {});
  return j::Base64Codec::write(w, *b);
}

j::ValueResult SharedBytesCodec::to_value(const model::SharedBytes& b) {
  if (!b) return j::Base64Codec::to_value({});
  return j::Base64Codec::to_value(*b);
}

j::Status SharedBytesCodec::from_value(const j::Value& v, model::SharedBytes& out) {
  std::vector<std::uint8_t> bytes;
  if (auto s = j::Base64Codec::from_value(v, bytes); !s) return s;
  out = model::SharedBytes::make(std::move(bytes));
  return {};
}

}  // namespace tabulorix::json::detail

namespace base::json {

Status Codec<TextOutline>::read(Reader& r, TextOutline& out) {
  return read_fixed_array<2>(r, expecting(), [&](std::size_t i) {
    return i == 0 ? Codec<tabulorix::model::Color>::read(r, out.color)
                  : Codec<float>::read(r, out.width);
  });
}

Status Codec<TextOutline>::write(Writer& w, const TextOutline& t) {
  return Codec<std::pair<tabulorix::model::Color, float>>::write(w, {t.color, t.width});
}

ValueResult Codec<TextOutline>::to_value(const TextOutline& t) {
  return Codec<std::pair<tabulorix::model::Color, float>>::to_value({t.color, t.width});
}

Status Codec<TextOutline>::from_value(const Value& v, TextOutline& out) {
  std::pair<tabulorix::model::Color, float> p;
  if (auto s = Codec<std::pair<tabulorix::model::Color, float>>::from_value(v, p); !s) return s;
  out = TextOutline{p.first, p.second};
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

}  // namespace

std::expected<model::Anchor, j::JsonError> json_read_anchor(j::Reader& r) {
  return read_one<model::Anchor>(r);
}
std::expected<model::Image, j::JsonError> json_read_image(j::Reader& r) {
  return read_one<model::Image>(r);
}
std::expected<model::Shape, j::JsonError> json_read_shape(j::Reader& r) {
  return read_one<model::Shape>(r);
}
std::expected<model::ShapeFormat, j::JsonError> json_read_shape_format(j::Reader& r) {
  return read_one<model::ShapeFormat>(r);
}
std::expected<model::TextOutline, j::JsonError> json_read_text_outline(j::Reader& r) {
  return read_one<model::TextOutline>(r);
}
std::expected<model::SharedBytes, j::JsonError> json_read_image_data(j::Reader& r) {
  model::SharedBytes out;
  if (auto s = detail::SharedBytesCodec::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}
std::expected<model::AnchorMode, j::JsonError> json_read_anchor_mode(j::Reader& r) {
  return read_one<model::AnchorMode>(r);
}
std::expected<model::ShapeKind, j::JsonError> json_read_shape_kind(j::Reader& r) {
  return read_one<model::ShapeKind>(r);
}
std::expected<model::ShapeTextAlign, j::JsonError> json_read_shape_text_align(j::Reader& r) {
  return read_one<model::ShapeTextAlign>(r);
}
std::expected<model::ShapeTextAnchor, j::JsonError> json_read_shape_text_anchor(j::Reader& r) {
  return read_one<model::ShapeTextAnchor>(r);
}
std::expected<std::vector<model::Image>, j::JsonError> json_read_image_list(j::Reader& r) {
  return read_one<std::vector<model::Image>>(r);
}
std::expected<std::vector<model::Shape>, j::JsonError> json_read_shape_list(j::Reader& r) {
  return read_one<std::vector<model::Shape>>(r);
}
std::optional<model::ShapeKind> shape_kind_from_name(std::string_view name) {
  const int i = j::Codec<model::ShapeKind>::desc().find(name);
  if (i < 0) return std::nullopt;
  return static_cast<model::ShapeKind>(i);
}

j::Status json_write_anchor(j::Writer& w, const model::Anchor& a) {
  return j::Codec<model::Anchor>::write(w, a);
}
j::Status json_write_image(j::Writer& w, const model::Image& image) {
  return j::Codec<model::Image>::write(w, image);
}
j::Status json_write_shape(j::Writer& w, const model::Shape& shape) {
  return j::Codec<model::Shape>::write(w, shape);
}
j::Status json_write_shape_format(j::Writer& w, const model::ShapeFormat& f) {
  return j::Codec<model::ShapeFormat>::write(w, f);
}
j::Status json_write_shape_kind(j::Writer& w, model::ShapeKind kind) {
  return j::Codec<model::ShapeKind>::write(w, kind);
}

j::ValueResult anchor_to_json_value(const model::Anchor& a) { return j::to_json_value(a); }
j::ValueResult image_to_json_value(const model::Image& image) { return j::to_json_value(image); }
j::ValueResult shape_to_json_value(const model::Shape& shape) { return j::to_json_value(shape); }
j::ValueResult shape_format_to_json_value(const model::ShapeFormat& f) {
  return j::to_json_value(f);
}
j::ValueResult object_ref_to_json_value(model::ObjectKind kind, std::uint32_t id) {
  return j::to_json_value(ObjectRef{kind, id});
}
j::ValueResult anchor_mode_to_json_value(model::AnchorMode mode) { return j::to_json_value(mode); }
j::ValueResult shape_kind_to_json_value(model::ShapeKind kind) { return j::to_json_value(kind); }
j::ValueResult shape_text_align_to_json_value(model::ShapeTextAlign align) {
  return j::to_json_value(align);
}
j::ValueResult shape_text_anchor_to_json_value(model::ShapeTextAnchor anchor) {
  return j::to_json_value(anchor);
}
j::ValueResult object_kind_to_json_value(model::ObjectKind kind) { return j::to_json_value(kind); }

}  // namespace tabulorix::json
