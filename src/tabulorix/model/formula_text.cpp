#include "tabulorix/model/formula_text.h"

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::model {
namespace {

constexpr std::size_t kMaxFormulaChars = 8192;
constexpr std::size_t kPythonPieceChars = 255;

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && base::ascii_eq_ignore_case(s.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string_view strip_function_prefixes(std::string_view text) noexcept {
  std::string_view s = base::trim_white_space(text);
  while (!s.empty() && s.front() == '=') s.remove_prefix(1);
  s = base::trim_start_white_space(s);
  if (starts_with_ci(s, "_xlfn.")) s.remove_prefix(6);
  if (starts_with_ci(s, "_xlws.")) s.remove_prefix(6);
  return s;
}

std::string normalize_line_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool python_formula_fits(std::string_view code) noexcept {
  std::size_t chars = 0, quotes = 0;
  for (std::size_t i = 0; i < code.size();) {
    if (code[i] == '"') ++quotes;
    base::utf8_next(code, i);
    if (++chars > kMaxFormulaChars) return false;
  }
  std::size_t pieces = chars == 0 ? 1 : (chars + kPythonPieceChars - 1) / kPythonPieceChars;
  // "_xlfn._xlws.PY(" + pieces in quotes joined by "&" + ",0)"
  return chars + quotes + 3 * pieces + 17 <= kMaxFormulaChars;
}

std::optional<std::pair<char, std::string>> quote_text_literal(std::string_view text,
                                                               char preferred) {
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  bool has_apos = text.find('\'') != std::string_view::npos;
  bool has_dq = text.find('"') != std::string_view::npos;
  char q = preferred;
  if (preferred == '\'') {
    if (has_apos && !has_dq) q = '"';
  } else if (text.find(preferred) != std::string_view::npos && !has_apos) {
    q = '\'';
  }
  std::string body;
  body.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\' || c == q) body.push_back('\\');
    body.push_back(c);
  }
  return std::make_pair(q, std::move(body));
}

std::size_t python_string_literal_end(std::string_view code, std::size_t start) noexcept {
  const std::size_t n = code.size();
  if (start >= n) return n;
  const char q = code[start];
  if (start + 2 < n && code[start + 1] == q && code[start + 2] == q) {
    for (std::size_t i = start + 3; i < n; ++i) {
      if (code[i] == '\\') {
        ++i;
        continue;
      }
      if (code[i] == q && i + 2 < n && code[i + 1] == q && code[i + 2] == q) return i + 3;
    }
    return n;
  }
  for (std::size_t i = start + 1; i < n; ++i) {
    if (code[i] == '\\') {
      ++i;
      continue;
    }
    if (code[i] == q) return i + 1;
    if (code[i] == '\n') return i;
  }
  return n;
}

}  // namespace tabulorix::model
