#include "vexil/xlsx/detail/sheet_scan.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "vexil/xml/input.h"

namespace vexil::xlsx::detail {
namespace {

// Limits of the fast reader; a row beyond them goes to the element-tree reader, which applies
// the part's own limits.
constexpr std::uint32_t kMaxAttributesPerElement = 64;
constexpr std::size_t kMaxRowAttributes = 60'000;
constexpr std::size_t kMaxRowCells = 20'000;

// Bytes that end the plain scan of a value or a text: anything that may need the checks of
// plain_text, and the delimiters.
constexpr auto kStops = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 0x20; ++b) t[static_cast<std::size_t>(b)] = true;
  for (int b = 0x80; b < 0x100; ++b) t[static_cast<std::size_t>(b)] = true;
  for (const unsigned char c : {'&', ']', '<', '"', '\''}) t[c] = true;
  return t;
}();

bool same(std::string_view text, std::size_t at, std::string_view word) noexcept {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (text[at + i] != word[i]) return false;
  return true;
}

constexpr auto kNameChars = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = 3;
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = 3;
  t['_'] = 3;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = 1;
  t['-'] = 1;
  t['.'] = 1;
  return t;
}();

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool name_start(char c) noexcept { return kNameChars[static_cast<unsigned char>(c)] == 3; }
bool name_char(char c) noexcept { return kNameChars[static_cast<unsigned char>(c)] != 0; }
bool delimits_name(char c) noexcept { return is_space(c) || c == '/' || c == '>'; }

// Text the tree parser would keep unchanged: no references, no CR, no "]]>", XML characters
// only, valid UTF-8.
bool plain_text(std::string_view s, bool attribute) noexcept {
  // Most values are plain ASCII: printable, no '&', no ']'.
  bool simple = true;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    simple &= b >= 0x20 && b < 0x80 && b != '&' && b != ']' && b != '<';
  }
  if (simple) return true;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b == '&' || b == '\r' || b == '<') return false;
      if (b < 0x20 && (attribute || (b != '\t' && b != '\n'))) return false;
      if (b == ']' && s.substr(i).starts_with("]]>")) return false;
      ++i;
      continue;
    }
    const std::size_t len = base::utf8_sequence_length(s, i);
    if (len == 0 || i + len > s.size()) return false;
    const std::string_view seq = s.substr(i, len);
    if (!base::utf8_is_valid(seq)) return false;
    std::size_t k = i;
    const char32_t c = base::utf8_next(s, k);
    if (c == 0xFFFE || c == 0xFFFF) return false;
    i += len;
  }
  return true;
}

}  // namespace

bool SheetScanner::at_start_tag(std::string_view name) const noexcept {
  const std::size_t n = name.size() + 1;
  return text_.size() - pos_ > n && text_[pos_] == '<' && same(text_, pos_ + 1, name) &&
         delimits_name(text_[pos_ + n]);
}

bool SheetScanner::end_tag(std::string_view name) {
  const std::size_t n = name.size() + 2;
  if (text_.size() - pos_ < n + 1 || text_[pos_] != '<' || text_[pos_ + 1] != '/' ||
      !same(text_, pos_ + 2, name))
    return false;
  std::size_t p = pos_ + n;
  while (p < text_.size() && is_space(text_[p])) ++p;
  if (p >= text_.size() || text_[p] != '>') return false;
  pos_ = p + 1;
  return true;
}

std::optional<std::string_view> SheetScanner::canonical_name(std::string_view written,
                                                             bool prefixed) {
  if (!prefixed) {
    if (written.size() == 5 && written == "xmlns") return std::nullopt;
    return written;
  }
  const std::size_t colon = written.find(':');
  const std::string_view prefix = written.substr(0, colon);
  const std::string_view local = written.substr(colon + 1);
  if (prefix == "xml" || prefix == "xmlns") return std::nullopt;
  for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it) {
    if (it->first != prefix) continue;
    if (it->second == prefix) return written;
    if (it->second.empty()) return local;
    names_.push_back(it->second + ":" + std::string(local));
    return std::string_view(names_.back());
  }
  return std::nullopt;  // undeclared: the tree parser reports it
}

