// ROMAN and ARABIC (Roman numerals in five styles, read back permissively), BASE and DECIMAL
// (whole numbers below 2^53 in radix 2 to 36).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

constexpr double kTwo53 = 9007199254740992.0;
constexpr std::size_t kMaxArabicChars = 255;
constexpr std::size_t kMaxDecimalChars = 255;
constexpr double kMaxBaseLength = 255;

struct RomanSymbol {
  char32_t ch;
  std::int32_t value;
};
constexpr std::array<RomanSymbol, 7> kSymbols = {
    {{'I', 1}, {'V', 5}, {'X', 10}, {'L', 50}, {'C', 100}, {'D', 500}, {'M', 1000}}};

// Per form: the ratio limit of pairs whose smaller symbol is I, X or C, and of those whose smaller
// symbol is V, L or D.
struct RomanForm {
  std::int32_t power_limit;
  std::int32_t five_limit;
};
constexpr std::array<RomanForm, 5> kForms = {
    {{10, 0}, {10, 20}, {100, 20}, {100, 200}, {1000, 200}}};

struct Numeral {
  std::string text;
  std::int32_t value;
};

std::vector<Numeral> numeral_list(std::size_t form) {
  std::vector<Numeral> list;
  for (const RomanSymbol& s : kSymbols)
    list.push_back({std::string(1, static_cast<char>(s.ch)), s.value});
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    const RomanSymbol& s = kSymbols[i];
    const bool power = i % 2 == 0;  // I, X, C (and M, which has nothing larger)
    const std::int32_t limit = power ? kForms[form].power_limit : kForms[form].five_limit;
    for (std::size_t j = i + 1; j < kSymbols.size(); ++j) {
      const RomanSymbol& b = kSymbols[j];
      if (b.value / s.value > limit) continue;
      const std::int32_t value = b.value - s.value;
      const bool single = std::any_of(kSymbols.begin(), kSymbols.end(),
                                      [&](const RomanSymbol& x) { return x.value == value; });
      if (single) continue;
      list.push_back({std::string{static_cast<char>(s.ch), static_cast<char>(b.ch)}, value});
    }
  }
  std::stable_sort(list.begin(), list.end(), [](const Numeral& x, const Numeral& y) {
    if (x.value != y.value) return x.value > y.value;
    return x.text.size() < y.text.size();
  });
  return list;
}

const std::vector<Numeral>& numerals(std::size_t form) {
  static const std::array<std::vector<Numeral>, 5> kLists = {
      numeral_list(0), numeral_list(1), numeral_list(2), numeral_list(3), numeral_list(4)};
  return kLists[form];
}

std::int32_t roman_value(char c) noexcept {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const RomanSymbol& s : kSymbols)
    if (static_cast<char32_t>(c) == s.ch) return s.value;
  return 0;
}

std::expected<double, ErrorKind> roman_form(Args args, std::size_t count) {
  if (count < 2) return 0.0;
  const Value& v = scalar_of(args[1].value);
  if (v.is_bool()) return v.as_bool() ? 0.0 : 4.0;
  auto f = arg_number(args, count, 1);
  if (!f) return fail(f.error());
  return std::trunc(*f);
}

int digit_of(char c, double radix) noexcept {
  if (radix <= 10) return c - '0';
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

}  // namespace

void fn_roman(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  auto form = roman_form(args, count);
  if (!form) return store_result(out, ErrorMarker{form.error()});
  const double n = std::trunc(*x);
  if (!(n >= 0 && n <= 3999) || !(*form >= 0 && *form <= 4))
    return store_result(out, ErrorMarker{ErrorKind::Value});
  auto rest = static_cast<std::int32_t>(n);
  std::string text;
  for (const Numeral& e : numerals(static_cast<std::size_t>(*form))) {
    while (rest >= e.value) {
      text += e.text;
      rest -= e.value;
    }
  }
  store_result(out, Value::text(text));
}

void fn_arabic(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto t = arg_text(args, count, 0);
  if (!t) return store_result(out, ErrorMarker{t.error()});
  std::string_view s = base::trim_white_space(*t);
  if (s.size() > kMaxArabicChars && base::utf8_count_chars(s) > kMaxArabicChars)
    return store_result(out, ErrorMarker{ErrorKind::Value});
  const bool negative = s.starts_with('-');
  if (negative) s.remove_prefix(1);
  double total = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::int32_t v = roman_value(s[i]);
    if (v == 0) return store_result(out, ErrorMarker{ErrorKind::Value});
    const std::int32_t next = i + 1 < s.size() ? roman_value(s[i + 1]) : 0;
    total += next > v ? -v : v;
  }
  store_result(out, Value::number(negative ? -total : total));
}

void fn_base(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto number = arg_number(args, count, 0);
  if (!number) return store_result(out, ErrorMarker{number.error()});
  auto radix = arg_number(args, count, 1);
  if (!radix) return store_result(out, ErrorMarker{radix.error()});
  auto min_length = arg_number_or(args, count, 2, 0);
  if (!min_length) return store_result(out, ErrorMarker{min_length.error()});
  const double n = std::trunc(*number);
  const double r = std::trunc(*radix);
  const double len = std::trunc(*min_length);
  if (!(n >= 0 && n < kTwo53) || !(r >= 2 && r <= 36) || !(len >= 0 && len <= kMaxBaseLength))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  auto value = static_cast<std::uint64_t>(n);
  const auto radix_u = static_cast<std::uint64_t>(r);
  std::string digits;
  do {
    const auto d = static_cast<char>(value % radix_u);
    digits.push_back(d < 10 ? static_cast<char>('0' + d) : static_cast<char>('A' + d - 10));
    value /= radix_u;
  } while (value != 0);
  while (digits.size() < static_cast<std::size_t>(len)) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  store_result(out, Value::text(digits));
}

void fn_decimal(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto t = arg_text(args, count, 0);
  if (!t) return store_result(out, ErrorMarker{t.error()});
  auto radix = arg_number(args, count, 1);
  if (!radix) return store_result(out, ErrorMarker{radix.error()});
  const double r = std::trunc(*radix);
  if (!(r >= 2 && r <= 36)) return store_result(out, ErrorMarker{ErrorKind::Num});
  if (t->size() > kMaxDecimalChars && base::utf8_count_chars(*t) > kMaxDecimalChars)
    return store_result(out, ErrorMarker{ErrorKind::Num});
  const std::string_view s = base::trim_white_space(*t);
  double value = 0;
  for (char c : s) {
    const int d = digit_of(c, r);
    if (d < 0 || d >= r) return store_result(out, ErrorMarker{ErrorKind::Num});
    value = value * r + d;
  }
  if (value >= kTwo53) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(value));
}

}  // namespace tabulorix::functions
