#pragma once
// The lexical layer under the XML parser: input decoding, the document type pre-scan,
// references and line ends. Pure functions; they report no errors of their own.
#include <optional>
#include <string>
#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::xml {

// UTF-8 text the parser works on: borrows the input (minus a UTF-8 byte-order mark) unless it
// is UTF-16, which is converted into an owned buffer.
class XmlDecodedText {
 public:
  static XmlDecodedText borrowed(std::string_view text) { return XmlDecodedText(text); }
  static XmlDecodedText owned(std::string text) { return XmlDecodedText(std::move(text)); }
  std::string_view text() const noexcept {
    return is_owned_ ? std::string_view(owned_) : borrowed_;
  }
  bool is_owned() const noexcept { return is_owned_; }

 private:
  explicit XmlDecodedText(std::string_view text) : borrowed_(text) {}
  explicit XmlDecodedText(std::string text) : owned_(std::move(text)), is_owned_(true) {}
  std::string_view borrowed_;
  std::string owned_;
  bool is_owned_ = false;
};

XmlDecodedText xml_decode_input(std::string_view input);

// True when `policy` refuses the raw input because of a document type declaration. UTF-16 input
// always passes here; the parser judges a declaration again when it reaches one.
bool xml_scan_doctype(std::string_view input, DocTypePolicy policy) noexcept;

// The character a reference names (without '&' and ';'): the five predefined entities and
// decimal or hexadecimal character references to XML characters; nullopt otherwise.
std::optional<char32_t> xml_resolve_entity(std::string_view name) noexcept;

// CR LF and lone CR become LF; text without CR is returned unchanged.
std::string xml_normalize_newlines(std::string_view text);

}  // namespace vexil::xml
