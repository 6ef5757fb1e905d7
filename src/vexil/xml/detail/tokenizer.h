#pragma once
// The XML pull tokenizer: splits decoded text into markup and text tokens without allocating.
// Every view points into the text. It does no DTD processing, expands no entity, does not
// compare end-tag names and does not look for repeated attributes; those are the reader's.
//
//   document  := (text | reference | markup)*
//   reference := '&' [A-Za-z0-9#.:_-]+ ';'         (any other '&' is text)
//   markup    := '<' name attribute* S? ('>' | '/>')     start / empty-element tag
//              | '</' name S? '>'                        end tag
//              | '<!--' ... '-->' | '<![CDATA[' ... ']]>'
//              | '<?' target (S data)? '?>'               target "xml": the XML declaration
//              | '<!DOCTYPE' S ... '>'                    quotes and one '[' ... ']' subset
//   attribute := S name S? '=' S? ('"' [^"]* '"' | "'" [^']* "'")
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil::xml::detail {

enum class TokenKind : std::uint8_t {
  Text,
  Reference,
  StartTag,
  EndTag,
  CData,
  Comment,
  ProcessingInstruction,
  XmlDeclaration,
  DocType,
  EndOfInput,
};

struct Token {
  TokenKind kind = TokenKind::EndOfInput;
  std::size_t position = 0;  // first byte of the token ('<', '&' or the first text byte)
  // Text: the run; Reference: the name; tags: the name; CData, Comment, DocType: the content;
  // ProcessingInstruction: everything between "<?" and "?>".
  std::string_view text;
  std::size_t target_length = 0;                         // ProcessingInstruction
  std::size_t attributes_begin = 0, attributes_end = 0;  // StartTag: offsets into the text
  bool self_closing = false;                             // StartTag
};

struct SyntaxError {
  std::size_t position = 0;
  std::string_view description;  // a static text, so tokens and errors stay trivially copyable
};

struct RawAttribute {
  bool readable = true;
  std::string_view name;
  std::string_view value;  // between the quotes
  std::size_t value_position = 0;
  std::string description;  // why it is unreadable
};

// Walks the attributes of one start tag, within the region the tokenizer validated.
class AttributeCursor {
 public:
  AttributeCursor(std::string_view text, std::size_t begin, std::size_t end) noexcept
      : text_(text), pos_(begin), end_(end) {}
  bool next(RawAttribute& out);

 private:
  void read_any(RawAttribute& out, bool after_space);

  std::string_view text_;
  std::size_t pos_;
  std::size_t end_;
};

// The common tokens (start and end tags, text, references) are read by inline code here, so a
// caller's loop keeps the position in a register and receives tokens without a call; the rare
// markup (comments, CDATA, processing instructions, declarations) is read out of line.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) noexcept : text_(text) {}
  std::expected<Token, SyntaxError> next();
  std::size_t position() const noexcept { return pos_; }

 private:
  std::expected<Token, SyntaxError> text_run(char first);
  std::expected<Token, SyntaxError> start_tag(std::size_t lt);
  std::expected<Token, SyntaxError> end_tag(std::size_t lt);
  std::expected<Token, SyntaxError> other_markup(std::size_t lt);
  std::expected<Token, SyntaxError> doctype(std::size_t lt);

  std::string_view text_;
  std::size_t pos_ = 0;
};

inline bool is_xml_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
inline bool is_reference_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '-' || c == '.' || c == ':' || c == '_';
}
// Length of the reference name after the '&' at `amp` when "&name;" follows, else 0.
std::size_t reference_name_length(std::string_view text, std::size_t amp) noexcept;

namespace tokenizer_detail {

enum : std::uint8_t { kSpace = 1, kEndsName = 2, kEndsTag = 4 };

inline constexpr auto kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = kSpace | kEndsName;
  for (const unsigned char c : {'/', '>', '=', '"', '\'', '<'}) t[c] |= kEndsName;
  for (const unsigned char c : {'>', '"', '\''}) t[c] |= kEndsTag;
  return t;
}();

inline bool has_class(char c, std::uint8_t cls) noexcept {
  return (kClass[static_cast<unsigned char>(c)] & cls) != 0;
}
inline bool ends_name(char c) noexcept { return has_class(c, kEndsName); }

inline bool starts_name(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

inline std::size_t skip_space(std::string_view text, std::size_t pos, std::size_t end) noexcept {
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

// Index of the first '<' or '&' at or after `i`, or `n`. Text runs vary in length from token
// to token, so a byte loop mispredicts its exit; SSE2 (x86-64 baseline) tests 16 bytes at once.
// The last partial block is read byte by byte, so nothing at or past `n` is read.
[[gnu::always_inline]] inline std::size_t find_text_end(const char* s, std::size_t i,
                                                        std::size_t n) noexcept {
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  while (i < n && n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const auto bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp))));
    if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(bits));
    i += 16;
  }
