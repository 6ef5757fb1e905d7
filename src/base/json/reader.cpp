#include "base/json/reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "base/decimal.h"
#include "base/json/writer.h"
#include "base/utf8.h"

namespace base::json {
namespace {

bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Reader::skip_ws() {
  const std::size_t n = text_.size();
  // Most calls stand on a token already; indented text has runs of blanks, taken 16 at a time.
  if (pos_ >= n || !is_ws(static_cast<unsigned char>(text_[pos_]))) return;
  ++pos_;
#if defined(__SSE2__)
  const char* data = text_.data();
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r');
  while (pos_ + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos_));
    const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
    if (other != 0) {
      pos_ += static_cast<std::size_t>(std::countr_zero(other));
      return;
    }
    pos_ += 16;
  }
#endif
  while (pos_ < n && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

int Reader::peek() {
  skip_ws();
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

JsonError Reader::error_at(std::string message, std::size_t offset) const {
  offset = std::min(offset, text_.size());
  std::string_view before = text_.substr(0, offset);
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  Position p;
  p.line = 1 + static_cast<std::uint64_t>(std::count(
                   before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  p.column = offset - line_start;
  return JsonError{std::move(message), p};
}

JsonError Reader::syntax_error(std::string message) const {
  return error_at(std::move(message), pos_ + 1);
}

Status Reader::enter() {
  if (--depth_ == 0) return std::unexpected(error("recursion limit exceeded"));
  return {};
}

Status Reader::begin_object(std::string_view what) {
  int c = peek();
  if (c != '{') return std::unexpected(invalid_type(what));
  ++pos_;
  return enter();
}

Status Reader::begin_array(std::string_view what) {
  int c = peek();
  if (c != '[') return std::unexpected(invalid_type(what));
  ++pos_;
  return enter();
}

std::expected<bool, JsonError> Reader::next_key(bool& first, std::string_view& key) {
  int c = peek();
  if (c == '}') {
    ++pos_;
    leave();
    return false;
  }
  if (c == -1) return std::unexpected(syntax_error("EOF while parsing an object"));
  if (first) {
    first = false;
  } else if (c == ',') {
    ++pos_;
    c = peek();
    if (c == '}') return std::unexpected(syntax_error("trailing comma"));
  } else {
    return std::unexpected(syntax_error("expected `,` or `}`"));
  }
  if (c == '"') {
    auto s = read_string();
    if (!s) return std::unexpected(std::move(s.error()));
    key = *s;
    return true;
  }
  if (c == -1) return std::unexpected(syntax_error("EOF while parsing a value"));
  return std::unexpected(syntax_error("key must be a string"));
}

Status Reader::colon() {
  int c = peek();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c == -1) return std::unexpected(syntax_error("EOF while parsing an object"));
  return std::unexpected(syntax_error("expected `:`"));
}

std::expected<bool, JsonError> Reader::next_element(bool& first) {
  int c = peek();
  if (c == ']') {
    ++pos_;
    leave();
    return false;
  }
  if (c == -1) return std::unexpected(syntax_error("EOF while parsing a list"));
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') return std::unexpected(syntax_error("expected `,` or `]`"));
  ++pos_;
  if (peek() == ']') return std::unexpected(syntax_error("trailing comma"));
  return true;
}

Status Reader::end_fixed_array() {
  int c = peek();
  if (c == ']') {
    ++pos_;
    leave();
    return {};
  }
  if (c == -1) return std::unexpected(syntax_error("EOF while parsing a list"));
  if (c == ',') {
    ++pos_;
    if (peek() == ']') return std::unexpected(syntax_error("trailing comma"));
  }
  return std::unexpected(syntax_error("trailing characters"));
}

Status Reader::literal(std::string_view rest) {
  for (char want : rest) {
    if (pos_ >= text_.size()) return std::unexpected(error("expected ident"));
    if (text_[pos_] != want) return std::unexpected(syntax_error("expected ident"));
    ++pos_;
  }
  return {};
}

std::expected<bool, JsonError> Reader::read_bool() {
  int c = peek();
  if (c == 't') {
    ++pos_;
    if (auto s = literal("rue"); !s) return std::unexpected(std::move(s.error()));
    return true;
  }
  if (c == 'f') {
    ++pos_;
    if (auto s = literal("alse"); !s) return std::unexpected(std::move(s.error()));
    return false;
  }
  return std::unexpected(invalid_type("a boolean"));
}

std::expected<bool, JsonError> Reader::take_null() {
  if (peek() != 'n') return false;
  ++pos_;
  if (auto s = literal("ull"); !s) return std::unexpected(std::move(s.error()));
  return true;
}

Status Reader::read_null() {
  auto n = take_null();
  if (!n) return std::unexpected(std::move(n.error()));
  if (!*n) return std::unexpected(invalid_type("unit"));
  return {};
}

// Scans raw string bytes from i up to a quote or backslash: rejects control bytes and ill-formed
// UTF-8 with their position.
Status Reader::check_utf8_and_controls(std::size_t& i, bool& stop_at_escape) {
  const std::size_t n = text_.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    if (c == '"') {
      stop_at_escape = false;
      return {};
    }
    if (c == '\\') {
      stop_at_escape = true;
      return {};
    }
    if (c < 0x20)
      return std::unexpected(
          error_at("control character (\\u0000-\\u001F) found while parsing a string", i + 1));
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence_length(text_, i);
    if (len == 0) return std::unexpected(error_at("invalid unicode code point", i + 1));
    i += len;
  }
  return std::unexpected(error_at("EOF while parsing a string", n));
}

std::expected<std::string_view, JsonError> Reader::read_string() {
  if (peek() != '"') return std::unexpected(invalid_type("a string"));
  std::size_t i = ++pos_;
  const std::size_t start = i;
  bool escape = false;
  if (auto s = check_utf8_and_controls(i, escape); !s) return std::unexpected(std::move(s.error()));
  if (!escape) {
    pos_ = i + 1;
    return text_.substr(start, i - start);
  }
  scratch_.assign(text_.substr(start, i - start));
  const std::size_t n = text_.size();
  auto hex4 = [&](std::size_t& k) -> std::expected<std::uint32_t, JsonError> {
    std::uint32_t v = 0;
    for (int d = 0; d < 4; ++d) {
      if (k >= n) return std::unexpected(error_at("unexpected end of hex escape", n));
      int h = hex_value(static_cast<unsigned char>(text_[k]));
      if (h < 0) return std::unexpected(error_at("invalid escape", k + 1));
      v = v * 16 + static_cast<std::uint32_t>(h);
      ++k;
    }
    return v;
  };
  while (true) {
    // text_[i] is a backslash.
    ++i;
    if (i >= n) return std::unexpected(error_at("EOF while parsing a string", n));
    char e = text_[i++];
    switch (e) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        auto hi = hex4(i);
        if (!hi) return std::unexpected(std::move(hi.error()));
        std::uint32_t cp = *hi;
        if (cp >= 0xDC00 && cp <= 0xDFFF)
          return std::unexpected(error_at("lone leading surrogate in hex escape", i));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i + 1 >= n || text_[i] != '\\' || text_[i + 1] != 'u')
            return std::unexpected(error_at("unexpected end of hex escape", std::min(i + 1, n)));
          i += 2;
          auto lo = hex4(i);
          if (!lo) return std::unexpected(std::move(lo.error()));
          if (*lo < 0xDC00 || *lo > 0xDFFF)
            return std::unexpected(error_at("lone leading surrogate in hex escape", i));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
        }
        utf8_append(scratch_, static_cast<char32_t>(cp));
        break;
      }
      default:
        return std::unexpected(error_at("invalid escape", i));
    }
    const std::size_t run = i;
    if (auto s = check_utf8_and_controls(i, escape); !s)
      return std::unexpected(std::move(s.error()));
    scratch_.append(text_.substr(run, i - run));
    if (!escape) {
      pos_ = i + 1;
      return std::string_view(scratch_);
    }
  }
}

