#include "tabulorix/json/color.h"

namespace j = base::json;
using tabulorix::model::Color;

namespace {

constexpr std::string_view kColorNames[] = {"Auto", "Rgb", "Theme"};
constexpr j::EnumDesc kColor{"Color", kColorNames};
constexpr std::string_view kThemeExpecting = "tuple variant Color::Theme with 2 elements";

}  // namespace

namespace tabulorix::json {

std::expected<Color, j::JsonError> json_read_color_theme(j::Reader& r) {
  std::uint8_t index = 0;
  std::int16_t tint = 0;
  auto s = j::read_fixed_array<2>(r, kThemeExpecting, [&](std::size_t i) {
    return i == 0 ? j::Codec<std::uint8_t>::read(r, index) : j::Codec<std::int16_t>::read(r, tint);
  });
  if (!s) return std::unexpected(std::move(s.error()));
  return Color::from_theme(index, tint);
}

std::expected<Color, j::JsonError> json_read_color(j::Reader& r) {
  Color out;
  if (auto s = j::Codec<Color>::read(r, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

j::Status json_write_color(j::Writer& w, const Color& c) { return j::Codec<Color>::write(w, c); }

j::ValueResult color_to_json_value(const Color& c) { return j::Codec<Color>::to_value(c); }

std::expected<Color, j::JsonError> color_from_value(const j::Value& v) {
  return j::from_json_value<Color>(v);
}

}  // namespace tabulorix::json

namespace base::json {

Status Codec<Color>::read(Reader& r, Color& out) {
  auto head = read_variant_head(r, kColor);
  if (!head) return std::unexpected(std::move(head.error()));
  switch (static_cast<Color::Kind>(head->index)) {
    case Color::Kind::Auto:
      if (head->object_form)
        if (auto s = read_unit_content(r); !s) return s;
      out = Color::automatic();
      break;
    case Color::Kind::Rgb: {
      if (!head->object_form) return std::unexpected(unit_variant_error(r, "newtype variant"));
      std::uint32_t rgb = 0;
      if (auto s = Codec<std::uint32_t>::read(r, rgb); !s) return s;
      out = Color::from_rgb(rgb);
      break;
    }
    case Color::Kind::Theme: {
      if (!head->object_form) return std::unexpected(unit_variant_error(r, "tuple variant"));
      auto c = tabulorix::json::json_read_color_theme(r);
      if (!c) return std::unexpected(std::move(c.error()));
      out = *c;
      break;
    }
  }
  return read_variant_end(r, *head);
}

Status Codec<Color>::write(Writer& w, const Color& c) {
  switch (c.kind) {
    case Color::Kind::Auto:
      w.string("Auto");
      return {};
    case Color::Kind::Rgb:
      w.begin_object();
      w.key("Rgb");
      w.u64(c.rgb);
      w.end_object();
      return {};
    case Color::Kind::Theme:
      w.begin_object();
      w.key("Theme");
      w.begin_array();
      w.u64(c.theme);
      w.i64(c.tint);
      w.end_array();
      w.end_object();
      return {};
  }
  return fail("invalid variant number of Color");
}

ValueResult Codec<Color>::to_value(const Color& c) {
  Object obj;
  switch (c.kind) {
    case Color::Kind::Auto:
      return Value("Auto");
    case Color::Kind::Rgb:
      obj.set("Rgb", Value::u64(c.rgb));
      return Value(std::move(obj));
    case Color::Kind::Theme: {
      Array pair;
      pair.push_back(Value::u64(c.theme));
      pair.push_back(Value::i64(c.tint));
      obj.set("Theme", Value(std::move(pair)));
      return Value(std::move(obj));
    }
  }
  return fail("invalid variant number of Color");
}

Status Codec<Color>::from_value(const Value& v, Color& out) {
  auto var = variant_from_value(v, kColor);
  if (!var) return std::unexpected(std::move(var.error()));
  switch (static_cast<Color::Kind>(var->index)) {
    case Color::Kind::Auto:
      if (auto s = unit_payload_from_value(var->payload); !s) return s;
      out = Color::automatic();
      return {};
    case Color::Kind::Rgb: {
      if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
      std::uint32_t rgb = 0;
      if (auto s = Codec<std::uint32_t>::from_value(*var->payload, rgb); !s) return s;
      out = Color::from_rgb(rgb);
      return {};
    }
    case Color::Kind::Theme: {
      if (!var->payload) return fail(invalid_type_message("unit variant", "tuple variant"));
      const Array* arr = var->payload->as_array();
      if (!arr) return fail(invalid_type_message(describe_value(*var->payload), "tuple variant"));
      if (arr->empty())
        return fail(
            invalid_type_message(describe_value(*var->payload), "tuple variant Color::Theme"));
      if (arr->size() < 2) return fail(invalid_length_message(arr->size(), kThemeExpecting));
      if (arr->size() > 2)
        return fail(invalid_length_message(arr->size(), "fewer elements in array"));
      std::uint8_t index = 0;
      std::int16_t tint = 0;
      if (auto s = Codec<std::uint8_t>::from_value((*arr)[0], index); !s) return s;
      if (auto s = Codec<std::int16_t>::from_value((*arr)[1], tint); !s) return s;
      out = Color::from_theme(index, tint);
      return {};
    }
  }
  return {};
}

}  // namespace base::json
