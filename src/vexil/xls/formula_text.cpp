#include "vexil/xls/formula_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "vexil/sheetref/sheetref.h"

namespace vexil::xls {
namespace {

constexpr std::string_view kBinaryOps[] = {"+", "-", "*",  "/",  "^", "&", "=", "<>",
                                           "<", ">", "<=", ">=", ":", ",", " "};

void write_cell(std::string& out, std::uint32_t row, std::uint32_t col, bool row_abs,
                bool col_abs) {
  if (col_abs) out.push_back('$');
  sheetref::sheetref_write_column_letters(col, out);
  if (row_abs) out.push_back('$');
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, std::uint64_t(row) + 1);
  out.append(buf, r.ptr);
}

void write_row(std::string& out, std::uint32_t row, bool abs) {
  if (abs) out.push_back('$');
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, std::uint64_t(row) + 1);
  out.append(buf, r.ptr);
}

void write_quoted_text(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void write_name(std::string& out, std::string_view text) {
  std::size_t depth = 0;
  std::optional<std::size_t> split;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '\'' && depth > 0) {
      ++i;  // the next character is an ordinary one
    } else if (c == '!' && depth == 0) {
      split = i;
    }
  }
  if (!split) {
    out += text;
    return;
  }
  out += sheetref::sheetref_quote_sheet_name(text.substr(0, *split));
  out.push_back('!');
  out += text.substr(*split + 1);
}

void write_ref(std::string& out, const XlsExpr& e, const XlsRef& ref) {
  switch (ref.sheet.kind) {
    case XlsSheetSpec::Kind::None:
      break;
    case XlsSheetSpec::Kind::Single:
      out += sheetref::sheetref_quote_sheet_name(e.strings[ref.sheet.first]);
      out.push_back('!');
      break;
    case XlsSheetSpec::Kind::Span: {
      const std::string& a = e.strings[ref.sheet.first];
      const std::string& b = e.strings[ref.sheet.last];
      std::string joined = a + ":" + b;
      if (sheetref::sheetref_needs_quotes(a) || sheetref::sheetref_needs_quotes(b)) {
        out.push_back('\'');
        for (char c : joined) {
          if (c == '\'') out.push_back('\'');
          out.push_back(c);
        }
        out.push_back('\'');
      } else {
        out += joined;
      }
      out.push_back('!');
      break;
    }
  }
  const XlsArea& a = ref.area;
  switch (a.kind) {
    case XlsArea::Kind::Cell:
      write_cell(out, a.first_row, a.first_col, a.first_row_abs, a.first_col_abs);
      break;
    case XlsArea::Kind::Area:
      write_cell(out, a.first_row, a.first_col, a.first_row_abs, a.first_col_abs);
      out.push_back(':');
      write_cell(out, a.last_row, a.last_col, a.last_row_abs, a.last_col_abs);
      break;
    case XlsArea::Kind::Rows:
      write_row(out, a.first_row, a.first_row_abs);
      out.push_back(':');
      write_row(out, a.last_row, a.last_row_abs);
      break;
    case XlsArea::Kind::Cols:
      if (a.first_col_abs) out.push_back('$');
      sheetref::sheetref_write_column_letters(a.first_col, out);
      out.push_back(':');
      if (a.last_col_abs) out.push_back('$');
      sheetref::sheetref_write_column_letters(a.last_col, out);
      break;
  }
}