Status Reader::skip_string() {
  std::size_t i = ++pos_;
  const std::size_t n = text_.size();
  bool escape = false;
  while (true) {
    if (auto s = check_utf8_and_controls(i, escape); !s)
      return std::unexpected(std::move(s.error()));
    if (!escape) {
      pos_ = i + 1;
      return {};
    }
    ++i;
    if (i >= n) return std::unexpected(error_at("EOF while parsing a string", n));
    char e = text_[i++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        // Surrogate rules are checked as when reading, so a skipped value is well-formed JSON.
        for (int u = 0; u < 2; ++u) {
          std::uint32_t v = 0;
          for (int d = 0; d < 4; ++d) {
            if (i >= n) return std::unexpected(error_at("unexpected end of hex escape", n));
            int h = hex_value(static_cast<unsigned char>(text_[i]));
            if (h < 0) return std::unexpected(error_at("invalid escape", i + 1));
            v = v * 16 + static_cast<std::uint32_t>(h);
            ++i;
          }
          if (u == 0) {
            if (v >= 0xDC00 && v <= 0xDFFF)
              return std::unexpected(error_at("lone leading surrogate in hex escape", i));
            if (v < 0xD800 || v > 0xDBFF) break;
            if (i + 1 >= n || text_[i] != '\\' || text_[i + 1] != 'u')
              return std::unexpected(error_at("unexpected end of hex escape", std::min(i + 1, n)));
            i += 2;
          } else if (v < 0xDC00 || v > 0xDFFF) {
            return std::unexpected(error_at("lone leading surrogate in hex escape", i));
          }
        }
        break;
      }
      default:
        return std::unexpected(error_at("invalid escape", i));
    }
  }
}

