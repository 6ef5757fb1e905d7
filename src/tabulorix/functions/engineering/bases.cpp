// Conversions between binary, octal, decimal and hexadecimal texts; bit functions; DELTA, GESTEP.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/engineering/engineering_functions.h"

namespace tabulorix::functions::engineering {

namespace {

using core::Value;
using Args = std::span<const FunctionArg>;

constexpr double kTwo48 = 281'474'976'710'656.0;

std::unexpected<ErrorKind> fail(ErrorKind kind) { return std::unexpected(kind); }

void store_error(Value& out, ErrorKind kind) { store_result(out, ErrorMarker{kind}); }

int bit_width(int base) { return base == 2 ? 10 : base == 8 ? 30 : 40; }

std::string base_digits(std::uint64_t value, int base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % unsigned(base)]);
    value /= unsigned(base);
  } while (value != 0);
  return out;
}

// Absent when the count is below 2 or the argument is omitted.
std::expected<std::optional<double>, ErrorKind> places_argument(Args args, std::size_t count) {
  if (count < 2 || args.size() < 2 || args[1].omitted()) return std::optional<double>();
  if (core::value_to_scalar(args[1].value).is_bool()) return fail(ErrorKind::Value);
  auto n = arg_number(args, count, 1);
  if (!n) return fail(n.error());
  return std::optional<double>(*n);
}

void format_in_base(Value& out, std::int64_t value, int base, std::optional<double> places) {
  const int w = bit_width(base);
  const std::int64_t half = std::int64_t{1} << (w - 1);
  if (value < -half || value >= half) return store_error(out, ErrorKind::Num);
  std::int64_t width = 0;
  if (places) {
    const double p = std::trunc(*places);
    if (!(p >= 1 && p <= 10)) return store_error(out, ErrorKind::Num);
    width = static_cast<std::int64_t>(p);
  }
  if (value < 0) {
    store_result(out, Value::text(base_digits(std::uint64_t(value + 2 * half), base)));
    return;
  }
  std::string digits = base_digits(std::uint64_t(value), base);
  if (places) {
    if (width < std::int64_t(digits.size())) return store_error(out, ErrorKind::Num);
    digits.insert(0, std::size_t(width) - digits.size(), '0');
  }
  store_result(out, Value::text(digits));
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

std::expected<std::int64_t, ErrorKind> read_in_base(const Value& arg, int base) {
  const Value v = core::value_to_scalar(arg);
  std::string text;
  switch (v.kind()) {
    case core::ValueKind::Empty:
      break;
    case core::ValueKind::Number: {
      const double x = v.as_number();
      if (!(x >= 0) || x != std::floor(x)) return fail(ErrorKind::Num);
      text = core::number_to_general_text(x);
      break;
    }
    case core::ValueKind::Bool:
      return fail(ErrorKind::Value);
    case core::ValueKind::Error:
      return fail(v.as_error());
    case core::ValueKind::Text:
      text = v.as_text();
      break;
    case core::ValueKind::Array:
      return fail(ErrorKind::Value);
  }
  if (text.size() > 10) return fail(ErrorKind::Num);
  std::int64_t value = 0;
  for (char c : text) {
    const int d = digit_value(c);
    if (d >= base) return fail(ErrorKind::Num);
    value = value * base + d;
  }
  const int w = bit_width(base);
  if (text.size() == 10 && value >= (std::int64_t{1} << (w - 1))) value -= std::int64_t{1} << w;
  return value;
}

void base_to_base(Value& out, Args args, std::size_t count, int source, int target) {
  if (count < 1 || args.empty()) return store_error(out, ErrorKind::Value);
  auto value = read_in_base(args[0].value, source);
  if (!value) return store_error(out, value.error());
  auto places = places_argument(args, count);
  if (!places) return store_error(out, places.error());
  if (target == 10) return store_result(out, Value::number(double(*value)));
  format_in_base(out, *value, target, *places);
}

void decimal_to_base(Value& out, Args args, std::size_t count, int target) {
  if (count < 1 || args.empty()) return store_error(out, ErrorKind::Value);
  const Value v = core::value_to_scalar(args[0].value);
  double x = 0;
  switch (v.kind()) {
    case core::ValueKind::Empty:
      break;
    case core::ValueKind::Number:
      x = v.as_number();
      break;
    case core::ValueKind::Bool:
      return store_error(out, ErrorKind::Value);
    case core::ValueKind::Error:
      return store_error(out, v.as_error());
    case core::ValueKind::Text: {
      auto parsed = core::parse_number_with_format(base::trim_white_space(v.as_text()), false);
      if (!parsed) return store_error(out, ErrorKind::Value);
      x = parsed->number;
      break;
    }
    case core::ValueKind::Array:
      return store_error(out, ErrorKind::Value);
  }
  x = std::trunc(x);
  if (!(std::fabs(x) <= 1e15)) return store_error(out, ErrorKind::Num);
  auto places = places_argument(args, count);
  if (!places) return store_error(out, places.error());
  format_in_base(out, static_cast<std::int64_t>(x), target, *places);
}

// A whole number in 0 .. 2^48 - 1.
std::expected<std::uint64_t, ErrorKind> arg_bits(Args args, std::size_t count, std::size_t i) {
  auto n = arg_number(args, count, i);
  if (!n) return fail(n.error());
  if (!(*n >= 0 && *n < kTwo48) || *n != std::floor(*n)) return fail(ErrorKind::Num);
  return static_cast<std::uint64_t>(*n);
}

template <typename Op>
void bitwise(Value& out, Args args, std::size_t count, Op op) {
  auto a = arg_bits(args, count, 0);
  if (!a) return store_error(out, a.error());
  auto b = arg_bits(args, count, 1);
  if (!b) return store_error(out, b.error());
  store_result(out, Value::number(double(op(*a, *b))));
}

// Positive shifts go left.
void shift(Value& out, Args args, std::size_t count, double direction) {
  auto n = arg_bits(args, count, 0);
  if (!n) return store_error(out, n.error());
  auto amount = arg_number(args, count, 1);
  if (!amount) return store_error(out, amount.error());
  if (*n == 0) return store_result(out, Value::number(0));
  const double s = std::trunc(*amount) * direction;
  if (!(std::fabs(s) <= 53)) return store_error(out, ErrorKind::Num);
  const int k = static_cast<int>(s);
  if (k <= 0) return store_result(out, Value::number(double(*n >> -k)));
  // The value is below 2^48, so any shift that keeps it below 2^48 fits in 64 bits.
  if (k >= 48 || (*n >> (48 - k)) != 0) return store_error(out, ErrorKind::Num);
  store_result(out, Value::number(double(*n << k)));
}

void compare_two(Value& out, Args args, std::size_t count, bool at_least) {
  auto a = arg_number(args, count, 0);
  if (!a) return store_error(out, a.error());
  auto b = arg_number_or(args, count, 1, 0);
  if (!b) return store_error(out, b.error());
  const bool hit = at_least ? *a >= *b : *a == *b;
  store_result(out, Value::number(hit ? 1 : 0));
}

}  // namespace

