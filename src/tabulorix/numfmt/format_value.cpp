#include "tabulorix/numfmt/format_value.h"

#include <algorithm>
#include <cmath>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/input.h"
#include "tabulorix/numfmt/decimal_text.h"
#include "tabulorix/numfmt/format_cache.h"
#include "tabulorix/numfmt/render_datetime.h"

namespace tabulorix::numfmt {

namespace {

constexpr std::string_view kOverflowMarks = "########";
constexpr unsigned kMaxPercentScale = 20;
constexpr unsigned kMaxThousandsScale = 110;

// UTF-16 length of UTF-8 text counted byte by byte (continuation bytes count nothing).
std::size_t utf16_units(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char b : s) {
    if (b < 0x80)
      n += 1;
    else if (b < 0xC0)
      n += 0;
    else if (b < 0xF0)
      n += 1;
    else
      n += 2;
  }
  return n;
}

std::optional<std::string> general_text(double x, unsigned width, bool full_precision) {
  if (full_precision) return plain_decimal_text(x);
  return format_general_number(x, width);
}

FormattedText plain(std::string_view text) {
  FormattedText f;
  f.text = std::string(text);
  return f;
}

void take_color(FormattedText& f, const FormatSection& s) {
  const auto [kind, index] = s.color_bytes();
  f.color = kind;
  f.color_index = index;
}

FormattedText from_section(RenderedSection r) {
  FormattedText f;
  f.text = std::move(r.text);
  f.fill_char = r.fill_char;
  f.fill_at = r.fill_at;
  return f;
}

// Walks a Text or General section; `placeholder` is the token kind that takes `text`.
std::optional<RenderedSection> render_placeholder_section(const FormatSection& section,
                                                          std::string_view text,
                                                          FormatTokenKind placeholder,
                                                          std::size_t limit) {
  RenderedSection out;
  bool filled = false;
  std::size_t units = 0;
  for (const FormatToken& t : section.tokens) {
    const std::size_t before = out.text.size();
    if (t.is(FormatTokenKind::Fill)) {
      if (!filled) {
        filled = true;
        out.fill_char = t.ch;
        out.fill_at = std::uint32_t(out.text.size());
      }
      continue;
    }
    if (t.is(placeholder)) {
      out.text.append(text);
    } else if (!t.is(FormatTokenKind::TextPlaceholder) &&
               !t.is(FormatTokenKind::GeneralPlaceholder)) {
      format_token_text(t, out.text);
    }
    units += utf16_units(std::string_view(out.text).substr(before));
    if (units > limit) return std::nullopt;
  }
  return out;
}

const core::Value* first_element(const core::Value& v) {
  if (!v.is_array()) return &v;
  const core::Array& a = v.as_array();
  return a.data.empty() ? nullptr : &a.data[0];
}

bool has_part(const FormatSection& s, bool (*pred)(DateTimePart)) {
  return std::any_of(s.tokens.begin(), s.tokens.end(), [&](const FormatToken& t) {
    return t.is(FormatTokenKind::DateTime) && pred(t.part);
  });
}

bool is_date_part(DateTimePart p) {
  return p == DateTimePart::Year || p == DateTimePart::Month || p == DateTimePart::Day;
}
bool is_elapsed_part(DateTimePart p) {
  return p == DateTimePart::ElapsedHours || p == DateTimePart::ElapsedMinutes ||
         p == DateTimePart::ElapsedSeconds;
}
bool is_time_part(DateTimePart p) { return !is_date_part(p) && !is_elapsed_part(p); }

}  // namespace

RenderedSection render_text_section(const FormatSection& section, std::string_view text) {
  return *render_placeholder_section(section, text, FormatTokenKind::TextPlaceholder, SIZE_MAX);
}

RenderedSection render_general_section(const FormatSection& section,
                                       std::string_view general_text) {
  return *render_placeholder_section(section, general_text, FormatTokenKind::GeneralPlaceholder,
                                     SIZE_MAX);
}

std::optional<RenderedSection> render_text_section_within(const FormatSection& section,
                                                          std::string_view text,
                                                          std::size_t limit) {
  return render_placeholder_section(section, text, FormatTokenKind::TextPlaceholder, limit);
}

