#include "tabulorix/numfmt/decimal_text.h"

#include <algorithm>
#include <cmath>

#include "base/debug_text.h"
#include "base/decimal.h"
#include "tabulorix/core/general_text.h"

namespace tabulorix::numfmt {

namespace {

// Longest digit expansion asked for: every finite double's exact decimal value fits.
constexpr unsigned kMaxExpansionDigits = 800;
// Decimal places beyond this are zeros for every double at fifteen significant digits.
constexpr unsigned kMaxRoundedDecimals = 400;
constexpr unsigned kMaxZeroFraction = 1600;

std::int32_t read_exponent(std::string_view s) {
  bool neg = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return 0;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    if (v > 0x7fffffff) return 0;
  }
  return static_cast<std::int32_t>(neg ? -v : v);
}


// True when x equals the 16-digit decimal d16 x 10^(e-15) exactly. That decimal is N x 10^j with
// N odd (it ends in 5), so it is a double only when its odd part N x 5^j (j >= 0), or N / 5^-j
// (j < 0), fits in 53 bits; this decides a tie without writing x's full decimal expansion.
bool is_exact_decimal(double x, const std::uint8_t (&d16)[16], std::int32_t e) {
  std::uint64_t n = 0;
  for (std::uint8_t v : d16) n = n * 10 + v;
  constexpr std::uint64_t kMantissaLimit = std::uint64_t{1} << 53;
  const std::int32_t j = e - 15;
  if (j >= 0) {
    if (j > 1) return false;  // N x 5^2 >= 2.5e16 already exceeds 53 bits
    const std::uint64_t odd = j == 1 ? n * 5 : n;
    return odd < kMantissaLimit && std::ldexp(double(odd), j) == x;
  }
  const std::int32_t k = -j;
  if (k > 22) return false;  // 5^23 > 10^16 > N
  std::uint64_t p5 = 1;
  for (std::int32_t i = 0; i < k; ++i) p5 *= 5;
  return n % p5 == 0 && std::ldexp(double(n / p5), -k) == x;
}

}  // namespace

std::int32_t exponential_digits(double x, unsigned n, std::span<std::uint8_t> out) {
  n = std::clamp(n, 1u, kMaxExpansionDigits);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (n <= 17) {
    const base::DecimalDigits d = base::rounded_digits(x, static_cast<int>(n));
    for (int i = 0; i < d.count && std::size_t(i) < out.size(); ++i)
      out[i] = static_cast<std::uint8_t>(d.digits[i] - '0');
    return d.exponent;
  }
  const std::string s = base::format_precision(x, base::FloatLayout::Scientific, int(n) - 1);
  std::size_t k = 0, i = 0;
  for (; i < s.size() && s[i] != 'e'; ++i) {
    if (s[i] >= '0' && s[i] <= '9' && k < out.size() && k < n) out[k++] = std::uint8_t(s[i] - '0');
  }
  return i < s.size() ? read_exponent(std::string_view(s).substr(i + 1)) : 0;
}

DecimalDigits significant_digits(double x) {
  DecimalDigits r;
  if (!(x > 0) || !std::isfinite(x)) return r;
  std::uint8_t d16[16];
  const std::int32_t e = exponential_digits(x, 16, d16);
  std::copy_n(d16, 15, r.d);
  r.exponent = e;
  if (d16[15] <= 4) return r;
  if (d16[15] >= 6) {
    int i = 14;
    while (i >= 0 && r.d[i] == 9) r.d[i--] = 0;
    if (i < 0) {
      r.d[0] = 1;
      r.exponent = e + 1;
    } else {
      ++r.d[i];
    }
    return r;
  }
  // The sixteenth digit is 5: only an exact halfway value is cut; everything else rounds to
  // nearest.
  if (is_exact_decimal(x, d16, e)) return r;
  r.exponent = exponential_digits(x, 15, r.d);
  return r;
}

