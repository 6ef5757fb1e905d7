// Formula lexer. At each position the first matching rule makes one token:
//   white space run            -> Space
//   "..."  ('""' is one quote) -> Text
//   '...'!  ("''" is one ')    -> Sheet (split at the first ":" into first and last sheet)
//   "#"                        -> Op "#" right after a Word, else an error literal
//   ".:" / ".:."               -> Trim Leading / All
//   "[" ... "]" (nested, ' escapes) -> Struct
//   digit, or decimal point + digit -> Number (or the Word of a row number before ":")
//   ( ) { }                    -> LParen RParen LBrace RBrace
//   array column separator inside braces -> Comma
//   + - * / ^ & % @ = < <= <> > >= -> Op
//   ":" / ":."                 -> Colon / Trim Trailing
//   ";" ","                    -> Semicolon / Comma by syntax and brace depth
//   word characters            -> Func (before "("), Sheet (before "!" or "x:y!"), Bool, Word
#include "tabulorix/formula/lexer.h"

#include <array>
#include <cmath>

#include "base/debug_text.h"
#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/names.h"

namespace tabulorix::formula {
namespace {

using core::ErrorKind;

bool is_space_char(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ref_lead(char c) noexcept {
  return c == '$' || base::ascii_is_alpha(c) || base::ascii_is_digit(c);
}

// An optional "$", then: 1-3 letters; or 1-3 letters, an optional "$" and digits; or digits.
bool looks_like_ref_part(std::string_view w) noexcept {
  std::size_t i = 0;
  if (i < w.size() && w[i] == '$') ++i;
  std::size_t letters = 0;
  while (i < w.size() && base::ascii_is_alpha(w[i])) ++i, ++letters;
  if (letters > 3) return false;
  if (letters == 0) {
    std::size_t digits = 0;
    while (i < w.size() && base::ascii_is_digit(w[i])) ++i, ++digits;
    return digits > 0 && i == w.size();
  }
  if (i == w.size()) return true;
  if (w[i] == '$') ++i;
  std::size_t digits = 0;
  while (i < w.size() && base::ascii_is_digit(w[i])) ++i, ++digits;
  return digits > 0 && i == w.size();
}

struct ErrorLiteral {
  std::string_view text;
  ErrorKind kind;
};
// Every kind but #CIRC!, in the order they are tried.
constexpr std::array<ErrorLiteral, 14> kErrorLiterals{{
    {"#NULL!", ErrorKind::Null},
    {"#DIV/0!", ErrorKind::Div0},
    {"#VALUE!", ErrorKind::Value},
    {"#REF!", ErrorKind::Ref},
    {"#NAME?", ErrorKind::Name},
    {"#NUM!", ErrorKind::Num},
    {"#N/A", ErrorKind::NA},
    {"#GETTING_DATA", ErrorKind::GettingData},
    {"#SPILL!", ErrorKind::Spill},
    {"#CALC!", ErrorKind::Calc},
    {"#PYTHON!", ErrorKind::Python},
    {"#BUSY!", ErrorKind::Busy},
    {"#TIMEOUT!", ErrorKind::Timeout},
    {"#BLOCKED!", ErrorKind::Blocked},
}};

class Lexer {
 public:
  Lexer(std::string_view text, bool localized) : s_(text), localized_(localized) {}

  std::expected<std::vector<FormulaToken>, FormulaParseError> run() {
    out_.reserve(s_.size() / 2 + 2);
    while (i_ < s_.size()) {
      if (auto err = step(); err) return std::unexpected(std::move(*err));
    }
    push(TokenKind::Eof, s_.size(), s_.size());
    return std::move(out_);
  }

 private:
  using Err = std::optional<FormulaParseError>;

  char at(std::size_t i) const noexcept { return i < s_.size() ? s_[i] : '\0'; }
  char decimal_point() const noexcept { return localized_ ? ',' : '.'; }
  char column_separator() const noexcept { return localized_ ? '\\' : ','; }

  FormulaToken& push(TokenKind k, std::size_t start, std::size_t end) {
    FormulaToken& t = out_.emplace_back();
    t.kind = k;
    t.start = start;
    t.end = end;
    return t;
  }

  static FormulaParseError fail(std::string message, std::size_t pos) {
    return FormulaParseError{std::move(message), pos};
  }

  // Word characters: Unicode letters and digits, "$", ".", "?", "\" and "_"; inside braces the
  // array column separator ends a word. Returns the byte length of the character, 0 if none.
  std::size_t word_char_at(std::size_t i) const noexcept {
    if (i >= s_.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s_[i]);
    if (c < 0x80) {
      char ch = static_cast<char>(c);
      if (depth_ > 0 && ch == column_separator()) return 0;
      bool ok = base::ascii_is_alpha(ch) || base::ascii_is_digit(ch) || ch == '$' || ch == '.' ||
                ch == '?' || ch == '\\' || ch == '_';
      return ok ? 1 : 0;
    }
    std::size_t j = i;
    char32_t cp = base::utf8_next(s_, j);
    return base::is_alphanumeric(cp) ? j - i : 0;
  }

  std::size_t word_end(std::size_t i) const noexcept {
    while (std::size_t n = word_char_at(i)) i += n;
    return i;
  }

  // Reads a quoted run starting at the quote at i; returns the unescaped text and the index just
  // past the closing quote, or nullopt when the text ends first.
  std::optional<std::pair<std::string, std::size_t>> quoted(std::size_t i, char q) const {
    std::string text;
    std::size_t j = i + 1;
    while (j < s_.size()) {
      if (s_[j] == q) {
        if (at(j + 1) == q) {
          text.push_back(q);
          j += 2;
          continue;
        }
        return std::pair{std::move(text), j + 1};
      }
      text.push_back(s_[j++]);
    }
    return std::nullopt;
  }

  Err step() {
    const std::size_t start = i_;
    const char c = s_[i_];
    if (is_space_char(c)) {
      while (is_space_char(at(i_))) ++i_;
      push(TokenKind::Space, start, i_);
      return {};
    }
    if (c == '"') {
      auto q = quoted(i_, '"');
      if (!q) return fail("unterminated text", start);
      i_ = q->second;
      push(TokenKind::Text, start, i_).text = std::move(q->first);
      return {};
    }
    if (c == '\'') {
      auto q = quoted(i_, '\'');
      if (!q) return fail("unterminated sheet name", start);
      if (at(q->second) != '!' || q->second >= s_.size())
        return fail("expected ! after sheet name", q->second);
      i_ = q->second + 1;
      FormulaToken& t = push(TokenKind::Sheet, start, i_);
      std::string& name = q->first;
      if (auto colon = name.find(':'); colon != std::string::npos) {
        t.text = name.substr(0, colon);
        t.last_sheet = name.substr(colon + 1);
      } else {
        t.text = std::move(name);
      }
      return {};
    }
    if (c == '#') return hash(start);
    if (c == '.' && at(i_ + 1) == ':') {
      bool all = at(i_ + 2) == '.' && ref_lead(at(i_ + 3));
      i_ += all ? 3 : 2;
      push(TokenKind::Trim, start, i_).trim = all ? TrimKind::All : TrimKind::Leading;
      return {};
    }
    if (c == '[') return bracket(start);
    if (base::ascii_is_digit(c) || (c == decimal_point() && base::ascii_is_digit(at(i_ + 1))))
      return number(start);
    switch (c) {
      case '(':
        ++i_;
        push(TokenKind::LParen, start, i_);
        return {};
      case ')':
        ++i_;
        push(TokenKind::RParen, start, i_);
        return {};
      case '{':
        ++i_;
        ++depth_;
        push(TokenKind::LBrace, start, i_);
        return {};
      case '}':
        ++i_;
        if (depth_ > 0) --depth_;
        push(TokenKind::RBrace, start, i_);
        return {};
      default:
        break;
    }
    if (depth_ > 0 && c == column_separator()) {
      ++i_;
      push(TokenKind::Comma, start, i_);
      return {};
    }
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '^':
      case '&':
      case '%':
      case '@':
      case '=':
        ++i_;
        push(TokenKind::Op, start, i_).text.assign(1, c);
        return {};
      case '<': {
        char n = at(i_ + 1);
        std::size_t len = (n == '=' || n == '>') ? 2 : 1;
        i_ += len;
        push(TokenKind::Op, start, i_).text.assign(s_.substr(start, len));
        return {};
      }
      case '>': {
        std::size_t len = at(i_ + 1) == '=' ? 2 : 1;
        i_ += len;
        push(TokenKind::Op, start, i_).text.assign(s_.substr(start, len));
        return {};
      }
      case ':':
        if (at(i_ + 1) == '.' && ref_lead(at(i_ + 2))) {
          i_ += 2;
          push(TokenKind::Trim, start, i_).trim = TrimKind::Trailing;
        } else {
          ++i_;
          push(TokenKind::Colon, start, i_);
        }
        return {};
      case ';':
        ++i_;
        push(localized_ && depth_ == 0 ? TokenKind::Comma : TokenKind::Semicolon, start, i_);
        return {};
      case ',':
        if (!localized_) {
          ++i_;
          push(TokenKind::Comma, start, i_);
          return {};
        }
        break;
      default:
        break;
    }
    if (word_char_at(i_) > 0) return word(start);
    std::size_t j = i_;
    base::utf8_next(s_, j);
    return fail("unexpected character `" + std::string(s_.substr(i_, j - i_)) + "`", start);
  }

  Err hash(std::size_t start) {
    if (!out_.empty() && out_.back().kind == TokenKind::Word && out_.back().end == start) {
      ++i_;
      push(TokenKind::Op, start, i_).text = "#";
      return {};
    }
    std::string_view rest = s_.substr(i_);
    for (const auto& lit : kErrorLiterals) {
      if (rest.size() >= lit.text.size() &&
          base::ascii_eq_ignore_case(rest.substr(0, lit.text.size()), lit.text)) {
        i_ += lit.text.size();
        push(TokenKind::Error, start, i_).error = lit.kind;
        return {};
      }
    }
    return fail("unknown error literal", start);
  }

  Err bracket(std::size_t start) {
    std::size_t depth = 0;
    std::size_t j = i_;
    while (j < s_.size()) {
      char ch = s_[j];
      if (ch == '\'') {
        // The escaped character may be multi-byte; skip it whole.
        j += 1;
        if (j < s_.size()) {
          std::size_t k = j;
          base::utf8_next(s_, k);
          j = k;
        }
        continue;
      }
      if (ch == '[') {
        ++depth;
      } else if (ch == ']') {
        if (--depth == 0) {
          i_ = j + 1;
          push(TokenKind::Struct, start, i_).text.assign(s_.substr(start + 1, j - start - 1));
          return {};
        }
      }
      ++j;
    }
    return fail("unbalanced [", start);
  }

  Err number(std::size_t start) {
    std::size_t j = i_;
    while (base::ascii_is_digit(at(j))) ++j;
    if (j > i_) {
      // Row numbers of a row span ("1:3", "2.:9", "1:$3") are words.
      std::size_t k = j;
      bool colon = false;
      if (at(k) == ':') {
        colon = true;
        k += 1;
      } else if (at(k) == '.' && at(k + 1) == ':') {
        colon = true;
        k += 2;
      }
      if (colon) {
        if (at(k) == '.') ++k;
        if (at(k) == '$') ++k;
        if (base::ascii_is_digit(at(k))) {
          i_ = j;
          push(TokenKind::Word, start, j).text.assign(s_.substr(start, j - start));
          return {};
        }
      }
    }
    if (at(j) == decimal_point()) {
      ++j;
      while (base::ascii_is_digit(at(j))) ++j;
    }
    if (at(j) == 'e' || at(j) == 'E') {
      std::size_t k = j + 1;
      if (at(k) == '+' || at(k) == '-') ++k;
      if (base::ascii_is_digit(at(k))) {
        while (base::ascii_is_digit(at(k))) ++k;
        j = k;
      }
    }
    std::string_view written = s_.substr(start, j - start);
    std::string buf;
    std::string_view digits = written;
    if (localized_) {
      buf.assign(written);
      for (char& ch : buf)
        if (ch == ',') ch = '.';
      digits = buf;
    }
    auto v = base::parse_decimal(digits);
    double value = 0;
    if (v) {
      value = *v;
    } else if (v.error() == base::DecimalError::Overflow) {
      return fail("number too large `" + std::string(written) + "`", start);
    } else if (v.error() == base::DecimalError::Invalid) {
      return fail("bad number `" + std::string(written) + "`", start);
    }
    // Underflow reads as zero.
    i_ = j;
    push(TokenKind::Number, start, j).number = value;
    return {};
  }

  Err word(std::size_t start) {
    std::size_t j = word_end(i_);
    std::string_view w = s_.substr(start, j - start);
    char next = at(j);
    if (next == '(') {
      i_ = j + 1;
      push(TokenKind::Func, start, i_).text.assign(w);
      return {};
    }
    if (next == '!') {
      i_ = j + 1;
      push(TokenKind::Sheet, start, i_).text.assign(w);
      return {};
    }
    if (next == ':') {
      std::size_t k = word_end(j + 1);
      if (k > j + 1 && at(k) == '!') {
        std::string_view second = s_.substr(j + 1, k - j - 1);
        bool same_sheet_range = false;
        if (looks_like_ref_part(w) && !out_.empty()) {
          const FormulaToken& prev = out_.back();
          same_sheet_range = prev.kind == TokenKind::Sheet && !prev.last_sheet &&
                             text_eq_ignore_case(second, prev.text);
        }
        if (!same_sheet_range) {
          i_ = k + 1;
          FormulaToken& t = push(TokenKind::Sheet, start, i_);
          t.text.assign(w);
          t.last_sheet.emplace(second);
          return {};
        }
      }
    }
    if ((w.size() == 4 || w.size() == 5) && next != '[' &&
        (base::ascii_eq_ignore_case(w, "TRUE") || base::ascii_eq_ignore_case(w, "FALSE"))) {
      i_ = j;
      push(TokenKind::Bool, start, j).boolean = w.size() == 4;
      return {};
    }
    if (w.size() > 1 && w.back() == '.' && next == ':' &&
        looks_like_ref_part(w.substr(0, w.size() - 1))) {
      i_ = j - 1;
      push(TokenKind::Word, start, i_).text.assign(w.substr(0, w.size() - 1));
      return {};
    }
    i_ = j;
    push(TokenKind::Word, start, j).text.assign(w);
    return {};
  }

  std::string_view s_;
  bool localized_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  std::vector<FormulaToken> out_;
};


// Shortest round-trip digits; integral values get ".0"; exponent form below 1e-4 and from 1e16.
void append_debug_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::signbit(x)) out.push_back('-');
  if (std::isinf(x)) {
    out += "inf";
    return;
  }
  if (x == 0) {
    out += "0.0";
    return;
  }
  base::DecimalDigits d = base::shortest_digits(x);
  std::string_view digits = d.view();
  int e = d.exponent;
  if (e < -4 || e >= 16) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out += base::format_integer(e);
    return;
  }
  if (e < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(digits);
    return;
  }
  std::size_t int_len = static_cast<std::size_t>(e) + 1;
  if (digits.size() <= int_len) {
    out.append(digits);
    out.append(int_len - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits.substr(0, int_len));
    out.push_back('.');
    out.append(digits.substr(int_len));
  }
}

