#include "vexil/xlsx/xlsb/formula/expr.h"

#include <array>

#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/xlsb/number_text.h"

namespace vexil::xlsx {
namespace {

constexpr std::array<std::string_view, 14> kErrorLiterals{
    "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
    "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!"};

constexpr std::array<std::string_view, 15> kBinaryOps{"+", "-", "*",  "/",  "^", "&", "=", "<>",
                                                      "<", ">", "<=", ">=", ":", ",", " "};

void write_doubled(std::string& out, std::string_view s, char quote) {
  for (char c : s) {
    if (c == quote) out.push_back(quote);
    out.push_back(c);
  }
}

void write_cell(std::string& out, std::uint32_t row, std::uint32_t col, bool row_abs,
                bool col_abs) {
  if (col_abs) out.push_back('$');
  sheetref::sheetref_write_column_letters(col, out);
  if (row_abs) out.push_back('$');
  out += xlsb_decimal_text(std::uint64_t{row} + 1);
}

// Letters and digits of any script, as sheet names count them.
bool plain_sheet_char(char32_t c) {
  if (c < 0x80)
    return base::ascii_is_alpha(static_cast<char>(c)) ||
           base::ascii_is_digit(static_cast<char>(c)) || c == '.' || c == '_';
  return base::is_alphabetic(c) || base::is_numeric(c);
}

void write_prefix(std::string& out, const XlsbSheetPrefix& p) {
  using K = XlsbSheetPrefix::Kind;
  switch (p.kind) {
    case K::None:
      return;
    case K::Sheet:
      out += sheetref::sheetref_quote_sheet_name(p.first);
      break;
    case K::SheetRange: {
      const std::string_view last = p.last ? std::string_view(*p.last) : std::string_view();
      if (sheetref::sheetref_needs_quotes(p.first) || sheetref::sheetref_needs_quotes(last)) {
        out.push_back('\'');
        write_doubled(out, p.first, '\'');
        out.push_back(':');
        write_doubled(out, last, '\'');
        out.push_back('\'');
      } else {
        out += p.first;
        out.push_back(':');
        out += last;
      }
      break;
    }
    case K::External:
      out += xlsb_external_sheet_text(p.book, p.first, p.last);
      break;
  }
  out.push_back('!');
}

void write_target(std::string& out, const XlsbRefTarget& t) {
  using K = XlsbRefTarget::Kind;
  switch (t.kind) {
    case K::Cell:
      write_cell(out, t.row1, t.col1, t.row1_abs, t.col1_abs);
      return;
    case K::Area:
      write_cell(out, t.row1, t.col1, t.row1_abs, t.col1_abs);
      out.push_back(':');
      write_cell(out, t.row2, t.col2, t.row2_abs, t.col2_abs);
      return;
    case K::Rows:
      if (t.row1_abs) out.push_back('$');
      out += xlsb_decimal_text(std::uint64_t{t.row1} + 1);
      out.push_back(':');
      if (t.row2_abs) out.push_back('$');
      out += xlsb_decimal_text(std::uint64_t{t.row2} + 1);
      return;
    case K::Columns:
      if (t.col1_abs) out.push_back('$');
      sheetref::sheetref_write_column_letters(t.col1, out);
      out.push_back(':');
      if (t.col2_abs) out.push_back('$');
      sheetref::sheetref_write_column_letters(t.col2, out);
      return;
    case K::RefError:
      out += "#REF!";
      return;
  }
}

void write_name_text(std::string& out, std::string_view name) {
  if (auto split = xlsb_split_sheet_name(name)) {
    out += sheetref::sheetref_quote_sheet_name(split->first);
    out.push_back('!');
    out += split->second;
  } else {
    out += name;
  }
}

}  // namespace

XlsbExpr XlsbExpr::number_of(double v) {
  XlsbExpr e;
  e.kind = Kind::Number;
  e.number = v;
  return e;
}
XlsbExpr XlsbExpr::text_of(std::string s) {
  XlsbExpr e;
  e.kind = Kind::Text;
  e.text = std::move(s);
  return e;
}
XlsbExpr XlsbExpr::bool_of(bool v) {
  XlsbExpr e;
  e.kind = Kind::Bool;
  e.flag = v;
  return e;
}
XlsbExpr XlsbExpr::error_of(std::uint8_t code) {
  XlsbExpr e;
  e.kind = Kind::Error;
  e.op = code;
  return e;
}
XlsbExpr XlsbExpr::ref_of(XlsbSheetPrefix prefix, XlsbRefTarget target) {
  XlsbExpr e;
  e.kind = Kind::Ref;
  e.prefix = std::move(prefix);
  e.target = target;
  return e;
}
XlsbExpr XlsbExpr::named(Kind kind, std::string text) {
  XlsbExpr e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}
XlsbExpr XlsbExpr::unary(XlsbUnaryOp op, XlsbExpr operand) {
  XlsbExpr e;
  e.kind = Kind::Unary;
  e.op = static_cast<std::uint8_t>(op);
  e.children.push_back(std::move(operand));
  return e;
}
XlsbExpr XlsbExpr::binary(XlsbBinaryOp op, XlsbExpr left, XlsbExpr right) {
  XlsbExpr e;
  e.kind = Kind::Binary;
  e.op = static_cast<std::uint8_t>(op);
  e.children.reserve(2);
  e.children.push_back(std::move(left));
  e.children.push_back(std::move(right));
  return e;
}
XlsbExpr XlsbExpr::call(std::string name, std::vector<XlsbExpr> args) {
  XlsbExpr e;
  e.kind = Kind::Call;
  e.text = std::move(name);
  e.children = std::move(args);
  return e;
}
XlsbExpr XlsbExpr::paren(XlsbExpr inner) {
  XlsbExpr e;
  e.kind = Kind::Paren;
  e.children.push_back(std::move(inner));
  return e;
}
XlsbExpr XlsbExpr::missing() { return XlsbExpr{}; }

std::string_view xlsb_error_literal(std::uint8_t code) {
  return code < kErrorLiterals.size() ? kErrorLiterals[code] : std::string_view("#N/A");
}

void xlsb_write_expr(std::string& out, const XlsbExpr& node) {
  using K = XlsbExpr::Kind;
  switch (node.kind) {
    case K::Number:
      xlsb_write_expr_number(node.number, out);
      return;
    case K::Text:
      out.push_back('"');
      write_doubled(out, node.text, '"');
      out.push_back('"');
      return;
    case K::Bool:
      out += node.flag ? "TRUE" : "FALSE";
      return;
    case K::Error:
      out += xlsb_error_literal(node.op);
      return;
    case K::Array:
      out.push_back('{');
      for (std::size_t r = 0; r < node.rows.size(); ++r) {
        if (r) out.push_back(';');
        for (std::size_t c = 0; c < node.rows[r].size(); ++c) {
          if (c) out.push_back(',');
          xlsb_write_expr(out, node.rows[r][c]);
        }
      }
      out.push_back('}');
      return;
    case K::Ref:
      write_prefix(out, node.prefix.get());
      write_target(out, node.target);
      return;
    case K::Name:
      write_name_text(out, node.text);
      return;
    case K::ExternalName:
    case K::StructRef:
      out += node.text;
      return;
    case K::Spaced:
      out += node.text;
      xlsb_write_expr(out, node.children[0]);
      out += node.suffix;
      return;
    case K::Unary:
      if (node.op == static_cast<std::uint8_t>(XlsbUnaryOp::Percent)) {
        xlsb_write_expr(out, node.children[0]);
        out.push_back('%');
      } else {
        out.push_back(node.op == static_cast<std::uint8_t>(XlsbUnaryOp::Minus) ? '-' : '+');
        xlsb_write_expr(out, node.children[0]);
      }
      return;
    case K::Binary:
      xlsb_write_expr(out, node.children[0]);
      out += kBinaryOps[node.op < kBinaryOps.size() ? node.op : 0];
      xlsb_write_expr(out, node.children[1]);
      return;
    case K::Call:
      xlsb_write_function_name(out, node.text);
      out.push_back('(');
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i) out.push_back(',');
        xlsb_write_expr(out, node.children[i]);
      }
      out.push_back(')');
      return;
    case K::Missing:
      return;
    case K::Paren:
      out.push_back('(');
      xlsb_write_expr(out, node.children[0]);
      out.push_back(')');
      return;
  }
}

