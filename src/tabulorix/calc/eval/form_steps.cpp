#include "tabulorix/calc/eval/form_steps.h"

#include "base/unicode.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/functions/args.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

std::expected<double, ErrorKind> eval_number_argument(EvalContext& ctx, SpecialArgs args,
                                                      std::size_t index, double fallback) {
  if (index >= args.size() || args[index]->is<formula::MissingNode>()) return fallback;
  Value v;
  eval_to_value(v, ctx, *args[index]);
  const Value& s = functions::scalar_of(v);
  switch (s.kind()) {
    case core::ValueKind::Number:
      return s.as_number();
    case core::ValueKind::Bool:
      return s.as_bool() ? 1.0 : 0.0;
    case core::ValueKind::Error:
      return std::unexpected(s.as_error());
    case core::ValueKind::Text:
      return functions::text_to_number_1900(s.as_text());
    default:
      return 0.0;
  }
}

void iferror_value(EvalResult& out, EvalContext& ctx, EvalResult first, SpecialArgs args,
                   bool only_na) {
  auto acts_on = [only_na](const Value& v) {
    return v.is_error() && (!only_na || v.as_error() == ErrorKind::NA);
  };
  Value v;
  eval_result_to_value(v, ctx, std::move(first));
  if (v.is_error()) {
    if (!acts_on(v)) {
      out = std::move(v);
      return;
    }
    if (args.size() > 1)
      eval_expr(out, ctx, *args[1]);
    else
      out = Value();
    return;
  }
  if (v.is_array()) {
    const core::Array& a = v.as_array();
    bool any = false;
    for (const Value& e : a.data) any = any || acts_on(e);
    if (!any) {
      out = std::move(v);
      return;
    }
    Value fallback;
    if (args.size() > 1) eval_to_value(fallback, ctx, *args[1]);
    // An array never nests inside an array: a fallback array stands in by its first element.
    fallback = core::value_to_scalar(fallback);
    std::vector<Value> data;
    data.reserve(a.data.size());
    for (const Value& e : a.data) data.push_back(acts_on(e) ? fallback : e);
    out = Value::array(core::Array{a.rows, a.cols, std::move(data)});
    return;
  }
  out = std::move(v);
}

bool text_equals_caseless(std::optional<std::string_view> text, std::string_view other) {
  if (!text) return false;
  return base::to_lower(*text) == base::to_lower(other);
}

}  // namespace tabulorix::calc
