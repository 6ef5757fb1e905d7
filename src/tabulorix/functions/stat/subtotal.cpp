// The arithmetic of SUBTOTAL and AGGREGATE: one number or error from a function number and the
// values the evaluator collected. Text and logicals are never converted; any error is the result.
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/stat/list_routines.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

struct Collected {
  std::vector<double> numbers;
  double non_empty = 0;
};

// Appends one value (an array element by element); an error ends the scan.
std::optional<ErrorKind> collect(const Value& v, Collected& into) {
  switch (v.kind()) {
    case ValueKind::Empty:
      return std::nullopt;
    case ValueKind::Number:
      into.numbers.push_back(v.as_number());
      into.non_empty += 1;
      return std::nullopt;
    case ValueKind::Error:
      return v.as_error();
    case ValueKind::Array:
      for (const Value& e : v.as_array().data) {
        if (e.is_array()) {
          into.non_empty += 1;  // a nested array is counted, never read
          continue;
        }
        if (auto err = collect(e, into)) return err;
      }
      return std::nullopt;
    default:
      into.non_empty += 1;
      return std::nullopt;
  }
}

std::expected<double, ErrorKind> subtotal_core(std::uint32_t function_number,
                                               std::span<const Value> values, const Value* k) {
  if (function_number >= 101 && function_number <= 111) function_number -= 100;
  Collected c;
  for (const Value& v : values)
    if (auto err = collect(v, c)) return fail(*err);
  double kv = 0;
  if (function_number >= 14 && function_number <= 19) {
    if (k == nullptr) return fail(ErrorKind::Value);
    const Value& s = scalar_of(*k);
    switch (s.kind()) {
      case ValueKind::Number:
        kv = s.as_number();
        break;
      case ValueKind::Text: {
        auto parsed = text_to_number_1900(s.as_text());
        if (!parsed) return fail(parsed.error());
        kv = *parsed;
        break;
      }
      case ValueKind::Bool:
        kv = s.as_bool() ? 1 : 0;
        break;
      case ValueKind::Error:
        return fail(s.as_error());
      default:
        kv = 0;
        break;
    }
  }
  auto& xs = c.numbers;
  const double n = static_cast<double>(xs.size());
  switch (function_number) {
    case 1:
      if (xs.empty()) return fail(ErrorKind::Div0);
      return plain_sum(xs) / n;
    case 2:
      return n;
    case 3:
      return c.non_empty;
    case 4:
      return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    case 5:
      return xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
    case 6: {
      if (xs.empty()) return 0.0;
      double p = 1;
      for (double x : xs) p *= x;
      return p;
    }
    case 7: {
      auto v = sample_variance(xs);
      if (!v) return v;
      return std::sqrt(*v);
    }
    case 8:
      if (xs.empty()) return fail(ErrorKind::Div0);
      return std::sqrt(squared_deviations(xs, plain_sum(xs) / n) / n);
    case 9:
      return plain_sum(xs);
    case 10:
      return sample_variance(xs);
    case 11:
      if (xs.empty()) return fail(ErrorKind::Div0);
      return squared_deviations(xs, plain_sum(xs) / n) / n;
    case 12:
      return median_of(xs);
    case 13:
      return mode_single(xs);
    case 14:
      return kth_value(xs, kv, true);
    case 15:
      return kth_value(xs, kv, false);
    case 16:
      return percentile_inc(xs, kv);
    case 17:
      return quartile_inc(xs, kv);
    case 18:
      return percentile_exc(xs, kv);
    case 19:
      return quartile_exc(xs, kv);
    default:
      return fail(ErrorKind::Value);
  }
}

Value to_value(std::expected<double, ErrorKind> r) {
  Value out;
  if (r)
    store_result(out, Value::number(*r));
  else
    store_result(out, ErrorMarker{r.error()});
  return out;
}

}  // namespace

Value subtotal_value(std::uint32_t function_number, std::span<const Value> values) {
  return to_value(subtotal_core(function_number, values, nullptr));
}

Value aggregate_value(std::uint32_t function_number, std::span<const Value> values,
                      const Value& k) {
  return to_value(subtotal_core(function_number, values, &k));
}

}  // namespace tabulorix::functions
