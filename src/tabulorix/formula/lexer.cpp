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
#include "tabulorix/formula/detail/lex.h"
#include "tabulorix/formula/names.h"

namespace tabulorix::formula {
namespace {

using core::ErrorKind;
using detail::LexToken;
using detail::looks_like_ref_part;

bool is_space_char(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ref_lead(char c) noexcept {
  return c == '$' || base::ascii_is_alpha(c) || base::ascii_is_digit(c);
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

// ASCII word characters: letters, digits, "$", ".", "?", "\\" and "_".
constexpr std::array<bool, 128> kAsciiWordChar = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 128; ++c) {
    char ch = static_cast<char>(c);
    t[static_cast<std::size_t>(c)] = base::ascii_is_alpha(ch) || base::ascii_is_digit(ch) ||
                                     ch == '$' || ch == '.' || ch == '?' || ch == '\\' || ch == '_';
  }
  return t;
}();

// Powers of ten that doubles hold exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

class Lexer {
 public:
  Lexer(std::string_view text, bool localized, detail::TokenList& out)
      : s_(text), localized_(localized), out_(out) {}

  std::optional<FormulaParseError> run() {
    out_.clear();
    while (i_ < s_.size()) {
      if (auto err = step(); err) return err;
    }
    push(TokenKind::Eof, s_.size(), s_.size());
    return std::nullopt;
  }

 private:
  using Err = std::optional<FormulaParseError>;

  char at(std::size_t i) const noexcept { return i < s_.size() ? s_[i] : '\0'; }
  char decimal_point() const noexcept { return localized_ ? ',' : '.'; }
  char column_separator() const noexcept { return localized_ ? '\\' : ','; }

  LexToken& push(TokenKind k, std::size_t start, std::size_t end) {
    LexToken& t = out_.emplace_back();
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
      return kAsciiWordChar[c] ? 1 : 0;
    }
    std::size_t j = i;
    char32_t cp = base::utf8_next(s_, j);
    return base::is_alphanumeric(cp) ? j - i : 0;
  }

  std::size_t word_end(std::size_t i) const noexcept {
    while (std::size_t n = word_char_at(i)) i += n;
    return i;
  }

  struct Quoted {
    std::string_view inner;  // between the quotes, doubled quotes kept
    bool escaped;            // whether `inner` holds a doubled quote
    std::size_t end;         // just past the closing quote
  };
  // Reads a quoted run starting at the quote at i, or nullopt when the text ends first.
  std::optional<Quoted> quoted(std::size_t i, char q) const {
    bool escaped = false;
    std::size_t j = i + 1;
    for (;;) {
      std::size_t k = s_.find(q, j);
      if (k == std::string_view::npos) return std::nullopt;
      if (at(k + 1) == q) {
        escaped = true;
        j = k + 2;
        continue;
      }
      return Quoted{s_.substr(i + 1, k - i - 1), escaped, k + 1};
    }
  }

