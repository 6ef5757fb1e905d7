#include "tabulorix/json/pivots.h"

namespace j = base::json;
using tabulorix::model::PivotDataCell;
using tabulorix::model::PivotDataIndex;

namespace base::json {

Status Codec<PivotDataIndex>::read(Reader& r, PivotDataIndex& out) {
  std::optional<std::vector<PivotDataCell>> cells;
  if (auto s = Codec<std::optional<std::vector<PivotDataCell>>>::read(r, cells); !s) return s;
  out = cells ? PivotDataIndex(std::move(*cells)) : PivotDataIndex();
  return {};
}

Status Codec<PivotDataIndex>::write(Writer& w, const PivotDataIndex& index) {
  const auto* cells = index.cells();
  if (!cells || cells->empty()) {
    w.null();
    return {};
  }
  return Codec<std::vector<PivotDataCell>>::write(w, *cells);
}

ValueResult Codec<PivotDataIndex>::to_value(const PivotDataIndex& index) {
  const auto* cells = index.cells();
  if (!cells || cells->empty()) return Value();
  return Codec<std::vector<PivotDataCell>>::to_value(*cells);
}

Status Codec<PivotDataIndex>::from_value(const Value& v, PivotDataIndex& out) {
  std::optional<std::vector<PivotDataCell>> cells;
  if (auto s = Codec<std::optional<std::vector<PivotDataCell>>>::from_value(v, cells); !s) return s;
  out = cells ? PivotDataIndex(std::move(*cells)) : PivotDataIndex();
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

template <class E>
std::expected<E, j::JsonError> enum_from_name(std::string_view name) {
  const j::EnumDesc d = j::Codec<E>::desc();
  const int i = d.find(name);
  if (i < 0) return j::fail(d.unknown_variant(name));
  return static_cast<E>(i);
}

}  // namespace

std::expected<model::PivotTable, j::JsonError> json_read_pivot_table(j::Reader& r) {
  return read_one<model::PivotTable>(r);
}
std::expected<model::PivotField, j::JsonError> json_read_pivot_field(j::Reader& r) {
  return read_one<model::PivotField>(r);
}
std::expected<model::PivotValue, j::JsonError> json_read_pivot_value(j::Reader& r) {
  return read_one<model::PivotValue>(r);
}
std::expected<model::PivotFilter, j::JsonError> json_read_pivot_filter(j::Reader& r) {
  return read_one<model::PivotFilter>(r);
}
std::expected<model::PivotCalcField, j::JsonError> json_read_pivot_calc_field(j::Reader& r) {
  return read_one<model::PivotCalcField>(r);
}
std::expected<model::PivotDataCell, j::JsonError> json_read_pivot_data_cell(j::Reader& r) {
  return read_one<model::PivotDataCell>(r);
}
std::expected<model::PivotItemRef, j::JsonError> json_read_pivot_item_ref(j::Reader& r) {
  return read_one<model::PivotItemRef>(r);
}
std::expected<PivotDataIndex, j::JsonError> json_read_pivot_data_index(j::Reader& r) {
  return read_one<PivotDataIndex>(r);
}
std::expected<model::PivotLayout, j::JsonError> json_read_pivot_layout(j::Reader& r) {
  return read_one<model::PivotLayout>(r);
}
std::expected<model::PivotSort, j::JsonError> json_read_pivot_sort(j::Reader& r) {
  return read_one<model::PivotSort>(r);
}
std::expected<model::PivotDateGroup, j::JsonError> json_read_date_group(j::Reader& r) {
  return read_one<model::PivotDateGroup>(r);
}
std::expected<model::PivotFunc, j::JsonError> json_read_pivot_func(j::Reader& r) {
  return read_one<model::PivotFunc>(r);
}
std::expected<model::PivotShowAs, j::JsonError> json_read_pivot_show_as(j::Reader& r) {
  return read_one<model::PivotShowAs>(r);
}
std::expected<std::vector<model::PivotTable>, j::JsonError> json_read_pivot_table_list(
    j::Reader& r) {
  return read_one<std::vector<model::PivotTable>>(r);
}
std::expected<std::vector<PivotDataCell>, j::JsonError> json_read_pivot_data_cell_list(
    j::Reader& r) {
  return read_one<std::vector<PivotDataCell>>(r);
}
int pivot_table_field_from_name(std::string_view key) {
  return j::Codec<model::PivotTable>::desc().find(key);
}
std::expected<model::PivotDateGroup, j::JsonError> date_group_from_name(std::string_view name) {
  return enum_from_name<model::PivotDateGroup>(name);
}
std::expected<model::PivotFunc, j::JsonError> pivot_func_from_name(std::string_view name) {
  return enum_from_name<model::PivotFunc>(name);
}
std::expected<model::PivotShowAs, j::JsonError> pivot_show_as_from_name(std::string_view name) {
  return enum_from_name<model::PivotShowAs>(name);
}

j::Status json_write_pivot_table(j::Writer& w, const model::PivotTable& p) {
  return j::Codec<model::PivotTable>::write(w, p);
}
j::Status json_write_pivot_field(j::Writer& w, const model::PivotField& f) {
  return j::Codec<model::PivotField>::write(w, f);
}
j::Status json_write_pivot_value(j::Writer& w, const model::PivotValue& v) {
  return j::Codec<model::PivotValue>::write(w, v);
}
j::Status json_write_pivot_filter(j::Writer& w, const model::PivotFilter& f) {
  return j::Codec<model::PivotFilter>::write(w, f);
}
j::Status json_write_pivot_calc_field(j::Writer& w, const model::PivotCalcField& f) {
  return j::Codec<model::PivotCalcField>::write(w, f);
}
j::Status json_write_pivot_data_cell(j::Writer& w, const PivotDataCell& c) {
  return j::Codec<PivotDataCell>::write(w, c);
}
j::Status json_write_pivot_item_ref(j::Writer& w, const model::PivotItemRef& i) {
  return j::Codec<model::PivotItemRef>::write(w, i);
}

j::ValueResult pivot_table_to_json_value(const model::PivotTable& p) { return j::to_json_value(p); }
j::ValueResult pivot_field_to_json_value(const model::PivotField& f) { return j::to_json_value(f); }
j::ValueResult pivot_value_to_json_value(const model::PivotValue& v) { return j::to_json_value(v); }
j::ValueResult pivot_filter_to_json_value(const model::PivotFilter& f) {
  return j::to_json_value(f);
}
j::ValueResult pivot_calc_field_to_json_value(const model::PivotCalcField& f) {
  return j::to_json_value(f);
}
j::ValueResult pivot_data_cell_to_json_value(const PivotDataCell& c) { return j::to_json_value(c); }
j::ValueResult pivot_item_ref_to_json_value(const model::PivotItemRef& i) {
  return j::to_json_value(i);
}

base::FlatMap<std::uint32_t, std::uint32_t> running_total_positions(
    std::span<const std::uint32_t> keys, std::uint32_t start) {
  base::FlatMap<std::uint32_t, std::uint32_t> out;
  out.reserve(keys.size());
  // From the last to the first, so the first occurrence of a key writes last.
  for (std::size_t i = keys.size(); i-- > 0;)
    out.insert_or_assign(keys[i], start + static_cast<std::uint32_t>(i));
  return out;
}

base::FlatSet<std::pair<std::uint32_t, std::uint32_t>> show_details_cells(
    base::FlatSet<std::pair<std::uint64_t, std::uint64_t>>& cells) {
  base::FlatSet<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(cells.size());
  constexpr std::uint64_t kMax = UINT32_MAX;
  for (const auto& [row, col] : cells)
    if (row <= kMax && col <= kMax)
      out.emplace(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
  base::FlatSet<std::pair<std::uint64_t, std::uint64_t>>().swap(cells);
  return out;
}

}  // namespace tabulorix::json