void round_to_decimals(const DecimalDigits& digits, std::int32_t e, unsigned decimals,
                       std::string& integer, std::string& fraction) {
  integer.clear();
  fraction.clear();
  const unsigned p = std::min(decimals, kMaxRoundedDecimals);
  const std::int64_t k = std::int64_t(p) + std::int64_t(e) + 1;
  std::uint8_t kept[16];
  std::int64_t n = 0;  // kept length; digits past the stored ones are zeros
  if (k == 0) {
    if (digits.d[0] >= 5) {
      kept[0] = 1;
      n = 1;
    }
  } else if (k >= 1 && k <= 14) {
    std::copy_n(digits.d, k, kept);
    n = k;
    if (digits.d[k] >= 5) {
      std::int64_t i = k - 1;
      while (i >= 0 && kept[i] == 9) kept[i--] = 0;
      if (i < 0) {
        std::copy_backward(kept, kept + k, kept + k + 1);
        kept[0] = 1;
        n = k + 1;
      } else {
        ++kept[i];
      }
    }
  } else if (k >= 15) {
    std::copy_n(digits.d, 15, kept);
    n = k;
  }
  const std::int64_t stored = std::min<std::int64_t>(n, k >= 15 ? 15 : n);
  std::int64_t lead = 0;
  while (lead < stored && kept[lead] == 0) ++lead;
  if (lead == stored) n = 0;  // all zeros (only the zero value has a zero first digit)
  auto digit_at = [&](std::int64_t i) -> char { return i < stored ? char('0' + kept[i]) : '0'; };
  if (n > std::int64_t(p)) {
    for (std::int64_t i = 0; i < n - std::int64_t(p); ++i) integer.push_back(digit_at(lead + i));
    for (std::int64_t i = n - std::int64_t(p); i < n; ++i) fraction.push_back(digit_at(lead + i));
  } else {
    fraction.append(std::size_t(std::int64_t(p) - n), '0');
    for (std::int64_t i = 0; i < n; ++i) fraction.push_back(digit_at(lead + i));
  }
  if (decimals > p) fraction.append(decimals - p, '0');
}

void fixed_point_digits(double x, unsigned decimals, std::string& integer, std::string& fraction) {
  if (!(x > 0) || !std::isfinite(x)) {
    integer.clear();
    fraction.assign(std::min(decimals, kMaxZeroFraction), '0');
    return;
  }
  const DecimalDigits d = significant_digits(x);
  round_to_decimals(d, d.exponent, decimals, integer, fraction);
}