  Err step() {
    const std::size_t start = i_;
    const char c = s_[i_];
    // Letters and "$" start words and match no earlier rule below: take the common case first.
    if (base::ascii_is_alpha(c) || c == '$') return word(start);
    if (is_space_char(c)) {
      while (is_space_char(at(i_))) ++i_;
      push(TokenKind::Space, start, i_);
      return {};
    }
    if (c == '"') {
      auto q = quoted(i_, '"');
      if (!q) return fail("unterminated text", start);
      i_ = q->end;
      LexToken& t = push(TokenKind::Text, start, i_);
      t.text = q->inner;
      t.escaped = q->escaped;
      return {};
    }
    if (c == '\'') {
      auto q = quoted(i_, '\'');
      if (!q) return fail("unterminated sheet name", start);
      if (at(q->end) != '!' || q->end >= s_.size())
        return fail("expected ! after sheet name", q->end);
      i_ = q->end + 1;
      LexToken& t = push(TokenKind::Sheet, start, i_);
      t.escaped = q->escaped;
      // Doubled quotes never hold a ":", so the written text splits where the name does.
      std::string_view name = q->inner;
      if (auto colon = name.find(':'); colon != std::string_view::npos) {
        t.text = name.substr(0, colon);
        t.last = name.substr(colon + 1);
        t.has_last = true;
      } else {
        t.text = name;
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
        push(TokenKind::Op, start, i_).text = s_.substr(start, 1);
        return {};
      case '<': {
        char n = at(i_ + 1);
        std::size_t len = (n == '=' || n == '>') ? 2 : 1;
        i_ += len;
        push(TokenKind::Op, start, i_).text = s_.substr(start, len);
        return {};
      }
      case '>': {
        std::size_t len = at(i_ + 1) == '=' ? 2 : 1;
        i_ += len;
        push(TokenKind::Op, start, i_).text = s_.substr(start, len);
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
      push(TokenKind::Op, start, i_).text = s_.substr(start, 1);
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
          push(TokenKind::Struct, start, i_).text = s_.substr(start + 1, j - start - 1);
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
          push(TokenKind::Word, start, j).text = s_.substr(start, j - start);
          return {};
        }
      }
    }
    const std::size_t int_end = j;
    if (at(j) == decimal_point()) {
      ++j;
      while (base::ascii_is_digit(at(j))) ++j;
    }
    // Up to 15 digits with no exponent: the digits as an integer and the power of ten dividing
    // them are exact doubles, so one division gives the correctly rounded value, as the general
    // reader would.
    const std::size_t digit_count = j - start - (j == int_end ? 0 : 1);
    if (int_end > start && digit_count <= 15 && at(j) != 'e' && at(j) != 'E' &&
        (j == int_end || j > int_end + 1)) {
      std::uint64_t m = 0;
      for (std::size_t k = start; k < j; ++k)
        if (k != int_end) m = m * 10 + static_cast<std::uint64_t>(s_[k] - '0');
      std::size_t frac = j == int_end ? 0 : j - int_end - 1;
      i_ = j;
      push(TokenKind::Number, start, j).number = static_cast<double>(m) / kExactPow10[frac];
      return {};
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
      push(TokenKind::Func, start, i_).text = w;
      return {};
    }
    if (next == '!') {
      i_ = j + 1;
      push(TokenKind::Sheet, start, i_).text = w;
      return {};
    }
    if (next == ':') {
      std::size_t k = word_end(j + 1);
      if (k > j + 1 && at(k) == '!') {
        std::string_view second = s_.substr(j + 1, k - j - 1);
        bool same_sheet_range = false;
        if (looks_like_ref_part(w) && !out_.empty()) {
          const LexToken& prev = out_.back();
          same_sheet_range =
              prev.kind == TokenKind::Sheet && !prev.has_last &&
              text_eq_ignore_case(second, prev.escaped ? detail::undouble(prev.text, '\'')
                                                       : std::string(prev.text));
        }
        if (!same_sheet_range) {
          i_ = k + 1;
          LexToken& t = push(TokenKind::Sheet, start, i_);
          t.text = w;
          t.last = second;
          t.has_last = true;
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
      push(TokenKind::Word, start, i_).text = w.substr(0, w.size() - 1);
      return {};
    }
    i_ = j;
    push(TokenKind::Word, start, j).text = w;
    return {};
  }

  std::string_view s_;
  bool localized_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  detail::TokenList& out_;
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

namespace detail {

std::string undouble(std::string_view text, char q) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == q && i + 1 < text.size() && text[i + 1] == q) ++i;
  }
  return out;
}

FormulaToken to_formula_token(const LexToken& t) {
  FormulaToken out;
  out.kind = t.kind;
  out.boolean = t.boolean;
  out.trim = t.trim;
  out.error = t.error;
  out.number = t.number;
  out.text = token_text(t);
  if (t.has_last) out.last_sheet = token_last(t);
  out.start = t.start;
  out.end = t.end;
  return out;
}

std::optional<FormulaParseError> lex_formula(std::string_view text, bool localized,
                                             TokenList& out) {
  return Lexer(text, localized, out).run();
}

}  // namespace detail

std::expected<std::vector<FormulaToken>, FormulaParseError> tokenize_formula(std::string_view text,
                                                                             bool localized) {
  detail::TokenList lexed;
  if (auto err = detail::lex_formula(text, localized, lexed))
    return std::unexpected(std::move(*err));
  std::vector<FormulaToken> out;
  out.reserve(lexed.size());
  for (const auto& t : lexed) out.push_back(detail::to_formula_token(t));
  return out;
}

namespace detail {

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

}  // namespace detail
}  // namespace tabulorix::formula
