#include "vexil/xlsx/cell_scalar.h"

#include <charconv>
#include <cmath>

#include "base/calendar.h"
#include "base/unicode.h"
#include "vexil/xlsx/detail/numbers.h"

namespace vexil::xlsx {
namespace {

constexpr std::uint8_t kNumErrorCode = 5;            // "#NUM!"
constexpr std::int64_t kLastSerial1900 = 2'958'465;  // 9999-12-31
constexpr std::int64_t kLastSerial1904 = 2'957'003;

XlsxScalar number_scalar(double x) {
  if (!std::isfinite(x)) return XlsxScalar{XlsxScalar::Error{kNumErrorCode}};
  return XlsxScalar{XlsxScalar::Number{x + 0.0}};
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const auto s = static_cast<std::int64_t>(v);
  return negative ? -s : s;
}

std::optional<double> parse_date(std::string_view text, bool date1904) {
  std::int64_t parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    const std::string_view piece =
        text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (count == 3) return std::nullopt;
    const auto v = parse_signed(piece);
    if (!v) return std::nullopt;
    parts[count++] = *v;
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (count != 3) return std::nullopt;
  const auto [y, m, d] = parts;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y > 9999 || y < (date1904 ? 1904 : 1900))
    return std::nullopt;
  std::int64_t k = 24'107;
  if (!date1904) k = (y == 1900 && m <= 2) ? 25'568 : 25'569;
  const std::int64_t n = days_to_month_start(y, m) + d + k;
  if (n <= 0 || n - 1 > (date1904 ? kLastSerial1904 : kLastSerial1900)) return std::nullopt;
  return static_cast<double>(n - 1);
}

std::optional<double> parse_time(std::string_view text) {
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos)
    text = text.substr(0, plus);
  std::string_view parts[3] = {};
  std::size_t start = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t colon = text.find(':', start);
    parts[k] = text.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) {
      start = std::string_view::npos;
      break;
    }
    start = colon + 1;
  }
  double v[3] = {0, 0, 0};
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0 && parts[k].data() == nullptr) break;
    const auto x = detail::parse_decimal_float(parts[k]);
    if (!x) return std::nullopt;
    v[k] = *x;
  }
  if (!(v[0] >= 0 && v[0] < 24 && v[1] >= 0 && v[1] < 60 && v[2] >= 0 && v[2] < 61))
    return std::nullopt;
  return (v[0] * 3600 + v[1] * 60 + v[2]) / 86400;
}

}  // namespace

std::int64_t days_to_month_start(std::int64_t year, std::int64_t month) {
  return base::days_from_civil(year, month, 1);
}

std::optional<double> xlsx_parse_iso_datetime(std::string_view text, bool date1904) {
  text = base::trim_white_space(text);
  while (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (text.empty()) return 0.0;
  std::optional<std::string_view> date;
  std::optional<std::string_view> time;
  if (const std::size_t t = text.find('T'); t != std::string_view::npos) {
    if (t > 0) date = text.substr(0, t);
    time = text.substr(t + 1);
  } else if (text.find(':') != std::string_view::npos) {
    time = text;
  } else {
    date = text;
  }
  double serial = 0;
  if (date) {
    const auto d = parse_date(*date, date1904);
    if (!d) return std::nullopt;
    serial = *d;
  }
  if (time) {
    const auto fraction = parse_time(*time);
    if (!fraction) return std::nullopt;
    serial += *fraction;
  }
  return serial;
}

XlsxScalar xlsx_cell_scalar(const XlsxCellValue& value,
                            std::span<const XlsxRichText> shared_strings, bool date1904) {
  using V = XlsxCellValue;
  using S = XlsxScalar;
  return std::visit(
      [&](const auto& v) -> S {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Number>) {
          return number_scalar(v.value);
        } else if constexpr (std::is_same_v<T, V::SharedString>) {
          if (v.index < shared_strings.size()) return S{S::Text{shared_strings[v.index].text}};
          return S{};
        } else if constexpr (std::is_same_v<T, V::Text>) {
          return S{S::Text{v.text}};
        } else if constexpr (std::is_same_v<T, V::RichText>) {
          return S{S::Text{v.rich->text}};
        } else if constexpr (std::is_same_v<T, V::Bool>) {
          return S{S::Bool{v.value}};
        } else if constexpr (std::is_same_v<T, V::Error>) {
          return S{S::Error{v.code}};
        } else if constexpr (std::is_same_v<T, V::Date>) {
          if (const auto serial = xlsx_parse_iso_datetime(v.text, date1904))
            return number_scalar(*serial);
          return S{};
        } else {
          return S{};  // Empty, Unparsed
        }
      },
      value.value);
}

}  // namespace vexil::xlsx
