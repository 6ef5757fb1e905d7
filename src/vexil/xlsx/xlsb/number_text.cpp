#include "vexil/xlsx/xlsb/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/decimal.h"

namespace vexil::xlsx {
namespace {

void append_exponent(std::string& out, int exponent, int min_digits) {
  out.push_back(exponent < 0 ? '-' : '+');
  const unsigned a = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, a);
  for (int pad = min_digits - static_cast<int>(r.ptr - buf); pad > 0; --pad) out.push_back('0');
  out.append(buf, r.ptr);
}

// digits d1 d2 ... dn with the first digit at 10^exponent, as a plain decimal.
void append_plain(std::string& out, std::string_view digits, int exponent) {
  const int n = static_cast<int>(digits.size());
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 < n) {
    out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
  }
}

void append_mantissa(std::string& out, std::string_view digits) {
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
}

}  // namespace

void xlsb_write_expr_number(double x, std::string& out) {
  if (x == 0 || !std::isfinite(x)) {
    out.push_back('0');
    return;
  }
  const base::DecimalDigits d = base::rounded_digits(x, 15);
  const std::string_view digits = d.view();
  const int n = d.count;
  const int e = d.exponent;
  const std::size_t start = out.size();
  if (std::signbit(x)) out.push_back('-');
  const int plain_length = e < 0 ? n - e + 1 : (e + 1 < n ? n + 1 : e + 1);
  if (plain_length <= 21) {
    append_plain(out, digits, e);
  } else {
    append_mantissa(out, digits);
    out.push_back('E');
    append_exponent(out, e, 2);
  }
  // Rounding to 15 digits can carry a value past the largest double; such a text must not read
  // back as an infinity.
  std::string_view text(out.data() + start, out.size() - start);
  auto back = base::parse_decimal(text);
  if (back && std::isfinite(*back)) return;
  out.resize(start);
  const base::DecimalDigits s = base::shortest_digits(x);
  if (std::signbit(x)) out.push_back('-');
  append_mantissa(out, s.view());
  out.push_back('E');
  append_exponent(out, s.exponent, 1);
}

std::string xlsb_expr_number_text(double x) {
  std::string out;
  xlsb_write_expr_number(x, out);
  return out;
}

std::string xlsb_filter_number_text(double x) {
  if (x == 0 || !std::isfinite(x)) return "0";
  const base::DecimalDigits d = base::rounded_digits(x, 17);
  const std::string_view digits = d.view();
  const int n = d.count;
  const int e = d.exponent;
  std::string out;
  if (std::signbit(x)) out.push_back('-');
  if (e >= -2 && e <= 15 && n - 1 - e < 18) {
    append_plain(out, digits, e);
  } else {
    append_mantissa(out, digits);
    out.push_back('E');
    append_exponent(out, e, 1);
  }
  return out;
}

std::string xlsb_decimal_text(std::uint64_t v) { return base::format_unsigned(v); }

}  // namespace vexil::xlsx
