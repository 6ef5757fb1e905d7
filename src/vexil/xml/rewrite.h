#pragma once
// Byte-exact pass-through of XML text with chosen start tags rebuilt: every other construct
// (text, comments, processing instructions, CDATA, spacing) is copied as it stands.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexil::xml {

struct XmlRawAttribute {
  std::string_view name;
  std::string_view value;  // between the quotes, references not expanded
};

// The text of the tag to write (the raw tag to leave it unchanged), or none to fail the text.
using XmlStartTagRewriter = std::function<std::optional<std::string>(
    std::string_view name, std::span<const XmlRawAttribute> attributes, bool self_closing,
    std::string_view raw)>;

// None when the text is malformed for the tokenizer, an attribute list is malformed, open
// elements exceed `max_depth`, the rewriter refuses a tag or the output is not valid UTF-8.
std::optional<std::string> xml_rewrite_start_tags(std::string_view text, std::size_t max_depth,
                                                  const XmlStartTagRewriter& rewriter);

}  // namespace vexil::xml
