#include "tabulorix/json/tables.h"

#include "tabulorix/json/elements.h"

namespace j = base::json;

namespace tabulorix::json {

namespace {

using j::read_one;

}  // namespace

std::expected<model::Table, j::JsonError> json_read_table(j::Reader& r) {
  return read_one<model::Table>(r);
}
std::expected<model::TableColumn, j::JsonError> json_read_table_column(j::Reader& r) {
  return read_one<model::TableColumn>(r);
}
std::expected<model::XmlColumnPr, j::JsonError> json_read_xml_column_pr(j::Reader& r) {
  return read_one<model::XmlColumnPr>(r);
}
std::expected<model::AutoFilter, j::JsonError> json_read_auto_filter(j::Reader& r) {
  return read_one<model::AutoFilter>(r);
}
std::expected<model::TotalsFunction, j::JsonError> json_read_totals_function(j::Reader& r) {
  return read_one<model::TotalsFunction>(r);
}
std::expected<std::vector<model::Table>, j::JsonError> json_read_table_list(j::Reader& r) {
  return json_read_list<model::Table>(r);
}
std::expected<std::vector<model::TableColumn>, j::JsonError> json_read_table_column_list(
    j::Reader& r) {
  return json_read_list<model::TableColumn>(r);
}

std::optional<model::TotalsFunction> totals_function_from_name(std::string_view name) {
  const int i = j::Codec<model::TotalsFunction>::desc().find(name);
  if (i < 0) return std::nullopt;
  return static_cast<model::TotalsFunction>(i);
}
std::optional<std::size_t> table_field_from_name(std::string_view name) {
  const int i = json_record(j::RecordTag<model::Table>{}).find(name);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

j::Status json_write_table(j::Writer& w, const model::Table& t) {
  return j::Codec<model::Table>::write(w, t);
}
j::Status json_write_table_column(j::Writer& w, const model::TableColumn& c) {
  return j::Codec<model::TableColumn>::write(w, c);
}
j::Status json_write_xml_column_pr(j::Writer& w, const model::XmlColumnPr& x) {
  return j::Codec<model::XmlColumnPr>::write(w, x);
}
j::Status json_write_auto_filter(j::Writer& w, const model::AutoFilter& f) {
  return j::Codec<model::AutoFilter>::write(w, f);
}
j::Status json_write_totals_function(j::Writer& w, model::TotalsFunction f) {
  return j::Codec<model::TotalsFunction>::write(w, f);
}

j::ValueResult table_to_json_value(const model::Table& t) { return j::to_json_value(t); }
j::ValueResult table_column_to_json_value(const model::TableColumn& c) {
  return j::to_json_value(c);
}
j::ValueResult xml_column_pr_to_json_value(const model::XmlColumnPr& x) {
  return j::to_json_value(x);
}
j::ValueResult auto_filter_to_json_value(const model::AutoFilter& f) { return j::to_json_value(f); }
j::ValueResult totals_function_to_json_value(model::TotalsFunction f) {
  return j::to_json_value(f);
}

std::expected<model::Slicer, j::JsonError> json_read_slicer(j::Reader& r) {
  return read_one<model::Slicer>(r);
}
std::expected<model::Sparkline, j::JsonError> json_read_sparkline(j::Reader& r) {
  return read_one<model::Sparkline>(r);
}
std::expected<model::SparklineKind, j::JsonError> json_read_sparkline_kind(j::Reader& r) {
  return read_one<model::SparklineKind>(r);
}
std::expected<std::vector<model::Slicer>, j::JsonError> json_read_slicer_list(j::Reader& r) {
  return json_read_list<model::Slicer>(r);
}
std::expected<std::vector<model::Sparkline>, j::JsonError> json_read_sparkline_list(j::Reader& r) {
  return json_read_list<model::Sparkline>(r);
}
std::optional<std::size_t> slicer_field_from_name(std::string_view name) {
  const int i = json_record(j::RecordTag<model::Slicer>{}).find(name);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}
j::Status json_write_slicer(j::Writer& w, const model::Slicer& s) {
  return j::Codec<model::Slicer>::write(w, s);
}
j::Status json_write_sparkline(j::Writer& w, const model::Sparkline& s) {
  return j::Codec<model::Sparkline>::write(w, s);
}
j::Status json_write_sparkline_kind(j::Writer& w, model::SparklineKind kind) {
  return j::Codec<model::SparklineKind>::write(w, kind);
}
j::ValueResult slicer_to_json_value(const model::Slicer& s) { return j::to_json_value(s); }
j::ValueResult sparkline_to_json_value(const model::Sparkline& s) { return j::to_json_value(s); }
j::ValueResult sparkline_kind_to_json_value(model::SparklineKind kind) {
  return j::to_json_value(kind);
}

}  // namespace tabulorix::json
