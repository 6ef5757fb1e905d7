// Number-format code parser.
//
//   code     := section (';' section){0,3}        -- a fifth section and beyond are dropped
//   section  := item*
//   item     := '"' text '"' | '\' char | '*' char | '_' char | '[' group ']'
//             | '0' | '#' | '?' | '.' | ',' | '%' | '@' | '/' digits?
//             | ('E'|'e') ('+'|'-') | date-time letters | "General" | "A/P" | "AM/PM"
//             | 'B' digit (calendar marker) | any other character (literal)
//
// Splitting, tokenizing and analysing are separate passes so that each stays a flat loop.
#include "tabulorix/numfmt/number_format.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::numfmt {

namespace {

bool is_currency_symbol(char32_t c) noexcept {
  switch (c) {
    case U'$':
    case U'\u00A2':
    case U'\u00A3':
    case U'\u00A5':
    case U'\u0E3F':
    case U'\u20A9':
    case U'\u20AA':
    case U'\u20AB':
    case U'\u20AC':
    case U'\u20B9':
    case U'\u20BD':
      return true;
    default:
      return false;
  }
}

bool has_currency_symbol(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();)
    if (is_currency_symbol(base::utf8_next(s, i))) return true;
  return false;
}

bool is_digit_at(std::string_view s, std::size_t i) noexcept {
  return i < s.size() && base::ascii_is_digit(s[i]);
}

bool starts_with_ci(std::string_view s, std::size_t i, std::string_view word) noexcept {
  if (s.size() - i < word.size()) return false;
  return base::ascii_eq_ignore_case(s.substr(i, word.size()), word);
}

std::size_t char_len(std::string_view s, std::size_t i) noexcept {
  std::size_t n = base::utf8_sequence_length(s, i);
  return n == 0 ? 1 : std::min(n, s.size() - i);
}

// State of one section while it is tokenized.
struct Tokenizer {
  std::string_view s;
  std::vector<FormatToken> tokens;
  std::optional<SectionCondition> condition;
  std::optional<SectionColor> color;
  bool currency = false;
  bool invalid = false;
  char calendar = 0;
  bool dollar_prefix = false;
  std::size_t marker_pos = 0;

  void literal(std::string_view t) { push_literal_text(tokens, t); }

  // c is the text between the brackets.
  void bracket_group(std::string_view c) {
    const std::string t = base::to_lower(base::trim_white_space(c));
    static constexpr std::string_view kColors[] = {"black",   "blue", "cyan",  "green",
                                                   "magenta", "red",  "white", "yellow"};
    for (std::size_t k = 0; k < std::size(kColors); ++k) {
      if (t == kColors[k]) {
        color = SectionColor{static_cast<ColorKind>(k), 0};
        return;
      }
    }
    if (t.starts_with("color")) {
      std::string_view rest = base::trim_white_space(std::string_view(t).substr(5));
      if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
      unsigned v = 0;
      bool ok = !rest.empty();
      for (char ch : rest) {
        if (!base::ascii_is_digit(ch)) {
          ok = false;
          break;
        }
        v = v * 10 + unsigned(ch - '0');
        if (v > 255) {
          ok = false;
          break;
        }
      }
      if (ok && v >= 1 && v <= 56) {
        color = SectionColor{ColorKind::Indexed, static_cast<std::uint8_t>(v)};
        return;
      }
    }
    if (!t.empty() && (t[0] == '=' || t[0] == '<' || t[0] == '>')) {
      std::string_view two = std::string_view(t).substr(0, 2);
      ConditionOp op;
      std::size_t len = 2;
      if (two == "<=")
        op = ConditionOp::Le;
      else if (two == ">=")
        op = ConditionOp::Ge;
      else if (two == "<>")
        op = ConditionOp::Ne;
      else {
        len = 1;
        op = t[0] == '=' ? ConditionOp::Eq : t[0] == '<' ? ConditionOp::Lt : ConditionOp::Gt;
      }
      std::string_view num = base::trim_white_space(std::string_view(t).substr(len));
      bool negative = false;
      if (!num.empty() && (num[0] == '+' || num[0] == '-')) {
        negative = num[0] == '-';
        num.remove_prefix(1);
      }
      // parse_decimal takes its own '-'; a second sign must not slip through.
      if (!num.empty() && num[0] != '-' && num[0] != '+') {
        auto v = base::parse_decimal(num);
        double value = 0;
        bool ok = false;
        if (v) {
          value = *v;
          ok = true;
        } else if (v.error() == base::DecimalError::Underflow) {
          ok = true;
        }
        if (ok) {
          condition = SectionCondition{op, negative ? -value : value};
          return;
        }
      }
      // An unusable condition is ignored, as is every other unknown group.
      return;
    }
    if (!c.empty() && c[0] == '$') {
      std::string_view cur = c.substr(1);
      cur = cur.substr(0, cur.find('-'));
      if (!cur.empty()) {
        literal(cur);
        currency = true;
      }
      return;
    }
    if (!t.empty()) {
      const char first = t[0];
      if ((first == 'h' || first == 'm' || first == 's') &&
          std::all_of(t.begin(), t.end(), [&](char ch) { return ch == first; })) {
        const DateTimePart p = first == 'h'   ? DateTimePart::ElapsedHours
                               : first == 'm' ? DateTimePart::ElapsedMinutes
                                              : DateTimePart::ElapsedSeconds;
        tokens.push_back(FormatToken::date_time(p, unsigned(std::min<std::size_t>(t.size(), 255))));
      }
    }
  }