std::pair<FormattedText, bool> format_number_value(const NumberFormat& format, double x,
                                                   bool date1904, bool full_precision) {
  const auto selected = format.general ? std::nullopt : select_number_section(format, x);
  if (!selected) {
    FormattedText f = plain(
        general_text(x, kGeneralCellWidth, full_precision).value_or(std::string(kOverflowMarks)));
    f.is_number = true;
    return {std::move(f), false};
  }
  const FormatSection& s = format.sections[selected->first];
  const bool minus_owed = x < 0 && selected->second == SignMode::Signed;
  const double magnitude = std::fabs(x);
  FormattedText f;
  bool overflow = false;
  bool show_minus = false;
  switch (s.kind) {
    case SectionKind::Number: {
      RenderedSection r = render_number_section(s, magnitude);
      show_minus = minus_owed && !r.all_zero;
      f = from_section(std::move(r));
      break;
    }
    case SectionKind::DateTime: {
      std::optional<RenderedSection> r;
      if (!minus_owed) r = render_datetime_section(s, magnitude, date1904);
      if (r) {
        f = from_section(std::move(*r));
      } else {
        f = plain(kOverflowMarks);
        overflow = true;
      }
      break;
    }
    case SectionKind::Text: {
      const std::string g =
          general_text(x, kGeneralCellWidth, full_precision).value_or(std::string());
      f = from_section(render_text_section(s, g));
      break;
    }
    case SectionKind::General: {
      const unsigned width = minus_owed ? kGeneralCellWidth - 1 : kGeneralCellWidth;
      const std::string g =
          general_text(magnitude, width, full_precision).value_or(std::string(width, '#'));
      f = from_section(render_general_section(s, g));
      show_minus = minus_owed;
      break;
    }
  }
  if (show_minus) {
    f.text.insert(f.text.begin(), '-');
    if (f.fill_char) ++f.fill_at;
  }
  take_color(f, s);
  f.is_number = true;
  return {std::move(f), overflow};
}

FormattedText format_cell_value(const core::Value& value, const NumberFormat& format, bool date1904,
                                bool full_precision) {
  const core::Value* v = first_element(value);
  if (v == nullptr || v->is_array() || v->is_empty()) return FormattedText{};
  switch (v->kind()) {
    case core::ValueKind::Number: {
      const double x = v->as_number();
      if (!std::isfinite(x)) return plain(core::error_literal(core::ErrorKind::Num));
      return format_number_value(format, x, date1904, full_precision).first;
    }
    case core::ValueKind::Text: {
      if (!format.text_section) return plain(v->as_text());
      const FormatSection& s = format.sections[*format.text_section];
      FormattedText f = from_section(render_text_section(s, v->as_text()));
      take_color(f, s);
      return f;
    }
    case core::ValueKind::Bool:
      return plain(v->as_bool() ? "TRUE" : "FALSE");
    case core::ValueKind::Error:
      return plain(core::error_literal(v->as_error()));
    default:
      return FormattedText{};
  }
}

std::optional<std::string> format_text_value(const NumberFormat& format, std::string_view text) {
  if (format.text_section) {
    auto r = render_text_section_within(format.sections[*format.text_section], text,
                                        kMaxFormattedTextUnits);
    if (!r) return std::nullopt;
    return std::move(r->text);
  }
  if (utf16_units(text) > kMaxFormattedTextUnits) return std::nullopt;
  return std::string(text);
}

std::expected<std::string, core::ErrorKind> format_value(const core::Value& value,
                                                         std::string_view code, bool date1904) {
  using core::ErrorKind;
  if (code.empty()) return std::string();
  if (code.size() >= kMaxFormatCodeChars && base::utf8_count_chars(code) > kMaxFormatCodeChars - 1)
    return std::unexpected(ErrorKind::Value);
  const SharedNumberFormat format = cached_number_format(code);
  if (format->invalid) return std::unexpected(ErrorKind::Value);

  double x = 0;
  const core::Value* v = &value;
  if (value.is_array()) {
    const core::Array& a = value.as_array();
    v = a.data.empty() ? nullptr : &a.data[0];
    if (v != nullptr && v->is_array()) return std::unexpected(ErrorKind::Value);
  }
  if (v != nullptr) {
    switch (v->kind()) {
      case core::ValueKind::Empty:
        break;
      case core::ValueKind::Number:
        x = v->as_number();
        break;
      case core::ValueKind::Text: {
        const auto parsed =
            core::parse_number_with_format(base::trim_white_space(v->as_text()), false);
        if (!parsed) {
          auto t = format_text_value(*format, v->as_text());
          if (!t) return std::unexpected(ErrorKind::Value);
          return std::move(*t);
        }
        x = parsed->number;
        break;
      }
      case core::ValueKind::Bool: {
        const std::string_view t = v->as_bool() ? "TRUE" : "FALSE";
        if (!format->text_section) return std::string(t);
        return std::move(render_text_section(format->sections[*format->text_section], t).text);
      }
      case core::ValueKind::Error:
        return std::unexpected(v->as_error());
      case core::ValueKind::Array:
        return std::unexpected(ErrorKind::Value);
    }
  }
  if (!std::isfinite(x)) return std::unexpected(ErrorKind::Num);
  auto [f, overflow] = format_number_value(*format, x, date1904, false);
  if (overflow) return std::unexpected(ErrorKind::Value);
  return std::move(f.text);
}

