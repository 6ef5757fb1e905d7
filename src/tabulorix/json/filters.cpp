#include "tabulorix/json/filters.h"

#include <variant>

namespace j = base::json;
using tabulorix::model::FilterCriterion;

namespace {

constexpr std::string_view kFilterNames[] = {"Values",    "Custom",    "Top10", "AboveAverage",
                                             "FillColor", "FontColor", "Icon"};
constexpr j::EnumDesc kFilter{"FilterCriterion", kFilterNames};

// One variant's record, read into a whole criterion.
template <class T>
std::expected<FilterCriterion, j::JsonError> read_body(j::Reader& r) {
  T body{};
  if (auto s = j::Codec<T>::read(r, body); !s) return std::unexpected(std::move(s.error()));
  return FilterCriterion(std::move(body));
}

std::string_view content_kind(std::size_t index) {
  const auto kind = static_cast<FilterCriterion::Kind>(index);
  return kind == FilterCriterion::Kind::AboveAverage || kind == FilterCriterion::Kind::FillColor ||
                 kind == FilterCriterion::Kind::FontColor
             ? "newtype variant"
             : "struct variant";
}

}  // namespace

namespace tabulorix::json {

std::expected<FilterCriterion, j::JsonError> json_read_filter_criterion(j::Reader& r) {
  FilterCriterion out;
  if (auto s = j::Codec<FilterCriterion>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}
std::expected<FilterCriterion, j::JsonError> json_read_filter_criterion_values(j::Reader& r) {
  return read_body<FilterCriterion::Values>(r);
}
std::expected<FilterCriterion, j::JsonError> json_read_filter_criterion_custom(j::Reader& r) {
  return read_body<FilterCriterion::Custom>(r);
}
std::expected<FilterCriterion, j::JsonError> json_read_filter_criterion_top10(j::Reader& r) {
  return read_body<FilterCriterion::Top10>(r);
}
std::expected<FilterCriterion, j::JsonError> json_read_filter_criterion_icon(j::Reader& r) {
  return read_body<FilterCriterion::Icon>(r);
}
std::expected<std::optional<model::FilterCondition>, j::JsonError>
json_read_custom_condition_or_null(j::Reader& r) {
  std::optional<model::FilterCondition> out;
  if (auto s = j::Codec<std::optional<model::FilterCondition>>::read(r, out); !s)
    return std::unexpected(std::move(s.error()));
  return out;
}
std::optional<FilterCriterion::Kind> filter_criterion_kind_from_name(std::string_view name) {
  const int i = kFilter.find(name);
  if (i < 0) return std::nullopt;
  return static_cast<FilterCriterion::Kind>(i);
}
j::Status json_write_filter_criterion(j::Writer& w, const FilterCriterion& c) {
  return j::Codec<FilterCriterion>::write(w, c);
}
j::ValueResult filter_criterion_to_json_value(const FilterCriterion& c) {
  return j::Codec<FilterCriterion>::to_value(c);
}

}  // namespace tabulorix::json

namespace base::json {

Status Codec<FilterCriterion>::read(Reader& r, FilterCriterion& out) {
  using namespace tabulorix::json;
  auto head = read_variant_head(r, kFilter);
  if (!head) return std::unexpected(std::move(head.error()));
  if (!head->object_form) return std::unexpected(unit_variant_error(r, content_kind(head->index)));
  std::expected<FilterCriterion, JsonError> got;
  switch (static_cast<FilterCriterion::Kind>(head->index)) {
    case FilterCriterion::Kind::Values:
      got = json_read_filter_criterion_values(r);
      break;
    case FilterCriterion::Kind::Custom:
      got = json_read_filter_criterion_custom(r);
      break;
    case FilterCriterion::Kind::Top10:
      got = json_read_filter_criterion_top10(r);
      break;
    case FilterCriterion::Kind::AboveAverage: {
      FilterCriterion::AboveAverage body;
      if (auto s = Codec<bool>::read(r, body.above); !s) return s;
      got = FilterCriterion(body);
      break;
    }
    case FilterCriterion::Kind::FillColor: {
      FilterCriterion::FillColor body;
      if (auto s = Codec<tabulorix::model::Color>::read(r, body.color); !s) return s;
      got = FilterCriterion(body);
      break;
    }
    case FilterCriterion::Kind::FontColor: {
      FilterCriterion::FontColor body;
      if (auto s = Codec<tabulorix::model::Color>::read(r, body.color); !s) return s;
      got = FilterCriterion(body);
      break;
    }
    case FilterCriterion::Kind::Icon:
      got = json_read_filter_criterion_icon(r);
      break;
  }
  if (!got) return std::unexpected(std::move(got.error()));
  out = std::move(*got);
  return read_variant_end(r, *head);
}

namespace {

struct PayloadWriter {
  Writer& w;
  Status operator()(const FilterCriterion::AboveAverage& b) const {
    return Codec<bool>::write(w, b.above);
  }
  Status operator()(const FilterCriterion::FillColor& b) const {
    return Codec<tabulorix::model::Color>::write(w, b.color);
  }
  Status operator()(const FilterCriterion::FontColor& b) const {
    return Codec<tabulorix::model::Color>::write(w, b.color);
  }
  template <class T>
  Status operator()(const T& body) const {
    return Codec<T>::write(w, body);
  }
};

struct PayloadValue {
  ValueResult operator()(const FilterCriterion::AboveAverage& b) const { return Value(b.above); }
  ValueResult operator()(const FilterCriterion::FillColor& b) const {
    return Codec<tabulorix::model::Color>::to_value(b.color);
  }
  ValueResult operator()(const FilterCriterion::FontColor& b) const {
    return Codec<tabulorix::model::Color>::to_value(b.color);
  }
  template <class T>
  ValueResult operator()(const T& body) const {
    return Codec<T>::to_value(body);
  }
};

template <class T>
Status body_from_value(const Value& v, FilterCriterion& out) {
  T body{};
  if (auto s = Codec<T>::from_value(v, body); !s) return s;
  out = FilterCriterion(std::move(body));
  return {};
}

}  // namespace

Status Codec<FilterCriterion>::write(Writer& w, const FilterCriterion& c) {
  w.begin_object();
  w.key(kFilterNames[c.data.index()]);
  if (auto s = std::visit(PayloadWriter{w}, c.data); !s) return s;
  w.end_object();
  return {};
}

ValueResult Codec<FilterCriterion>::to_value(const FilterCriterion& c) {
  auto payload = std::visit(PayloadValue{}, c.data);
  if (!payload) return payload;
  Object obj;
  obj.set(std::string(kFilterNames[c.data.index()]), std::move(*payload));
  return Value(std::move(obj));
}

Status Codec<FilterCriterion>::from_value(const Value& v, FilterCriterion& out) {
  auto var = variant_from_value(v, kFilter);
  if (!var) return std::unexpected(std::move(var.error()));
  if (!var->payload) return fail(invalid_type_message("unit variant", content_kind(var->index)));
  const Value& p = *var->payload;
  switch (static_cast<FilterCriterion::Kind>(var->index)) {
    case FilterCriterion::Kind::Values:
      return body_from_value<FilterCriterion::Values>(p, out);
    case FilterCriterion::Kind::Custom:
      return body_from_value<FilterCriterion::Custom>(p, out);
    case FilterCriterion::Kind::Top10:
      return body_from_value<FilterCriterion::Top10>(p, out);
    case FilterCriterion::Kind::AboveAverage: {
      FilterCriterion::AboveAverage body;
      if (auto s = Codec<bool>::from_value(p, body.above); !s) return s;
      out = FilterCriterion(body);
      return {};
    }
    case FilterCriterion::Kind::FillColor: {
      FilterCriterion::FillColor body;
      if (auto s = Codec<tabulorix::model::Color>::from_value(p, body.color); !s) return s;
      out = FilterCriterion(body);
      return {};
    }
    case FilterCriterion::Kind::FontColor: {
      FilterCriterion::FontColor body;
      if (auto s = Codec<tabulorix::model::Color>::from_value(p, body.color); !s) return s;
      out = FilterCriterion(body);
      return {};
    }
    case FilterCriterion::Kind::Icon:
      return body_from_value<FilterCriterion::Icon>(p, out);
  }
  return {};
}

}  // namespace base::json
