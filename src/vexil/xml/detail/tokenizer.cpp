#include "vexil/xml/detail/tokenizer.h"

#include <algorithm>

namespace vexil::xml::detail {
namespace {

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kDocTypeOpen = "<!DOCTYPE";

using namespace tokenizer_detail;

SyntaxError error_at(std::size_t pos, std::string_view description) {
  return SyntaxError{pos, description};
}

// Reads one attribute starting at a non-space byte before `end`. Returns the position after it,
// or npos when a quoted value runs past `end` (only possible while the tokenizer is still
// looking for the end of the tag).
std::size_t scan_attribute(std::string_view text, std::size_t pos, std::size_t end,
                           bool after_space, RawAttribute& out) {
  out.readable = true;
  out.name = {};
  out.value = {};
  out.description.clear();
  const char c = text[pos];
  if (c == '"' || c == '\'') {
    const std::size_t close = find_byte(text.substr(0, end), pos + 1, c);
    if (close == std::string_view::npos) return std::string_view::npos;
    out.readable = false;
    out.description = "an attribute has no name";
    return close + 1;
  }
  std::size_t name_end = pos;
  while (name_end < end && !ends_name(text[name_end])) ++name_end;
  if (name_end == pos) {
    out.readable = false;
    out.description = std::string("unexpected character `") + c + "` in a start tag";
    return pos + 1;
  }
  out.name = text.substr(pos, name_end - pos);
  std::size_t p = skip_space(text, name_end, end);
  if (p >= end || text[p] != '=') {
    out.readable = false;
    out.description = "the attribute `" + std::string(out.name) + "` has no value";
    return p;
  }
  p = skip_space(text, p + 1, end);
  if (p < end && (text[p] == '"' || text[p] == '\'')) {
    // One pass finds the closing quote and any '<' before it; long values fall back to memchr.
    const char quote = text[p];
    bool has_lt = false;
    std::size_t close = p + 1;
    const std::size_t near_end = std::min(end, p + 1 + 32);
    while (close < near_end && text[close] != quote) has_lt |= text[close++] == '<';
    if (close == near_end) {
      close = find_byte(text.substr(0, end), close, quote);
      if (close == std::string_view::npos) return std::string_view::npos;
      has_lt = text.substr(p + 1, close - p - 1).find('<') != std::string_view::npos;
    }
    out.value = text.substr(p + 1, close - p - 1);
    out.value_position = p + 1;
    if (has_lt) {
      out.readable = false;
      out.description = "'<' in the value of the attribute `" + std::string(out.name) + "`";
    } else if (!after_space) {
      out.readable = false;
      out.description = "no white space before the attribute `" + std::string(out.name) + "`";
    }
    return close + 1;
  }
  out.readable = false;
  out.description = "the value of the attribute `" + std::string(out.name) + "` is not quoted";
  while (p < end && !is_xml_space(text[p]) && text[p] != '>' && text[p] != '"' && text[p] != '\'')
    ++p;
  return p;
}

}  // namespace

std::size_t reference_name_length(std::string_view text, std::size_t amp) noexcept {
  std::size_t p = amp + 1;
  while (p < text.size() && is_reference_name_char(text[p])) ++p;
  if (p == amp + 1 || p >= text.size() || text[p] != ';') return 0;
  return p - amp - 1;
}

void AttributeCursor::read_any(RawAttribute& out, bool after_space) {
  const std::size_t after = scan_attribute(text_, pos_, end_, after_space, out);
  // The tokenizer validated the region, so values always close inside it.
  pos_ = after == std::string_view::npos ? end_ : after;
}

// Comments, CDATA sections, processing instructions and the document type declaration.
std::expected<Token, SyntaxError> Tokenizer::other_markup(std::size_t lt) {
  const std::string_view rest = text_.substr(lt);
  const char c = rest[1];
  if (c == '?') {
    const std::size_t close = text_.find("?>", lt + 2);
    if (close == std::string_view::npos)
      return std::unexpected(error_at(lt, "a processing instruction is not closed"));
    std::size_t target_end = lt + 2;
    while (target_end < close && !is_xml_space(text_[target_end])) ++target_end;
    if (target_end == lt + 2 || !starts_name(text_[lt + 2]))
      return std::unexpected(error_at(lt, "a processing instruction has no target"));
    Token t{.kind = TokenKind::ProcessingInstruction,
            .position = lt,
            .text = text_.substr(lt + 2, close - lt - 2),
            .target_length = target_end - lt - 2};
    if (t.text.substr(0, t.target_length) == "xml") t.kind = TokenKind::XmlDeclaration;
    pos_ = close + 2;
    return t;
  }
  // c == '!'
  if (rest.starts_with(kCommentOpen)) {
    const std::size_t close = text_.find("-->", lt + kCommentOpen.size());
    if (close == std::string_view::npos)
      return std::unexpected(error_at(lt, "a comment is not closed"));
    const std::size_t begin = lt + kCommentOpen.size();
    pos_ = close + 3;
    return Token{
        .kind = TokenKind::Comment, .position = lt, .text = text_.substr(begin, close - begin)};
  }
  if (rest.starts_with(kCDataOpen)) {
    const std::size_t close = text_.find("]]>", lt + kCDataOpen.size());
    if (close == std::string_view::npos)
      return std::unexpected(error_at(lt, "a CDATA section is not closed"));
    const std::size_t begin = lt + kCDataOpen.size();
    pos_ = close + 3;
    return Token{
        .kind = TokenKind::CData, .position = lt, .text = text_.substr(begin, close - begin)};
  }
  if (rest.starts_with(kDocTypeOpen) && rest.size() > kDocTypeOpen.size() &&
      is_xml_space(rest[kDocTypeOpen.size()]))
    return doctype(lt);
  return std::unexpected(error_at(lt, "unknown markup after '<!'"));
}

std::expected<Token, SyntaxError> Tokenizer::doctype(std::size_t lt) {
  const std::size_t n = text_.size();
  const std::size_t begin = lt + kDocTypeOpen.size();
  std::size_t p = begin;
  char quote = 0;
  bool in_subset = false;
  while (p < n) {
    const char c = text_[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (in_subset && text_.substr(p).starts_with(kCommentOpen)) {
      const std::size_t close = text_.find("-->", p + kCommentOpen.size());
      if (close == std::string_view::npos) break;
      p = close + 2;
    } else if (c == '[') {
      in_subset = true;
    } else if (c == ']') {
      in_subset = false;
    } else if (c == '>' && !in_subset) {
      pos_ = p + 1;
      return Token{
          .kind = TokenKind::DocType, .position = lt, .text = text_.substr(begin, p - begin)};
    }
    ++p;
  }
  return std::unexpected(error_at(lt, "a document type declaration is not closed"));
}

}  // namespace vexil::xml::detail
