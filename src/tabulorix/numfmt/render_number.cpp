#include "tabulorix/numfmt/render_number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/debug_text.h"
#include "base/decimal.h"
#include "base/saturating.h"
#include "base/utf8.h"
#include "tabulorix/numfmt/decimal_text.h"

namespace tabulorix::numfmt {

namespace {

constexpr std::uint64_t kMaxFixedDenominator = 1'000'000'000;
constexpr unsigned kMaxPercentScale = 20;
constexpr unsigned kMaxThousandsScale = 110;
constexpr int kMaxConvergents = 64;

enum class Blank : std::uint8_t { None, Spaces, Nothing };

struct TokenOutput {
  TextSpan prefix;
  TextSpan main;
  Blank blank = Blank::None;
};

using Outputs = absl::InlinedVector<TokenOutput, 32>;


char32_t placeholder(std::span<const FormatToken> tokens, std::uint32_t i) {
  return tokens[i].is(FormatTokenKind::Digit) ? tokens[i].ch : U'0';
}

void blank_token_range(std::span<const FormatToken> tokens, Outputs& outs, std::size_t from,
                       std::size_t to, bool with_spaces) {
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
    switch (tokens[i].kind) {
      case FormatTokenKind::Literal:
      case FormatTokenKind::Digit:
      case FormatTokenKind::FractionSlash:
      case FormatTokenKind::Denominator:
        outs[i].blank = with_spaces ? Blank::Spaces : Blank::Nothing;
        break;
      default:
        break;
    }
  }
}

TextSpan write(ScratchText& scratch, std::string_view s) {
  const auto start = std::uint32_t(scratch.size());
  scratch.append(s);
  return {start, std::uint32_t(scratch.size())};
}

bool render_plain(const FormatSection& sec, double m, Outputs& outs, ScratchText& scratch) {
  const std::span<const FormatToken> tokens = sec.tokens;
  const NumberLayout layout = number_layout(tokens);
  std::string integer, fraction;
  std::int32_t k = 0;
  if (layout.exponent) {
    scientific_digits(m, unsigned(layout.integer.size()), unsigned(layout.decimal.size()), integer,
                      fraction, k);
    if (integer.empty() && !has_nonzero_digit({}, fraction)) k = 0;
  } else {
    fixed_point_digits(m, unsigned(layout.decimal.size()), integer, fraction);
  }
  const bool all_zero = !has_nonzero_digit(integer, fraction);

  absl::InlinedVector<TextSpan, 32> spans(tokens.size());
  if (!layout.integer.empty()) {
    place_integer_digits(tokens, layout.integer, integer, sec.grouping, false, scratch, spans);
  } else if (!integer.empty() && (layout.point || layout.exponent)) {
    const std::uint32_t at = layout.point ? *layout.point : *layout.exponent;
    const auto start = std::uint32_t(scratch.size());
    for (std::size_t j = 0; j < integer.size(); ++j) {
      const std::size_t from_right = integer.size() - j;
      if (sec.grouping && j > 0 && from_right % 3 == 0) scratch.push_back(',');
      scratch.push_back(integer[j]);
    }
    outs[at].prefix = {start, std::uint32_t(scratch.size())};
  }

  std::size_t last_nonzero = fraction.find_last_not_of('0');
  for (std::size_t j = 0; j < layout.decimal.size(); ++j) {
    const std::uint32_t pos = layout.decimal[j];
    if (last_nonzero != std::string::npos && j <= last_nonzero && j < fraction.size()) {
      spans[pos] = write(scratch, std::string_view(&fraction[j], 1));
    } else {
      const char32_t ph = placeholder(tokens, pos);
      spans[pos] = write(scratch, ph == U'0' ? "0" : ph == U'?' ? " " : "");
    }
  }
  if (layout.point) spans[*layout.point] = write(scratch, ".");
  if (layout.exponent) {
    const FormatToken& et = tokens[*layout.exponent];
    const std::string_view sign = k < 0 ? "-" : (et.plus ? "+" : "");
    std::string digits;
    base::append_unsigned(digits, k < 0 ? std::uint64_t(-std::int64_t(k)) : std::uint64_t(k));
    if (layout.exponent_digits.empty()) {
      const auto start = std::uint32_t(scratch.size());
      scratch.append(et.upper ? "E" : "e");
      scratch.append(sign);
      scratch.append(digits);
      spans[*layout.exponent] = {start, std::uint32_t(scratch.size())};
    } else {
      spans[*layout.exponent] = write(scratch, et.upper ? "E" : "e");
      outs[layout.exponent_digits.front()].prefix = write(scratch, sign);
      place_integer_digits(tokens, layout.exponent_digits, digits, false, false, scratch, spans);
    }
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) outs[i].main = spans[i];
  return all_zero;
}

void render_fraction(const FormatSection& sec, double m, Outputs& outs, ScratchText& scratch) {
  const std::span<const FormatToken> tokens = sec.tokens;
  const std::optional<FractionLayout> fl = fraction_layout(tokens);
  if (!fl) return;
  const ApproximateFraction af = approximate_fraction(*fl, m);
  std::string whole, unused;
  if (af.whole >= 1) fixed_point_digits(af.whole, 0, whole, unused);
  absl::InlinedVector<TextSpan, 32> spans(tokens.size());
  auto any_placeholder = [&](const TokenIndexes& a, char32_t ch) {
    return std::any_of(a.begin(), a.end(),
                       [&](std::uint32_t i) { return placeholder(tokens, i) == ch; });
  };
  const std::uint32_t numerator_start = fl->numerator.front();
  bool show_fraction = true;
  if (!fl->integer.empty()) {
    if (af.numerator == 0 && !any_placeholder(fl->numerator, U'0')) {
      place_integer_digits(tokens, fl->integer, whole, sec.grouping, true, scratch, spans);
      blank_token_range(
          tokens, outs, fl->integer_end, fl->denominator_end,
          any_placeholder(fl->numerator, U'?') || any_placeholder(fl->denominator, U'?'));
      show_fraction = false;
    } else {
      const bool force =
          whole.empty() && placeholder(tokens, fl->integer.back()) != U'#' && af.numerator == 0;
      const std::size_t before = scratch.size();
      place_integer_digits(tokens, fl->integer, whole, sec.grouping, force, scratch, spans);
      const std::string_view placed = scratch.slice(before, scratch.size());
      const bool shows_digit =
          std::any_of(placed.begin(), placed.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!shows_digit) {
        blank_token_range(
            tokens, outs, fl->integer_end, numerator_start,
            any_placeholder(fl->integer, U'?') || any_placeholder(fl->numerator, U'?'));
      }
    }
  }
  if (show_fraction) {
    std::string num;
    if (af.numerator >= 1'000'000'000'000'000ULL) {
      fixed_point_digits(static_cast<double>(af.numerator), 0, num, unused);
    } else {
      base::append_unsigned(num, af.numerator);
    }
    place_integer_digits(tokens, fl->numerator, num, false, true, scratch, spans);
    spans[fl->slash] = write(scratch, "/");
    if (fl->fixed_denominator) {
      std::string den;
      base::append_unsigned(den, *fl->fixed_denominator);
      spans[fl->slash + 1] = write(scratch, den);
    } else {
      std::string den;
      base::append_unsigned(den, af.denominator);
      const auto zeros = static_cast<std::size_t>(
          std::count_if(fl->denominator.begin(), fl->denominator.end(),
                        [&](std::uint32_t i) { return placeholder(tokens, i) == U'0'; }));
      if (zeros > den.size()) den.insert(0, zeros - den.size(), '0');
      std::size_t next = 0;
      for (std::size_t j = 0; j < fl->denominator.size(); ++j) {
        const std::uint32_t pos = fl->denominator[j];
        const bool last = j + 1 == fl->denominator.size();
        if (next < den.size()) {
          const std::size_t take = last ? den.size() - next : 1;
          spans[pos] = write(scratch, std::string_view(den).substr(next, take));
          next += take;
        } else {
          const char32_t ph = placeholder(tokens, pos);
          spans[pos] = write(scratch, ph == U'0' ? "0" : ph == U'?' ? " " : "");
        }
      }
    }
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) outs[i].main = spans[i];
}

}  // namespace

