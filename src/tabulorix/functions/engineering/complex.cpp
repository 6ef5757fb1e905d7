// COMPLEX and the IM functions: complex numbers travel as texts ("3+4i", "2-j") or numbers.
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "tabulorix/core/general_text.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/engineering/engineering_functions.h"

namespace tabulorix::functions::engineering {

namespace {

using core::Value;
using Args = std::span<const FunctionArg>;

std::unexpected<ErrorKind> fail(ErrorKind kind) { return std::unexpected(kind); }

struct ComplexNumber {
  double re = 0;
  double im = 0;
  char suffix = 0;  // 0, 'i' or 'j'
};

// Digits, sign, point and exponent only; the whole text must be one finite number.
std::optional<double> parse_complex_part(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const bool ok =
        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++int_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading '+'.
  std::string_view body = text[0] == '+' ? text.substr(1) : text;
  double x = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), x);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not finite.
    const std::string copy(body);
    x = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<double> imaginary_part(std::string_view text) {
  if (text == "+") return 1.0;
  if (text == "-") return -1.0;
  return parse_complex_part(text);
}

std::expected<ComplexNumber, ErrorKind> parse_complex(const Value& given) {
  const Value v = core::value_to_scalar(given);
  switch (v.kind()) {
    case core::ValueKind::Empty:
      return ComplexNumber{};
    case core::ValueKind::Number:
      return ComplexNumber{v.as_number(), 0, 0};
    case core::ValueKind::Bool:
      return fail(ErrorKind::Value);
    case core::ValueKind::Error:
      return fail(v.as_error());
    case core::ValueKind::Array:
      return fail(ErrorKind::Value);
    case core::ValueKind::Text:
      break;
  }
  const std::string_view text = v.as_text();
  if (text.empty()) return ComplexNumber{};
  const char last = text.back();
  if (last != 'i' && last != 'j') {
    auto x = parse_complex_part(text);
    if (!x) return fail(ErrorKind::Num);
    return ComplexNumber{*x, 0, 0};
  }
  const std::string_view body = text.substr(0, text.size() - 1);
  ComplexNumber z{0, 0, last};
  if (body.empty()) {
    z.im = 1;
    return z;
  }
  if (body.size() == 1) {
    auto im = imaginary_part(body);
    if (!im) return fail(ErrorKind::Num);
    z.im = *im;
    return z;
  }
  for (std::size_t k = body.size() - 1; k >= 1; --k) {
    const char c = body[k];
    if ((c == '+' || c == '-') && body[k - 1] != 'e' && body[k - 1] != 'E') {
      auto re = parse_complex_part(body.substr(0, k));
      auto im = imaginary_part(body.substr(k));
      if (!re || !im) return fail(ErrorKind::Num);
      z.re = *re;
      z.im = *im;
      return z;
    }
  }
  auto im = imaginary_part(body);
  if (!im) return fail(ErrorKind::Num);
  z.im = *im;
  return z;
}

void format_complex(Value& out, double re, double im, char suffix) {
  if (!std::isfinite(re) || !std::isfinite(im))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  re = round_significant(re, 15);
  im = round_significant(im, 15);
  if (im == 0) return store_result(out, Value::text(core::number_to_general_text(re)));
  std::string text;
  if (re != 0) {
    text = core::number_to_general_text(re);
    if (im > 0) text += '+';
  }
  if (im == -1)
    text += '-';
  else if (im != 1)
    text += core::number_to_general_text(im);
  text += suffix ? suffix : 'i';
  store_result(out, Value::text(text));
}

void store_complex(Value& out, const ComplexNumber& z) {
  format_complex(out, z.re, z.im, z.suffix);
}

// The suffix rule for several inputs: differing letters are #VALUE!, the first one met wins.
bool join_suffix(char& acc, char next) {
  if (next == 0) return true;
  if (acc == 0) {
    acc = next;
    return true;
  }
  return acc == next;
}

std::expected<ComplexNumber, ErrorKind> divide(const ComplexNumber& a, const ComplexNumber& b) {
  const double d = b.re * b.re + b.im * b.im;
  if (d == 0) return fail(ErrorKind::Num);
  return ComplexNumber{(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d, a.suffix};
}

ComplexNumber multiply(const ComplexNumber& x, const ComplexNumber& g) {
  return ComplexNumber{x.re * g.re - x.im * g.im, x.im * g.re + x.re * g.im, x.suffix};
}

ComplexNumber im_cos(const ComplexNumber& z) {
  return {std::cos(z.re) * std::cosh(z.im), -(std::sin(z.re) * std::sinh(z.im)), z.suffix};
}
ComplexNumber im_cosh(const ComplexNumber& z) {
  return {std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im), z.suffix};
}
ComplexNumber im_sin(const ComplexNumber& z) {
  return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im), z.suffix};
}
ComplexNumber im_sinh(const ComplexNumber& z) {
  return {std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im), z.suffix};
}

