#include "base/json/writer.h"

#include <cassert>
#include <cmath>

#include "base/decimal.h"
#include "base/json/value.h"

namespace base::json {
namespace {

// Lays out shortest digits d1 d2 ... dn with |x| = d1.d2...dn * 10^exp.
void append_layout(std::string& out, bool negative, std::string_view digits, int exp, int fixed_lo,
                   int fixed_hi) {
  if (negative) out += '-';
  const int n = static_cast<int>(digits.size());
  if (exp >= fixed_lo && exp <= fixed_hi) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    } else if (n > exp + 1) {
      out.append(digits.substr(0, static_cast<std::size_t>(exp + 1)));
      out += '.';
      out.append(digits.substr(static_cast<std::size_t>(exp + 1)));
    } else {
      out += digits;
      out.append(static_cast<std::size_t>(exp + 1 - n), '0');
      out += ".0";
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits.substr(1));
  }
  out += 'e';
  out += exp < 0 ? '-' : '+';
  out += format_integer(exp < 0 ? -exp : exp);
}

}  // namespace

void append_f64(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) {
    out += std::signbit(x) ? "-0.0" : "0.0";
    return;
  }
  DecimalDigits d = shortest_digits(x);
  append_layout(out, std::signbit(x), d.view(), d.exponent, -5, 15);
}

void append_f32(std::string& out, float x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) {
    out += std::signbit(x) ? "-0.0" : "0.0";
    return;
  }
  // The library's scientific layout gives the float's own shortest digits: "d[.ddd]e[+-]xx".
  std::string sci = format_shortest_f32(std::fabs(x), FloatLayout::Scientific);
  std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exp = 0;
  bool neg_exp = sci[e + 1] == '-';
  for (std::size_t i = e + 2; i < sci.size(); ++i) exp = exp * 10 + (sci[i] - '0');
  if (neg_exp) exp = -exp;
  append_layout(out, std::signbit(x), digits, exp, -6, 12);
}

std::string format_f64(double x) {
  std::string s;
  append_f64(s, x);
  return s;
}

std::string format_f32(float x) {
  std::string s;
  append_f32(s, x);
  return s;
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.substr(run));
  out += '"';
}

Writer::Writer(Layout layout) : layout_(layout) { out_.reserve(128); }

void Writer::newline_indent(std::size_t level) {
  out_ += '\n';
  out_.append(level * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;  // top-level value
  // An element of the innermost array.
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::Pretty) newline_indent(level_);
}

void Writer::open(char c) {
  before_value();
  out_ += c;
  ++level_;
  has_member_.push_back(false);
}

void Writer::close(char c) {
  assert(!has_member_.empty() && !after_key_);
  const bool any = has_member_.back();
  has_member_.pop_back();
  --level_;
  if (any && layout_ == Layout::Pretty) newline_indent(level_);
  out_ += c;
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
  assert(!has_member_.empty() && !after_key_);
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::Pretty) newline_indent(level_);
  append_quoted(out_, k);
  out_ += layout_ == Layout::Pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::key_u64(std::uint64_t k) { key(format_unsigned(k)); }
void Writer::key_i64(std::int64_t k) { key(format_integer(k)); }

void Writer::null() {
  before_value();
  out_ += "null";
}
void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}
void Writer::u64(std::uint64_t v) {
  before_value();
  out_ += format_unsigned(v);
}
void Writer::i64(std::int64_t v) {
  before_value();
  out_ += format_integer(v);
}
void Writer::f64(double v) {
  before_value();
  append_f64(out_, v);
}
void Writer::f32(float v) {
  before_value();
  append_f32(out_, v);
}
void Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}
void Writer::base64(std::span<const std::uint8_t> bytes) {
  before_value();
  out_ += '"';
  out_ += base::encode_base64(bytes);
  out_ += '"';
}

void Writer::value(const Value& v) {
  // Values built by the reader are at most 127 deep, so recursion is bounded there; values built
  // in code are as deep as the code makes them.
  switch (v.kind()) {
    case Kind::Null:
      null();
      return;
    case Kind::Bool:
      boolean(*v.as_bool());
      return;
    case Kind::Number: {
      const Number& n = *v.as_number();
      switch (n.repr) {
        case Number::Repr::U64:
          u64(n.u);
          return;
        case Number::Repr::I64:
          i64(n.i);
          return;
        case Number::Repr::F64:
          f64(n.f);
          return;
      }
      return;
    }
    case Kind::String:
      string(*v.as_string());
      return;
    case Kind::Array:
      begin_array();
      for (const Value& e : *v.as_array()) value(e);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const auto& [k, m] : *v.as_object()) {
        key(k);
        value(m);
      }
      end_object();
      return;
  }
}

std::string print_value(const Value& v, Layout layout) {
  Writer w(layout);
  w.value(v);
  return w.take();
}

}  // namespace base::json