double power_of_ten(unsigned n) {
  static const std::array<double, 400> table = [] {
    std::array<double, 400> t{};
    for (unsigned i = 0; i < t.size(); ++i) {
      const auto v = base::parse_decimal("1e" + std::to_string(i));
      t[i] = v ? *v : std::numeric_limits<double>::infinity();
    }
    return t;
  }();
  return n < table.size() ? table[n] : std::numeric_limits<double>::infinity();
}

double scale_for_section(const FormatSection& section, double m) {
  if (section.percent_count > 0 && !section.exponent)
    m *= power_of_ten(2 * std::min(section.percent_count, kMaxPercentScale));
  if (section.thousands_scale > 0)
    m /= power_of_ten(3 * std::min(section.thousands_scale, kMaxThousandsScale));
  if (!std::isfinite(m)) m = std::numeric_limits<double>::max();
  return m;
}

NumberLayout number_layout(std::span<const FormatToken> tokens) {
  NumberLayout l;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is(FormatTokenKind::DecimalPoint) && !l.point) l.point = i;
    if (tokens[i].is(FormatTokenKind::Exponent) && !l.exponent) l.exponent = i;
  }
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].is(FormatTokenKind::Digit)) continue;
    if (l.exponent && i > *l.exponent)
      l.exponent_digits.push_back(i);
    else if (l.point && i > *l.point)
      l.decimal.push_back(i);
    else
      l.integer.push_back(i);
  }
  return l;
}

