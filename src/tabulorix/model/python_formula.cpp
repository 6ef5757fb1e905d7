#include "tabulorix/model/python_formula.h"

#include "base/utf8.h"
#include "tabulorix/model/formula_text.h"

namespace tabulorix::model {
namespace {

constexpr std::size_t kPieceChars = 255;  // the longest text literal a formula may hold

bool is_ident_byte(unsigned char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c >= 0x80;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

}  // namespace

std::string python_formula_text(const PyCode& py) {
  std::string out = "PY(";
  const std::string_view code = py.code;
  if (code.empty()) out += "\"\"";
  std::size_t i = 0;
  while (i < code.size()) {
    if (i) out += '&';
    out += '"';
    for (std::size_t chars = 0; chars < kPieceChars && i < code.size(); ++chars) {
      const std::size_t start = i;
      base::utf8_next(code, i);
      for (std::size_t k = start; k < i; ++k) {
        if (code[k] == '"') out += '"';
        out += code[k];
      }
    }
    out += '"';
  }
  out += py.object ? ",1)" : ",0)";
  return out;
}

std::optional<PyCode> parse_py_formula(std::string_view text) {
  const std::string_view s = strip_function_prefixes(text);
  if (s.size() < 3 || (s[0] | 0x20) != 'p' || (s[1] | 0x20) != 'y' || s[2] != '(') return {};
  std::string code;
  std::size_t i = 3;
  for (bool first = true;; first = false) {
    i = skip_blanks(s, i);
    if (!first) {
      if (i >= s.size() || s[i] != '&') break;
      i = skip_blanks(s, i + 1);
    }
    if (i >= s.size() || s[i] != '"') return {};
    for (++i;; ++i) {
      if (i >= s.size()) return {};
      if (s[i] == '"') {
        if (i + 1 < s.size() && s[i + 1] == '"') {
          code += '"';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      code += s[i];
    }
  }
  PyCode py;
  if (i < s.size() && s[i] == ')') {
    ++i;
  } else if (i + 2 < s.size() && s[i] == ',' && (s[i + 1] == '0' || s[i + 1] == '1') &&
             s[i + 2] == ')') {
    py.object = s[i + 1] == '1';
    i += 3;
  } else {
    return {};
  }
  if (i != s.size()) return {};
  py.code = normalize_line_endings(code);
  return py;
}

std::optional<std::string> unescape_python_literal(std::string_view content) {
  std::string out;
  out.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\n' || c == '\r') return {};
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= content.size()) return {};
    const char e = content[++i];
    if (e != '"' && e != '\'' && e != '\\') return {};
    out += e;
  }
  return out;
}

std::vector<XlReferenceLiteral> find_xl_reference_literals(std::string_view code) {
  std::vector<XlReferenceLiteral> out;
  const std::size_t n = code.size();
  for (std::size_t i = 0; i < n;) {
    const char c = code[i];
    if (c == '#') {
      while (i < n && code[i] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      i = python_string_literal_end(code, i);
      continue;
    }
    const bool starts_call =
        c == 'x' && i + 1 < n && code[i + 1] == 'l' &&
        (i == 0 ||
         (code[i - 1] != '.' && !is_ident_byte(static_cast<unsigned char>(code[i - 1])))) &&
        (i + 2 >= n || !is_ident_byte(static_cast<unsigned char>(code[i + 2])));
    if (!starts_call) {
      ++i;
      continue;
    }
    std::size_t j = skip_blanks(code, i + 2);
    if (j >= n || code[j] != '(') {
      i += 2;
      continue;
    }
    ++j;
    while (j < n && (code[j] == ' ' || code[j] == '\t' || code[j] == '\n' || code[j] == '\f' ||
                     code[j] == '\r'))
      ++j;
    if (j >= n || (code[j] != '"' && code[j] != '\'')) {
      i = j;
      continue;
    }
    // The literal is skipped as a whole whether or not the call qualifies.
    const std::size_t end = python_string_literal_end(code, j);
    const char q = code[j];
    const bool triple = j + 2 < n && code[j + 1] == q && code[j + 2] == q;
    XlReferenceLiteral lit;
    lit.content_start = j + 1;
    lit.close_quote = end > j + 1 ? end - 1 : j;
    const bool closed = !triple && end > j + 1 && end <= n && code[end - 1] == q;
    const bool non_empty = closed && end - 1 > j + 1;
    const std::size_t after = skip_blanks(code, end);
    const bool followed = after < n && (code[after] == ')' || code[after] == ',');
    lit.valid = closed && non_empty && followed;
    if (closed) lit.content = unescape_python_literal(code.substr(j + 1, end - 1 - (j + 1)));
    out.push_back(std::move(lit));
    i = end;
  }
  return out;
}

}  // namespace tabulorix::model
