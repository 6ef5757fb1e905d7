#pragma once
// The JSON forms of PivotTables: `PivotTable` (21 keys, every one defaulted to a new PivotTable,
// so {} and [] read as one), the definition records `PivotField`, `PivotValue`, `PivotFilter`,
// `PivotCalcField` (every key defaulted) and the report records `PivotDataCell`, `PivotItemRef`
// (every key required). `data_index` is null or an array of data cells: a non-empty list sets a
// new holder, null or [] leaves a new holder unset, and an unset or empty holder is written as
// null. Also the two small helpers the report computation builds on these records.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/json/record.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/records.h"
#include "tabulorix/model/records/pivot.h"

template <>
struct base::json::Codec<tabulorix::model::PivotDataIndex> {
  static std::string_view expecting() { return "a sequence"; }
  static Status read(Reader& r, tabulorix::model::PivotDataIndex& out);
  static Status write(Writer& w, const tabulorix::model::PivotDataIndex& index);
  static ValueResult to_value(const tabulorix::model::PivotDataIndex& index);
  static Status from_value(const Value& v, tabulorix::model::PivotDataIndex& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<PivotField>) {
  namespace j = base::json;
  using F = PivotField;
  static const auto desc = j::record<F>(
      "PivotField", j::defaulted("source_col", &F::source_col, ""),
      j::defaulted("sort", &F::sort, PivotSort::Asc),
      j::defaulted("date_group", &F::date_group, PivotDateGroup::None),
      j::defaulted("collapsed_items", &F::collapsed_items, std::vector<std::string>{}));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PivotValue>) {
  namespace j = base::json;
  using V = PivotValue;
  static const auto desc = j::record<V>(
      "PivotValue", j::defaulted("source_col", &V::source_col, ""),
      j::defaulted("func", &V::func, PivotFunc::Sum), j::defaulted("name", &V::name, ""),
      j::defaulted("show_as", &V::show_as, PivotShowAs::Normal),
      j::defaulted("number_format", &V::number_format, std::nullopt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PivotFilter>) {
  namespace j = base::json;
  using F = PivotFilter;
  static const auto desc =
      j::record<F>("PivotFilter", j::defaulted("source_col", &F::source_col, ""),
                   j::defaulted("selected", &F::selected, std::nullopt));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PivotCalcField>) {
  namespace j = base::json;
  using F = PivotCalcField;
  static const auto desc = j::record<F>("PivotCalcField", j::defaulted("name", &F::name, ""),
                                        j::defaulted("formula", &F::formula, ""));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PivotItemRef>) {
  namespace j = base::json;
  using I = PivotItemRef;
  static const auto desc =
      j::record<I>("PivotItemRef", j::required("field", &I::field), j::required("label", &I::label),
                   j::required("value", &I::value));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<PivotDataCell>) {
  namespace j = base::json;
  using D = PivotDataCell;
  static const auto desc =
      j::record<D>("PivotDataCell", j::required("data_field", &D::data_field),
                   j::required("source_col", &D::source_col), j::required("items", &D::items),
                   j::required("row", &D::row), j::required("col", &D::col));
  return desc;
}

// Every table lacking `data_index` gets a holder of its own: copies of one holder share it.
inline const auto& json_record(base::json::RecordTag<PivotTable>) {
  namespace j = base::json;
  using P = PivotTable;
  static const P d{};
  static const auto desc = j::record<P>(
      "PivotTable", j::defaulted("id", &P::id, d.id), j::defaulted("name", &P::name, d.name),
      j::defaulted("source", &P::source, d.source), j::defaulted("anchor", &P::anchor, d.anchor),
      j::defaulted("rows", &P::rows, d.rows), j::defaulted("columns", &P::columns, d.columns),
      j::defaulted("values", &P::values, d.values), j::defaulted("filters", &P::filters, d.filters),
      j::defaulted("layout", &P::layout, d.layout),
      j::defaulted("enable_show_details", &P::enable_show_details, d.enable_show_details),
      j::defaulted("grand_totals_rows", &P::grand_totals_rows, d.grand_totals_rows),
      j::defaulted("grand_totals_cols", &P::grand_totals_cols, d.grand_totals_cols),
      j::defaulted("subtotals", &P::subtotals, d.subtotals),
      j::defaulted("subtotals_top", &P::subtotals_top, d.subtotals_top),
      j::defaulted("style", &P::style, d.style),
      j::defaulted("show_headers", &P::show_headers, d.show_headers),
      j::defaulted("last_range", &P::last_range, d.last_range),
      j::defaulted("calculated_fields", &P::calculated_fields, d.calculated_fields),
      j::defaulted_fresh(
          "data_index", &P::data_index, +[] { return PivotDataIndex(); }),
      j::defaulted("values_on_rows", &P::values_on_rows, d.values_on_rows),
      j::defaulted("values_position", &P::values_position, d.values_position));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::PivotTable, base::json::JsonError> json_read_pivot_table(
    base::json::Reader& r);
std::expected<model::PivotField, base::json::JsonError> json_read_pivot_field(
    base::json::Reader& r);
std::expected<model::PivotValue, base::json::JsonError> json_read_pivot_value(
    base::json::Reader& r);
std::expected<model::PivotFilter, base::json::JsonError> json_read_pivot_filter(
    base::json::Reader& r);
std::expected<model::PivotCalcField, base::json::JsonError> json_read_pivot_calc_field(
    base::json::Reader& r);
std::expected<model::PivotDataCell, base::json::JsonError> json_read_pivot_data_cell(
    base::json::Reader& r);
std::expected<model::PivotItemRef, base::json::JsonError> json_read_pivot_item_ref(
    base::json::Reader& r);
// null or [] → a new unset holder; a non-empty list → a new holder set to it.
std::expected<model::PivotDataIndex, base::json::JsonError> json_read_pivot_data_index(
    base::json::Reader& r);
std::expected<model::PivotLayout, base::json::JsonError> json_read_pivot_layout(
    base::json::Reader& r);
std::expected<model::PivotSort, base::json::JsonError> json_read_pivot_sort(base::json::Reader& r);
std::expected<model::PivotDateGroup, base::json::JsonError> json_read_date_group(
    base::json::Reader& r);
std::expected<model::PivotFunc, base::json::JsonError> json_read_pivot_func(base::json::Reader& r);
std::expected<model::PivotShowAs, base::json::JsonError> json_read_pivot_show_as(
    base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::PivotTable>, base::json::JsonError> json_read_pivot_table_list(
    base::json::Reader& r);
std::expected<std::vector<model::PivotDataCell>, base::json::JsonError>
json_read_pivot_data_cell_list(base::json::Reader& r);
// The field number of a PivotTable key (0 "id" … 20 "values_position"), or -1.
int pivot_table_field_from_name(std::string_view key);
// Variant positions by exact name, or the unknown-variant error.
std::expected<model::PivotDateGroup, base::json::JsonError> date_group_from_name(
    std::string_view name);
std::expected<model::PivotFunc, base::json::JsonError> pivot_func_from_name(std::string_view name);
std::expected<model::PivotShowAs, base::json::JsonError> pivot_show_as_from_name(
    std::string_view name);

// ---- Writers ----

base::json::Status json_write_pivot_table(base::json::Writer& w, const model::PivotTable& p);
base::json::Status json_write_pivot_field(base::json::Writer& w, const model::PivotField& f);
base::json::Status json_write_pivot_value(base::json::Writer& w, const model::PivotValue& v);
base::json::Status json_write_pivot_filter(base::json::Writer& w, const model::PivotFilter& f);
base::json::Status json_write_pivot_calc_field(base::json::Writer& w,
                                               const model::PivotCalcField& f);
base::json::Status json_write_pivot_data_cell(base::json::Writer& w, const model::PivotDataCell& c);
base::json::Status json_write_pivot_item_ref(base::json::Writer& w, const model::PivotItemRef& i);

// ---- Value forms ----

base::json::ValueResult pivot_table_to_json_value(const model::PivotTable& p);
base::json::ValueResult pivot_field_to_json_value(const model::PivotField& f);
base::json::ValueResult pivot_value_to_json_value(const model::PivotValue& v);
base::json::ValueResult pivot_filter_to_json_value(const model::PivotFilter& f);
base::json::ValueResult pivot_calc_field_to_json_value(const model::PivotCalcField& f);
base::json::ValueResult pivot_data_cell_to_json_value(const model::PivotDataCell& c);
base::json::ValueResult pivot_item_ref_to_json_value(const model::PivotItemRef& i);

// ---- Helpers of the report computation ----

// Position of each key in `keys` (start + index); a repeated key keeps its first position.
base::FlatMap<std::uint32_t, std::uint32_t> running_total_positions(
    std::span<const std::uint32_t> keys, std::uint32_t start);
// The cells Show Details works on, narrowed to 32-bit offsets, each once; `cells` is emptied.
// Offsets beyond 32 bits cannot be cells of a report and are left out.
base::FlatSet<std::pair<std::uint32_t, std::uint32_t>> show_details_cells(
    base::FlatSet<std::pair<std::uint64_t, std::uint64_t>>& cells);

}  // namespace tabulorix::json