std::expected<ComplexNumber, ErrorKind> im_ln(const ComplexNumber& z) {
  if (z.re == 0 && z.im == 0) return fail(ErrorKind::Num);
  return ComplexNumber{std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re), z.suffix};
}

std::expected<ComplexNumber, ErrorKind> reciprocal(const ComplexNumber& z) {
  return divide(ComplexNumber{1, 0, z.suffix}, z);
}

template <typename F>
void unary(Value& out, Args args, std::size_t count, F f) {
  if (count < 1 || args.empty()) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto z = parse_complex(args[0].value);
  if (!z) return store_result(out, ErrorMarker{z.error()});
  std::expected<ComplexNumber, ErrorKind> r = f(*z);
  if (!r) return store_result(out, ErrorMarker{r.error()});
  store_complex(out, *r);
}

template <typename F>
void unary_number(Value& out, Args args, std::size_t count, F f) {
  if (count < 1 || args.empty()) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto z = parse_complex(args[0].value);
  if (!z) return store_result(out, ErrorMarker{z.error()});
  std::expected<double, ErrorKind> r = f(*z);
  if (!r) return store_result(out, ErrorMarker{r.error()});
  store_result(out, Value::number(*r));
}

template <typename Op>
void complex_binary_op(Value& out, Args args, std::size_t count, Op op) {
  if (count < 2 || args.size() < 2) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto a = parse_complex(args[0].value);
  if (!a) return store_result(out, ErrorMarker{a.error()});
  auto b = parse_complex(args[1].value);
  if (!b) return store_result(out, ErrorMarker{b.error()});
  char suffix = 0;
  if (!join_suffix(suffix, a->suffix) || !join_suffix(suffix, b->suffix))
    return store_result(out, ErrorMarker{ErrorKind::Value});
  std::expected<ComplexNumber, ErrorKind> r = op(*a, *b);
  if (!r) return store_result(out, ErrorMarker{r.error()});
  r->suffix = suffix;
  store_complex(out, *r);
}

template <typename Op>
void complex_fold(Value& out, Args args, std::size_t count, double start, Op op) {
  ComplexNumber acc{start, 0, 0};
  char suffix = 0;
  auto take = [&](const Value& operand) -> std::optional<ErrorKind> {
    auto z = parse_complex(operand);
    if (!z) return z.error();
    if (!join_suffix(suffix, z->suffix)) return ErrorKind::Value;
    acc = op(acc, *z);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < count && i < args.size(); ++i) {
    const Value& v = args[i].value;
    if (v.is_array()) {
      for (const Value& e : v.as_array().data) {
        if (e.is_empty()) continue;
        if (auto err = take(e)) return store_result(out, ErrorMarker{*err});
      }
    } else if (auto err = take(v)) {
      return store_result(out, ErrorMarker{*err});
    }
  }
  acc.suffix = suffix;
  store_complex(out, acc);
}

}  // namespace

void fn_complex(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto re = arg_number(args, count, 0);
  if (!re) return store_result(out, ErrorMarker{re.error()});
  auto im = arg_number(args, count, 1);
  if (!im) return store_result(out, ErrorMarker{im.error()});
  char suffix = 'i';
  if (count >= 3 && args.size() >= 3 && !args[2].omitted()) {
    auto text = core::value_to_text(core::value_to_scalar(args[2].value));
    if (!text) return store_result(out, ErrorMarker{text.error()});
    if (*text == "j")
      suffix = 'j';
    else if (!text->empty() && *text != "i")
      return store_result(out, ErrorMarker{ErrorKind::Value});
  }
  format_complex(out, *re, *im, suffix);
}