std::pair<std::uint8_t, std::uint8_t> number_format_datetime_parts(const NumberFormat& format,
                                                                   double x) {
  const auto selected = select_number_section(format, x);
  if (!selected) return {2, 0};
  const FormatSection& s = format.sections[selected->first];
  if (s.kind != SectionKind::DateTime || has_part(s, is_elapsed_part)) return {2, 0};
  return {std::uint8_t(has_part(s, is_date_part) ? 1 : 0),
          std::uint8_t(has_part(s, is_time_part) ? 1 : 0)};
}

std::uint8_t number_format_category(const NumberFormat& format) {
  if (format.general) return 0;
  if (format.number_section_count == 0 && format.text_section) return 9;
  static constexpr std::string_view kSpecial[] = {"00000", "00000-0000", "000-00-0000",
                                                  "[<=9999999]###-####;(###) ###-####"};
  if (std::find(std::begin(kSpecial), std::end(kSpecial), format.code) != std::end(kSpecial))
    return 10;
  if (format.sections.empty()) return 11;
  const FormatSection& s = format.sections[0];
  switch (s.kind) {
    case SectionKind::DateTime:
      return has_part(s, is_date_part) ? 4 : 5;
    case SectionKind::Text:
      return 9;
    case SectionKind::General:
      return 0;
    case SectionKind::Number:
      if (s.fraction) return 7;
      if (s.exponent) return 8;
      if (s.percent_count > 0) return 6;
      if (s.has_digits && s.fill) return 3;
      if (s.has_digits && s.currency) return 2;
      if (s.has_digits) return 1;
      return 11;
  }
  return 11;
}

std::optional<double> section_rounded_value(const FormatSection& section, double x) {
  if (!std::isfinite(x) || !section.has_digits) return std::nullopt;
  double m = std::fabs(x);
  const unsigned p = std::min(section.percent_count, kMaxPercentScale);
  const unsigned t = std::min(section.thousands_scale, kMaxThousandsScale);
  if (p > 0 && !section.exponent) m *= power_of_ten(2 * p);
  if (t > 0) m /= power_of_ten(3 * t);
  if (!std::isfinite(m)) return std::nullopt;
  if (m == 0) return 0.0;
  const std::int32_t e = std::int32_t(3 * t) - (section.exponent ? 0 : std::int32_t(2 * p));
  const std::span<const FormatToken> tokens = section.tokens;
  if (section.fraction) {
    const auto layout = fraction_layout(tokens);
    if (!layout) return std::nullopt;
    const ApproximateFraction af = approximate_fraction(*layout, m);
    const double d = double(std::max<std::uint64_t>(af.denominator, 1));
    double r = (af.whole * d + double(af.numerator)) / d;
    r = e >= 0 ? r * power_of_ten(unsigned(e)) : r / power_of_ten(unsigned(-e));
    if (!std::isfinite(r)) return std::nullopt;
    return r;
  }
  const NumberLayout layout = number_layout(tokens);
  std::string integer, fraction;
  std::int32_t k = 0;
  if (layout.exponent) {
    if (p > 0) return std::nullopt;
    scientific_digits(m, unsigned(layout.integer.size()), unsigned(layout.decimal.size()), integer,
                      fraction, k);
  } else {
    fixed_point_digits(m, unsigned(layout.decimal.size()), integer, fraction);
  }
  std::string text = "0";
  text += integer;
  text += '.';
  text += fraction;
  text += "0e";
  text += base::format_integer(std::int64_t(k) + e);
  const auto r = base::parse_decimal(text);
  if (!r) {
    if (r.error() == base::DecimalError::Underflow) return 0.0;
    return std::nullopt;
  }
  if (!std::isfinite(*r)) return std::nullopt;
  return *r;
}

}  // namespace tabulorix::numfmt
