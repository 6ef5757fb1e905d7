// Grammar, as far as the scanner cares:
//   text     := (chars | comment | tag)*
//   comment  := "<!--" ... "-->"
//   tag      := "<" "/"* name (ws | "/") attributes ">"     (">" inside quotes does not end it)
// Only table, tr, td, th, br, style and script mean anything; every other tag is ignored and the
// text around it keeps flowing into the pending cell.

#include "tabulorix/files/html_table.h"

#include <algorithm>
#include <cstring>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/files/infer_number_format.h"

namespace tabulorix::files {
namespace {

constexpr bool is_ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// An entity is recognised only when its semicolon lies within this many bytes of the ampersand.
constexpr std::size_t kMaxEntityBytes = 12;

struct PendingCell {
  std::optional<double> number;
  std::string raw;  // undecoded text; decoded once when the cell is finished
  bool header = false;
  std::uint32_t colspan = 1;
  std::uint32_t rowspan = 1;
};

struct Reader {
  std::vector<HtmlRow> rows;
  // Per column: the first row index that a rowspan from above no longer covers.
  std::vector<std::uint32_t> span_until;
  std::uint32_t max_rows = 0;
  std::uint32_t max_cols = 0;
  std::uint64_t budget = 0;
  bool truncated = false;
  bool in_table = false;
  std::optional<PendingCell> pending;