// Recursion is bounded by the decoder's depth limit.
void write_node(std::string& out, const XlsExpr& e, std::uint32_t index) {
  const XlsExprNode& n = e.nodes[index];
  switch (n.kind) {
    case XlsExprKind::Number:
      xls_number_text(out, n.number);
      break;
    case XlsExprKind::Text:
      write_quoted_text(out, e.strings[n.str]);
      break;
    case XlsExprKind::Bool:
      out += n.op ? "TRUE" : "FALSE";
      break;
    case XlsExprKind::Error:
      out += xls_error_literal(XlsErrorValue(n.op));
      break;
    case XlsExprKind::Array: {
      out.push_back('{');
      const std::uint32_t cols = n.array_cols ? n.array_cols : 1;
      for (std::uint32_t i = 0; i < n.kid_count; ++i) {
        if (i > 0) out.push_back(i % cols == 0 ? ';' : ',');
        write_node(out, e, e.kid(n, i));
      }
      out.push_back('}');
      break;
    }
    case XlsExprKind::Ref:
      write_ref(out, e, n.ref);
      break;
    case XlsExprKind::Name:
      write_name(out, e.strings[n.str]);
      break;
    case XlsExprKind::Unary:
      if (XlsUnaryOp(n.op) == XlsUnaryOp::Percent) {
        write_node(out, e, e.kid(n, 0));
        out.push_back('%');
      } else {
        out.push_back(XlsUnaryOp(n.op) == XlsUnaryOp::Negate ? '-' : '+');
        write_node(out, e, e.kid(n, 0));
      }
      break;
    case XlsExprKind::Binary:
      write_node(out, e, e.kid(n, 0));
      out += kBinaryOps[n.op < std::size(kBinaryOps) ? n.op : 0];
      write_node(out, e, e.kid(n, 1));
      break;
    case XlsExprKind::Function:
      out += e.strings[n.str];
      out.push_back('(');
      for (std::uint32_t i = 0; i < n.kid_count; ++i) {
        if (i > 0) out.push_back(',');
        write_node(out, e, e.kid(n, i));
      }
      out.push_back(')');
      break;
    case XlsExprKind::Missing:
      break;
    case XlsExprKind::Paren:
      out.push_back('(');
      write_node(out, e, e.kid(n, 0));
      out.push_back(')');
      break;
  }
}

bool parse_double(std::string_view s, double& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Mantissa trimmed, then "E", the exponent's sign and at least two digits.
std::string scientific_form(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  std::string_view s(buf, std::size_t(r.ptr - buf));
  const std::size_t e = s.find('e');
  std::string out = xls_trim_number_text(s.substr(0, e));
  std::string_view exp = s.substr(e + 1);
  out.push_back('E');
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    out.push_back(exp[0]);
    exp.remove_prefix(1);
  } else {
    out.push_back('+');
  }
  if (exp.size() < 2) out.push_back('0');
  out += exp;
  return out;
}

}  // namespace

std::string xls_trim_number_text(std::string_view text) {
  std::string out(text);
  if (out.find('.') == std::string::npos) return out;
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

void xls_number_text(std::string& out, double x) {
  if (x == 0 || !std::isfinite(x)) {
    out.push_back('0');
    return;
  }
  const double a = std::fabs(x);
  // Integers below 10^15 print as themselves, whatever the rounding steps below would do.
  if (a < 1e15 && x == std::trunc(x)) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, std::int64_t(x));
    out.append(buf, r.ptr);
    return;
  }
  bool fixed = false;
  if (a >= 1e-9 && a < 9e14) {
    fixed = true;  // 15 significant digits cannot round up to 10^15 here
  } else if (a >= 9e14 && a < 1e15) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    double back = 0;
    fixed = parse_double(std::string_view(buf, std::size_t(r.ptr - buf)), back) && back < 1e15;
  }
  if (fixed) {
    int p = 14 - int(std::floor(std::log10(a)));
    p = std::clamp(p, 0, 30);
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, p);
    out += xls_trim_number_text(std::string_view(buf, std::size_t(r.ptr - buf)));
    return;
  }
  std::string text = scientific_form(x);
  double check = 0;
  if (!parse_double(text, check) || !std::isfinite(check)) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    text.assign(buf, r.ptr);
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
      text[e] = 'E';
      if (e + 1 < text.size() && text[e + 1] != '-' && text[e + 1] != '+') text.insert(e + 1, "+");
    }
  }
  out += text;
}

void xls_formula_to_text(std::string& out, const XlsExpr& expr) {
  if (expr.nodes.empty()) return;
  write_node(out, expr, expr.root);
}

std::string xls_formula_text(const XlsExpr& expr) {
  std::string out;
  xls_formula_to_text(out, expr);
  return out;
}

}  // namespace vexil::xls