  void run() {
    // Leading bracket groups: the calendar marker may follow them.
    std::size_t p = 0;
    while (p < s.size() && s[p] == '[') {
      const std::size_t close = s.find(']', p + 1);
      if (close == std::string_view::npos) break;
      if (p + 1 < s.size() && s[p + 1] == '$') dollar_prefix = true;
      p = close + 1;
    }
    marker_pos = p;

    p = 0;
    while (p < s.size()) {
      const char c = s[p];
      const char lc = base::ascii_lower(c);
      if (c == '"') {
        const std::size_t close = s.find('"', p + 1);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        const std::string_view text = s.substr(p + 1, end - p - 1);
        if (has_currency_symbol(text)) currency = true;
        literal(text);
        p = close == std::string_view::npos ? s.size() : close + 1;
      } else if (c == '0' || c == '#' || c == '?') {
        tokens.push_back(FormatToken::digit(c));
        ++p;
      } else if (c == '.') {
        tokens.push_back(FormatToken::of(FormatTokenKind::DecimalPoint));
        ++p;
      } else if (c == ',') {
        tokens.push_back(FormatToken::of(FormatTokenKind::Thousands));
        ++p;
      } else if (c == '%') {
        tokens.push_back(FormatToken::of(FormatTokenKind::Percent));
        ++p;
      } else if (c == '@') {
        tokens.push_back(FormatToken::of(FormatTokenKind::TextPlaceholder));
        ++p;
      } else if (c == '*') {
        if (p + 1 >= s.size()) break;
        std::size_t q = p + 1;
        FormatToken f = FormatToken::of(FormatTokenKind::Fill);
        f.ch = base::utf8_next(s, q);
        tokens.push_back(std::move(f));
        p = q;
      } else if (c == '_') {
        if (p + 1 >= s.size()) break;
        literal(" ");
        p += 1 + char_len(s, p + 1);
      } else if (c == '\\') {
        if (p + 1 >= s.size()) break;
        const std::size_t n = char_len(s, p + 1);
        const std::string_view ch = s.substr(p + 1, n);
        std::size_t q = p + 1;
        if (is_currency_symbol(base::utf8_next(s, q))) currency = true;
        if ((ch == "B" || ch == "b") && is_digit_at(s, p + 2)) invalid = true;
        literal(ch);
        p += 1 + n;
      } else if (c == '/') {
        tokens.push_back(FormatToken::of(FormatTokenKind::FractionSlash));
        ++p;
        if (p < s.size() && s[p] >= '1' && s[p] <= '9') {
          std::size_t q = p;
          while (q < s.size() && base::ascii_is_digit(s[q])) ++q;
          FormatToken d = FormatToken::of(FormatTokenKind::Denominator);
          d.text = std::string(s.substr(p, q - p));
          tokens.push_back(std::move(d));
          p = q;
        }
      } else if (lc == 'e' && p + 1 < s.size() && (s[p + 1] == '+' || s[p + 1] == '-')) {
        FormatToken e = FormatToken::of(FormatTokenKind::Exponent);
        e.upper = c == 'E';
        e.plus = s[p + 1] == '+';
        tokens.push_back(std::move(e));
        p += 2;
      } else if (lc == 'e' || lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
        std::size_t q = p;
        while (q < s.size() && base::ascii_lower(s[q]) == lc) ++q;
        const unsigned run = unsigned(std::min<std::size_t>(q - p, 255));
        DateTimePart part = DateTimePart::Year;
        unsigned count = run;
        switch (lc) {
          case 'e':
            count = 4;
            break;
          case 'y':
            break;
          case 'm':
            part = DateTimePart::Month;
            break;
          case 'd':
            part = DateTimePart::Day;
            break;
          case 'h':
            part = DateTimePart::Hour;
            break;
          default:
            part = DateTimePart::Second;
            break;
        }
        tokens.push_back(FormatToken::date_time(part, count));
        p = q;
      } else if (lc == 'g' && starts_with_ci(s, p, "general")) {
        tokens.push_back(FormatToken::of(FormatTokenKind::GeneralPlaceholder));
        p += 7;
      } else if (lc == 'a' && p + 2 < s.size() && s[p + 1] == '/' &&
                 base::ascii_lower(s[p + 2]) == 'p') {
        FormatToken t = FormatToken::date_time(DateTimePart::AP, 0);
        t.ap_a = c;
        t.ap_p = s[p + 2];
        tokens.push_back(std::move(t));
        p += 3;
      } else if (lc == 'a' && starts_with_ci(s, p, "am/pm")) {
        tokens.push_back(FormatToken::date_time(DateTimePart::AmPm, 0));
        p += 5;
      } else if (lc == 'b' && is_digit_at(s, p + 1)) {
        if (p == marker_pos) {
          const char d = s[p + 1];
          if ((d == '1' || d == '2') && !is_digit_at(s, p + 2)) {
            if (calendar != 0 && calendar != d) invalid = true;
            calendar = d;
          } else {
            invalid = true;
          }
          p += 2;
          marker_pos = p;
        } else {
          literal(s.substr(p, 1));
          invalid = true;
          ++p;
        }
      } else if (c == '[' && p + 1 < s.size() && s.find(']', p + 1) != std::string_view::npos) {
        const std::size_t close = s.find(']', p + 1);
        bracket_group(s.substr(p + 1, close - p - 1));
        p = close + 1;
      } else {
        const std::size_t n = char_len(s, p);
        std::size_t q = p;
        if (is_currency_symbol(base::utf8_next(s, q))) currency = true;
        literal(s.substr(p, n));
        p += n;
      }
    }
  }
};

