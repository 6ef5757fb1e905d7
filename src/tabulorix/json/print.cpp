#include "tabulorix/json/print.h"

#include <array>

#include "tabulorix/json/elements.h"

namespace j = base::json;
using tabulorix::model::Margins;

namespace {

using MarginList = std::array<float, 6>;

void set_margins(Margins& m, const MarginList& a) {
  m = Margins{a[0], a[1], a[2], a[3], a[4], a[5]};
}

}  // namespace

namespace base::json {

Status Codec<Margins>::read(Reader& r, Margins& out) {
  MarginList a{};
  if (auto s = Codec<MarginList>::read(r, a); !s) return s;
  set_margins(out, a);
  return {};
}

Status Codec<Margins>::write(Writer& w, const Margins& m) {
  return tabulorix::json::json_write_margins(w, m);
}

ValueResult Codec<Margins>::to_value(const Margins& m) {
  return tabulorix::json::margins_to_json_value(m);
}

Status Codec<Margins>::from_value(const Value& v, Margins& out) {
  MarginList a{};
  if (auto s = Codec<MarginList>::from_value(v, a); !s) return s;
  set_margins(out, a);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

}  // namespace

std::expected<model::PrintSettings, j::JsonError> json_read_print_settings(j::Reader& r) {
  return read_one<model::PrintSettings>(r);
}
std::expected<model::Orientation, j::JsonError> json_read_orientation(j::Reader& r) {
  return read_one<model::Orientation>(r);
}
std::expected<model::PageOrder, j::JsonError> json_read_page_order(j::Reader& r) {
  return read_one<model::PageOrder>(r);
}

int print_settings_field_from_name(std::string_view key) {
  return j::Codec<model::PrintSettings>::desc().find(key);
}

j::Status json_write_print_settings(j::Writer& w, const model::PrintSettings& p) {
  return j::Codec<model::PrintSettings>::write(w, p);
}
j::Status json_write_orientation(j::Writer& w, model::Orientation o) {
  return j::Codec<model::Orientation>::write(w, o);
}
j::Status json_write_page_order(j::Writer& w, model::PageOrder o) {
  return j::Codec<model::PageOrder>::write(w, o);
}
j::Status json_write_cell_span(j::Writer& w,
                               const std::optional<std::pair<std::uint32_t, std::uint32_t>>& span) {
  return j::Codec<std::optional<std::pair<std::uint32_t, std::uint32_t>>>::write(w, span);
}
j::Status json_write_fit_to(j::Writer& w,
                            const std::optional<std::pair<std::uint16_t, std::uint16_t>>& fit) {
  return j::Codec<std::optional<std::pair<std::uint16_t, std::uint16_t>>>::write(w, fit);
}

j::ValueResult print_settings_to_json_value(const model::PrintSettings& p) {
  return j::to_json_value(p);
}
std::expected<model::PrintSettings, j::JsonError> print_settings_from_value(const j::Value& v) {
  return j::from_json_value<model::PrintSettings>(v);
}

}  // namespace tabulorix::json
