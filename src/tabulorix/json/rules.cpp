#include "tabulorix/json/rules.h"

#include <utility>
#include <variant>

#include "tabulorix/json/elements.h"

namespace j = base::json;
using tabulorix::model::CfRule;
using tabulorix::model::CfValueKind;

namespace {

constexpr std::string_view kCfRuleNames[] = {
    "CellIs", "Expression",   "ContainsText", "NotContainsText", "BeginsWith", "EndsWith",
    "Blanks", "NoBlanks",     "Errors",       "NoErrors",        "Duplicate",  "Unique",
    "Top10",  "AboveAverage", "TimePeriod",   "ColorScale",      "DataBar",    "IconSet"};
constexpr j::EnumDesc kCfRule{"CfRule", kCfRuleNames};
static_assert(std::size(kCfRuleNames) == std::variant_size_v<decltype(CfRule::data)>);

constexpr std::string_view kCfValueKindNames[] = {"Min",     "Max",        "Number",
                                                  "Percent", "Percentile", "Formula"};
constexpr j::EnumDesc kCfValueKind{"CfValueKind", kCfValueKindNames};
static_assert(std::size(kCfValueKindNames) == std::variant_size_v<decltype(CfValueKind::data)>);

using RuleData = decltype(CfRule::data);

// Reads the fields of variant I into the rule.
template <std::size_t I>
j::Status read_rule_body(j::Reader& r, CfRule& out) {
  std::variant_alternative_t<I, RuleData> body{};
  if (auto s = j::Codec<decltype(body)>::read(r, body); !s) return s;
  out = CfRule(std::move(body));
  return {};
}

template <std::size_t I>
j::Status rule_body_from_value(const j::Value& v, CfRule& out) {
  std::variant_alternative_t<I, RuleData> body{};
  if (auto s = j::Codec<decltype(body)>::from_value(v, body); !s) return s;
  out = CfRule(std::move(body));
  return {};
}

template <std::size_t... I>
j::Status read_rule_at(j::Reader& r, std::size_t index, CfRule& out, std::index_sequence<I...>) {
  j::Status s{};
  (void)((index == I ? (s = read_rule_body<I>(r, out), true) : false) || ...);
  return s;
}

template <std::size_t... I>
j::Status rule_from_value_at(const j::Value& v, std::size_t index, CfRule& out,
                             std::index_sequence<I...>) {
  j::Status s{};
  (void)((index == I ? (s = rule_body_from_value<I>(v, out), true) : false) || ...);
  return s;
}

constexpr auto kRuleIndexes = std::make_index_sequence<std::variant_size_v<RuleData>>{};

// The number of a Number, Percent or Percentile kind; null for the others.
template <class K>
auto* number_of(K& k) {
  if (auto* n = std::get_if<CfValueKind::Number>(&k.data)) return &n->value;
  if (auto* p = std::get_if<CfValueKind::Percent>(&k.data)) return &p->value;
  if (auto* p = std::get_if<CfValueKind::Percentile>(&k.data)) return &p->value;
  return static_cast<decltype(&std::get_if<CfValueKind::Number>(&k.data)->value)>(nullptr);
}

// A kind of the given index with its content left at zero.
CfValueKind value_kind_at(std::size_t index) {
  switch (static_cast<CfValueKind::Kind>(index)) {
    case CfValueKind::Kind::Min:
      return CfValueKind::Min{};
    case CfValueKind::Kind::Max:
      return CfValueKind::Max{};
    case CfValueKind::Kind::Number:
      return CfValueKind::Number{};
    case CfValueKind::Kind::Percent:
      return CfValueKind::Percent{};
    case CfValueKind::Kind::Percentile:
      return CfValueKind::Percentile{};
    case CfValueKind::Kind::Formula:
      return CfValueKind::Formula{};
  }
  return CfValueKind::Min{};
}

using j::read_one;

}  // namespace

