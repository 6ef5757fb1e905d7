#pragma once
// The JSON forms of conditional formats and data validations: `CondFormat` {ranges, rule,
// priority, stop_if_true}; `CfRule`, always a one-key object naming one of eighteen struct
// variants ({"Top10": {bottom, percent, rank, style}}; "b" of "CellIs" written as null when none);
// `CfValueKind`, "Min"/"Max" as names and the others as {"Number": 10} or {"Formula": "A1"};
// colour-scale stops as [kind, colour]; `Validation` (14 keys, "f2" written as null when none).

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/enum_names.h"
#include "tabulorix/json/records.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/model/records/cond_format.h"

namespace tabulorix::model::detail {

inline const auto& json_record(base::json::RecordTag<CfCellIs>) {
  namespace j = base::json;
  static const auto desc = j::record<CfCellIs>(
      "variant CfRule::CellIs", j::required("op", &CfCellIs::op), j::required("a", &CfCellIs::a),
      j::optional("b", &CfCellIs::b), j::required("style", &CfCellIs::style));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfExpression>) {
  namespace j = base::json;
  static const auto desc = j::record<CfExpression>("variant CfRule::Expression",
                                                   j::required("formula", &CfExpression::formula),
                                                   j::required("style", &CfExpression::style));
  return desc;
}

inline constexpr std::string_view kCfTextRuleNames[] = {
    "variant CfRule::ContainsText", "variant CfRule::NotContainsText", "variant CfRule::BeginsWith",
    "variant CfRule::EndsWith"};

template <int Tag>
const auto& json_record(base::json::RecordTag<CfTextRule<Tag>>) {
  namespace j = base::json;
  using T = CfTextRule<Tag>;
  static const auto desc = j::record<T>(kCfTextRuleNames[Tag], j::required("text", &T::text),
                                        j::required("style", &T::style));
  return desc;
}

inline constexpr std::string_view kCfStyleRuleNames[] = {
    "variant CfRule::Blanks",   "variant CfRule::NoBlanks",  "variant CfRule::Errors",
    "variant CfRule::NoErrors", "variant CfRule::Duplicate", "variant CfRule::Unique"};

template <int Tag>
const auto& json_record(base::json::RecordTag<CfStyleRule<Tag>>) {
  namespace j = base::json;
  using T = CfStyleRule<Tag>;
  static const auto desc = j::record<T>(kCfStyleRuleNames[Tag], j::required("style", &T::style));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfTop10>) {
  namespace j = base::json;
  static const auto desc = j::record<CfTop10>(
      "variant CfRule::Top10", j::required("bottom", &CfTop10::bottom),
      j::required("percent", &CfTop10::percent), j::required("rank", &CfTop10::rank),
      j::required("style", &CfTop10::style));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfAboveAverage>) {
  namespace j = base::json;
  using T = CfAboveAverage;
  static const auto desc =
      j::record<T>("variant CfRule::AboveAverage", j::required("below", &T::below),
                   j::required("equal", &T::equal), j::required("std_dev", &T::std_dev),
                   j::required("style", &T::style));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfTimePeriod>) {
  namespace j = base::json;
  static const auto desc = j::record<CfTimePeriod>("variant CfRule::TimePeriod",
                                                   j::required("period", &CfTimePeriod::period),
                                                   j::required("style", &CfTimePeriod::style));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfColorScale>) {
  namespace j = base::json;
  static const auto desc = j::record<CfColorScale>("variant CfRule::ColorScale",
                                                   j::required("stops", &CfColorScale::stops));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfDataBar>) {
  namespace j = base::json;
  using T = CfDataBar;
  static const auto desc = j::record<T>(
      "variant CfRule::DataBar", j::required("min", &T::min), j::required("max", &T::max),
      j::required("color", &T::color), j::required("gradient", &T::gradient),
      j::required("show_value", &T::show_value));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<CfIconSet>) {
  namespace j = base::json;
  using T = CfIconSet;
  static const auto desc =
      j::record<T>("variant CfRule::IconSet", j::required("set", &T::set),
                   j::required("thresholds", &T::thresholds), j::required("reverse", &T::reverse),
                   j::required("show_value", &T::show_value));
  return desc;
}

}  // namespace tabulorix::model::detail

template <>
struct base::json::Codec<tabulorix::model::CfValueKind> {
  static std::string_view expecting() { return "enum CfValueKind"; }
  static Status read(Reader& r, tabulorix::model::CfValueKind& out);
  static Status write(Writer& w, const tabulorix::model::CfValueKind& k);
  static ValueResult to_value(const tabulorix::model::CfValueKind& k);
  static Status from_value(const Value& v, tabulorix::model::CfValueKind& out);
};

