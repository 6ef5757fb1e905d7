#include "tabulorix/json/charts.h"

namespace j = base::json;
using tabulorix::model::TrendlineKind;

namespace {

constexpr std::string_view kTrendNames[] = {"Linear",     "Exponential", "Logarithmic",
                                            "Polynomial", "Power",       "MovingAverage"};
constexpr j::EnumDesc kTrend{"TrendlineKind", kTrendNames};

TrendlineKind unit_trend(TrendlineKind::Kind k) {
  switch (k) {
    case TrendlineKind::Kind::Exponential:
      return TrendlineKind::Exponential{};
    case TrendlineKind::Kind::Logarithmic:
      return TrendlineKind::Logarithmic{};
    case TrendlineKind::Kind::Power:
      return TrendlineKind::Power{};
    default:
      return TrendlineKind::Linear{};
  }
}

}  // namespace

namespace base::json {

Status Codec<TrendlineKind>::read(Reader& r, TrendlineKind& out) {
  auto head = read_variant_head(r, kTrend);
  if (!head) return std::unexpected(std::move(head.error()));
  const auto k = static_cast<TrendlineKind::Kind>(head->index);
  if (k == TrendlineKind::Kind::Polynomial || k == TrendlineKind::Kind::MovingAverage) {
    if (!head->object_form) return std::unexpected(unit_variant_error(r, "newtype variant"));
    if (k == TrendlineKind::Kind::Polynomial) {
      TrendlineKind::Polynomial p;
      if (auto s = Codec<std::uint8_t>::read(r, p.order); !s) return s;
      out = p;
    } else {
      TrendlineKind::MovingAverage m;
      if (auto s = Codec<std::uint32_t>::read(r, m.period); !s) return s;
      out = m;
    }
  } else {
    if (head->object_form)
      if (auto s = read_unit_content(r); !s) return s;
    out = unit_trend(k);
  }
  return read_variant_end(r, *head);
}

Status Codec<TrendlineKind>::write(Writer& w, const TrendlineKind& k) {
  const std::string_view name = kTrendNames[static_cast<std::size_t>(k.kind())];
  if (const auto* p = k.get_if<TrendlineKind::Polynomial>()) {
    w.begin_object();
    w.key(name);
    w.u64(p->order);
    w.end_object();
  } else if (const auto* m = k.get_if<TrendlineKind::MovingAverage>()) {
    w.begin_object();
    w.key(name);
    w.u64(m->period);
    w.end_object();
  } else {
    w.string(name);
  }
  return {};
}

ValueResult Codec<TrendlineKind>::to_value(const TrendlineKind& k) {
  const std::string name(kTrendNames[static_cast<std::size_t>(k.kind())]);
  Object obj;
  if (const auto* p = k.get_if<TrendlineKind::Polynomial>())
    obj.set(name, Value::u64(p->order));
  else if (const auto* m = k.get_if<TrendlineKind::MovingAverage>())
    obj.set(name, Value::u64(m->period));
  else
    return Value(name);
  return Value(std::move(obj));
}

Status Codec<TrendlineKind>::from_value(const Value& v, TrendlineKind& out) {
  auto var = variant_from_value(v, kTrend);
  if (!var) return std::unexpected(std::move(var.error()));
  const auto k = static_cast<TrendlineKind::Kind>(var->index);
  if (k == TrendlineKind::Kind::Polynomial || k == TrendlineKind::Kind::MovingAverage) {
    if (!var->payload) return fail(invalid_type_message("unit variant", "newtype variant"));
    if (k == TrendlineKind::Kind::Polynomial) {
      TrendlineKind::Polynomial p;
      if (auto s = Codec<std::uint8_t>::from_value(*var->payload, p.order); !s) return s;
      out = p;
    } else {
      TrendlineKind::MovingAverage m;
      if (auto s = Codec<std::uint32_t>::from_value(*var->payload, m.period); !s) return s;
      out = m;
    }
    return {};
  }
  if (auto s = unit_payload_from_value(var->payload); !s) return s;
  out = unit_trend(k);
  return {};
}

}  // namespace base::json