namespace base::json {

Status Codec<CfValueKind>::read(Reader& r, CfValueKind& out) {
  auto head = read_variant_head(r, kCfValueKind);
  if (!head) return std::unexpected(std::move(head.error()));
  CfValueKind k = value_kind_at(head->index);
  if (k.kind() == CfValueKind::Kind::Min || k.kind() == CfValueKind::Kind::Max) {
    if (head->object_form)
      if (auto s = read_unit_content(r); !s) return s;
  } else {
    if (!head->object_form) return std::unexpected(unit_variant_error(r, "newtype variant"));
    if (double* n = number_of(k)) {
      if (auto s = Codec<double>::read(r, *n); !s) return s;
    } else {
      auto& f = std::get<CfValueKind::Formula>(k.data);
      if (auto s = Codec<std::string>::read(r, f.formula); !s) return s;
    }
  }
  if (auto s = read_variant_end(r, *head); !s) return s;
  out = std::move(k);
  return {};
}

Status Codec<CfValueKind>::write(Writer& w, const CfValueKind& k) {
  const auto name = kCfValueKindNames[k.data.index()];
  if (k.kind() == CfValueKind::Kind::Min || k.kind() == CfValueKind::Kind::Max) {
    w.string(name);
    return {};
  }
  w.begin_object();
  w.key(name);
  if (const auto* f = std::get_if<CfValueKind::Formula>(&k.data))
    w.string(f->formula);
  else
    w.f64(*number_of(k));
  w.end_object();
  return {};
}

ValueResult Codec<CfValueKind>::to_value(const CfValueKind& k) {
  const auto name = kCfValueKindNames[k.data.index()];
  if (k.kind() == CfValueKind::Kind::Min || k.kind() == CfValueKind::Kind::Max) return Value(name);
  Object obj;
  if (const auto* f = std::get_if<CfValueKind::Formula>(&k.data))
    obj.set(std::string(name), Value(f->formula));
  else
    obj.set(std::string(name), Value::f64(*number_of(k)));
  return Value(std::move(obj));
}

Status Codec<CfValueKind>::from_value(const Value& v, CfValueKind& out) {
  auto var = variant_from_value(v, kCfValueKind);
  if (!var) return std::unexpected(std::move(var.error()));
  CfValueKind k = value_kind_at(var->index);
  if (k.kind() == CfValueKind::Kind::Min || k.kind() == CfValueKind::Kind::Max) {
    if (auto s = unit_payload_from_value(var->payload); !s) return s;
  } else {
    if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
    if (double* n = number_of(k)) {
      if (auto s = Codec<double>::from_value(*var->payload, *n); !s) return s;
    } else {
      auto& f = std::get<CfValueKind::Formula>(k.data);
      if (auto s = Codec<std::string>::from_value(*var->payload, f.formula); !s) return s;
    }
  }
  out = std::move(k);
  return {};
}

Status Codec<CfRule>::read(Reader& r, CfRule& out) {
  auto head = read_variant_head(r, kCfRule);
  if (!head) return std::unexpected(std::move(head.error()));
  // Every rule carries fields, so a bare name is never a whole rule.
  if (!head->object_form) return std::unexpected(unit_variant_error(r, "struct variant"));
  CfRule rule;
  if (auto s = read_rule_at(r, head->index, rule, kRuleIndexes); !s) return s;
  if (auto s = read_variant_end(r, *head); !s) return s;
  out = std::move(rule);
  return {};
}

Status Codec<CfRule>::write(Writer& w, const CfRule& rule) {
  w.begin_object();
  w.key(kCfRuleNames[rule.data.index()]);
  auto s = std::visit(
      [&](const auto& body) { return Codec<std::decay_t<decltype(body)>>::write(w, body); },
      rule.data);
  if (!s) return s;
  w.end_object();
  return {};
}

ValueResult Codec<CfRule>::to_value(const CfRule& rule) {
  auto payload = std::visit(
      [](const auto& body) { return Codec<std::decay_t<decltype(body)>>::to_value(body); },
      rule.data);
  if (!payload) return payload;
  Object obj;
  obj.set(std::string(kCfRuleNames[rule.data.index()]), std::move(*payload));
  return Value(std::move(obj));
}

Status Codec<CfRule>::from_value(const Value& v, CfRule& out) {
  auto var = variant_from_value(v, kCfRule);
  if (!var) return std::unexpected(std::move(var.error()));
  if (!var->payload) return fail(invalid_type_message("unit variant", "struct variant"));
  CfRule rule;
  if (auto s = rule_from_value_at(*var->payload, var->index, rule, kRuleIndexes); !s) return s;
  out = std::move(rule);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

std::expected<model::CondFormat, j::JsonError> json_read_cond_format(j::Reader& r) {
  return read_one<model::CondFormat>(r);
}
std::expected<CfRule, j::JsonError> json_read_cf_rule(j::Reader& r) { return read_one<CfRule>(r); }
std::expected<CfValueKind, j::JsonError> json_read_cf_value_kind(j::Reader& r) {
  return read_one<CfValueKind>(r);
}
std::expected<model::Validation, j::JsonError> json_read_validation(j::Reader& r) {
  return read_one<model::Validation>(r);
}
std::expected<model::CompareOp, j::JsonError> json_read_compare_op(j::Reader& r) {
  return read_one<model::CompareOp>(r);
}
std::expected<model::ValidationKind, j::JsonError> json_read_validation_kind(j::Reader& r) {
  return read_one<model::ValidationKind>(r);
}
std::expected<model::ErrorStyle, j::JsonError> json_read_validation_error_style(j::Reader& r) {
  return read_one<model::ErrorStyle>(r);
}
std::expected<std::vector<model::CondFormat>, j::JsonError> json_read_cond_format_list(
    j::Reader& r) {
  return json_read_list<model::CondFormat>(r);
}
std::expected<std::vector<model::Validation>, j::JsonError> json_read_validation_list(
    j::Reader& r) {
  return json_read_list<model::Validation>(r);
}
std::expected<std::vector<CfValueKind>, j::JsonError> json_read_cf_value_kind_list(j::Reader& r) {
  return json_read_list<CfValueKind>(r);
}

std::optional<CfRule::Kind> cf_rule_kind_from_name(std::string_view name) {
  const int i = kCfRule.find(name);
  if (i < 0) return std::nullopt;
  return static_cast<CfRule::Kind>(i);
}
std::optional<CfValueKind::Kind> cf_value_kind_from_name(std::string_view name) {
  const int i = kCfValueKind.find(name);
  if (i < 0) return std::nullopt;
  return static_cast<CfValueKind::Kind>(i);
}
std::optional<model::CompareOp> compare_op_from_name(std::string_view name) {
  const int i = j::Codec<model::CompareOp>::desc().find(name);
  if (i < 0) return std::nullopt;
  return static_cast<model::CompareOp>(i);
}
std::optional<model::ValidationKind> validation_kind_from_name(std::string_view name) {
  const int i = j::Codec<model::ValidationKind>::desc().find(name);
  if (i < 0) return std::nullopt;
  return static_cast<model::ValidationKind>(i);
}
std::optional<std::size_t> validation_field_from_name(std::string_view name) {
  const int i = json_record(j::RecordTag<model::Validation>{}).find(name);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

j::Status json_write_cond_format(j::Writer& w, const model::CondFormat& cf) {
  return j::Codec<model::CondFormat>::write(w, cf);
}
j::Status json_write_cf_rule(j::Writer& w, const CfRule& rule) {
  return j::Codec<CfRule>::write(w, rule);
}
j::Status json_write_cf_value_kind(j::Writer& w, const CfValueKind& k) {
  return j::Codec<CfValueKind>::write(w, k);
}
j::Status json_write_validation(j::Writer& w, const model::Validation& v) {
  return j::Codec<model::Validation>::write(w, v);
}
j::Status json_write_compare_op(j::Writer& w, model::CompareOp op) {
  return j::Codec<model::CompareOp>::write(w, op);
}
j::Status json_write_validation_kind(j::Writer& w, model::ValidationKind kind) {
  return j::Codec<model::ValidationKind>::write(w, kind);
}
j::Status json_write_error_style(j::Writer& w, model::ErrorStyle style) {
  return j::Codec<model::ErrorStyle>::write(w, style);
}

j::ValueResult cond_format_to_json_value(const model::CondFormat& cf) {
  return j::to_json_value(cf);
}
j::ValueResult cf_rule_to_json_value(const CfRule& rule) { return j::to_json_value(rule); }
j::ValueResult cf_value_kind_to_json_value(const CfValueKind& k) { return j::to_json_value(k); }
j::ValueResult compare_op_to_json_value(model::CompareOp op) { return j::to_json_value(op); }
j::ValueResult validation_to_json_value(const model::Validation& v) { return j::to_json_value(v); }
j::ValueResult validation_kind_to_json_value(model::ValidationKind kind) {
  return j::to_json_value(kind);
}
j::ValueResult error_style_to_json_value(model::ErrorStyle style) {
  return j::to_json_value(style);
}

}  // namespace tabulorix::json