bool section_has(const std::vector<FormatToken>& tokens, FormatTokenKind k) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const FormatToken& t) { return t.is(k); });
}

void analyse_date_time(FormatSection& sec, std::vector<FormatToken> tokens) {
  // Month or minute: decided by the nearest date-time neighbours, earlier decisions counting.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    FormatToken& t = tokens[i];
    if (!t.is_date_time(DateTimePart::Month) || t.count > 2) continue;
    bool minute = false;
    for (std::size_t j = i; j-- > 0;) {
      if (!tokens[j].is(FormatTokenKind::DateTime)) continue;
      minute = tokens[j].part == DateTimePart::Hour || tokens[j].part == DateTimePart::ElapsedHours;
      break;
    }
    if (!minute) {
      for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (!tokens[j].is(FormatTokenKind::DateTime)) continue;
        minute = tokens[j].part == DateTimePart::Second ||
                 tokens[j].part == DateTimePart::ElapsedSeconds;
        break;
      }
    }
    if (minute) t.part = DateTimePart::Minute;
  }
  std::vector<FormatToken> out;
  std::string text;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    FormatToken& t = tokens[i];
    if (t.is(FormatTokenKind::DecimalPoint)) {
      std::size_t j = i + 1;
      while (j < tokens.size() && tokens[j].is(FormatTokenKind::Digit) && tokens[j].ch == U'0') ++j;
      if (j > i + 1) {
        out.push_back(FormatToken::date_time(DateTimePart::SubSecond, unsigned(j - i - 1)));
        i = j - 1;
        continue;
      }
    }
    if (t.is(FormatTokenKind::Fill) || t.is(FormatTokenKind::DateTime)) {
      out.push_back(std::move(t));
      continue;
    }
    text.clear();
    format_token_text(t, text);
    push_literal_text(out, text);
  }
  for (const FormatToken& t : out) {
    if (!t.is(FormatTokenKind::DateTime)) continue;
    switch (t.part) {
      case DateTimePart::SubSecond:
        sec.subsecond_digits =
            std::max<std::uint8_t>(sec.subsecond_digits, std::min<std::uint8_t>(t.count, 3));
        break;
      case DateTimePart::Year:
      case DateTimePart::Month:
      case DateTimePart::Day:
        sec.has_date = true;
        break;
      case DateTimePart::AmPm:
      case DateTimePart::AP:
        sec.has_ampm = true;
        break;
      default:
        break;
    }
  }
  sec.tokens = std::move(out);
}

