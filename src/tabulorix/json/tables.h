#pragma once
// The JSON forms of a sheet's tables and filters: `Table` (12–15 values; `filter` defaults to []
// but is never null; `table_type` and `connection_id` written as null when none), `TableColumn`
// (4–6 values), `XmlColumnPr`, `AutoFilter`, and their criterion pairs [column offset, criterion]
// kept in file order; `Slicer` (`selected` null when none, [] kept as an empty selection) and
// `Sparkline` (every key required).

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/records/slicer.h"
#include "tabulorix/model/records/sparkline.h"
#include "tabulorix/model/records/tables.h"

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<XmlColumnPr>) {
  namespace j = base::json;
  using X = XmlColumnPr;
  static const auto desc = j::record<X>(
      "XmlColumnPr", j::required("map_id", &X::map_id), j::required("xpath", &X::xpath),
      j::required("data_type", &X::data_type), j::required("denormalized", &X::denormalized));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<TableColumn>) {
  namespace j = base::json;
  using C = TableColumn;
  static const auto desc = j::record<C>(
      "TableColumn", j::required("name", &C::name), j::required("totals", &C::totals),
      j::optional("totals_label", &C::totals_label), j::optional("formula", &C::formula),
      j::defaulted("unique_name", &C::unique_name, std::nullopt),
      j::defaulted("xml", &C::xml, std::nullopt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Table>) {
  namespace j = base::json;
  using T = Table;
  static const auto desc = j::record<T>(
      "Table", j::required("id", &T::id), j::required("name", &T::name),
      j::required("range", &T::range), j::required("header_row", &T::header_row),
      j::required("totals_row", &T::totals_row), j::required("columns", &T::columns),
      j::required("style", &T::style), j::required("banded_rows", &T::banded_rows),
      j::required("banded_cols", &T::banded_cols), j::required("first_col", &T::first_col),
      j::required("last_col", &T::last_col), j::required("filter_button", &T::filter_button),
      j::defaulted("filter", &T::filter, std::vector<FilterPair>{}),
      j::defaulted("table_type", &T::table_type, std::nullopt),
      j::defaulted("connection_id", &T::connection_id, std::nullopt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<AutoFilter>) {
  namespace j = base::json;
  static const auto desc =
      j::record<AutoFilter>("AutoFilter", j::required("range", &AutoFilter::range),
                            j::required("criteria", &AutoFilter::criteria));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Slicer>) {
  namespace j = base::json;
  static const auto desc = j::record<Slicer>(
      "Slicer", j::required("id", &Slicer::id), j::required("table", &Slicer::table),
      j::required("column", &Slicer::column), j::required("caption", &Slicer::caption),
      j::required("anchor", &Slicer::anchor), j::optional("selected", &Slicer::selected),
      j::required("columns", &Slicer::columns));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Sparkline>) {
  namespace j = base::json;
  static const auto desc = j::record<Sparkline>(
      "Sparkline", j::required("cell", &Sparkline::cell), j::required("source", &Sparkline::source),
      j::required("kind", &Sparkline::kind), j::required("color", &Sparkline::color),
      j::required("markers", &Sparkline::markers));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::Table, base::json::JsonError> json_read_table(base::json::Reader& r);
std::expected<model::TableColumn, base::json::JsonError> json_read_table_column(
    base::json::Reader& r);
std::expected<model::XmlColumnPr, base::json::JsonError> json_read_xml_column_pr(
    base::json::Reader& r);
std::expected<model::AutoFilter, base::json::JsonError> json_read_auto_filter(
    base::json::Reader& r);
std::expected<model::TotalsFunction, base::json::JsonError> json_read_totals_function(
    base::json::Reader& r);
std::expected<model::Slicer, base::json::JsonError> json_read_slicer(base::json::Reader& r);
std::expected<model::Sparkline, base::json::JsonError> json_read_sparkline(base::json::Reader& r);
std::expected<model::SparklineKind, base::json::JsonError> json_read_sparkline_kind(
    base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::Slicer>, base::json::JsonError> json_read_slicer_list(
    base::json::Reader& r);
std::expected<std::vector<model::Sparkline>, base::json::JsonError> json_read_sparkline_list(
    base::json::Reader& r);
std::expected<std::vector<model::Table>, base::json::JsonError> json_read_table_list(
    base::json::Reader& r);
std::expected<std::vector<model::TableColumn>, base::json::JsonError> json_read_table_column_list(
    base::json::Reader& r);

// Exact, case-sensitive; none for any other name.
std::optional<model::TotalsFunction> totals_function_from_name(std::string_view name);
// Position of the key among the `Table` keys in declaration order.
std::optional<std::size_t> table_field_from_name(std::string_view name);
std::optional<std::size_t> slicer_field_from_name(std::string_view name);

// ---- Writers ----

base::json::Status json_write_table(base::json::Writer& w, const model::Table& t);
base::json::Status json_write_table_column(base::json::Writer& w, const model::TableColumn& c);
base::json::Status json_write_xml_column_pr(base::json::Writer& w, const model::XmlColumnPr& x);
base::json::Status json_write_auto_filter(base::json::Writer& w, const model::AutoFilter& f);
base::json::Status json_write_totals_function(base::json::Writer& w, model::TotalsFunction f);
base::json::Status json_write_slicer(base::json::Writer& w, const model::Slicer& s);
base::json::Status json_write_sparkline(base::json::Writer& w, const model::Sparkline& s);
base::json::Status json_write_sparkline_kind(base::json::Writer& w, model::SparklineKind kind);

// ---- Value forms ----

base::json::ValueResult table_to_json_value(const model::Table& t);
base::json::ValueResult table_column_to_json_value(const model::TableColumn& c);
base::json::ValueResult xml_column_pr_to_json_value(const model::XmlColumnPr& x);
base::json::ValueResult auto_filter_to_json_value(const model::AutoFilter& f);
base::json::ValueResult totals_function_to_json_value(model::TotalsFunction f);
base::json::ValueResult slicer_to_json_value(const model::Slicer& s);
base::json::ValueResult sparkline_to_json_value(const model::Sparkline& s);
base::json::ValueResult sparkline_kind_to_json_value(model::SparklineKind kind);

}  // namespace tabulorix::json
