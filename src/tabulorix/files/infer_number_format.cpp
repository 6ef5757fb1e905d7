#include "tabulorix/files/infer_number_format.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/value.h"
#include "tabulorix/numfmt/format_value.h"

namespace tabulorix::files {

namespace {
// More zeros than a double has digits only makes the check fail; the cap bounds the code.
constexpr std::size_t kMaxInferredDecimals = 30;
}  // namespace

std::string collapse_spaces(std::string_view text, NoBreakSpace no_break) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if (c == 0xA0 ? no_break == NoBreakSpace::AsSpace : base::is_white_space(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::string quote_field_text(std::string_view text) {
  if (text.empty()) return {};
  std::string out = "\"";
  for (const char c : text)
    if (c != '"') out += c;
  out += '"';
  return out;
}

std::optional<std::string> infer_number_format(std::string_view displayed, double number) {
  if (!std::isfinite(number)) return std::nullopt;
  const std::string t = normalize_spaces(displayed);
  const std::size_t first = t.find_first_of("0123456789");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = t.find_last_of("0123456789");
  std::string_view prefix = std::string_view(t).substr(0, first);
  const std::string_view body = std::string_view(t).substr(first, last - first + 1);
  const std::string_view suffix = std::string_view(t).substr(last + 1);
  if (body.find_first_not_of("0123456789,.") != std::string_view::npos) return std::nullopt;
  if (number < 0) {
    if (prefix.empty() || prefix.front() != '-') return std::nullopt;
    prefix.remove_prefix(1);
  }
  const std::size_t point = body.find('.');
  const std::size_t decimals = point == std::string_view::npos ? 0 : body.size() - point - 1;
  std::string code = quote_field_text(prefix);
  code += body.find(',') != std::string_view::npos ? "#,##0" : "0";
  if (decimals > 0) {
    code += '.';
    code.append(std::min(decimals, kMaxInferredDecimals), '0');
  }
  code += quote_field_text(suffix);
  const double shown = number == 0 ? 0.0 : number;  // -0 renders as 0
  const auto rendered = numfmt::format_value(core::Value::number(shown), code, false);
  if (!rendered || normalize_spaces(*rendered) != t) return std::nullopt;
  return code;
}

}  // namespace tabulorix::files
