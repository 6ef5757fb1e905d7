#include "tabulorix/xlsx/read/sheet_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/read/layout.h"
#include "tabulorix/xlsx/read/part_conversions.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

using model::FilterCriterion;

constexpr double kMaxTopCount = 1'000'000'000;
constexpr std::string_view kDateFilters = "date filters in AutoFilters are not supported";

std::optional<double> attr_number(const XlsxElement& e, std::string_view name) {
  const auto v = xml_attr(e, name);
  if (!v) return std::nullopt;
  const auto n = base::parse_decimal(base::trim_white_space(*v));
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return *n;
}

std::optional<FilterCriterion> read_filter_column(const FilterReadContext& context,
                                                  const XlsxElement& column) {
  if (const XlsxElement* filters = xlsx_child(column, "filters")) {
    FilterCriterion::Values v;
    for (const XlsxElement& f : filters->children)
      if (f.name == "filter")
        if (const auto val = xml_attr(f, "val")) v.values.emplace_back(*val);
    v.blanks = attr_flag(*filters, "blank") == true;
    return FilterCriterion(std::move(v));
  }
  if (const XlsxElement* custom = xlsx_child(column, "customFilters")) {
    const XlsxElement* first = nullptr;
    const XlsxElement* second = nullptr;
    for (const XlsxElement& c : custom->children) {
      if (c.name != "customFilter") continue;
      if (!first) {
        first = &c;
      } else {
        second = &c;
        break;
      }
    }
    if (!first) return std::nullopt;
    FilterCriterion::Custom out;
    out.a = read_custom_filter_condition(*first);
    if (second) out.b = read_custom_filter_condition(*second);
    out.and_ = attr_flag(*custom, "and") == true;
    return FilterCriterion(std::move(out));
  }
  if (const XlsxElement* top = xlsx_child(column, "top10")) {
    FilterCriterion::Top10 out;
    out.bottom = attr_flag(*top, "top") == false;
    out.percent = attr_flag(*top, "percent") == true;
    const double count = std::clamp(attr_number(*top, "val").value_or(10), 0.0, kMaxTopCount);
    out.count = static_cast<std::uint32_t>(count);
    return FilterCriterion(out);
  }
  if (const XlsxElement* dynamic = xlsx_child(column, "dynamicFilter")) {
    const auto type = xml_attr(*dynamic, "type");
    if (type == "aboveAverage") return FilterCriterion(FilterCriterion::AboveAverage{true});
    if (type == "belowAverage") return FilterCriterion(FilterCriterion::AboveAverage{false});
    if (context.notices) context.notices->push_warning_str(kDateFilters);
    return std::nullopt;
  }
  if (const XlsxElement* color = xlsx_child(column, "colorFilter")) {
    const auto dxf = attr_u32(*color, "dxfId");
    if (!dxf || *dxf >= context.dxfs.size()) return std::nullopt;
    const model::Style& style = context.dxfs[*dxf];
    if (attr_flag(*color, "cellColor") == false)
      return FilterCriterion(FilterCriterion::FontColor{style.font.color});
    return FilterCriterion(FilterCriterion::FillColor{style.fill.fg});
  }
  if (const XlsxElement* icon = xlsx_child(column, "iconFilter")) {
    const auto set = xml_attr(*icon, "iconSet");
    if (!set) return std::nullopt;
    return FilterCriterion(FilterCriterion::Icon{std::string(*set), attr_u32(*icon, "iconId")});
  }
  return std::nullopt;
}

}  // namespace

model::FilterCondition read_custom_filter_condition(const XlsxElement& custom_filter) {
  const std::string_view op = xml_attr(custom_filter, "operator").value_or("");
  std::string symbol = "=";
  if (op == "lessThan") symbol = "<";
  if (op == "notEqual") symbol = "<>";
  if (op == "greaterThan") symbol = ">";
  if (op == "lessThanOrEqual") symbol = "<=";
  if (op == "greaterThanOrEqual") symbol = ">=";
  return {std::move(symbol), std::string(xml_attr(custom_filter, "val").value_or(""))};
}

std::optional<model::AutoFilter> read_autofilter(const FilterReadContext& context,
                                                 const XlsxElement& auto_filter) {
  const auto ref = xml_attr(auto_filter, "ref");
  const auto range = ref ? core::parse_range_a1(*ref) : std::nullopt;
  if (!range) return std::nullopt;
  model::AutoFilter out;
  out.range = *range;
  for (const XlsxElement& column : auto_filter.children) {
    if (column.name != "filterColumn") continue;
    const auto col = attr_u32(column, "colId");
    if (!col) continue;
    if (auto criterion = read_filter_column(context, column))
      out.criteria.emplace_back(*col, std::move(*criterion));
  }
  return out;
}

model::Table table_from_record(const FilterReadContext& context,
                               const vexil::xlsx::XlsxTable& record) {
  model::Table t;
  t.id = record.id.value_or(0);
  t.name = record.display_name ? *record.display_name : record.name.value_or("Table");
  t.range.start = {std::min(record.range.start.row, record.range.end.row),
                   std::min(record.range.start.col, record.range.end.col)};
  t.range.end = {std::max(record.range.start.row, record.range.end.row),
                 std::max(record.range.start.col, record.range.end.col)};
  t.header_row = !record.header_row_count || *record.header_row_count != 0;
  t.totals_row = record.totals_row_count && *record.totals_row_count != 0;
  t.columns = table_column_from_part(record.columns);
  if (record.style_info) {
    const auto& s = *record.style_info;
    t.style = s.name.value_or("");
    t.banded_rows = s.show_row_stripes == true;
    t.banded_cols = s.show_column_stripes == true;
    t.first_col = s.show_first_column == true;
    t.last_col = s.show_last_column == true;
  }
  t.filter_button = record.auto_filter.has_value();
  if (record.auto_filter)
    if (auto filter = read_autofilter(context, reader_element_from_xml(*record.auto_filter)))
      t.filter = std::move(filter->criteria);
  if (record.table_type == "xml") {
    t.table_type = "xml";
    t.connection_id = record.connection_id;
  }
  return t;
}

std::expected<void, XlsxReadError> read_sheet_tables(XlsxReadContext& context,
                                                     const vexil::xlsx::XlsxWorksheet& worksheet,
                                                     model::Sheet& sheet) {
  if (worksheet.elements.table_part_rids.empty() || !context.package) return {};
  auto tables = vexil::xlsx::xlsx_read_sheet_tables(*context.package, worksheet);
  if (!tables) return std::unexpected(std::move(tables.error()));
  const FilterReadContext filters{context.dxfs, &context.notices};
  for (const auto& [part, record] : *tables) {
    model::Table table = table_from_record(filters, record);
    table.id = context.table_id;
    if (context.table_id < std::numeric_limits<std::uint32_t>::max()) ++context.table_id;
    sheet.tables.push_back(std::move(table));
  }
  return {};
}

}  // namespace tabulorix::xlsx
