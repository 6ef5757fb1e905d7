#include "tabulorix/xlsx/drawing/self_prefix.h"

#include <optional>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::xlsx {
namespace {

// Characters that make a preceding "[0]!" part of a longer name or reference.
bool blocks_prefix(char32_t c) {
  switch (c) {
    case '_':
    case '.':
    case '\\':
    case '[':
    case ']':
    case '\'':
    case '"':
    case '!':
    case '$':
    case '#':
      return true;
    default:
      return base::is_alphanumeric(c);
  }
}

}  // namespace

std::string strip_self_workbook_prefix(std::string_view text) {
  std::string_view s = base::trim_white_space(text);
  if (!s.empty() && s.front() == '=') s.remove_prefix(1);
  std::string out;
  out.reserve(s.size());
  char32_t quote = 0;  // the character that opened the current run, 0 outside
  std::optional<char32_t> previous;
  std::size_t i = 0;
  while (i < s.size()) {
    if (quote == 0 && s.substr(i).starts_with("[0]!") && (!previous || !blocks_prefix(*previous))) {
      std::size_t j = i + 4;
      if (j < s.size()) {
        const char32_t next = base::utf8_next(s, j);
        if (base::is_alphabetic(next) || next == '_' || next == '\\') {
          i += 4;
          continue;
        }
      }
    }
    const std::size_t start = i;
    const char32_t c = base::utf8_next(s, i);
    if (quote == 0) {
      if (c == '"' || c == '\'') quote = c;
    } else if (c == quote) {
      quote = 0;
    }
    out.append(s.substr(start, i - start));
    previous = c;
  }
  return out;
}

}  // namespace tabulorix::xlsx