std::optional<FractionLayout> fraction_layout(std::span<const FormatToken> tokens) {
  const auto n = std::uint32_t(tokens.size());
  std::uint32_t slash = 0;
  while (slash < n && !tokens[slash].is(FormatTokenKind::FractionSlash)) ++slash;
  if (slash == n || slash == 0) return std::nullopt;
  std::uint32_t end = slash;
  while (end > 0 && !tokens[end - 1].is(FormatTokenKind::Digit)) --end;
  if (end == 0) return std::nullopt;
  std::uint32_t start = end - 1;
  while (start > 0 && tokens[start - 1].is(FormatTokenKind::Digit)) --start;
  FractionLayout fl;
  fl.slash = slash;
  for (std::uint32_t i = start; i < end; ++i) fl.numerator.push_back(i);
  for (std::uint32_t i = 0; i < start; ++i)
    if (tokens[i].is(FormatTokenKind::Digit)) fl.integer.push_back(i);
  fl.integer_end = fl.integer.empty() ? start : fl.integer.back() + 1;
  if (slash + 1 < n && tokens[slash + 1].is(FormatTokenKind::Denominator)) {
    std::uint64_t v = 0;
    for (char c : tokens[slash + 1].text) {
      v = v * 10 + std::uint64_t(c - '0');
      if (v > kMaxFixedDenominator) {
        v = kMaxFixedDenominator;
        break;
      }
    }
    fl.fixed_denominator = v == 0 ? 1 : v;
    fl.denominator_end = slash + 2;
  } else {
    std::uint32_t j = slash + 1;
    while (j < n && tokens[j].is(FormatTokenKind::Literal)) ++j;
    while (j < n && tokens[j].is(FormatTokenKind::Digit)) fl.denominator.push_back(j++);
    fl.denominator_end = fl.denominator.empty() ? slash + 1 : fl.denominator.back() + 1;
  }
  return fl;
}