// Text and General sections keep their own placeholder and fills; everything else is text.
void analyse_keeping(FormatSection& sec, std::vector<FormatToken> tokens, FormatTokenKind keep) {
  std::vector<FormatToken> out;
  std::string text;
  for (FormatToken& t : tokens) {
    if (t.is(FormatTokenKind::Fill) || t.is(keep)) {
      out.push_back(std::move(t));
      continue;
    }
    text.clear();
    format_token_text(t, text);
    push_literal_text(out, text);
  }
  sec.tokens = std::move(out);
}

void analyse_number(FormatSection& sec, std::vector<FormatToken> tokens) {
  const std::size_t n = tokens.size();
  auto digit_follows = [&](std::size_t i) {
    std::size_t j = i + 1;
    while (j < n && tokens[j].is(FormatTokenKind::Thousands)) ++j;
    return j < n && tokens[j].is(FormatTokenKind::Digit);
  };
  std::optional<std::size_t> last_exponent;
  std::optional<std::size_t> first_digit;
  for (std::size_t i = 0; i < n; ++i) {
    if (tokens[i].is(FormatTokenKind::Exponent)) last_exponent = i;
    if (tokens[i].is(FormatTokenKind::Digit) && !first_digit) first_digit = i;
  }
  const bool exponent_after_first_digit =
      first_digit && last_exponent && *last_exponent > *first_digit;
  sec.has_digits = first_digit.has_value();

  bool seen_digit = false, in_exponent = false, after_point = false, in_fraction = false;
  bool prev_accepted_slash = false;
  std::vector<FormatToken> out;
  std::string text;
  auto as_literal = [&](const FormatToken& t) {
    text.clear();
    format_token_text(t, text);
    push_literal_text(out, text);
  };
  for (std::size_t i = 0; i < n; ++i) {
    FormatToken& t = tokens[i];
    const bool accepted_slash_before = prev_accepted_slash;
    prev_accepted_slash = false;
    switch (t.kind) {
      case FormatTokenKind::Literal:
        push_literal_text(out, t.text);
        break;
      case FormatTokenKind::Digit:
        seen_digit = true;
        out.push_back(std::move(t));
        break;
      case FormatTokenKind::DecimalPoint:
        if (after_point || in_exponent) {
          push_literal_text(out, ".");
        } else {
          after_point = true;
          in_exponent = false;
          out.push_back(std::move(t));
        }
        break;
      case FormatTokenKind::Thousands:
        if (!in_exponent && !after_point && seen_digit && digit_follows(i)) {
          sec.grouping = true;
        } else if (exponent_after_first_digit && seen_digit) {
          // dropped: a comma inside a scientific mantissa neither groups nor scales
        } else if (!seen_digit || digit_follows(i)) {
          push_literal_text(out, ",");
        } else {
          ++sec.thousands_scale;
        }
        break;
      case FormatTokenKind::Percent:
        ++sec.percent_count;
        out.push_back(std::move(t));
        break;
      case FormatTokenKind::Exponent:
        if (seen_digit && !in_exponent) {
          sec.exponent = true;
          in_exponent = true;
          out.push_back(std::move(t));
        } else {
          as_literal(t);
        }
        break;
      case FormatTokenKind::FractionSlash: {
        bool shape = false;
        if (i + 1 < n && tokens[i + 1].is(FormatTokenKind::Denominator)) {
          shape = true;
        } else {
          for (std::size_t j = i + 1; j < n; ++j) {
            if (tokens[j].is(FormatTokenKind::Literal)) continue;
            shape = tokens[j].is(FormatTokenKind::Digit);
            break;
          }
        }
        const bool no_exponent_after = !last_exponent || *last_exponent < i;
        if (!in_exponent && seen_digit && !after_point && !in_fraction && no_exponent_after &&
            shape) {
          sec.fraction = true;
          in_fraction = true;
          after_point = false;
          in_exponent = false;
          prev_accepted_slash = true;
          out.push_back(std::move(t));
        } else {
          push_literal_text(out, "/");
        }
        break;
      }
      case FormatTokenKind::Denominator:
        if (accepted_slash_before && in_fraction)
          out.push_back(std::move(t));
        else
          push_literal_text(out, t.text);
        break;
      default:
        out.push_back(std::move(t));
        break;
    }
  }
  if (sec.fraction) {
    std::vector<FormatToken> fixed;
    fixed.reserve(out.size());
    for (FormatToken& t : out) {
      if (t.is(FormatTokenKind::DecimalPoint))
        push_literal_text(fixed, ".");
      else if (t.is(FormatTokenKind::Literal))
        push_literal_text(fixed, t.text);
      else
        fixed.push_back(std::move(t));
    }
    out = std::move(fixed);
  }
  sec.tokens = std::move(out);
}

}  // namespace

