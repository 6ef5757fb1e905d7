#include "tabulorix/engine/commands/readout/cell_json.h"

#include <cmath>

namespace tabulorix::engine {

using base::json::Array;
using base::json::Object;
using base::json::Value;

Value finite_number_json(double x) { return std::isfinite(x) ? Value::f64(x) : Value(); }

Value value_to_json(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::Empty:
      return Value();
    case core::ValueKind::Number:
      return finite_number_json(v.as_number());
    case core::ValueKind::Text:
      return Value(v.as_text());
    case core::ValueKind::Bool:
      return Value(v.as_number() != 0);
    case core::ValueKind::Error: {
      Object o;
      o.set("error", Value(core::error_literal(v.as_error())));
      return Value(std::move(o));
    }
    case core::ValueKind::Array: {
      const core::Array& a = v.as_array();
      Array rows;
      rows.reserve(a.rows);
      for (std::size_t r = 0; r < a.rows; ++r) {
        Array row;
        row.reserve(a.cols);
        for (std::size_t c = 0; c < a.cols; ++c) {
          const core::Value* e = a.at(r, c);
          row.push_back(e ? value_to_json(*e) : Value());
        }
        rows.push_back(Value(std::move(row)));
      }
      return Value(std::move(rows));
    }
  }
  return Value();
}

Value cell_picture_json(const model::CellPicture& p) {
  Object o;
  o.set("alt", Value(p.alt));
  o.set("bytes", Value::u64(p.data.size()));
  o.set("mime", Value(p.mime));
  return Value(std::move(o));
}

Value python_code_json(const model::PyCode& py) {
  Object o;
  o.set("code", Value(py.code));
  o.set("output", Value(py.object ? "object" : "value"));
  o.set("preview", py.output ? Value(py.output->preview) : Value());
  o.set("stale", Value(py.stale));
  o.set("typeName", py.output ? Value(py.output->typeName) : Value());
  return Value(std::move(o));
}

base::json::ValueResult stats_to_json_value(const display::SelectionStats& st) {
  namespace j = base::json;
  j::Object obj;
  obj.set("count", j::Value::u64(st.count));
  obj.set("numeric", j::Value::u64(st.numeric));
  auto number = [](double x) {
    auto v = j::Codec<double>::to_value(x);
    return v ? std::move(*v) : j::Value();
  };
  obj.set("sum", number(st.sum));
  obj.set("min", number(st.min));
  obj.set("max", number(st.max));
  obj.set("average",
          st.numeric == 0 ? j::Value() : number(st.sum / static_cast<double>(st.numeric)));
  return j::Value(std::move(obj));
}

}  // namespace tabulorix::engine