SheetScanner::TagEnd SheetScanner::attributes(ScanRow& row, ScanElement& element) {
  element.first_attr = static_cast<std::uint32_t>(row.attrs.size());
  element.attr_count = 0;
  const std::size_t n = text_.size();
  for (;;) {
    const std::size_t before = pos_;
    while (pos_ < n && is_space(text_[pos_])) ++pos_;
    if (pos_ >= n) return TagEnd::Unsupported;
    const char c = text_[pos_];
    if (c == '>') {
      ++pos_;
      return TagEnd::Open;
    }
    if (c == '/') {
      if (pos_ + 1 >= n || text_[pos_ + 1] != '>') return TagEnd::Unsupported;
      pos_ += 2;
      return TagEnd::SelfClose;
    }
    if (pos_ == before || !name_start(c)) return TagEnd::Unsupported;
    const std::size_t name_begin = pos_;
    bool colon = false;
    ++pos_;
    while (pos_ < n && (name_char(text_[pos_]) || (!colon && text_[pos_] == ':'))) {
      if (text_[pos_] == ':') {
        colon = true;
        if (pos_ + 1 >= n || !name_start(text_[pos_ + 1])) return TagEnd::Unsupported;
      }
      ++pos_;
    }
    const std::string_view written = text_.substr(name_begin, pos_ - name_begin);
    while (pos_ < n && is_space(text_[pos_])) ++pos_;
    if (pos_ >= n || text_[pos_] != '=') return TagEnd::Unsupported;
    ++pos_;
    while (pos_ < n && is_space(text_[pos_])) ++pos_;
    if (pos_ >= n || (text_[pos_] != '"' && text_[pos_] != '\'')) return TagEnd::Unsupported;
    const char quote = text_[pos_++];
    std::size_t close = pos_;
    while (close < n && !kStops[static_cast<unsigned char>(text_[close])]) ++close;
    if (close >= n) return TagEnd::Unsupported;
    if (text_[close] != quote) {
      close = text_.find(quote, close);
      if (close == std::string_view::npos || !plain_text(text_.substr(pos_, close - pos_), true))
        return TagEnd::Unsupported;
    }
    const std::string_view value = text_.substr(pos_, close - pos_);
    pos_ = close + 1;
    const auto name = canonical_name(written, colon);
    // The parse rewrites markup-compatibility prefix lists through its attribute hook; those
    // values are left to the element-tree reader.
    if (!name || name->starts_with("mc:") || ++element.attr_count > kMaxAttributesPerElement ||
        row.attrs.size() >= kMaxRowAttributes)
      return TagEnd::Unsupported;
    for (std::uint32_t k = element.first_attr; k < row.attrs.size(); ++k)
      if (row.attrs[k].name.size() == name->size() && same(row.attrs[k].name, 0, *name))
        return TagEnd::Unsupported;  // the parser's duplicate rule
    row.attrs.push_back({*name, value});
    if (pos_ < n && !is_space(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>')
      return TagEnd::Unsupported;
  }
}

bool SheetScanner::element_text(ScanRow& row, ScanElement& element) {
  const std::size_t n = text_.size();
  std::size_t lt = pos_;
  while (lt < n && !kStops[static_cast<unsigned char>(text_[lt])]) ++lt;
  if (lt >= n) return false;
  if (text_[lt] == '<') {
    element.text = text_.substr(pos_, lt - pos_);
    pos_ = lt;
    return true;
  }
  lt = text_.find('<', lt);
  if (lt == std::string_view::npos) return false;
  const std::string_view raw = text_.substr(pos_, lt - pos_);
  pos_ = lt;
  if (raw.find('&') == std::string_view::npos) {
    element.text = raw;
    return plain_text(raw, false);
  }
  // Formulas hold "&gt;" and "&lt;" often: the predefined entities and character references are
  // resolved into the row's own text; any other reference is the tree parser's.
  std::string& out = row.decoded.emplace_back();
  out.reserve(raw.size());
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t amp = raw.find('&', at);
    const std::string_view literal = raw.substr(at, amp - at);
    if (!plain_text(literal, false)) return false;
    out.append(literal);
    if (amp == std::string_view::npos) break;
    const std::size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
    if (name.empty() || !std::ranges::all_of(name, [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '#';
        }))
      return false;
    const auto ch = xml::xml_resolve_entity(name);
    if (!ch) return false;
    base::utf8_append(out, *ch);
    at = semi + 1;
  }
  element.text = out;
  return true;
}

ScanStatus SheetScanner::next(ScanRow& row) {
  row.clear();
  if (same(text_, pos_, "</sheetData")) return ScanStatus::End;
  if (!at_start_tag("row")) return ScanStatus::Unsupported;
  pos_ += 4;
  const TagEnd row_end = attributes(row, row.row);
  if (row_end == TagEnd::Unsupported) return ScanStatus::Unsupported;
  if (row_end == TagEnd::SelfClose) return ScanStatus::Row;
  for (;;) {
    if (end_tag("row")) return ScanStatus::Row;
    if (!at_start_tag("c") || row.cells().size() >= kMaxRowCells) return ScanStatus::Unsupported;
    pos_ += 2;
    ScanCell& cell = row.add_cell();
    const TagEnd cell_end = attributes(row, cell.c);
    if (cell_end == TagEnd::Unsupported) return ScanStatus::Unsupported;
    if (cell_end == TagEnd::SelfClose) continue;
    for (;;) {
      if (end_tag("c")) break;
      if (cell.is) return ScanStatus::Unsupported;
      if (at_start_tag("is")) {
        // Only a plain inline string alone in its cell, so a cell stays within the nodes the
        // row bound allows; runs, readings and attributes go to the tree reader.
        if (cell.v || cell.f || !same(text_, pos_, "<is><t>")) return ScanStatus::Unsupported;
        pos_ += 7;
        ScanElement element;
        if (!element_text(row, element) || !end_tag("t") || !end_tag("is"))
          return ScanStatus::Unsupported;
        cell.is = element;
        continue;
      }
      const bool is_v = at_start_tag("v");
      if (!is_v && !at_start_tag("f")) return ScanStatus::Unsupported;
      pos_ += 2;
      ScanElement element;
      element.first_attr = static_cast<std::uint32_t>(row.attrs.size());
      TagEnd end = TagEnd::Open;
      if (text_[pos_] == '>')  // the usual bare <v> and <f>
        ++pos_;
      else
        end = attributes(row, element);
      if (end == TagEnd::Unsupported) return ScanStatus::Unsupported;
      if (end == TagEnd::Open && (!element_text(row, element) || !end_tag(is_v ? "v" : "f")))
        return ScanStatus::Unsupported;
      auto& slot = is_v ? cell.v : cell.f;
      if (!slot) slot = element;
    }
  }
}

bool scan_declarations(std::string_view text, std::size_t lt,
                       std::vector<std::pair<std::string, std::string>>& out, std::size_t* tag_end,
                       bool* self_closing) {
  const std::size_t n = text.size();
  std::size_t p = lt + 1;
  while (p < n && !delimits_name(text[p])) ++p;
  for (;;) {
    while (p < n && is_space(text[p])) ++p;
    if (p >= n) return false;
    if (text[p] == '>' || text[p] == '/') {
      const bool closing = text[p] == '/';
      if (closing && (p + 1 >= n || text[p + 1] != '>')) return false;
      if (tag_end) *tag_end = p + (closing ? 2 : 1);
      if (self_closing) *self_closing = closing;
      return true;
    }
    const std::size_t name_begin = p;
    while (p < n && !is_space(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
    const std::string_view name = text.substr(name_begin, p - name_begin);
    while (p < n && is_space(text[p])) ++p;
    if (p >= n || text[p] != '=') return false;
    ++p;
    while (p < n && is_space(text[p])) ++p;
    if (p >= n || (text[p] != '"' && text[p] != '\'')) return false;
    const char quote = text[p++];
    const std::size_t close = text.find(quote, p);
    if (close == std::string_view::npos) return false;
    const std::string_view value = text.substr(p, close - p);
    p = close + 1;
    if (name == "xmlns" || name.starts_with("xmlns:")) {
      if (!plain_text(value, true)) return false;
      out.emplace_back(name == "xmlns" ? std::string() : std::string(name.substr(6)),
                       std::string(value));
    }
  }
}

}  // namespace vexil::xlsx::detail