void fn_bin2dec(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 2, 10);
}
void fn_bin2hex(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 2, 16);
}
void fn_bin2oct(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 2, 8);
}
void fn_hex2bin(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 16, 2);
}
void fn_hex2dec(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 16, 10);
}
void fn_hex2oct(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 16, 8);
}
void fn_oct2bin(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 8, 2);
}
void fn_oct2dec(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 8, 10);
}
void fn_oct2hex(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  base_to_base(o, a, n, 8, 16);
}
void fn_dec2bin(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  decimal_to_base(o, a, n, 2);
}
void fn_dec2hex(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  decimal_to_base(o, a, n, 16);
}
void fn_dec2oct(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  decimal_to_base(o, a, n, 8);
}

void fn_bitand(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bitwise(o, a, n, [](std::uint64_t x, std::uint64_t y) { return x & y; });
}
void fn_bitor(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bitwise(o, a, n, [](std::uint64_t x, std::uint64_t y) { return x | y; });
}
void fn_bitxor(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bitwise(o, a, n, [](std::uint64_t x, std::uint64_t y) { return x ^ y; });
}
void fn_bitlshift(Value& o, Args a, std::size_t n, FunctionCallContext&) { shift(o, a, n, 1); }
void fn_bitrshift(Value& o, Args a, std::size_t n, FunctionCallContext&) { shift(o, a, n, -1); }
void fn_delta(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  compare_two(o, a, n, false);
}
void fn_gestep(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  compare_two(o, a, n, true);
}

}  // namespace tabulorix::functions::engineering
