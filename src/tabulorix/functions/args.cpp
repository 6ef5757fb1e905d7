#include "tabulorix/functions/args.h"

#include <cmath>

#include "base/decimal.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/input.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

const Value kEmptyValue;

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

std::expected<double, ErrorKind> scalar_to_number(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Number:
      return v.as_number();
    case ValueKind::Text:
      return text_to_number_1900(v.as_text());
    case ValueKind::Bool:
      return v.as_bool() ? 1.0 : 0.0;
    case ValueKind::Error:
      return fail(v.as_error());
    default:
      return 0.0;
  }
}

}  // namespace

std::expected<double, ErrorKind> text_to_number_1900(std::string_view text) {
  auto parsed = core::parse_number_with_format(base::trim_white_space(text), false);
  if (!parsed) return fail(ErrorKind::Value);
  return parsed->number;
}

const Value& scalar_of(const Value& value) noexcept {
  const Value* v = &value;
  while (v->is_array()) {
    const auto& data = v->as_array().data;
    if (data.empty()) return kEmptyValue;
    v = &data.front();
  }
  return *v;
}

std::expected<double, ErrorKind> arg_number(std::span<const FunctionArg> args, std::size_t count,
                                            std::size_t i) {
  if (i >= count || i >= args.size()) return fail(ErrorKind::Value);
  return scalar_to_number(scalar_of(args[i].value));
}

std::expected<double, ErrorKind> arg_number_or(std::span<const FunctionArg> args, std::size_t count,
                                               std::size_t i, double fallback) {
  if (i >= count || i >= args.size()) return fallback;
  return scalar_to_number(scalar_of(args[i].value));
}

std::expected<std::int64_t, ErrorKind> arg_integer(std::span<const FunctionArg> args,
                                                   std::size_t count, std::size_t i) {
  auto n = arg_number(args, count, i);
  if (!n) return fail(n.error());
  constexpr double kTwo53 = 9007199254740992.0;
  if (!std::isfinite(*n) || std::fabs(*n) > kTwo53) return fail(ErrorKind::Num);
  return base::saturating_cast<std::int64_t>(*n);
}

std::expected<bool, ErrorKind> arg_bool(std::span<const FunctionArg> args, std::size_t count,
                                        std::size_t i) {
  if (i >= count || i >= args.size()) return fail(ErrorKind::Value);
  return core::value_to_bool(args[i].value);
}

std::expected<bool, ErrorKind> arg_bool_or(std::span<const FunctionArg> args, std::size_t count,
                                           std::size_t i, bool fallback) {
  if (i >= count || i >= args.size()) return fallback;
  return core::value_to_bool(args[i].value);
}

std::expected<std::string, ErrorKind> arg_text(std::span<const FunctionArg> args, std::size_t count,
                                               std::size_t i) {
  if (i >= count || i >= args.size()) return fail(ErrorKind::Value);
  return core::value_to_text(args[i].value);
}

namespace {

// The *A variants count texts and logicals differently; everything else is shared.
template <bool kCountA>
std::expected<std::vector<double>, ErrorKind> gather_numbers(std::span<const FunctionArg> args,
                                                             std::size_t count) {
  std::vector<double> out;
  std::size_t n = std::min(count, args.size());
  std::size_t capacity = 0;
  for (std::size_t i = 0; i < n; ++i)
    capacity += args[i].value.is_array() ? args[i].value.as_array().data.size() : 1;
  out.reserve(capacity);
  for (std::size_t i = 0; i < n; ++i) {
    const FunctionArg& a = args[i];
    const Value& v = a.value;
    switch (v.kind()) {
      case ValueKind::Empty:
        break;
      case ValueKind::Number:
        out.push_back(v.as_number());
        break;
      case ValueKind::Text:
        if (!a.from_reference) {
          auto x = text_to_number_1900(v.as_text());
          if (!x) return fail(x.error());
          out.push_back(*x);
        } else if (kCountA) {
          out.push_back(0);
        }
        break;
      case ValueKind::Bool:
        if (!a.from_reference || kCountA) out.push_back(v.as_bool() ? 1 : 0);
        break;
      case ValueKind::Error:
        return fail(v.as_error());
      case ValueKind::Array:
        for (const Value& e : v.as_array().data) {
          switch (e.kind()) {
            case ValueKind::Number:
              out.push_back(e.as_number());
              break;
            case ValueKind::Bool:
              if (kCountA) out.push_back(e.as_bool() ? 1 : 0);
              break;
            case ValueKind::Text:
              if (kCountA) out.push_back(0);
              break;
            case ValueKind::Error:
              return fail(e.as_error());
            default:
              break;
          }
        }
        break;
    }
  }
  return out;
}

}  // namespace