void fn_imabs(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary_number(o, a, n, [](const ComplexNumber& z) -> std::expected<double, ErrorKind> {
    return std::hypot(z.re, z.im);
  });
}
void fn_imaginary(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary_number(o, a, n,
               [](const ComplexNumber& z) -> std::expected<double, ErrorKind> { return z.im; });
}
void fn_imreal(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary_number(o, a, n,
               [](const ComplexNumber& z) -> std::expected<double, ErrorKind> { return z.re; });
}
void fn_imargument(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary_number(o, a, n, [](const ComplexNumber& z) -> std::expected<double, ErrorKind> {
    if (z.re == 0 && z.im == 0) return fail(ErrorKind::Div0);
    return std::atan2(z.im, z.re);
  });
}
void fn_imconjugate(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    return ComplexNumber{z.re, -z.im, z.suffix};
  });
}
void fn_imcos(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    return im_cos(z);
  });
}
void fn_imcosh(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    return im_cosh(z);
  });
}
void fn_imsin(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    return im_sin(z);
  });
}
void fn_imsinh(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    return im_sinh(z);
  });
}
void fn_imtan(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return divide(im_sin(z), im_cos(z)); });
}
void fn_imcot(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return divide(im_cos(z), im_sin(z)); });
}
void fn_imsec(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return reciprocal(im_cos(z)); });
}
void fn_imcsc(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return reciprocal(im_sin(z)); });
}
void fn_imsech(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return reciprocal(im_cosh(z)); });
}
void fn_imcsch(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return reciprocal(im_sinh(z)); });
}
void fn_imexp(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    const double e = std::exp(z.re);
    return ComplexNumber{e * std::cos(z.im), e * std::sin(z.im), z.suffix};
  });
}
void fn_imln(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) { return im_ln(z); });
}
void fn_imlog10(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    auto l = im_ln(z);
    if (!l) return l;
    return ComplexNumber{l->re / 2.302585092994046, l->im / 2.302585092994046, z.suffix};
  });
}
void fn_imlog2(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    auto l = im_ln(z);
    if (!l) return l;
    return ComplexNumber{l->re / 0.6931471805599453, l->im / 0.6931471805599453, z.suffix};
  });
}

void fn_imsqrt(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  unary(o, a, n, [](const ComplexNumber& z) -> std::expected<ComplexNumber, ErrorKind> {
    const double x = z.re, y = z.im;
    double theta;
    if (x == 0 && y == 0)
      theta = 0;
    else if (x == 0)
      theta = std::copysign(std::numbers::pi / 2, y);
    else if (x > 0)
      theta = std::atan(y / x);
    else if (!(y < 0))
      theta = std::atan(y / x) + std::numbers::pi;
    else
      theta = std::atan(y / x) - std::numbers::pi;
    const double r = std::sqrt(std::hypot(x, y));
    const double h = theta / 2;
    return ComplexNumber{r * (std::cos(h) + std::sin(std::fabs(h)) * 2.50827880633e-20),
                         r * std::sin(h), z.suffix};
  });
}

void fn_impower(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1 || args.empty()) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto z = parse_complex(args[0].value);
  if (!z) return store_result(out, ErrorMarker{z.error()});
  auto p = arg_number(args, count, 1);
  if (!p) return store_result(out, ErrorMarker{p.error()});
  const bool zero = z->re == 0 && z->im == 0;
  if (zero) {
    if (*p > 0) return format_complex(out, 0, 0, z->suffix);
    return store_result(out, ErrorMarker{ErrorKind::Num});
  }
  if (*p == std::floor(*p) && std::fabs(*p) <= 64) {
    ComplexNumber w{1, 0, z->suffix};
    for (int k = 0; k < int(std::fabs(*p)); ++k) w = multiply(w, *z);
    if (*p < 0) {
      const double m = w.re * w.re + w.im * w.im;
      if (m == 0) return store_result(out, ErrorMarker{ErrorKind::Num});
      w = ComplexNumber{w.re / m, -(w.im / m), z->suffix};
    }
    return store_complex(out, w);
  }
  const double rho = std::pow(std::hypot(z->re, z->im), *p);
  const double phi = std::atan2(z->im, z->re);
  format_complex(out, rho * std::cos(*p * phi), rho * std::sin(*p * phi), z->suffix);
}

void fn_imsub(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  complex_binary_op(o, a, n,
                    [](const ComplexNumber& x,
                       const ComplexNumber& y) -> std::expected<ComplexNumber, ErrorKind> {
                      return ComplexNumber{x.re - y.re, x.im - y.im, 0};
                    });
}
void fn_imdiv(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  complex_binary_op(o, a, n,
                    [](const ComplexNumber& x, const ComplexNumber& y) { return divide(x, y); });
}
void fn_imsum(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  complex_fold(o, a, n, 0, [](const ComplexNumber& x, const ComplexNumber& y) {
    return ComplexNumber{x.re + y.re, x.im + y.im, 0};
  });
}
void fn_improduct(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  complex_fold(o, a, n, 1,
               [](const ComplexNumber& x, const ComplexNumber& y) { return multiply(x, y); });
}

}  // namespace tabulorix::functions::engineering
