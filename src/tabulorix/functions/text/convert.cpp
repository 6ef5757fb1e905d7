// VALUE, NUMBERVALUE, FIXED, DOLLAR (and USDOLLAR), VALUETOTEXT and ARRAYTOTEXT.
#include "tabulorix/functions/text/convert.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/text/text_functions.h"
#include "tabulorix/functions/text/text_rules.h"

namespace tabulorix::functions::text {

using core::Value;
using core::ValueKind;

namespace {

// FIXED and DOLLAR may not write more than this many characters.
constexpr std::size_t kMaxFixedChars = 255;

// Typed-number reading with the workbook's date system; #VALUE! when it does not read.
std::expected<double, ErrorKind> read_number_text(std::string_view text,
                                                  FunctionCallContext& context) {
  auto parsed = core::parse_number_with_format(text, context.date_system() == 1);
  if (!parsed) return std::unexpected(ErrorKind::Value);
  return parsed->number;
}

// The first character of the text of argument i, or `fallback` when it is missing.
std::expected<char32_t, ErrorKind> separator_arg(std::span<const FunctionArg> args,
                                                 std::size_t count, std::size_t i,
                                                 char32_t fallback) {
  if (i >= count) return fallback;
  auto text = arg_text(args, count, i);
  if (!text) return std::unexpected(text.error());
  if (text->empty()) return std::unexpected(ErrorKind::Value);
  std::size_t k = 0;
  return base::utf8_next(*text, k);
}

struct RoundedAmount {
  double number = 0;  // as given
  double rounded = 0;
  std::int64_t decimals = 0;
};

// Steps shared by FIXED and DOLLAR: the number, the decimals (2 when missing, above 127
// #VALUE!, below -308 as -308) and the rounding (#NUM! at 1E+300 and beyond).
std::expected<RoundedAmount, ErrorKind> rounded_amount(std::span<const FunctionArg> args,
                                                       std::size_t count) {
  auto number = arg_number(args, count, 0);
  if (!number) return std::unexpected(number.error());
  auto decimals = arg_number_or(args, count, 1, 2);
  if (!decimals) return std::unexpected(decimals.error());
  double d = std::trunc(*decimals);
  if (std::isnan(d) || d > 127) return std::unexpected(ErrorKind::Value);
  if (d < -308) d = -308;
  RoundedAmount a{*number, 0, static_cast<std::int64_t>(d)};
  a.rounded = round_decimal(*number, a.decimals);
  if (!std::isfinite(a.rounded) || std::fabs(a.rounded) >= 1e300) {
    return std::unexpected(ErrorKind::Num);
  }
  return a;
}

}  // namespace

std::string fixed_digits(double x, std::int64_t decimals, bool commas) {
  // The shortest round-trip digits placed around the point ("1E+100" is a 1 and 100 zeros, not
  // the binary value's exact expansion).
  base::DecimalDigits d = base::shortest_digits(x);
  std::string_view sig = d.view();
  std::string integer;
  std::string fraction;
  if (d.exponent < 0) {
    fraction.assign(static_cast<std::size_t>(-d.exponent - 1), '0');
    fraction.append(sig);
    integer = "0";
  } else {
    auto int_len = static_cast<std::size_t>(d.exponent) + 1;
    integer.assign(sig.substr(0, std::min(int_len, sig.size())));
    if (int_len > sig.size()) integer.append(int_len - sig.size(), '0');
    if (sig.size() > int_len) fraction.assign(sig.substr(int_len));
  }
  std::string out;
  out.reserve(integer.size() * 4 / 3 + 2 + static_cast<std::size_t>(decimals > 0 ? decimals : 0));
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (commas && i > 0 && (integer.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(integer[i]);
  }
  if (decimals > 0) {
    auto want = static_cast<std::size_t>(decimals);
    out.push_back('.');
    out.append(std::string_view(fraction).substr(0, want));
    if (fraction.size() < want) out.append(want - fraction.size(), '0');
  }
  return out;
}

std::string value_to_text_form(const Value& value, bool strict) {
  switch (value.kind()) {
    case ValueKind::Number:
      return core::number_to_general_text(value.as_number());
    case ValueKind::Text: {
      std::string_view t = value.as_text();
      if (!strict) return std::string(t);
      std::string out;
      out.reserve(t.size() + 2);
      out.push_back('"');
      for (char c : t) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
      }
      out.push_back('"');
      return out;
    }
    case ValueKind::Error:
      return std::string(core::error_literal(value.as_error()));
    case ValueKind::Empty:
      return std::string();
    case ValueKind::Bool:
      return value.as_bool() ? "TRUE" : "FALSE";
    default: {
      auto t = core::value_to_text(value);
      return t ? std::move(*t) : std::string();
    }
  }
}

void fn_value(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext& context) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  const Value& v = scalar_of(args[0].value);
  switch (v.kind()) {
    case ValueKind::Number:
      return store_value(out, v);
    case ValueKind::Bool:
      return store_error(out, ErrorKind::Value);
    case ValueKind::Error:
      return store_error(out, v.as_error());
    case ValueKind::Text: {
      auto x = read_number_text(base::trim_white_space(v.as_text()), context);
      if (!x) return store_error(out, x.error());
      return store_value(out, Value::number(*x));
    }
    default:
      return store_value(out, Value::number(0));
  }
}