constexpr std::string_view kErrorKindNames[] = {
    "Null",  "Div0", "Value", "Ref",    "Name", "Num",     "NA",     "GettingData",
    "Spill", "Calc", "Circ",  "Python", "Busy", "Timeout", "Blocked"};

constexpr std::string_view kTokenKindNames[] = {
    "Number", "Text",   "Bool",   "Error", "Word",      "Sheet", "Func", "Struct", "Op", "LParen",
    "RParen", "LBrace", "RBrace", "Comma", "Semicolon", "Colon", "Trim", "Space",  "Eof"};

}  // namespace

bool operator==(const FormulaToken& a, const FormulaToken& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Number:
      return a.number == b.number;
    case TokenKind::Bool:
      return a.boolean == b.boolean;
    case TokenKind::Error:
      return a.error == b.error;
    case TokenKind::Trim:
      return a.trim == b.trim;
    case TokenKind::Sheet:
      return a.text == b.text && a.last_sheet == b.last_sheet;
    case TokenKind::Text:
    case TokenKind::Word:
    case TokenKind::Func:
    case TokenKind::Struct:
    case TokenKind::Op:
      return a.text == b.text;
    default:
      return true;
  }
}

std::string describe_token(const FormulaToken& t) {
  switch (t.kind) {
    case TokenKind::RParen:
      return "`)`";
    case TokenKind::Comma:
      return "`,`";
    case TokenKind::Eof:
      return "end of formula";
    default:
      break;
  }
  std::string out(kTokenKindNames[static_cast<std::size_t>(t.kind)]);
  switch (t.kind) {
    case TokenKind::Number:
      out.push_back('(');
      append_debug_number(out, t.number);
      out.push_back(')');
      break;
    case TokenKind::Bool:
      out += t.boolean ? "(true)" : "(false)";
      break;
    case TokenKind::Error:
      out.push_back('(');
      out += kErrorKindNames[static_cast<std::size_t>(t.error)];
      out.push_back(')');
      break;
    case TokenKind::Trim:
      out += t.trim == TrimKind::Leading    ? "(Leading)"
             : t.trim == TrimKind::Trailing ? "(Trailing)"
                                            : "(All)";
      break;
    case TokenKind::Sheet:
      out.push_back('(');
      base::append_debug_quoted(out, t.text);
      out += ", ";
      if (t.last_sheet) {
        out += "Some(";
        base::append_debug_quoted(out, *t.last_sheet);
        out.push_back(')');
      } else {
        out += "None";
      }
      out.push_back(')');
      break;
    case TokenKind::Text:
    case TokenKind::Word:
    case TokenKind::Func:
    case TokenKind::Struct:
    case TokenKind::Op:
      out.push_back('(');
      base::append_debug_quoted(out, t.text);
      out.push_back(')');
      break;
    default:
      break;
  }
  return out;
}

std::expected<std::vector<FormulaToken>, FormulaParseError> tokenize_formula(std::string_view text,
                                                                             bool localized) {
  return Lexer(text, localized).run();
}

}  // namespace tabulorix::formula
