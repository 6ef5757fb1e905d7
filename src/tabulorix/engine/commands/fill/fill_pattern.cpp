#include "tabulorix/engine/commands/fill/fill_pattern.h"

#include <cmath>
#include <string>

#include "tabulorix/core/date.h"
#include "tabulorix/numfmt/format_value.h"
#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::engine {
namespace {

const std::vector<std::vector<std::string>>& builtin_lists() {
  static const std::vector<std::vector<std::string>> lists = {
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"January", "February", "March", "April", "May", "June", "July", "August", "September",
       "October", "November", "December"},
      {"Q1", "Q2", "Q3", "Q4"},
  };
  return lists;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool ascii_ci_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

double round_fill_value(double v) {
  if (!std::isfinite(v) || v == 0) return v;
  const double e = std::floor(std::log10(std::fabs(v)));
  const double p = std::pow(10.0, 14 - e);
  if (!std::isfinite(p) || p == 0) return v;
  const double scaled = v * p;
  if (!std::isfinite(scaled)) return v;
  return std::round(scaled) / p;
}

namespace {

core::Value number_value(double v) {
  if (!std::isfinite(v)) return core::Value::error(core::ErrorKind::Num);
  if (v == 0) v = 0;
  return core::Value::number(v);
}

std::optional<core::DateParts> to_date(bool date1904, double x) {
  return core::serial_to_date_parts(date1904, x);
}

std::string ordinal_ending(std::int64_t n) {
  const std::int64_t m100 = n % 100, m10 = n % 10;
  if (m100 == 11 || m100 == 12 || m100 == 13) return "th";
  if (m10 == 1) return "st";
  if (m10 == 2) return "nd";
  if (m10 == 3) return "rd";
  return "th";
}

bool is_alnum_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80;
}

}  // namespace

bool format_is_date_like(std::string_view code) {
  bool m = false, h = false;
  for (char c : code) {
    if (c == 'd' || c == 'y') return true;
    if (c == 'm') m = true;
    if (c == 'h') h = true;
  }
  return m && !h;
}

std::optional<SplitText> split_trailing_number(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && !is_digit(text[end - 1])) --end;
  if (end == 0) return std::nullopt;
  std::size_t start = end;
  while (start > 0 && is_digit(text[start - 1])) --start;
  std::int64_t n = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, text[i] - '0', &n))
      return std::nullopt;
  }
  SplitText s;
  s.prefix = std::string(text.substr(0, start));
  s.number = n;
  s.suffix = std::string(text.substr(end));
  s.width = text[start] == '0' ? std::uint32_t(end - start) : 1;
  return s;
}