ApproximateFraction approximate_fraction(const FractionLayout& layout, double m) {
  ApproximateFraction r;
  double f = m;
  if (!layout.integer.empty()) {
    r.whole = std::floor(m);
    f = m - r.whole;
  }
  auto round_u64 = [](double v) { return base::saturating_cast<std::uint64_t>(std::round(v)); };
  if (layout.fixed_denominator) {
    r.numerator = round_u64(f * double(*layout.fixed_denominator));
    r.denominator = *layout.fixed_denominator;
  } else if (f >= 1e15) {
    r.numerator = round_u64(f);
    r.denominator = 1;
  } else {
    const std::size_t places = std::clamp<std::size_t>(layout.denominator.size(), 1, 7);
    std::uint64_t dmax = 1;
    for (std::size_t i = 0; i < places; ++i) dmax *= 10;
    dmax -= 1;
    std::uint64_t p2 = 0, q2 = 1, p1 = 1, q1 = 0;
    double rest = f;
    for (int accepted = 0;;) {
      const double a_d = std::floor(rest);
      if (a_d > 1e15) break;
      const auto a = static_cast<std::uint64_t>(a_d);
      std::uint64_t q, p;
      if (__builtin_mul_overflow(a, q1, &q) || __builtin_add_overflow(q, q2, &q) ||
          __builtin_mul_overflow(a, p1, &p) || __builtin_add_overflow(p, p2, &p) || q > dmax)
        break;
      p2 = p1;
      q2 = q1;
      p1 = p;
      q1 = q;
      ++accepted;
      if (rest - a_d < 1e-12) break;
      rest = 1 / (rest - a_d);
      if (accepted == kMaxConvergents) break;
    }
    if (q1 == 0) {
      r.numerator = round_u64(f);
      r.denominator = 1;
    } else {
      r.numerator = p1;
      r.denominator = q1;
      const std::uint64_t j = (dmax - q2) / q1;
      const std::uint64_t ps = base::saturating_add(p2, base::saturating_mul(j, p1));
      const std::uint64_t qs = base::saturating_add(q2, base::saturating_mul(j, q1));
      if (qs != 0 &&
          std::fabs(double(ps) / double(qs) - f) < std::fabs(double(p1) / double(q1) - f)) {
        r.numerator = ps;
        r.denominator = qs;
      }
    }
  }
  if (!layout.integer.empty() && r.denominator != 0 && r.numerator >= r.denominator) {
    r.whole += double(r.numerator / r.denominator);
    r.numerator %= r.denominator;
  }
  return r;
}

void scientific_digits(double m, unsigned integer_count, unsigned decimal_count,
                       std::string& integer, std::string& fraction, std::int32_t& k) {
  if (m == 0) {
    integer.assign(integer_count, '0');
    fraction.assign(decimal_count, '0');
    k = 0;
    return;
  }
  const std::int32_t c = std::int32_t(std::max(integer_count, 1u));
  const DecimalDigits digits = significant_digits(m);
  const std::int32_t d = digits.exponent;
  const std::int32_t e = ((d % c) + c) % c;
  round_to_decimals(digits, e, decimal_count, integer, fraction);
  k = d - e;
  if (integer.size() > std::size_t(c)) {
    k += c;
    round_to_decimals(digits, e - c, decimal_count, integer, fraction);
  }
}

RenderedSection render_number_section(const FormatSection& section, double m) {
  RenderedSection out;
  const double v = scale_for_section(section, m);
  const std::span<const FormatToken> tokens = section.tokens;
  Outputs outs(tokens.size());
  ScratchText scratch;
  if (section.fraction) {
    render_fraction(section, v, outs, scratch);
    out.all_zero = false;
  } else {
    out.all_zero = render_plain(section, v, outs, scratch);
  }
  bool filled = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const FormatToken& t = tokens[i];
    const TokenOutput& o = outs[i];
    out.text.append(scratch.slice(o.prefix.start, o.prefix.end));
    switch (t.kind) {
      case FormatTokenKind::Literal:
        if (o.blank == Blank::None)
          out.text.append(t.text);
        else if (o.blank == Blank::Spaces)
          out.text.append(base::utf8_count_chars(t.text), ' ');
        break;
      case FormatTokenKind::Percent:
        out.text.push_back('%');
        break;
      case FormatTokenKind::Fill:
        if (!filled) {
          filled = true;
          out.fill_char = t.ch;
          out.fill_at = std::uint32_t(out.text.size());
        }
        break;
      case FormatTokenKind::Digit:
      case FormatTokenKind::FractionSlash:
        if (o.blank == Blank::None)
          out.text.append(scratch.slice(o.main.start, o.main.end));
        else if (o.blank == Blank::Spaces)
          out.text.push_back(' ');
        break;
      case FormatTokenKind::Denominator:
        if (o.blank == Blank::None)
          out.text.append(scratch.slice(o.main.start, o.main.end));
        else if (o.blank == Blank::Spaces)
          out.text.append(t.text.size(), ' ');
        break;
      case FormatTokenKind::DecimalPoint:
      case FormatTokenKind::Exponent:
        out.text.append(scratch.slice(o.main.start, o.main.end));
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace tabulorix::numfmt
