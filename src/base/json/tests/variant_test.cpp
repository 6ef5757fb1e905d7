// An enumeration with content, written by hand from the variant helpers the way the format's
// colour and rule types are: "Auto" | {"Rgb": u32} | {"Theme": [u8, i16]}.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/record.h"

namespace {

struct Shade {
  enum class Tag : std::uint8_t { Auto, Rgb, Theme };
  Tag tag = Tag::Auto;
  std::uint32_t rgb = 0;
  std::pair<std::uint8_t, std::int16_t> theme{};
};
constexpr std::string_view kShadeNames[] = {"Auto", "Rgb", "Theme"};
constexpr base::json::EnumDesc kShade{"Shade", kShadeNames};

}  // namespace

template <>
struct base::json::Codec<Shade> {
  static std::string_view expecting() { return "enum Shade"; }
  static Status read(Reader& r, Shade& out) {
    auto head = read_variant_head(r, kShade);
    if (!head) return std::unexpected(std::move(head.error()));
    out.tag = static_cast<Shade::Tag>(head->index);
    Status s;
    switch (out.tag) {
      case Shade::Tag::Auto:
        if (head->object_form) s = read_unit_content(r);
        break;
      case Shade::Tag::Rgb:
        if (!head->object_form) return std::unexpected(unit_variant_error(r, "newtype variant"));
        s = Codec<std::uint32_t>::read(r, out.rgb);
        break;
      case Shade::Tag::Theme:
        if (!head->object_form) return std::unexpected(unit_variant_error(r, "tuple variant"));
        s = read_fixed_array<2>(r, "tuple variant Shade::Theme with 2 elements",
                                [&](std::size_t i) {
                                  return i == 0 ? Codec<std::uint8_t>::read(r, out.theme.first)
                                                : Codec<std::int16_t>::read(r, out.theme.second);
                                });
        break;
    }
    if (!s) return s;
    return read_variant_end(r, *head);
  }
  static Status write(Writer& w, const Shade& v) {
    switch (v.tag) {
      case Shade::Tag::Auto:
        w.string("Auto");
        return {};
      case Shade::Tag::Rgb:
        w.begin_object();
        w.key("Rgb");
        w.u64(v.rgb);
        w.end_object();
        return {};
      case Shade::Tag::Theme:
        w.begin_object();
        w.key("Theme");
        Codec<std::pair<std::uint8_t, std::int16_t>>::write(w, v.theme);
        w.end_object();
        return {};
    }
    return {};
  }
  static ValueResult to_value(const Shade&) { return Value(); }
  static Status from_value(const Value& v, Shade& out) {
    auto var = variant_from_value(v, kShade);
    if (!var) return std::unexpected(std::move(var.error()));
    out.tag = static_cast<Shade::Tag>(var->index);
    if (out.tag == Shade::Tag::Auto) return unit_payload_from_value(var->payload);
    if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
    return Codec<std::uint32_t>::from_value(*var->payload, out.rgb);
  }
};

namespace {

namespace json = base::json;

std::string read(std::string_view text) {
  auto v = json::read_json<Shade>(text);
  if (!v) return v.error().display();
  return *json::write_json(*v, json::Layout::Compact);
}

TEST(JsonVariants, ContentVariantsReadWithTheirOwnTexts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"\"Auto\"", "\"Auto\""},
      {"{\"Auto\": null}", "\"Auto\""},
      {"{\"Rgb\": 16711680}", "{\"Rgb\":16711680}"},
      {" { \"Theme\" : [4, -250] } ", "{\"Theme\":[4,-250]}"},
      {"\"Rgb\"", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {"\"Theme\"", "invalid type: unit variant, expected tuple variant at line 1 column 7"},
      {"{\"Theme\": [4]}",
       "invalid length 1, expected tuple variant Shade::Theme with 2 elements at line 1 column 13"},
      {"{\"Theme\": [4, -250, 1]}", "trailing characters at line 1 column 21"},
      {"{\"Theme\": 4}",
       "invalid type: integer `4`, expected tuple variant Shade::Theme with 2 elements at line 1 "
       "column 11"},
      {"{\"Theme\": [256, 0]}", "invalid value: integer `256`, expected u8 at line 1 column 14"},
      {"{\"Rgb\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {"{\"Rgb\": 1, \"Auto\": null}", "expected value at line 1 column 10"},
      {"{\"Red\": 1}",
       "unknown variant `Red`, expected one of `Auto`, `Rgb`, `Theme` at line 1 column 6"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;

  EXPECT_EQ(json::from_json_value<Shade>(json::Value("Rgb")).error().display(),
            "invalid type: unit variant, expected newtype variant");
  json::Object rgb;
  rgb.set("Rgb", json::Value::u64(16711680));
  EXPECT_EQ(json::from_json_value<Shade>(json::Value(rgb))->rgb, 16711680u);
}

}  // namespace
