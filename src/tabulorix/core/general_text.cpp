#include "tabulorix/core/general_text.h"

#include <cmath>

#include "base/decimal.h"

namespace tabulorix::core {

namespace {

constexpr int kShownDigits = 15;

void append_exponent(std::string& out, int e) {
  out += 'E';
  out += e < 0 ? '-' : '+';
  int a = e < 0 ? -e : e;
  if (a < 10) out += '0';
  out += base::format_integer(a);
}

}  // namespace

double round_to_15_digits(double x) noexcept {
  if (x == 0.0 || !std::isfinite(x)) return x;
  auto r = base::parse_decimal(
      base::format_precision(x, base::FloatLayout::Scientific, kShownDigits - 1));
  return r ? *r : x;
}

std::string number_to_general_text(double x) {
  if (x == 0.0 || !std::isfinite(x)) return "0";
  base::DecimalDigits d = base::rounded_digits(x, kShownDigits);
  const int e = d.exponent;
  const int s = d.count;
  if (e < -9 || e > 14 || e - s < -20) return number_to_exponent_text(x, kShownDigits);

  // The digits are already rounded to 15 significant places, which is exactly 14 - e decimals,
  // and carry no trailing zeros, so placing the point gives the trimmed fixed form.
  std::string out;
  if (x < 0) out += '-';
  std::string_view digits = d.view();
  if (e >= 0) {
    const auto int_len = static_cast<std::size_t>(e) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
    } else {
      out += digits.substr(0, int_len);
      out += '.';
      out += digits.substr(int_len);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += digits;
  }
  return out;
}

std::string number_to_exponent_text(double x, int digits) {
  if (!std::isfinite(x)) return "0";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  base::DecimalDigits d = base::rounded_digits(x, digits);
  std::string out;
  if (x < 0) out += '-';
  std::string_view v = d.view();
  out += v.substr(0, 1);
  if (v.size() > 1) {
    out += '.';
    out += v.substr(1);
  }
  append_exponent(out, d.exponent);
  return out;
}

std::string trim_decimal_zeros(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return std::string(text);
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text == "-0") return "0";
  return std::string(text);
}

}  // namespace tabulorix::core