std::expected<NumberToken, JsonError> Reader::scan_number(bool convert) {
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  std::size_t i = pos_;
  auto at = [&](std::size_t k) { return k < n ? static_cast<unsigned char>(text_[k]) : 0; };
  auto invalid = [&](std::size_t k) {
    return std::unexpected(error_at("invalid number", std::min(k + 1, n)));
  };
  const bool negative = at(i) == '-';
  if (negative) ++i;
  if (!is_digit(at(i))) return invalid(i);
  if (at(i) == '0') {
    ++i;
    if (is_digit(at(i))) return invalid(i);
  } else {
    while (is_digit(at(i))) ++i;
  }
  bool integral = true;
  if (at(i) == '.') {
    ++i;
    if (!is_digit(at(i))) return invalid(i);
    while (is_digit(at(i))) ++i;
    integral = false;
  }
  if (at(i) == 'e' || at(i) == 'E') {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    if (!is_digit(at(i))) return invalid(i);
    while (is_digit(at(i))) ++i;
    integral = false;
  }
  pos_ = i;
  NumberToken tok;
  tok.text = text_.substr(start, i - start);
  if (!convert) return tok;
  if (integral) {
    // Magnitudes beyond 64 bits fall through to the float reading below.
    std::uint64_t mag = 0;
    bool fits = true;
    for (std::size_t k = start + (negative ? 1 : 0); k < i && fits; ++k)
      fits = !__builtin_mul_overflow(mag, 10u, &mag) &&
             !__builtin_add_overflow(mag, static_cast<unsigned>(text_[k] - '0'), &mag);
    if (fits && !negative) {
      tok.number = Number::from_u64(mag);
      return tok;
    }
    if (fits && mag <= (std::uint64_t{1} << 63)) {
      tok.number =
          mag == 0 ? Number::from_u64(0) : Number::from_i64(static_cast<std::int64_t>(0 - mag));
      return tok;
    }
  }
  auto d = parse_decimal(tok.text);
  if (!d) {
    if (d.error() == DecimalError::Underflow) {
      tok.number = Number::from_f64(negative ? -0.0 : 0.0);
      return tok;
    }
    return std::unexpected(error("number out of range"));
  }
  tok.number = Number::from_f64(*d);
  return tok;
}

std::expected<NumberToken, JsonError> Reader::read_number() {
  int c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(invalid_type("f64"));
  return scan_number(true);
}

Status Reader::skip_value() {
  skip_stack_.clear();
  while (true) {
    // A value must start here.
    int c = peek();
    switch (c) {
      case -1:
        return std::unexpected(syntax_error("EOF while parsing a value"));
      case '{':
        ++pos_;
        c = peek();
        if (c == '}') {
          ++pos_;
          break;
        }
        if (c == -1) return std::unexpected(syntax_error("EOF while parsing an object"));
        if (c != '"') return std::unexpected(syntax_error("key must be a string"));
        if (auto s = skip_string(); !s) return s;
        if (auto s = colon(); !s) return s;
        skip_stack_ += 'o';
        continue;
      case '[':
        ++pos_;
        c = peek();
        if (c == ']') {
          ++pos_;
          break;
        }
        if (c == -1) return std::unexpected(syntax_error("EOF while parsing a list"));
        skip_stack_ += 'a';
        continue;
      case '"':
        if (auto s = skip_string(); !s) return s;
        break;
      case 't':
        ++pos_;
        if (auto s = literal("rue"); !s) return s;
        break;
      case 'f':
        ++pos_;
        if (auto s = literal("alse"); !s) return s;
        break;
      case 'n':
        ++pos_;
        if (auto s = literal("ull"); !s) return s;
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (auto s = scan_number(false); !s) return std::unexpected(std::move(s.error()));
          break;
        }
        return std::unexpected(syntax_error("expected value"));
    }
    // A value has ended: close containers until one expects another member or element.
    bool more = false;
    while (!skip_stack_.empty() && !more) {
      c = peek();
      const bool in_array = skip_stack_.back() == 'a';
      if (c == (in_array ? ']' : '}')) {
        ++pos_;
        skip_stack_.pop_back();
        continue;
      }
      if (c == -1)
        return std::unexpected(
            syntax_error(in_array ? "EOF while parsing a list" : "EOF while parsing an object"));
      if (c != ',')
        return std::unexpected(
            syntax_error(in_array ? "expected `,` or `]`" : "expected `,` or `}`"));
      ++pos_;
      c = peek();
      if (c == (in_array ? ']' : '}')) return std::unexpected(syntax_error("trailing comma"));
      if (!in_array) {
        if (c == -1) return std::unexpected(syntax_error("EOF while parsing a value"));
        if (c != '"') return std::unexpected(syntax_error("key must be a string"));
        if (auto s = skip_string(); !s) return s;
        if (auto s = colon(); !s) return s;
      }
      more = true;
    }
    if (!more) return {};
  }
}

