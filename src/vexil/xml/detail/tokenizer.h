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
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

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
  std::string_view text_;
  std::size_t pos_;
  std::size_t end_;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) noexcept : text_(text) {}
  std::expected<Token, SyntaxError> next();
  std::size_t position() const noexcept { return pos_; }

 private:
  std::expected<Token, SyntaxError> markup();
  std::expected<Token, SyntaxError> start_tag(std::size_t lt);
  std::expected<Token, SyntaxError> end_tag(std::size_t lt);
  std::expected<Token, SyntaxError> doctype(std::size_t lt);
  std::size_t next_lt(std::size_t from) noexcept;
  std::size_t next_amp(std::size_t from) noexcept;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t lt_cache_ = 0;
  std::size_t amp_cache_ = 0;
  bool lt_valid_ = false;
  bool amp_valid_ = false;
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

}  // namespace vexil::xml::detail
