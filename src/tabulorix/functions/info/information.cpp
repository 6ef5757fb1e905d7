// The IS functions, TYPE, ERROR.TYPE, NA, N and INFO.
#include <cmath>
#include <string_view>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/error_type.h"
#include "tabulorix/functions/info/info_functions.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

using Args = std::span<const FunctionArg>;

// The argument reduced to a scalar; Empty when absent.
Value scalar_arg(Args args, std::size_t count) {
  return count > 0 ? core::value_to_scalar(args[0].value) : Value();
}

template <typename Test>
void is_function(Value& out, Args args, std::size_t count, Test test) {
  store_result(out, Value::boolean(test(scalar_arg(args, count))));
}

bool is_error_kind(const Value& v, bool na) {
  return v.is_error() && (v.as_error() == ErrorKind::NA) == na;
}

std::uint8_t type_code(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Empty:
    case ValueKind::Number:
      return 1;
    case ValueKind::Text:
      return 2;
    case ValueKind::Bool:
      return 4;
    case ValueKind::Error:
      return 16;
    case ValueKind::Array:
      return 64;
  }
  return 1;
}

// A scalar as N reads it: numbers stay, logicals 1 or 0, errors stay, everything else 0.
Value n_of(const Value& v) {
  if (v.is_number() || v.is_error()) return v;
  if (v.is_bool()) return Value::number(v.as_bool() ? 1 : 0);
  return Value::number(0);
}

struct InfoAnswer {
  std::string_view key;
  bool is_number;
  std::string_view text;
};
constexpr InfoAnswer kInfoAnswers[] = {
    {"directory", false, "/"},         {"numfile", true, ""},          {"origin", false, "$A:$A$1"},
    {"osversion", false, "Tabulorix"}, {"recalc", false, "Automatic"}, {"release", false, "16.0"},
    {"system", false, "pcdos"},
};

}  // namespace

std::expected<int, ErrorKind> integer_parity(Args args, std::size_t count) {
  const Value v = scalar_arg(args, count);
  if (v.is_bool()) return std::unexpected(ErrorKind::Value);
  auto x = core::value_to_number_1900(v);
  if (!x) return std::unexpected(x.error());
  const double m = std::fabs(*x);
  if (!(m <= 9'007'199'254'740'992.0)) return std::unexpected(ErrorKind::Num);
  return static_cast<int>(std::fmod(std::trunc(m), 2.0));
}

void fn_isblank(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return v.is_empty(); });
}
void fn_iserr(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return is_error_kind(v, false); });
}
void fn_iserror(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return v.is_error(); });
}
void fn_isna(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return is_error_kind(v, true); });
}
void fn_isnumber(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return v.is_number(); });
}
void fn_istext(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return v.is_text(); });
}
void fn_isnontext(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return !v.is_text(); });
}
void fn_islogical(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  is_function(out, args, count, [](const Value& v) { return v.is_bool(); });
}

void fn_iseven(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = integer_parity(args, count);
  if (!p) return store_result(out, ErrorMarker{p.error()});
  store_result(out, Value::boolean(*p == 0));
}

void fn_isodd(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = integer_parity(args, count);
  if (!p) return store_result(out, ErrorMarker{p.error()});
  store_result(out, Value::boolean(*p == 1));
}

void fn_type(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  const FunctionArg& arg = args[0];
  if (arg.value.is_array() && arg.from_reference) {
    const core::Array& a = arg.value.as_array();
    if (a.rows == 1 && a.cols == 1) {
      const std::uint8_t code = a.data.empty() ? 1 : type_code(a.data.front());
      return store_result(out, Value::number(code));
    }
  }
  store_result(out, Value::number(type_code(arg.value)));
}

void fn_error_type(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  const Value v = scalar_arg(args, count);
  if (!v.is_error()) return store_result(out, ErrorMarker{ErrorKind::NA});
  store_result(out, Value::number(error_type_number(v.as_error())));
}

void fn_na(Value& out, Args, std::size_t, FunctionCallContext&) {
  store_result(out, ErrorMarker{ErrorKind::NA});
}

void fn_n(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, Value::number(0));
  const FunctionArg& arg = args[0];
  if (!arg.value.is_array() || arg.from_reference) {
    return store_result(out, n_of(core::value_to_scalar(arg.value)));
  }
  const core::Array& a = arg.value.as_array();
  std::vector<Value> values;
  values.reserve(a.data.size());
  for (const Value& e : a.data) values.push_back(n_of(e));
  auto array = core::array_from_values(a.rows, a.cols, std::move(values));
  if (!array) return store_result(out, ErrorMarker{ErrorKind::Calc});
  store_result(out, Value::array(std::move(*array)));
}

void fn_info(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto text = core::value_to_text(core::value_to_scalar(args[0].value));
  if (!text) return store_result(out, ErrorMarker{text.error()});
  for (char& c : *text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const InfoAnswer& answer : kInfoAnswers) {
    if (answer.key != *text) continue;
    if (answer.is_number) return store_result(out, Value::number(1));
    return store_result(out, Value::text(answer.text));
  }
  store_result(out, ErrorMarker{ErrorKind::Value});
}

}  // namespace tabulorix::functions
