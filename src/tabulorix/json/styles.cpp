#include "tabulorix/json/styles.h"

namespace j = base::json;

namespace tabulorix::json {
namespace {

using j::read_one;

}  // namespace

std::expected<model::StyleTable, j::JsonError> json_read_style_table(j::Reader& r) {
  auto rec = read_one<detail::StyleTableRecord>(r);
  if (!rec) return std::unexpected(std::move(rec.error()));
  return model::StyleTable(std::move(rec->styles));
}
std::expected<std::vector<model::Style>, j::JsonError> json_read_style_list(j::Reader& r) {
  return read_one<std::vector<model::Style>>(r);
}
std::expected<model::Style, j::JsonError> json_read_style(j::Reader& r) {
  return read_one<model::Style>(r);
}
std::expected<model::Font, j::JsonError> json_read_font(j::Reader& r) {
  return read_one<model::Font>(r);
}
std::expected<model::Fill, j::JsonError> json_read_fill(j::Reader& r) {
  return read_one<model::Fill>(r);
}
std::expected<model::Borders, j::JsonError> json_read_borders(j::Reader& r) {
  return read_one<model::Borders>(r);
}
std::expected<model::BorderLine, j::JsonError> json_read_border_line(j::Reader& r) {
  return read_one<model::BorderLine>(r);
}
std::expected<model::Alignment, j::JsonError> json_read_alignment(j::Reader& r) {
  return read_one<model::Alignment>(r);
}
std::expected<model::Protection, j::JsonError> json_read_protection(j::Reader& r) {
  return read_one<model::Protection>(r);
}
std::expected<model::DxfStated, j::JsonError> json_read_dxf_stated(j::Reader& r) {
  return read_one<model::DxfStated>(r);
}

j::Status json_write_style(j::Writer& w, const model::Style& style) {
  return j::Codec<model::Style>::write(w, style);
}

j::Status json_write_style_table(j::Writer& w, const model::StyleTable& table) {
  w.begin_object();
  w.key("styles");
  if (auto s = j::Codec<std::vector<model::Style>>::write(w, table.styles()); !s) return s;
  w.end_object();
  return {};
}

j::ValueResult style_to_json_value(const model::Style& v) { return j::to_json_value(v); }
j::ValueResult font_to_json_value(const model::Font& v) { return j::to_json_value(v); }
j::ValueResult fill_to_json_value(const model::Fill& v) { return j::to_json_value(v); }
j::ValueResult borders_to_json_value(const model::Borders& v) { return j::to_json_value(v); }
j::ValueResult border_line_to_json_value(const model::BorderLine& v) { return j::to_json_value(v); }
j::ValueResult alignment_to_json_value(const model::Alignment& v) { return j::to_json_value(v); }
j::ValueResult protection_to_json_value(const model::Protection& v) { return j::to_json_value(v); }
j::ValueResult dxf_stated_to_json_value(const model::DxfStated& v) { return j::to_json_value(v); }

std::expected<model::Style, j::JsonError> style_from_value(const j::Value& v) {
  return j::from_json_value<model::Style>(v);
}
std::expected<model::Font, j::JsonError> font_from_value(const j::Value& v) {
  return j::from_json_value<model::Font>(v);
}
std::expected<model::Fill, j::JsonError> fill_from_value(const j::Value& v) {
  return j::from_json_value<model::Fill>(v);
}
std::expected<model::Borders, j::JsonError> borders_from_value(const j::Value& v) {
  return j::from_json_value<model::Borders>(v);
}
std::expected<model::BorderLine, j::JsonError> border_line_from_value(const j::Value& v) {
  return j::from_json_value<model::BorderLine>(v);
}
std::expected<model::Alignment, j::JsonError> alignment_from_value(const j::Value& v) {
  return j::from_json_value<model::Alignment>(v);
}
std::expected<model::Protection, j::JsonError> protection_from_value(const j::Value& v) {
  return j::from_json_value<model::Protection>(v);
}
std::expected<model::DxfStated, j::JsonError> dxf_stated_from_value(const j::Value& v) {
  return j::from_json_value<model::DxfStated>(v);
}

std::expected<model::Style, j::JsonError> style_merged_from_value(const model::Style& base,
                                                                  const j::Value& partial) {
  auto whole = style_to_json_value(base);
  if (!whole) return std::unexpected(std::move(whole.error()));
  j::merge_json_values(*whole, partial);
  return style_from_value(*whole);
}

}  // namespace tabulorix::json
