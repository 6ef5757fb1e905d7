#include "vexil/xml/detail/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexil::xml::detail {
namespace {

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kDocTypeOpen = "<!DOCTYPE";

enum : std::uint8_t { kSpace = 1, kEndsName = 2, kEndsText = 4, kEndsTag = 8 };

constexpr auto kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = kSpace | kEndsName;
  for (const unsigned char c : {'/', '>', '=', '"', '\'', '<'}) t[c] |= kEndsName;
  t[static_cast<unsigned char>('<')] |= kEndsText;
  t[static_cast<unsigned char>('&')] |= kEndsText;
  for (const unsigned char c : {'>', '"', '\''}) t[c] |= kEndsTag;
  return t;
}();

inline bool has_class(char c, std::uint8_t cls) noexcept {
  return (kClass[static_cast<unsigned char>(c)] & cls) != 0;
}
inline bool ends_name(char c) noexcept { return has_class(c, kEndsName); }

bool starts_name(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

std::size_t skip_space(std::string_view text, std::size_t pos, std::size_t end) noexcept {
  while (pos < end && has_class(text[pos], kSpace)) ++pos;
  return pos;
}

// Short runs are the common case in markup, where a plain loop beats a library call.
[[gnu::always_inline]] inline std::size_t find_byte(std::string_view text, std::size_t from,
                                                    char c) noexcept {
  if (from >= text.size()) return std::string_view::npos;
  const std::size_t near_end = std::min(text.size(), from + 16);
  for (std::size_t i = from; i < near_end; ++i)
    if (text[i] == c) return i;
  from = near_end;
  if (from >= text.size()) return std::string_view::npos;
  const void* hit = std::memchr(text.data() + from, c, text.size() - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
             : std::string_view::npos;
}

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

bool AttributeCursor::next(RawAttribute& out) {
  const std::size_t before = pos_;
  pos_ = skip_space(text_, pos_, end_);
  if (pos_ >= end_) return false;
  // The first attribute follows the name directly only when the name ended at a delimiter.
  const bool after_space = pos_ > before || (before > 0 && is_xml_space(text_[before - 1]));
  const std::size_t after = scan_attribute(text_, pos_, end_, after_space, out);
  // The tokenizer validated the region, so values always close inside it.
  pos_ = after == std::string_view::npos ? end_ : after;
  return true;
}

std::size_t Tokenizer::next_lt(std::size_t from) noexcept {
  if (!lt_valid_ || lt_cache_ < from) {
    lt_cache_ = find_byte(text_, from, '<');
    lt_valid_ = true;
  }
  return lt_cache_;
}

std::size_t Tokenizer::next_amp(std::size_t from) noexcept {
  if (!amp_valid_ || amp_cache_ < from) {
    amp_cache_ = find_byte(text_, from, '&');
    amp_valid_ = true;
  }
  return amp_cache_;
}

std::expected<Token, SyntaxError> Tokenizer::next() {
  const std::size_t n = text_.size();
  if (pos_ >= n) return Token{.kind = TokenKind::EndOfInput, .position = n, .text = {}};
  const char c = text_[pos_];
  if (c == '<') return markup();
  if (c == '&') {
    if (const std::size_t len = reference_name_length(text_, pos_); len > 0) {
      Token t{.kind = TokenKind::Reference, .position = pos_, .text = text_.substr(pos_ + 1, len)};
      pos_ += len + 2;
      return t;
    }
  }
  // A text run: up to the next '<' or the next '&' that begins a reference. Short runs (cell
  // values) take a byte loop; long ones memchr.
  const std::size_t start = pos_;
  std::size_t from = c == '&' ? pos_ + 1 : pos_;
  const std::size_t near_end = std::min(n, from + 32);
  for (; from < near_end; ++from) {
    const char b = text_[from];
    if (has_class(b, kEndsText) && (b == '<' || reference_name_length(text_, from) > 0)) {
      pos_ = from;
      return Token{
          .kind = TokenKind::Text, .position = start, .text = text_.substr(start, from - start)};
    }
  }
  std::size_t end = n;
  if (from < n) {
    const std::size_t lt = next_lt(from);
    end = lt == std::string_view::npos ? n : lt;
    for (;;) {
      const std::size_t amp = next_amp(from);
      if (amp == std::string_view::npos || amp >= end) break;
      if (reference_name_length(text_, amp) > 0) {
        end = amp;
        break;
      }
      from = amp + 1;
    }
  }
  pos_ = end;
  return Token{
      .kind = TokenKind::Text, .position = start, .text = text_.substr(start, end - start)};
}

// markup(), start_tag() and end_tag() are inlined into next(): the call overhead is a large share
// of a short token's cost.
[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::markup() {
  const std::size_t lt = pos_;
  const std::string_view rest = text_.substr(lt);
  if (rest.size() < 2) return std::unexpected(error_at(lt, "the input ends after '<'"));
  const char c = rest[1];
  if (c == '/') return end_tag(lt);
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
  if (c == '!') {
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
  return start_tag(lt);
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::start_tag(
    std::size_t lt) {
  const std::size_t n = text_.size();
  std::size_t p = lt + 1;
  if (!starts_name(text_[p])) return std::unexpected(error_at(lt, "'<' is not followed by a name"));
  while (p < n && !ends_name(text_[p])) ++p;
  Token t{.kind = TokenKind::StartTag, .position = lt, .text = text_.substr(lt + 1, p - lt - 1)};
  t.attributes_begin = p;
  // Find the '>' outside quotes; the attribute cursor reads the region in between with the same
  // quoting, so both agree on where the tag ends.
  while (p < n) {
    const char c = text_[p];
    if (!has_class(c, kEndsTag)) {
      ++p;
      continue;
    }
    if (c == '>') {
      t.self_closing = p > t.attributes_begin && text_[p - 1] == '/';
      t.attributes_end = t.self_closing ? p - 1 : p;
      pos_ = p + 1;
      return t;
    }
    const std::size_t close = find_byte(text_, p + 1, c);
    if (close == std::string_view::npos)
      return std::unexpected(error_at(p, "an attribute value is not closed"));
    p = close + 1;
  }
  return std::unexpected(error_at(n, "the input ends inside a start tag"));
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::end_tag(std::size_t lt) {
  const std::size_t n = text_.size();
  std::size_t p = lt + 2;
  if (p >= n || !starts_name(text_[p]))
    return std::unexpected(error_at(lt, "'</' is not followed by a name"));
  while (p < n && !ends_name(text_[p])) ++p;
  const std::string_view name = text_.substr(lt + 2, p - lt - 2);
  p = skip_space(text_, p, n);
  if (p >= n || text_[p] != '>')
    return std::unexpected(error_at(lt, "an end tag is not closed by '>'"));
  pos_ = p + 1;
  return Token{.kind = TokenKind::EndTag, .position = lt, .text = name};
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