template <>
struct base::json::Codec<tabulorix::model::CfRule> {
  static std::string_view expecting() { return "enum CfRule"; }
  static Status read(Reader& r, tabulorix::model::CfRule& out);
  static Status write(Writer& w, const tabulorix::model::CfRule& rule);
  static ValueResult to_value(const tabulorix::model::CfRule& rule);
  static Status from_value(const Value& v, tabulorix::model::CfRule& out);
};

namespace tabulorix::model {

inline const auto& json_record(base::json::RecordTag<CondFormat>) {
  namespace j = base::json;
  static const auto desc = j::record<CondFormat>(
      "CondFormat", j::required("ranges", &CondFormat::ranges),
      j::required("rule", &CondFormat::rule), j::required("priority", &CondFormat::priority),
      j::required("stop_if_true", &CondFormat::stop_if_true));
  return desc;
}

inline const auto& json_record(base::json::RecordTag<Validation>) {
  namespace j = base::json;
  using V = Validation;
  static const auto desc = j::record<V>(
      "Validation", j::required("ranges", &V::ranges), j::required("kind", &V::kind),
      j::required("op", &V::op), j::required("f1", &V::f1), j::optional("f2", &V::f2),
      j::required("allow_blank", &V::allow_blank),
      j::required("in_cell_dropdown", &V::in_cell_dropdown),
      j::required("input_title", &V::input_title), j::required("input_message", &V::input_message),
      j::required("show_input", &V::show_input), j::required("error_title", &V::error_title),
      j::required("error_message", &V::error_message), j::required("error_style", &V::error_style),
      j::required("show_error", &V::show_error));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

// ---- Readers of the text at the reader's position ----

std::expected<model::CondFormat, base::json::JsonError> json_read_cond_format(
    base::json::Reader& r);
std::expected<model::CfRule, base::json::JsonError> json_read_cf_rule(base::json::Reader& r);
std::expected<model::CfValueKind, base::json::JsonError> json_read_cf_value_kind(
    base::json::Reader& r);
std::expected<model::Validation, base::json::JsonError> json_read_validation(base::json::Reader& r);
std::expected<model::CompareOp, base::json::JsonError> json_read_compare_op(base::json::Reader& r);
std::expected<model::ValidationKind, base::json::JsonError> json_read_validation_kind(
    base::json::Reader& r);
std::expected<model::ErrorStyle, base::json::JsonError> json_read_validation_error_style(
    base::json::Reader& r);
// All or nothing: the first failing element fails the list.
std::expected<std::vector<model::CondFormat>, base::json::JsonError> json_read_cond_format_list(
    base::json::Reader& r);
std::expected<std::vector<model::Validation>, base::json::JsonError> json_read_validation_list(
    base::json::Reader& r);
std::expected<std::vector<model::CfValueKind>, base::json::JsonError> json_read_cf_value_kind_list(
    base::json::Reader& r);

// Exact, case-sensitive; none for any other name.
std::optional<model::CfRule::Kind> cf_rule_kind_from_name(std::string_view name);
std::optional<model::CfValueKind::Kind> cf_value_kind_from_name(std::string_view name);
std::optional<model::CompareOp> compare_op_from_name(std::string_view name);
std::optional<model::ValidationKind> validation_kind_from_name(std::string_view name);
// Position of the key among the record's keys in declaration order.
std::optional<std::size_t> validation_field_from_name(std::string_view name);

// ---- Writers ----

base::json::Status json_write_cond_format(base::json::Writer& w, const model::CondFormat& cf);
base::json::Status json_write_cf_rule(base::json::Writer& w, const model::CfRule& rule);
base::json::Status json_write_cf_value_kind(base::json::Writer& w, const model::CfValueKind& k);
base::json::Status json_write_validation(base::json::Writer& w, const model::Validation& v);
base::json::Status json_write_compare_op(base::json::Writer& w, model::CompareOp op);
base::json::Status json_write_validation_kind(base::json::Writer& w, model::ValidationKind kind);
base::json::Status json_write_error_style(base::json::Writer& w, model::ErrorStyle style);

// ---- Value forms ----

base::json::ValueResult cond_format_to_json_value(const model::CondFormat& cf);
base::json::ValueResult cf_rule_to_json_value(const model::CfRule& rule);
base::json::ValueResult cf_value_kind_to_json_value(const model::CfValueKind& k);
base::json::ValueResult compare_op_to_json_value(model::CompareOp op);
base::json::ValueResult validation_to_json_value(const model::Validation& v);
base::json::ValueResult validation_kind_to_json_value(model::ValidationKind kind);
base::json::ValueResult error_style_to_json_value(model::ErrorStyle style);

}  // namespace tabulorix::json
