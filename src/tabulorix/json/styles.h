#pragma once
// The JSON forms of the cell style and its parts: `Style`, `Font`, `Fill`, `Borders`,
// `BorderLine`, `Alignment`, `Protection`, `DxfStated`, and the workbook's `StyleTable`. Every key
// is always written, in the order declared here; the reader takes the object or the array form,
// and an array may stop early only where the keys left off have defaults (`Font` charset, family
// and minor; `Alignment` reading_order; `Style` dxf_stated). `DxfStated` scheme may be absent
// from an object but must stand in the array.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/model/style.h"

namespace tabulorix::json::detail {

// The table as it stands in the file; the lookup index is rebuilt by the open command.
struct StyleTableRecord {
  std::vector<model::Style> styles;
};

inline const auto& json_record(base::json::RecordTag<StyleTableRecord>) {
  namespace j = base::json;
  static const auto desc =
      j::record<StyleTableRecord>("StyleTable", j::required("styles", &StyleTableRecord::styles));
  return desc;
}

}  // namespace tabulorix::json::detail

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<Font>) {
  namespace j = base::json;
  static const auto desc = j::record<Font>(
      "Font", j::required("name", &Font::name), j::required("size", &Font::size),
      j::required("bold", &Font::bold), j::required("italic", &Font::italic),
      j::required("underline", &Font::underline), j::required("strike", &Font::strike),
      j::required("color", &Font::color), j::required("vert", &Font::vert),
      j::defaulted("charset", &Font::charset, std::nullopt),
      j::defaulted("family", &Font::family, std::nullopt),
      j::defaulted("minor", &Font::minor, true));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Fill>) {
  namespace j = base::json;
  static const auto desc =
      j::record<Fill>("Fill", j::required("pattern", &Fill::pattern), j::required("fg", &Fill::fg),
                      j::required("bg", &Fill::bg));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<BorderLine>) {
  namespace j = base::json;
  static const auto desc =
      j::record<BorderLine>("BorderLine", j::required("style", &BorderLine::style),
                            j::required("color", &BorderLine::color));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Borders>) {
  namespace j = base::json;
  static const auto desc = j::record<Borders>(
      "Borders", j::required("left", &Borders::left), j::required("right", &Borders::right),
      j::required("top", &Borders::top), j::required("bottom", &Borders::bottom),
      j::required("diag_down", &Borders::diag_down), j::required("diag_up", &Borders::diag_up));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Alignment>) {
  namespace j = base::json;
  static const auto desc = j::record<Alignment>(
      "Alignment", j::required("h", &Alignment::h), j::required("v", &Alignment::v),
      j::required("wrap", &Alignment::wrap), j::required("shrink", &Alignment::shrink),
      j::required("indent", &Alignment::indent), j::required("rotation", &Alignment::rotation),
      j::defaulted("reading_order", &Alignment::reading_order, std::nullopt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Protection>) {
  namespace j = base::json;
  static const auto desc =
      j::record<Protection>("Protection", j::required("locked", &Protection::locked),
                            j::required("hidden", &Protection::hidden));
  return desc;
}

// `scheme` is optional: absent from an object it is none, but the array form holds all eight.
inline const auto& json_record(base::json::RecordTag<DxfStated>) {
  namespace j = base::json;
  static const auto desc = j::record<DxfStated>(
      "DxfStated", j::required("bold", &DxfStated::bold), j::required("italic", &DxfStated::italic),
      j::required("strike", &DxfStated::strike), j::required("underline", &DxfStated::underline),
      j::required("size", &DxfStated::size), j::required("name", &DxfStated::name),
      j::optional("scheme", &DxfStated::scheme), j::required("protection", &DxfStated::protection));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Style>) {
  namespace j = base::json;
  static const auto desc = j::record<Style>(
      "Style", j::required("font", &Style::font), j::required("fill", &Style::fill),
      j::required("borders", &Style::borders), j::required("align", &Style::align),
      j::required("num_fmt", &Style::num_fmt), j::required("protection", &Style::protection),
      j::defaulted("dxf_stated", &Style::dxf_stated, DxfStated{}));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

// The table's lookup index is left empty (the open command rebuilds it).
std::expected<model::StyleTable, base::json::JsonError> json_read_style_table(
    base::json::Reader& r);
std::expected<std::vector<model::Style>, base::json::JsonError> json_read_style_list(
    base::json::Reader& r);
std::expected<model::Style, base::json::JsonError> json_read_style(base::json::Reader& r);
std::expected<model::Font, base::json::JsonError> json_read_font(base::json::Reader& r);
std::expected<model::Fill, base::json::JsonError> json_read_fill(base::json::Reader& r);
std::expected<model::Borders, base::json::JsonError> json_read_borders(base::json::Reader& r);
std::expected<model::BorderLine, base::json::JsonError> json_read_border_line(
    base::json::Reader& r);
std::expected<model::Alignment, base::json::JsonError> json_read_alignment(base::json::Reader& r);
std::expected<model::Protection, base::json::JsonError> json_read_protection(base::json::Reader& r);
std::expected<model::DxfStated, base::json::JsonError> json_read_dxf_stated(base::json::Reader& r);

// ---- Writers: every key, in declaration order ----

base::json::Status json_write_style(base::json::Writer& w, const model::Style& style);
// {"styles": [...]}.
base::json::Status json_write_style_table(base::json::Writer& w, const model::StyleTable& table);

// ---- Value forms and value readers (the formatting commands' parameters) ----

base::json::ValueResult style_to_json_value(const model::Style& style);
base::json::ValueResult font_to_json_value(const model::Font& font);
base::json::ValueResult fill_to_json_value(const model::Fill& fill);
base::json::ValueResult borders_to_json_value(const model::Borders& borders);
base::json::ValueResult border_line_to_json_value(const model::BorderLine& line);
base::json::ValueResult alignment_to_json_value(const model::Alignment& align);
base::json::ValueResult protection_to_json_value(const model::Protection& protection);
base::json::ValueResult dxf_stated_to_json_value(const model::DxfStated& stated);

// An object goes to the record's object form, an array to its array form, anything else is the
// invalid-type error naming the record ("struct Font"). Messages carry no position.
std::expected<model::Style, base::json::JsonError> style_from_value(const base::json::Value& v);
std::expected<model::Font, base::json::JsonError> font_from_value(const base::json::Value& v);
std::expected<model::Fill, base::json::JsonError> fill_from_value(const base::json::Value& v);
std::expected<model::Borders, base::json::JsonError> borders_from_value(const base::json::Value& v);
std::expected<model::BorderLine, base::json::JsonError> border_line_from_value(
    const base::json::Value& v);
std::expected<model::Alignment, base::json::JsonError> alignment_from_value(
    const base::json::Value& v);
std::expected<model::Protection, base::json::JsonError> protection_from_value(
    const base::json::Value& v);
std::expected<model::DxfStated, base::json::JsonError> dxf_stated_from_value(
    const base::json::Value& v);

// A style parameter of the formatting commands: `partial` merged over the value form of `base`
// (objects key by key, recursively; anything else replaces), then read back.
std::expected<model::Style, base::json::JsonError> style_merged_from_value(
    const model::Style& base, const base::json::Value& partial);

}  // namespace tabulorix::json