std::optional<std::string> format_general_number(double x, unsigned width) {
  const unsigned w = std::min(width, 1024u);
  if (!std::isfinite(x)) return std::nullopt;
  if (x == 0) {
    if (width == 0) return std::nullopt;
    return std::string("0");
  }
  const bool neg = x < 0;
  const DecimalDigits digits = significant_digits(std::fabs(x));
  const std::int32_t e = digits.exponent;
  const std::int64_t len = std::max<std::int64_t>(e, 0) + (neg ? 1 : 0);
  std::string integer, fraction, text;
  auto drop_zeros = [](std::string& s) {
    while (!s.empty() && s.back() == '0') s.pop_back();
  };
  if (e >= -4 && len < std::int64_t(w)) {
    std::int64_t q = std::int64_t(w) - len - 1 < 2 ? 0 : std::int64_t(w) - len - 2;
    q = std::min<std::int64_t>(q, kMaxRoundedDecimals);
    for (; q >= 0; --q) {
      round_to_decimals(digits, e, unsigned(q), integer, fraction);
      drop_zeros(fraction);
      if (integer.empty() && fraction.empty()) break;
      // Measure before building so that texts that cannot fit never touch the heap.
      const std::size_t need = (neg ? 1 : 0) + std::max<std::size_t>(integer.size(), 1) +
                               (fraction.empty() ? 0 : 1 + fraction.size());
      if (need > w) continue;
      text.clear();
      if (neg) text.push_back('-');
      text.append(integer.empty() ? std::string_view("0") : std::string_view(integer));
      if (!fraction.empty()) {
        text.push_back('.');
        text.append(fraction);
      }
      if (text.size() <= w) return text;
    }
  }
  for (std::int64_t m = std::min(width, 14u); m >= 0; --m) {
    std::int32_t exp10 = e;
    round_to_decimals(digits, 0, unsigned(m), integer, fraction);
    if (integer.size() == 2) {
      round_to_decimals(digits, -1, unsigned(m), integer, fraction);
      exp10 = e + 1;
    }
    drop_zeros(fraction);
    const std::uint64_t mag =
        exp10 < 0 ? std::uint64_t(-std::int64_t(exp10)) : std::uint64_t(exp10);
    const std::size_t exp_len = mag < 100 ? 2 : 3;  // |exponent| of a double is at most 324
    const std::size_t need = (neg ? 1 : 0) + std::max<std::size_t>(integer.size(), 1) +
                             (fraction.empty() ? 0 : 1 + fraction.size()) + 2 + exp_len;
    if (need > w) continue;
    text.clear();
    if (neg) text.push_back('-');
    text.append(integer.empty() ? std::string_view("0") : std::string_view(integer));
    if (!fraction.empty()) {
      text.push_back('.');
      text.append(fraction);
    }
    text.push_back('E');
    text.push_back(exp10 < 0 ? '-' : '+');
    if (mag < 10) text.push_back('0');
    base::append_unsigned(text, mag);
    if (text.size() <= w) return text;
  }
  return std::nullopt;
}

std::string plain_decimal_text(double x) {
  std::string t = core::number_to_general_text(x);
  if (t.find('E') == std::string::npos) return t;
  if (std::fabs(x) >= 1) return base::format_shortest(x, base::FloatLayout::Fixed);
  std::uint8_t unused[15];
  const std::int32_t e = exponential_digits(x, 15, unused);
  const int decimals = std::max(14 - e, 0);
  t = base::format_precision(x, base::FloatLayout::Fixed, decimals);
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}

void place_integer_digits(std::span<const FormatToken> tokens,
                          std::span<const std::uint32_t> positions, std::string_view digits,
                          bool grouping, bool force_zero, ScratchText& out,
                          std::span<TextSpan> spans) {
  std::size_t i = 0;
  std::size_t r = digits.size();
  const std::size_t total = digits.size();
  for (std::size_t idx = positions.size(); idx-- > 0;) {
    const std::uint32_t token = positions[idx];
    const std::size_t start = out.size();
    const std::size_t take = idx == 0 ? r : (r > 0 ? 1 : 0);
    if (take > 0) {
      for (std::size_t j = r - take; j < r; ++j) {
        out.push_back(digits[j]);
        const std::size_t from_right = total - 1 - j;
        if (grouping && from_right > 0 && from_right % 3 == 0) out.push_back(',');
      }
      r -= take;
      i += take;
    } else {
      const char32_t ch = token < tokens.size() && tokens[token].is(FormatTokenKind::Digit)
                              ? tokens[token].ch
                              : U'0';
      const bool first_visited = idx + 1 == positions.size();
      const bool boundary = grouping && i > 0 && i % 3 == 0;
      if (ch == U'0' || (first_visited && force_zero)) {
        out.push_back('0');
        if (boundary) out.push_back(',');
        ++i;
      } else if (ch == U'?') {
        out.push_back(' ');
        if (boundary) out.push_back(' ');
        ++i;
      }
    }
    if (token < spans.size())
      spans[token] = TextSpan{std::uint32_t(start), std::uint32_t(out.size())};
  }
}

bool has_nonzero_digit(std::string_view a, std::string_view b) noexcept {
  auto nz = [](std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c != '0'; });
  };
  return nz(a) || nz(b);
}

}  // namespace tabulorix::numfmt