  void finish_cell();
};

void Reader::finish_cell() {
  if (!pending) return;
  PendingCell cell = std::move(*pending);
  pending.reset();
  if (rows.empty()) {
    if (max_rows == 0) {
      truncated = true;
      return;
    }
    rows.emplace_back();
  }
  const auto row_index = static_cast<std::uint32_t>(rows.size() - 1);
  HtmlRow& row = rows.back();
  while (row.size() < span_until.size() && span_until[row.size()] > row_index) {
    if (row.size() >= max_cols) return;
    if (budget == 0) {
      truncated = true;
      return;
    }
    --budget;
    row.emplace_back();
  }
  if (row.size() >= max_cols) return;
  if (budget == 0) {
    truncated = true;
    return;
  }
  --budget;
  const std::size_t first_col = row.size();
  row.push_back(HtmlCell{cell.number,
                         collapse_spaces(decode_html_entities(cell.raw), NoBreakSpace::Kept),
                         cell.header});
  for (std::uint32_t k = 1; k < cell.colspan && row.size() < max_cols; ++k) {
    if (budget == 0) {
      truncated = true;
      break;
    }
    --budget;
    row.emplace_back();
  }
  if (cell.rowspan >= 2) {
    if (span_until.size() < row.size()) span_until.resize(row.size(), 0);
    const std::uint32_t until = row_index + cell.rowspan;
    for (std::size_t c = first_col; c < row.size(); ++c)
      span_until[c] = std::max(span_until[c], until);
  }
}

std::optional<double> cell_number(std::string_view attributes) {
  auto value = html_attr_value(attributes, "x:num");
  if (!value) value = html_attr_value(attributes, "sdval");
  if (!value) return std::nullopt;
  const auto x = base::parse_decimal(base::trim_white_space(*value));
  if (x) return *x;
  if (x.error() == base::DecimalError::Underflow) return 0.0;
  return std::nullopt;
}

// Position of "</name" (ASCII case ignored) at or after `from`, or npos.
std::size_t find_end_tag(std::string_view html, std::size_t from, std::string_view name) {
  while (from < html.size()) {
    const void* hit = std::memchr(html.data() + from, '<', html.size() - from);
    if (!hit) return std::string_view::npos;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - html.data());
    if (at + 1 < html.size() && html[at + 1] == '/' &&
        base::ascii_eq_ignore_case(html.substr(at + 2, name.size()), name))
      return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

// The ">" that ends the tag starting after `from`, skipping quoted stretches; npos without one.
std::size_t find_tag_end(std::string_view html, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> html_attr_value(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  const std::size_t n = attrs.size();
  auto skip_space = [&] {
    while (i < n && is_ascii_space(attrs[i])) ++i;
  };
  while (true) {
    while (i < n && (is_ascii_space(attrs[i]) || attrs[i] == '/')) ++i;
    if (i >= n) return std::nullopt;
    const std::size_t name_start = i;
    while (i < n && !is_ascii_space(attrs[i]) && attrs[i] != '/' && attrs[i] != '=') ++i;
    const std::string_view attr_name = attrs.substr(name_start, i - name_start);
    skip_space();
    std::optional<std::string_view> value;
    if (i < n && attrs[i] == '=') {
      ++i;
      skip_space();
      if (i < n && (attrs[i] == '"' || attrs[i] == '\'')) {
        const char quote = attrs[i++];
        const std::size_t start = i;
        while (i < n && attrs[i] != quote) ++i;
        value = attrs.substr(start, i - start);
        if (i < n) ++i;
      } else {
        const std::size_t start = i;
        while (i < n && !is_ascii_space(attrs[i])) ++i;
        value = attrs.substr(start, i - start);
      }
    }
    if (value && base::ascii_eq_ignore_case(attr_name, name)) return value;
  }
}

std::uint32_t html_span_attr(std::string_view attrs, std::string_view name, std::uint32_t max) {
  const auto value = html_attr_value(attrs, name);
  if (!value) return 1;
  std::string_view v = base::trim_white_space(*value);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 1;
  std::uint32_t n = 0;
  for (const char c : v) {
    if (!base::ascii_is_digit(c)) return 1;
    if (__builtin_mul_overflow(n, 10u, &n) ||
        __builtin_add_overflow(n, static_cast<std::uint32_t>(c - '0'), &n))
      return 1;
  }
  if (n == 0) return 1;
  return std::min(n, max);
}

std::string decode_html_entities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const void* hit = std::memchr(s.data() + i, '&', s.size() - i);
    if (!hit) {
      out.append(s.substr(i));
      break;
    }
    const auto amp = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
    out.append(s.substr(i, amp - i));
    i = amp + 1;
    const std::size_t semi = s.substr(amp, kMaxEntityBytes).find(';');
    if (semi == std::string_view::npos) {
      out += '&';
      continue;
    }
    const std::string_view body = s.substr(amp + 1, semi - 1);
    std::optional<char32_t> decoded;
    if (body == "lt")
      decoded = U'<';
    else if (body == "gt")
      decoded = U'>';
    else if (body == "amp")
      decoded = U'&';
    else if (body == "quot")
      decoded = U'"';
    else if (body == "apos")
      decoded = U'\'';
    else if (body == "nbsp")
      decoded = U'\u00A0';
    else if (body.size() >= 2 && body[0] == '#') {
      std::string_view digits = body.substr(1);
      unsigned radix = 10;
      if (digits.front() == 'x' || digits.front() == 'X') {
        radix = 16;
        digits.remove_prefix(1);
      }
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      std::uint64_t code = 0;
      bool ok = !digits.empty();
      for (const char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
          d = unsigned(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
          d = unsigned(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
          d = unsigned(c - 'A' + 10);
        else {
          ok = false;
          break;
        }
        code = code * radix + d;  // at most 10 digits fit the 12-byte window: no overflow
      }
      if (ok && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
        decoded = static_cast<char32_t>(code);
    }
    if (!decoded) {
      out += '&';
      continue;
    }
    base::utf8_append(out, *decoded);
    i = semi + amp + 1;
  }
  return out;
}

HtmlTable read_html_table(std::string_view html, std::uint32_t max_rows, std::uint32_t max_cols) {
  if (html.size() > kMaxHtmlTableBytes) return {};
  Reader r;
  r.max_rows = std::min(max_rows, kMaxHtmlTableRows);
  r.max_cols = std::min(max_cols, kMaxHtmlTableCols);
  r.budget = std::min<std::uint64_t>(std::uint64_t{r.max_rows} * r.max_cols, kMaxHtmlTableCells);

  const std::size_t n = html.size();
  std::size_t pos = 0;
  auto flow_text = [&](std::size_t from, std::size_t to) {
    if (r.pending) r.pending->raw.append(html.substr(from, to - from));
  };
  while (pos < n && !r.truncated) {
    const void* hit = std::memchr(html.data() + pos, '<', n - pos);
    if (!hit) {
      flow_text(pos, n);
      break;
    }
    const auto lt = static_cast<std::size_t>(static_cast<const char*>(hit) - html.data());
    flow_text(pos, lt);
    if (html.substr(lt, 4) == "<!--") {
      const std::size_t close = html.find("-->", lt + 4);
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    const std::size_t gt = find_tag_end(html, lt + 1);
    if (gt == std::string_view::npos) break;
    pos = gt + 1;
    std::string_view tag = html.substr(lt + 1, gt - lt - 1);
    const bool end_tag = !tag.empty() && tag.front() == '/';
    while (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
    std::size_t name_end = 0;
    while (name_end < tag.size() && !is_ascii_space(tag[name_end]) && tag[name_end] != '/')
      ++name_end;
    if (name_end > 6) continue;  // longer than any name that means something here
    char name_buf[8] = {};
    for (std::size_t k = 0; k < name_end; ++k) name_buf[k] = base::ascii_lower(tag[k]);
    const std::string_view name(name_buf, name_end);
    const std::string_view attrs = tag.substr(name_end);

    if (end_tag) {
      if (name == "td" || name == "th" || name == "tr") {
        r.finish_cell();
      } else if (name == "br") {
        if (r.pending) r.pending->raw += ' ';
      } else if (name == "table") {
        r.finish_cell();
        if (!r.rows.empty()) break;
        r.in_table = false;
      }
      continue;
    }
    if (name == "tr") {
      if (!r.in_table) continue;
      r.finish_cell();
      if (r.rows.size() < r.max_rows)
        r.rows.emplace_back();
      else
        r.truncated = true;
    } else if (name == "td" || name == "th") {
      if (!r.in_table) continue;
      r.finish_cell();
      PendingCell cell;
      cell.number = cell_number(attrs);
      cell.colspan = html_span_attr(attrs, "colspan", kMaxHtmlTableCols);
      cell.rowspan = html_span_attr(attrs, "rowspan", kMaxHtmlTableRows);
      cell.header = name == "th";
      r.pending = std::move(cell);
    } else if (name == "br") {
      if (r.pending) r.pending->raw += ' ';
    } else if (name == "table") {
      if (r.in_table) break;  // a nested table ends the reading
      r.in_table = true;
    } else if (name == "style" || name == "script") {
      const std::size_t close = find_end_tag(html, pos, name);
      if (close == std::string_view::npos) break;
      pos = close;
    }
  }
  r.finish_cell();
  return HtmlTable{std::move(r.rows), r.truncated};
}

}  // namespace tabulorix::files
