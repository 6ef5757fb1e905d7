#pragma once
// The JSON forms of a filter criterion (one column of an AutoFilter or of a table's filter): always
// a single-key object naming the variant: {"Values": {values, blanks}}, {"Custom": {a, b, and}},
// {"Top10": {bottom, percent, count}}, {"AboveAverage": bool}, {"FillColor": colour},
// {"FontColor": colour}, {"Icon": {set, id}}. The records also read in their array form, where
// every key has its place (`b` and `id` may be null but not missing).

#include <expected>
#include <optional>
#include <string_view>

#include "base/json/record.h"
#include "tabulorix/json/color.h"
#include "tabulorix/model/records/tables.h"

namespace tabulorix::model::detail {

inline const auto& json_record(base::json::RecordTag<FilterValues>) {
  namespace j = base::json;
  static const auto desc = j::record<FilterValues>("variant FilterCriterion::Values",
                                                   j::required("values", &FilterValues::values),
                                                   j::required("blanks", &FilterValues::blanks));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<FilterCustom>) {
  namespace j = base::json;
  static const auto desc = j::record<FilterCustom>(
      "variant FilterCriterion::Custom", j::required("a", &FilterCustom::a),
      j::optional("b", &FilterCustom::b), j::required("and", &FilterCustom::and_));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<FilterTop10>) {
  namespace j = base::json;
  static const auto desc = j::record<FilterTop10>(
      "variant FilterCriterion::Top10", j::required("bottom", &FilterTop10::bottom),
      j::required("percent", &FilterTop10::percent), j::required("count", &FilterTop10::count));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<FilterIcon>) {
  namespace j = base::json;
  static const auto desc =
      j::record<FilterIcon>("variant FilterCriterion::Icon", j::required("set", &FilterIcon::set),
                            j::optional("id", &FilterIcon::id));
  return desc;
}

}  // namespace tabulorix::model::detail

template <>
struct base::json::Codec<tabulorix::model::FilterCriterion> {
  static std::string_view expecting() { return "enum FilterCriterion"; }
  static Status read(Reader& r, tabulorix::model::FilterCriterion& out);
  static Status write(Writer& w, const tabulorix::model::FilterCriterion& c);
  static ValueResult to_value(const tabulorix::model::FilterCriterion& c);
  static Status from_value(const Value& v, tabulorix::model::FilterCriterion& out);
};

namespace tabulorix::json {

std::expected<model::FilterCriterion, base::json::JsonError> json_read_filter_criterion(
    base::json::Reader& r);
// The record of one variant once its name has been read; each gives the whole criterion.
std::expected<model::FilterCriterion, base::json::JsonError> json_read_filter_criterion_values(
    base::json::Reader& r);
std::expected<model::FilterCriterion, base::json::JsonError> json_read_filter_criterion_custom(
    base::json::Reader& r);
std::expected<model::FilterCriterion, base::json::JsonError> json_read_filter_criterion_top10(
    base::json::Reader& r);
std::expected<model::FilterCriterion, base::json::JsonError> json_read_filter_criterion_icon(
    base::json::Reader& r);
// The "b" of a "Custom" criterion: null gives none, anything else is read as a condition.
std::expected<std::optional<model::FilterCondition>, base::json::JsonError>
json_read_custom_condition_or_null(base::json::Reader& r);
// Exact, case-sensitive; none for any other name.
std::optional<model::FilterCriterion::Kind> filter_criterion_kind_from_name(std::string_view name);
base::json::Status json_write_filter_criterion(base::json::Writer& w,
                                               const model::FilterCriterion& c);
base::json::ValueResult filter_criterion_to_json_value(const model::FilterCriterion& c);

}  // namespace tabulorix::json