std::string xlsb_expr_to_text(const XlsbExpr& node) {
  std::string out;
  xlsb_write_expr(out, node);
  const std::string_view trimmed = base::trim_white_space(out);
  if (trimmed.size() == out.size()) return out;
  return std::string(trimmed);
}

std::string xlsb_external_sheet_text(std::uint32_t book, std::string_view first,
                                     const std::optional<std::string>& last) {
  std::string out;
  const std::string n = xlsb_decimal_text(book);
  if (last) {
    out += "'[";
    out += n;
    out.push_back(']');
    write_doubled(out, first, '\'');
    out.push_back(':');
    write_doubled(out, *last, '\'');
    out.push_back('\'');
    return out;
  }
  bool plain = !first.empty() && !base::ascii_is_digit(first.front());
  for (std::size_t i = 0; plain && i < first.size();)
    plain = plain_sheet_char(base::utf8_next(first, i));
  if (plain) {
    out.push_back('[');
    out += n;
    out.push_back(']');
    out += first;
  } else {
    out += "'[";
    out += n;
    out.push_back(']');
    write_doubled(out, first, '\'');
    out.push_back('\'');
  }
  return out;
}

std::optional<std::pair<std::string_view, std::string_view>> xlsb_split_sheet_name(
    std::string_view text) {
  std::optional<std::size_t> bang;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth > 0) {
      if (c == '\'') {
        ++i;
      } else if (c == ']') {
        --depth;
      } else if (c == '[') {
        ++depth;
      }
    } else if (c == '[') {
      ++depth;
    } else if (c == '!') {
      bang = i;
    }
  }
  if (!bang) return std::nullopt;
  return std::pair{text.substr(0, *bang), text.substr(*bang + 1)};
}

void xlsb_write_function_name(std::string& out, std::string_view name) {
  write_name_text(out, name);
}

}  // namespace vexil::xlsx