std::expected<std::vector<double>, ErrorKind> arg_numbers(std::span<const FunctionArg> args,
                                                          std::size_t count) {
  return gather_numbers<false>(args, count);
}

std::expected<std::vector<double>, ErrorKind> arg_numbers_a(std::span<const FunctionArg> args,
                                                            std::size_t count) {
  return gather_numbers<true>(args, count);
}

std::expected<std::vector<double>, ErrorKind> value_numbers(const Value& value) {
  std::vector<double> out;
  if (!value.is_array()) {
    if (value.is_empty()) return out;
    auto x = scalar_to_number(value);
    if (!x) return fail(x.error());
    out.push_back(*x);
    return out;
  }
  for (const Value& e : value.as_array().data) {
    if (e.is_number())
      out.push_back(e.as_number());
    else if (e.is_error())
      return fail(e.as_error());
  }
  return out;
}

std::vector<Value> flatten_args(std::span<const FunctionArg> args, std::size_t count) {
  std::vector<Value> out;
  std::size_t n = std::min(count, args.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = args[i].value;
    if (v.is_array()) {
      const auto& data = v.as_array().data;
      out.insert(out.end(), data.begin(), data.end());
    } else {
      out.push_back(v);
    }
  }
  return out;
}

base::Arc<core::Array> arg_array(const FunctionArg& arg) {
  if (arg.value.is_array()) return arg.value.shared_array();
  return base::make_arc<core::Array>(core::array_single(arg.value));
}

void store_result(Value& out, ScalarResult result) {
  if (auto* marker = std::get_if<ErrorMarker>(&result)) {
    out = Value::error(marker->kind);
    return;
  }
  Value& v = std::get<Value>(result);
  if (v.is_number()) {
    double x = v.as_number();
    if (!std::isfinite(x)) {
      out = Value::error(ErrorKind::Num);
      return;
    }
    if (x == 0) v = Value::number(0.0);
  } else if (v.is_text()) {
    std::string_view t = v.as_text();
    if (t.size() > kMaxTextResultChars && base::utf8_count_chars(t) > kMaxTextResultChars) {
      out = Value::error(ErrorKind::Value);
      return;
    }
  }
  out = std::move(v);
}

ScalarResult array_result(std::size_t rows, std::size_t cols, std::vector<Value> values) {
  auto cells = base::checked_mul<std::size_t>(rows, cols);
  if (!cells || *cells > 10'000'000) return ErrorMarker{ErrorKind::Num};
  if (values.size() != *cells) return ErrorMarker{ErrorKind::Calc};
  auto array = core::array_from_values(rows, cols, std::move(values));
  if (!array) return ErrorMarker{ErrorKind::Calc};
  return Value::array(std::move(*array));
}

double round_significant(double x, std::int64_t n) {
  if (x == 0 || !std::isfinite(x)) return x;
  std::int64_t p = n == 0 ? 0 : n - 1;
  if (p < 0) p = 0;
  if (p > 30) p = 30;
  std::string text = base::format_precision(x, base::FloatLayout::Scientific, static_cast<int>(p));
  auto back = base::parse_decimal(text);
  return back ? *back : x;
}

double round_decimal(double x, std::int64_t n) {
  if (x == 0 || !std::isfinite(x)) return x;
  if (n < -400) n = -400;
  if (n > 400) n = 400;
  return round_decimal_digits(x, base::shortest_digits(x), n).value_or(x);
}

std::optional<double> round_decimal_digits(double x, const base::DecimalDigits& d, std::int64_t n) {
  std::int64_t e = d.exponent;
  std::int64_t k = d.count;
  std::int64_t keep = e + n + 1;
  if (keep >= k) return std::nullopt;
  if (keep < 0) return 0.0;
  std::string digits(d.digits, static_cast<std::size_t>(keep));
  if (d.digits[keep] >= '5') {
    std::int64_t i = keep - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits = "1";
      ++e;
    }
  } else if (keep == 0) {
    return 0.0;
  }
  std::string text = "0." + digits + "e" + base::format_integer(e + 1);
  auto back = base::parse_decimal(text);
  if (!back) return x;
  return std::signbit(x) ? -*back : *back;
}

}  // namespace tabulorix::functions