bool SectionCondition::holds(double x) const noexcept {
  switch (op) {
    case ConditionOp::Eq:
      return x == value;
    case ConditionOp::Ne:
      return x != value;
    case ConditionOp::Lt:
      return x < value;
    case ConditionOp::Le:
      return x <= value;
    case ConditionOp::Gt:
      return x > value;
    case ConditionOp::Ge:
      return x >= value;
  }
  return false;
}

void push_literal_text(std::vector<FormatToken>& tokens, std::string_view text) {
  if (text.empty()) return;
  if (!tokens.empty() && tokens.back().is(FormatTokenKind::Literal)) {
    tokens.back().text.append(text);
  } else {
    tokens.push_back(FormatToken::literal(text));
  }
}

void format_token_text(const FormatToken& token, std::string& out) {
  switch (token.kind) {
    case FormatTokenKind::Literal:
    case FormatTokenKind::Denominator:
      out.append(token.text);
      break;
    case FormatTokenKind::Digit:
      out.push_back(static_cast<char>(token.ch));
      break;
    case FormatTokenKind::DecimalPoint:
      out.push_back('.');
      break;
    case FormatTokenKind::Thousands:
      out.push_back(',');
      break;
    case FormatTokenKind::Percent:
      out.push_back('%');
      break;
    case FormatTokenKind::Exponent:
      out.push_back(token.upper ? 'E' : 'e');
      out.push_back(token.plus ? '+' : '-');
      break;
    case FormatTokenKind::FractionSlash:
      out.push_back('/');
      break;
    default:
      break;
  }
}

bool format_token_eq(const FormatToken& a, const FormatToken& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FormatTokenKind::Literal:
    case FormatTokenKind::Denominator:
      return a.text == b.text;
    case FormatTokenKind::Digit:
    case FormatTokenKind::Fill:
      return a.ch == b.ch;
    case FormatTokenKind::Exponent:
      return a.upper == b.upper && a.plus == b.plus;
    case FormatTokenKind::DateTime:
      if (a.part != b.part) return false;
      if (a.part == DateTimePart::AP) return a.ap_a == b.ap_a && a.ap_p == b.ap_p;
      if (a.part == DateTimePart::AmPm) return true;
      return a.count == b.count;
    default:
      return true;
  }
}

std::vector<std::string> split_format_sections(std::string_view code) {
  std::vector<std::string> sections(1);
  bool in_quotes = false, escape_next = false;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    const std::size_t n = char_len(code, i);
    std::string& cur = sections.back();
    if (escape_next) {
      cur.append(code.substr(i, n));
      escape_next = false;
    } else if (c == '"') {
      cur.push_back(c);
      in_quotes = !in_quotes;
    } else if (c == '\\' || c == '*' || c == '_') {
      cur.push_back(c);
      if (!in_quotes) escape_next = true;
    } else if (c == ';' && !in_quotes) {
      if (sections.size() == 4) break;
      sections.emplace_back();
    } else if (c == '[' && !in_quotes && code.find(']', i + 1) != std::string_view::npos) {
      const std::size_t close = code.find(']', i + 1);
      cur.append(code.substr(i, close + 1 - i));
      i = close + 1;
      continue;
    } else {
      cur.append(code.substr(i, n));
    }
    i += n;
  }
  return sections;
}