namespace tabulorix::json {

namespace {

using j::read_one;

template <class E>
int index_of(std::string_view name) {
  return j::Codec<E>::desc().find(name);
}

}  // namespace

std::expected<model::Chart, j::JsonError> json_read_chart(j::Reader& r) {
  return read_one<model::Chart>(r);
}
std::expected<model::Series, j::JsonError> json_read_series(j::Reader& r) {
  return read_one<model::Series>(r);
}
std::expected<model::Trendline, j::JsonError> json_read_trendline(j::Reader& r) {
  return read_one<model::Trendline>(r);
}
std::expected<model::ChartDataTable, j::JsonError> json_read_chart_data_table(j::Reader& r) {
  return read_one<model::ChartDataTable>(r);
}
std::expected<TrendlineKind, j::JsonError> json_read_trendline_kind(j::Reader& r) {
  return read_one<TrendlineKind>(r);
}
std::expected<model::ChartKind, j::JsonError> json_read_chart_kind(j::Reader& r) {
  return read_one<model::ChartKind>(r);
}
std::expected<model::LegendPosition, j::JsonError> json_read_legend_position(j::Reader& r) {
  return read_one<model::LegendPosition>(r);
}
std::expected<model::QuartileMethod, j::JsonError> json_read_quartile_method(j::Reader& r) {
  return read_one<model::QuartileMethod>(r);
}
std::expected<model::LineDash, j::JsonError> json_read_line_dash(j::Reader& r) {
  return read_one<model::LineDash>(r);
}
std::expected<std::vector<model::Chart>, j::JsonError> json_read_chart_list(j::Reader& r) {
  return read_one<std::vector<model::Chart>>(r);
}
std::expected<std::vector<model::Series>, j::JsonError> json_read_series_list(j::Reader& r) {
  return read_one<std::vector<model::Series>>(r);
}
std::expected<std::vector<model::Trendline>, j::JsonError> json_read_trendline_list(j::Reader& r) {
  return read_one<std::vector<model::Trendline>>(r);
}
int chart_kind_from_name(std::string_view name) { return index_of<model::ChartKind>(name); }
int legend_position_from_name(std::string_view name) {
  return index_of<model::LegendPosition>(name);
}
int trendline_kind_from_name(std::string_view name) { return kTrend.find(name); }
int line_dash_from_name(std::string_view name) { return index_of<model::LineDash>(name); }

j::Status json_write_chart(j::Writer& w, const model::Chart& c) {
  return j::Codec<model::Chart>::write(w, c);
}
j::Status json_write_series(j::Writer& w, const model::Series& s) {
  return j::Codec<model::Series>::write(w, s);
}
j::Status json_write_trendline(j::Writer& w, const model::Trendline& t) {
  return j::Codec<model::Trendline>::write(w, t);
}
j::Status json_write_chart_data_table(j::Writer& w, const model::ChartDataTable& d) {
  return j::Codec<model::ChartDataTable>::write(w, d);
}
j::Status json_write_trendline_kind(j::Writer& w, const TrendlineKind& k) {
  return j::Codec<TrendlineKind>::write(w, k);
}
j::Status json_write_chart_kind(j::Writer& w, model::ChartKind k) {
  return j::Codec<model::ChartKind>::write(w, k);
}
j::Status json_write_legend_position(j::Writer& w, model::LegendPosition p) {
  return j::Codec<model::LegendPosition>::write(w, p);
}
j::Status json_write_line_dash(j::Writer& w, model::LineDash d) {
  return j::Codec<model::LineDash>::write(w, d);
}

j::ValueResult chart_to_json_value(const model::Chart& c) { return j::to_json_value(c); }
j::ValueResult series_to_json_value(const model::Series& s) { return j::to_json_value(s); }
j::ValueResult trendline_to_json_value(const model::Trendline& t) { return j::to_json_value(t); }
j::ValueResult chart_data_table_to_json_value(const model::ChartDataTable& d) {
  return j::to_json_value(d);
}
j::ValueResult trendline_kind_to_json_value(const TrendlineKind& k) { return j::to_json_value(k); }
j::ValueResult chart_kind_to_json_value(model::ChartKind k) { return j::to_json_value(k); }
j::ValueResult legend_position_to_json_value(model::LegendPosition p) {
  return j::to_json_value(p);
}
j::ValueResult line_dash_to_json_value(model::LineDash d) { return j::to_json_value(d); }

}  // namespace tabulorix::json