std::expected<Value, JsonError> Reader::read_value() { return read_value_inner(); }

std::expected<Value, JsonError> Reader::read_value_inner() {
  // Recursion is bounded by the nesting budget.
  int c = peek();
  switch (c) {
    case -1:
      return std::unexpected(syntax_error("EOF while parsing a value"));
    case '{': {
      ++pos_;
      if (auto s = enter(); !s) return std::unexpected(std::move(s.error()));
      const std::size_t level = kNestingBudget - depth_;
      if (member_buffers_.size() <= level) member_buffers_.resize(level + 1);
      member_buffers_[level].clear();
      bool first = true;
      std::string_view key;
      while (true) {
        auto more = next_key(first, key);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        std::string k(key);
        if (auto s = colon(); !s) return std::unexpected(std::move(s.error()));
        auto v = read_value_inner();
        if (!v) return v;
        // Not a reference held across the read above: deeper levels may grow the outer vector.
        member_buffers_[level].emplace_back(std::move(k), std::move(*v));
      }
      auto& buffer = member_buffers_[level];
      std::vector<Object::Member> members(std::make_move_iterator(buffer.begin()),
                                          std::make_move_iterator(buffer.end()));
      buffer.clear();
      return Value(Object::from_members(std::move(members)));
    }
    case '[': {
      ++pos_;
      if (auto s = enter(); !s) return std::unexpected(std::move(s.error()));
      const std::size_t level = kNestingBudget - depth_;
      if (element_buffers_.size() <= level) element_buffers_.resize(level + 1);
      element_buffers_[level].clear();
      bool first = true;
      while (true) {
        auto more = next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto v = read_value_inner();
        if (!v) return v;
        element_buffers_[level].push_back(std::move(*v));
      }
      auto& buffer = element_buffers_[level];
      Array arr(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
      buffer.clear();
      return Value(std::move(arr));
    }
    case '"': {
      auto s = read_string();
      if (!s) return std::unexpected(std::move(s.error()));
      return Value(std::string(*s));
    }
    case 't':
    case 'f': {
      auto b = read_bool();
      if (!b) return std::unexpected(std::move(b.error()));
      return Value(*b);
    }
    case 'n': {
      ++pos_;
      if (auto s = literal("ull"); !s) return std::unexpected(std::move(s.error()));
      return Value();
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        auto num = scan_number(true);
        if (!num) return std::unexpected(std::move(num.error()));
        return Value(num->number);
      }
      return std::unexpected(syntax_error("expected value"));
  }
}

Status Reader::finish() {
  if (peek() != -1) return std::unexpected(syntax_error("trailing characters"));
  return {};
}

std::string Reader::describe_number(const NumberToken& n) {
  switch (n.number.repr) {
    case Number::Repr::U64:
      return "integer `" + format_unsigned(n.number.u) + "`";
    case Number::Repr::I64:
      return "integer `" + format_integer(n.number.i) + "`";
    case Number::Repr::F64:
      break;
  }
  return "floating point `" + format_f64(n.number.f) + "`";
}

JsonError Reader::invalid_type(std::string_view what) {
  int c = peek();
  std::string found;
  switch (c) {
    case -1:
      return syntax_error("EOF while parsing a value");
    case '[':
      return error(invalid_type_message("sequence", what));
    case '{':
      return error(invalid_type_message("map", what));
    case '"': {
      auto s = read_string();
      if (!s) return std::move(s.error());
      found = found_string(*s);
      break;
    }
    case 't':
    case 'f': {
      auto b = read_bool();
      if (!b) return std::move(b.error());
      found = *b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case 'n': {
      ++pos_;
      if (auto s = literal("ull"); !s) return std::move(s.error());
      found = "null";
      break;
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        auto num = scan_number(true);
        if (!num) return std::move(num.error());
        found = describe_number(*num);
        break;
      }
      return syntax_error("expected value");
  }
  return error(invalid_type_message(found, what));
}

std::expected<Value, JsonError> parse_value(std::string_view text) {
  Reader r(text);
  auto v = r.read_value();
  if (!v) return v;
  if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
  return v;
}

}  // namespace base::json
