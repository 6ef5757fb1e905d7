#pragma once
// The JSON forms of charts: `Chart` (17 keys; `hole_size` 50 and `first_slice_angle` 0 when
// absent; the array form may leave off only `pivot`), `Series` (7–10 values), `Trendline` (all
// ten values in the array form), `ChartDataTable` (every flag true when absent) and
// `TrendlineKind` ("Polynomial" and "MovingAverage" only as {"Name": number}). Every key is always
// written; absent optional values as null.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/drawings.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/model/records/chart.h"

template <>
struct base::json::Codec<tabulorix::model::TrendlineKind> {
  static std::string_view expecting() { return "enum TrendlineKind"; }
  static Status read(Reader& r, tabulorix::model::TrendlineKind& out);
  static Status write(Writer& w, const tabulorix::model::TrendlineKind& k);
  static ValueResult to_value(const tabulorix::model::TrendlineKind& k);
  static Status from_value(const Value& v, tabulorix::model::TrendlineKind& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<ChartDataTable>) {
  namespace j = base::json;
  using D = ChartDataTable;
  static const auto desc =
      j::record<D>("ChartDataTable", j::defaulted("show_keys", &D::show_keys, true),
                   j::defaulted("horizontal_border", &D::horizontal_border, true),
                   j::defaulted("vertical_border", &D::vertical_border, true),
                   j::defaulted("outline", &D::outline, true));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Trendline>) {
  namespace j = base::json;
  using T = Trendline;
  static const auto desc = j::record<T>(
      "Trendline", j::required("kind", &T::kind), j::optional("name", &T::name),
      j::required("forward", &T::forward), j::required("backward", &T::backward),
      j::optional("intercept", &T::intercept),
      j::required("display_equation", &T::display_equation),
      j::required("display_r_squared", &T::display_r_squared), j::optional("color", &T::color),
      j::optional("width", &T::width), j::optional("dash", &T::dash));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Series>) {
  namespace j = base::json;
  using S = Series;
  static const auto desc = j::record<S>(
      "Series", j::optional("name", &S::name), j::optional("categories", &S::categories),
      j::required("values", &S::values), j::optional("bubble_sizes", &S::bubble_sizes),
      j::optional("color", &S::color), j::required("secondary", &S::secondary),
      j::optional("kind", &S::kind), j::defaulted("smooth", &S::smooth, false),
      j::defaulted("quartiles", &S::quartiles, QuartileMethod::Exclusive),
      j::defaulted("trendlines", &S::trendlines, std::vector<Trendline>{}));
  return desc;
}

// `data_table`, `hole_size` and `first_slice_angle` take their defaults when an array ends before
// them, though the required values after them still stand; only `pivot` may really be left off.
inline const auto& json_record(base::json::RecordTag<Chart>) {
  namespace j = base::json;
  using C = Chart;
  static const auto desc =
      j::record<C>("Chart", j::required("id", &C::id), j::required("kind", &C::kind),
                   j::required("anchor", &C::anchor), j::optional("title", &C::title),
                   j::required("series", &C::series), j::required("legend", &C::legend),
                   j::required("data_labels", &C::data_labels),
                   j::defaulted("data_table", &C::data_table, std::nullopt),
                   j::required("gridlines", &C::gridlines), j::required("style", &C::style),
                   j::defaulted("hole_size", &C::hole_size, std::uint8_t{50}),
                   j::defaulted("first_slice_angle", &C::first_slice_angle, std::uint16_t{0}),
                   j::optional("x_title", &C::x_title), j::optional("y_title", &C::y_title),
                   j::optional("source", &C::source), j::required("by_rows", &C::by_rows),
                   j::defaulted("pivot", &C::pivot, std::nullopt));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::Chart, base::json::JsonError> json_read_chart(base::json::Reader& r);
std::expected<model::Series, base::json::JsonError> json_read_series(base::json::Reader& r);
std::expected<model::Trendline, base::json::JsonError> json_read_trendline(base::json::Reader& r);
std::expected<model::ChartDataTable, base::json::JsonError> json_read_chart_data_table(
    base::json::Reader& r);
std::expected<model::TrendlineKind, base::json::JsonError> json_read_trendline_kind(
    base::json::Reader& r);
std::expected<model::ChartKind, base::json::JsonError> json_read_chart_kind(base::json::Reader& r);
std::expected<model::LegendPosition, base::json::JsonError> json_read_legend_position(
    base::json::Reader& r);
std::expected<model::QuartileMethod, base::json::JsonError> json_read_quartile_method(
    base::json::Reader& r);
std::expected<model::LineDash, base::json::JsonError> json_read_line_dash(base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::Chart>, base::json::JsonError> json_read_chart_list(
    base::json::Reader& r);
std::expected<std::vector<model::Series>, base::json::JsonError> json_read_series_list(
    base::json::Reader& r);
std::expected<std::vector<model::Trendline>, base::json::JsonError> json_read_trendline_list(
    base::json::Reader& r);
// Variant positions by exact, case-sensitive name; -1 for another name.
int chart_kind_from_name(std::string_view name);
int legend_position_from_name(std::string_view name);
int trendline_kind_from_name(std::string_view name);
int line_dash_from_name(std::string_view name);

// ---- Writers ----

base::json::Status json_write_chart(base::json::Writer& w, const model::Chart& c);
base::json::Status json_write_series(base::json::Writer& w, const model::Series& s);
base::json::Status json_write_trendline(base::json::Writer& w, const model::Trendline& t);
base::json::Status json_write_chart_data_table(base::json::Writer& w,
                                               const model::ChartDataTable& d);
base::json::Status json_write_trendline_kind(base::json::Writer& w, const model::TrendlineKind& k);
base::json::Status json_write_chart_kind(base::json::Writer& w, model::ChartKind k);
base::json::Status json_write_legend_position(base::json::Writer& w, model::LegendPosition p);
base::json::Status json_write_line_dash(base::json::Writer& w, model::LineDash d);

// ---- Value forms ----

base::json::ValueResult chart_to_json_value(const model::Chart& c);
base::json::ValueResult series_to_json_value(const model::Series& s);
base::json::ValueResult trendline_to_json_value(const model::Trendline& t);
base::json::ValueResult chart_data_table_to_json_value(const model::ChartDataTable& d);
base::json::ValueResult trendline_kind_to_json_value(const model::TrendlineKind& k);
base::json::ValueResult chart_kind_to_json_value(model::ChartKind k);
base::json::ValueResult legend_position_to_json_value(model::LegendPosition p);
base::json::ValueResult line_dash_to_json_value(model::LineDash d);

}  // namespace tabulorix::json