FillPattern detect_fill_pattern(std::span<const std::optional<model::Cell>> cells,
                                const std::vector<std::vector<std::string>>& custom_lists,
                                bool date1904, std::string_view number_format) {
  for (const auto& c : cells)
    if (c && (c->formula || c->py)) return FillCopy{};
  const std::size_t n = cells.size();
  if (n == 0) return FillCopy{};
  auto value = [&](std::size_t i) -> const core::Value& {
    static const core::Value empty;
    return cells[i] ? cells[i]->value : empty;
  };
  bool numbers = true, texts = true;
  for (std::size_t i = 0; i < n; ++i) {
    numbers = numbers && value(i).is_number();
    texts = texts && value(i).is_text();
  }
  if (numbers) {
    const bool date_like = format_is_date_like(number_format);
    const double x0 = value(0).as_number();
    if (n == 1) {
      if (date_like) return FillLinear{x0, x0, 1};
      const auto format = numfmt::parse_number_format(number_format);
      if (numfmt::number_format_category(*format) == 5) return FillLinear{x0, x0, 1.0 / 24};
      return FillCopy{};
    }
    if (date_like) {
      auto d0 = to_date(date1904, x0);
      auto d1 = to_date(date1904, value(1).as_number());
      if (d0 && d1 && d0->day == d1->day && (d0->month != d1->month || d0->year != d1->year)) {
        const std::int64_t step =
            (std::int64_t(d1->year) * 12 + d1->month) - (std::int64_t(d0->year) * 12 + d0->month);
        return FillMonths{value(n - 1).as_number(), x0, step, date1904};
      }
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += value(i).as_number();
    const double mean = sum / double(n);
    const double c = double(n - 1) / 2;
    double num = 0, den = 0;
    for (std::size_t i = 0; i < n; ++i) {
      num += (value(i).as_number() - mean) * (double(i) - c);
      den += (double(i) - c) * (double(i) - c);
    }
    const double slope = den == 0 ? 0 : num / den;
    return FillLinear{mean + (double(n - 1) - c) * slope, mean - c * slope, slope};
  }
  if (!texts) return FillCopy{};
  auto try_list = [&](const std::vector<std::string>& items) -> std::optional<FillList> {
    std::vector<std::int64_t> idx;
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<std::int64_t> found;
      for (std::size_t j = 0; j < items.size() && !found; ++j)
        if (ascii_ci_equal(value(i).as_text(), items[j])) found = std::int64_t(j);
      if (!found) return std::nullopt;
      idx.push_back(*found);
    }
    FillList l;
    l.items = items;
    l.first = idx.front();
    l.last = idx.back();
    l.step = n == 1 ? 1 : idx[1] - idx[0];
    const std::string_view t = value(0).as_text();
    bool has_lower = false, has_upper = false, has_letter = false;
    for (char ch : t) {
      if (ch >= 'a' && ch <= 'z') has_lower = has_letter = true;
      if (ch >= 'A' && ch <= 'Z') has_upper = has_letter = true;
    }
    l.upper = !has_lower && has_letter && t.size() > 1;
    l.lower = !has_upper;
    return l;
  };
  for (const auto& list : builtin_lists())
    if (auto l = try_list(list)) return *l;
  for (const auto& list : custom_lists)
    if (auto l = try_list(list)) return *l;
  std::vector<SplitText> parts;
  for (std::size_t i = 0; i < n; ++i) {
    auto s = split_trailing_number(value(i).as_text());
    if (!s) return FillCopy{};
    if (!parts.empty() && (s->prefix != parts[0].prefix || s->suffix != parts[0].suffix))
      return FillCopy{};
    parts.push_back(std::move(*s));
  }
  FillTextNumber t;
  t.prefix = parts[0].prefix;
  t.suffix = parts[0].suffix;
  t.first = parts.front().number;
  t.last = parts.back().number;
  std::int64_t step = 1;
  if (n > 1 && __builtin_sub_overflow(parts[1].number, parts[0].number, &step)) return FillCopy{};
  t.step = step;
  t.width = parts[0].width;
  return t;
}

std::optional<double> add_weekdays(bool date1904, double x, std::int64_t n) {
  if (n == 0) return x;
  const int s = n > 0 ? 1 : -1;
  auto weekend = [&](double v) -> std::optional<bool> {
    auto d = to_date(date1904, v);
    if (!d) return std::nullopt;
    return d->weekday == 0 || d->weekday == 6;
  };
  auto step_once = [&](double& v) -> bool {
    v += s;
    for (;;) {
      auto w = weekend(v);
      if (!w) return false;
      if (!*w) return true;
      v += s;
    }
  };
  if (!step_once(x)) return std::nullopt;
  const std::uint64_t rest = n > 0 ? std::uint64_t(n) - 1 : std::uint64_t(-(n + 1));
  x += double(rest / 5) * 7 * s;
  if (!to_date(date1904, x)) return std::nullopt;
  for (std::uint64_t i = 0; i < rest % 5; ++i)
    if (!step_once(x)) return std::nullopt;
  return x;
}