#endif
  for (; i < n; ++i)
    if (s[i] == '<' || s[i] == '&') return i;
  return n;
}

}  // namespace tokenizer_detail

// Well-formed name="value" attributes are read here; anything else (white space around '=', a
// missing or unquoted value, '<' in the value) by read_any, which names the flaw.
[[gnu::always_inline]] inline bool AttributeCursor::next(RawAttribute& out) {
  using namespace tokenizer_detail;
  const std::size_t before = pos_;
  pos_ = skip_space(text_, pos_, end_);
  if (pos_ >= end_) return false;
  // The first attribute follows the name directly only when the name ended at a delimiter.
  const bool after_space = pos_ > before || (before > 0 && is_xml_space(text_[before - 1]));
  std::size_t p = pos_;
  while (p < end_ && !ends_name(text_[p])) ++p;
  if (after_space && p > pos_ && end_ - p >= 2 && text_[p] == '=' &&
      (text_[p + 1] == '"' || text_[p + 1] == '\'')) {
    const char quote = text_[p + 1];
    std::size_t close = p + 2;
    while (close < end_ && text_[close] != quote && text_[close] != '<') ++close;
    if (close < end_ && text_[close] == quote) {
      out.readable = true;
      out.name = text_.substr(pos_, p - pos_);
      out.value = text_.substr(p + 2, close - p - 2);
      out.value_position = p + 2;
      out.description.clear();
      pos_ = close + 1;
      return true;
    }
  }
  read_any(out, after_space);
  return true;
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::next() {
  const std::size_t n = text_.size();
  if (pos_ >= n) [[unlikely]]
    return Token{.kind = TokenKind::EndOfInput, .position = n, .text = {}};
  const char c = text_[pos_];
  if (c == '<') {
    const std::size_t lt = pos_;
    if (n - lt < 2) [[unlikely]]
      return std::unexpected(SyntaxError{lt, "the input ends after '<'"});
    const char d = text_[lt + 1];
    if (d == '/') return end_tag(lt);
    if (d == '?' || d == '!') [[unlikely]]
      return other_markup(lt);
    return start_tag(lt);
  }
  return text_run(c);
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::text_run(char c) {
  using namespace tokenizer_detail;
  const std::size_t n = text_.size();
  if (c == '&') {
    if (const std::size_t len = reference_name_length(text_, pos_); len > 0) {
      Token t{.kind = TokenKind::Reference, .position = pos_, .text = text_.substr(pos_ + 1, len)};
      pos_ += len + 2;
      return t;
    }
  }
  // A text run: up to the next '<' or the next '&' that begins a reference.
  const std::size_t start = pos_;
  std::size_t end = c == '&' ? pos_ + 1 : pos_;
  for (;;) {
    end = find_text_end(text_.data(), end, n);
    if (end == n || text_[end] == '<' || reference_name_length(text_, end) > 0) break;
    ++end;
  }
  pos_ = end;
  return Token{
      .kind = TokenKind::Text, .position = start, .text = text_.substr(start, end - start)};
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::start_tag(
    std::size_t lt) {
  using namespace tokenizer_detail;
  const std::size_t n = text_.size();
  std::size_t p = lt + 1;
  if (!starts_name(text_[p])) [[unlikely]]
    return std::unexpected(SyntaxError{lt, "'<' is not followed by a name"});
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
    if (close == std::string_view::npos) [[unlikely]]
      return std::unexpected(SyntaxError{p, "an attribute value is not closed"});
    p = close + 1;
  }
  return std::unexpected(SyntaxError{n, "the input ends inside a start tag"});
}

[[gnu::always_inline]] inline std::expected<Token, SyntaxError> Tokenizer::end_tag(std::size_t lt) {
  using namespace tokenizer_detail;
  const std::size_t n = text_.size();
  std::size_t p = lt + 2;
  if (p >= n || !starts_name(text_[p])) [[unlikely]]
    return std::unexpected(SyntaxError{lt, "'</' is not followed by a name"});
  while (p < n && !ends_name(text_[p])) ++p;
  const std::string_view name = text_.substr(lt + 2, p - lt - 2);
  p = skip_space(text_, p, n);
  if (p >= n || text_[p] != '>') [[unlikely]]
    return std::unexpected(SyntaxError{lt, "an end tag is not closed by '>'"});
  pos_ = p + 1;
  return Token{.kind = TokenKind::EndTag, .position = lt, .text = name};
}

}  // namespace vexil::xml::detail