void fn_numbervalue(Value& out, std::span<const FunctionArg> args, std::size_t count,
                    FunctionCallContext& context) {
  auto text = arg_text(args, count, 0);
  if (!text) return store_error(out, text.error());
  auto decimal = separator_arg(args, count, 1, U'.');
  if (!decimal) return store_error(out, decimal.error());
  // A decimal comma alone implies the point as group separator, else the two-argument form could
  // never read "3,5".
  auto group = separator_arg(args, count, 2, *decimal == U',' ? U'.' : U',');
  if (!group) return store_error(out, group.error());
  if (*decimal == *group) return store_error(out, ErrorKind::Value);

  std::u32string chars;
  for (char32_t c : to_chars32(*text)) {
    if (!base::is_white_space(c)) chars.push_back(c);
  }
  if (chars.empty()) return store_value(out, Value::number(0));
  int percents = 0;
  while (!chars.empty() && chars.back() == U'%') {
    chars.pop_back();
    ++percents;
  }
  std::string plain;
  plain.reserve(chars.size());
  bool seen_decimal = false;
  for (char32_t c : chars) {
    if (c == *decimal) {
      if (seen_decimal) return store_error(out, ErrorKind::Value);
      seen_decimal = true;
      plain.push_back('.');
    } else if (c == *group) {
      if (seen_decimal) return store_error(out, ErrorKind::Value);
    } else if (c == U'.' || c == U',') {
      return store_error(out, ErrorKind::Value);
    } else {
      base::utf8_append(plain, c);
    }
  }
  auto x = read_number_text(plain, context);
  if (!x) return store_error(out, x.error());
  double result = *x;
  for (int i = 0; i < percents; ++i) result /= 100;
  store_value(out, Value::number(result));
}

void fn_fixed(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  auto amount = rounded_amount(args, count);
  if (!amount) return store_error(out, amount.error());
  auto no_commas = arg_bool_or(args, count, 2, false);
  if (!no_commas) return store_error(out, no_commas.error());
  std::string result = amount->rounded < 0 ? "-" : "";
  result += fixed_digits(amount->rounded, amount->decimals, !*no_commas);
  if (result.size() > kMaxFixedChars) return store_error(out, ErrorKind::Value);
  store_value(out, core::text_value_from_string(std::move(result)));
}

void fn_dollar(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  auto amount = rounded_amount(args, count);
  if (!amount) return store_error(out, amount.error());
  std::string digits = fixed_digits(amount->rounded, amount->decimals, true);
  // A small negative amount that rounds to zero keeps its parentheses.
  bool negative =
      amount->rounded < 0 || (amount->rounded == 0 && amount->decimals >= 0 && amount->number < 0);
  std::string result = negative ? "($" + digits + ")" : "$" + digits;
  if (result.size() >= kMaxFixedChars) return store_error(out, ErrorKind::Value);
  store_value(out, core::text_value_from_string(std::move(result)));
}

void fn_valuetotext(Value& out, std::span<const FunctionArg> args, std::size_t count,
                    FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto strict = switch_arg(args, count, 1);
  if (!strict) return store_error(out, strict.error());
  store_result(out, finish_text_result(value_to_text_form(scalar_of(args[0].value), *strict)));
}

void fn_arraytotext(Value& out, std::span<const FunctionArg> args, std::size_t count,
                    FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto strict = switch_arg(args, count, 1);
  if (!strict) return store_error(out, strict.error());
  const Value& v = args[0].value;
  std::span<const Value> cells(&v, 1);
  std::size_t cols = 1;
  if (v.is_array()) {
    cells = v.as_array().data;
    cols = v.as_array().cols == 0 ? 1 : v.as_array().cols;
  }
  std::string_view col_sep = *strict ? "," : ", ";
  std::string_view row_sep = *strict ? ";" : ", ";
  std::string result = *strict ? "{" : "";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0 && !append_within_join_limit(result, i % cols == 0 ? row_sep : col_sep)) {
      return store_error(out, ErrorKind::Value);
    }
    if (!append_within_join_limit(result, value_to_text_form(cells[i], *strict))) {
      return store_error(out, ErrorKind::Value);
    }
  }
  if (*strict) result.push_back('}');
  store_result(out, finish_text_result(std::move(result)));
}

}  // namespace tabulorix::functions::text