std::optional<core::Value> fill_pattern_value(const FillPattern& pattern, std::int64_t k,
                                              bool forward) {
  const std::int64_t distance = forward ? k : -k;
  if (const auto* l = std::get_if<FillLinear>(&pattern)) {
    const double base = forward ? l->last : l->first;
    return number_value(round_fill_value(base + double(distance) * l->step));
  }
  if (const auto* t = std::get_if<FillTextNumber>(&pattern)) {
    const std::int64_t base = forward ? t->last : t->first;
    std::int64_t prod = 0, n = 0;
    if (__builtin_mul_overflow(distance, t->step, &prod) || __builtin_add_overflow(base, prod, &n))
      return std::nullopt;
    std::string trimmed = t->prefix;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
      trimmed.pop_back();
    for (char& ch : trimmed) ch = ascii_lower(ch);
    if (t->suffix.empty() && base >= 1 && base <= 4 &&
        (trimmed == "quarter" || trimmed == "qtr" || trimmed == "q")) {
      n = ((n - 1) % 4 + 4) % 4 + 1;
    } else if (n < 0) {
      if (n == INT64_MIN) return std::nullopt;
      n = -n;
    }
    std::string suffix = t->suffix;
    if (suffix.size() >= 2) {
      const std::string two{ascii_lower(suffix[0]), ascii_lower(suffix[1])};
      const bool follows_ok =
          suffix.size() == 2 || !is_alnum_byte(static_cast<unsigned char>(suffix[2]));
      if ((two == "st" || two == "nd" || two == "rd" || two == "th") && follows_ok) {
        const bool upper =
            suffix[0] >= 'A' && suffix[0] <= 'Z' && suffix[1] >= 'A' && suffix[1] <= 'Z';
        std::string end = ordinal_ending(n);
        if (upper)
          for (char& ch : end) ch = ascii_upper(ch);
        suffix.replace(0, 2, end);
      }
    }
    std::string digits = std::to_string(n);
    if (t->width > digits.size()) {
      if (t->prefix.size() + t->width + suffix.size() > kMaxFillTextBytes) return std::nullopt;
      digits.insert(0, t->width - digits.size(), '0');
    }
    std::string text = t->prefix + digits + suffix;
    if (text.size() > kMaxFillTextBytes) return std::nullopt;
    return core::Value::text(text);
  }
  if (const auto* l = std::get_if<FillList>(&pattern)) {
    if (l->items.empty()) return std::nullopt;
    const std::int64_t base = forward ? l->last : l->first;
    const std::int64_t size = std::int64_t(l->items.size());
    std::int64_t prod = 0, i = 0;
    if (__builtin_mul_overflow(distance, l->step, &prod) || __builtin_add_overflow(base, prod, &i))
      return std::nullopt;
    i = ((i % size) + size) % size;
    std::string item = l->items[std::size_t(i)];
    if (l->upper) {
      for (char& ch : item) ch = ascii_upper(ch);
    } else if (l->lower && !(item.size() && item[0] >= 'A' && item[0] <= 'Z')) {
      for (char& ch : item) ch = ascii_lower(ch);
    }
    return core::Value::text(item);
  }
  if (const auto* m = std::get_if<FillMonths>(&pattern)) {
    const double base = forward ? m->last : m->first;
    auto d = to_date(m->date1904, base);
    if (!d) return std::nullopt;
    std::int64_t prod = 0, months = 0;
    if (__builtin_mul_overflow(distance, m->step, &prod) ||
        __builtin_add_overflow(std::int64_t(d->year) * 12 + (d->month - 1), prod, &months))
      return std::nullopt;
    const std::int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    if (year < INT32_MIN || year > INT32_MAX) return std::nullopt;
    const std::int64_t month = months - year * 12 + 1;
    const std::int64_t day = std::min<std::int64_t>(d->day, core::days_in_month(year, month));
    if (year < 1900) return std::nullopt;
    auto serial = core::date_serial(m->date1904, year, month, day);
    if (!serial) return std::nullopt;
    return number_value(double(*serial) + (base - std::floor(base)));
  }
  if (const auto* w = std::get_if<FillWeekdays>(&pattern)) {
    const double base = forward ? w->last : w->first;
    std::int64_t n = 0;
    if (__builtin_mul_overflow(distance, w->step, &n)) return std::nullopt;
    auto v = add_weekdays(w->date1904, base, n);
    if (!v) return std::nullopt;
    return number_value(*v);
  }
  return std::nullopt;
}

}  // namespace tabulorix::engine