FormatSection build_format_section(std::string_view section_text) {
  Tokenizer tz;
  tz.s = section_text;
  tz.run();
  FormatSection sec;
  std::vector<FormatToken> tokens = std::move(tz.tokens);
  if (section_has(tokens, FormatTokenKind::DateTime))
    sec.kind = SectionKind::DateTime;
  else if (section_has(tokens, FormatTokenKind::GeneralPlaceholder))
    sec.kind = SectionKind::General;
  else if (section_has(tokens, FormatTokenKind::Digit))
    sec.kind = SectionKind::Number;
  else if (section_has(tokens, FormatTokenKind::TextPlaceholder))
    sec.kind = SectionKind::Text;
  else
    sec.kind = SectionKind::Number;
  sec.condition = tz.condition;
  sec.color = tz.color;
  sec.currency = tz.currency;
  sec.hijri = tz.calendar == '2' && !tz.dollar_prefix;
  sec.invalid = tz.invalid;
  sec.has_text_placeholder = section_has(tokens, FormatTokenKind::TextPlaceholder);
  sec.fill = section_has(tokens, FormatTokenKind::Fill);
  switch (sec.kind) {
    case SectionKind::DateTime:
      analyse_date_time(sec, std::move(tokens));
      break;
    case SectionKind::Text:
      analyse_keeping(sec, std::move(tokens), FormatTokenKind::TextPlaceholder);
      break;
    case SectionKind::General:
      analyse_keeping(sec, std::move(tokens), FormatTokenKind::GeneralPlaceholder);
      break;
    case SectionKind::Number:
      if (tz.calendar != 0 && section_has(tokens, FormatTokenKind::Digit)) sec.invalid = true;
      analyse_number(sec, std::move(tokens));
      break;
  }
  return sec;
}

SharedNumberFormat parse_number_format(std::string_view code) {
  NumberFormat f;
  f.code = std::string(code);
  const std::string_view trimmed = base::trim_white_space(code);
  if (trimmed.empty() || (trimmed.size() == 7 && base::ascii_eq_ignore_case(trimmed, "general")) ||
      trimmed == "checkbox" || base::utf8_count_chars(code) >= kMaxFormatCodeChars) {
    f.general = true;
    return base::make_arc<NumberFormat>(std::move(f));
  }
  for (const std::string& text : split_format_sections(code)) {
    FormatSection sec = build_format_section(text);
    if (sec.invalid) {
      f.general = true;
      f.invalid = true;
      f.sections.clear();
      return base::make_arc<NumberFormat>(std::move(f));
    }
    f.sections.push_back(std::move(sec));
  }
  const std::size_t n = f.sections.size();
  if (n == 4) {
    f.text_section = 3;
    f.number_section_count = 3;
  } else if (f.sections.back().kind == SectionKind::Text) {
    f.text_section = static_cast<std::uint8_t>(n - 1);
    f.number_section_count = static_cast<std::uint8_t>(n - 1);
  } else {
    f.number_section_count = static_cast<std::uint8_t>(n);
  }
  return base::make_arc<NumberFormat>(std::move(f));
}

std::optional<std::pair<std::size_t, SignMode>> select_number_section(const NumberFormat& format,
                                                                      double x) {
  const std::size_t n = format.number_section_count;
  if (n == 0) return std::nullopt;
  const auto& c0 = format.sections[0].condition;
  const std::optional<SectionCondition> c1 = n >= 2 ? format.sections[1].condition : std::nullopt;
  if (!c0 && !c1) {
    if (x < 0 && n >= 2) return std::pair{std::size_t{1}, SignMode::Magnitude};
    if (x == 0 && n >= 3) return std::pair{std::size_t{2}, SignMode::Signed};
    return std::pair{std::size_t{0}, SignMode::Signed};
  }
  std::size_t index;
  if (!c0)
    index = c1->holds(x) ? 1 : 0;
  else if (c0->holds(x))
    index = 0;
  else if (!c1 || c1->holds(x))
    index = 1;
  else
    index = 2;
  if (index >= n) return std::nullopt;
  return std::pair{index, n >= 2 ? SignMode::Magnitude : SignMode::Signed};
}

}  // namespace tabulorix::numfmt
