#pragma once
// The XML writer: escapes for text and attribute values, a streaming element writer, and
// compact or indented serialisation of element trees. Output is always well-formed: characters
// XML 1.0 does not allow are dropped, elements and attributes with invalid names are left out
// of tree output, and CDATA, comments and processing instructions never break the markup.
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "vexil/xml/tree.h"

namespace vexil::xml {

struct XmlWriter {
  std::string output;                    // written so far; starts with what the caller put there
  std::string open_names;                // names of the open elements, concatenated
  std::vector<std::size_t> open_starts;  // where each open name starts in open_names
  std::optional<std::string> indent;     // one level of indentation; none writes no white space
};

// A start tag whose '>' is not written yet.
struct XmlStartTag {
  XmlWriter* writer;
  std::size_t name_offset;  // of the name inside writer->output
  std::size_t name_length;
};

// Whether the text matches the XML 1.0 (Fifth Edition) Name production.
bool is_valid_xml_name(std::string_view text) noexcept;

void xml_escape_text_into(std::string& output, std::string_view text);
std::string xml_escape_text(std::string_view text);
void xml_escape_attr_into(std::string& output, std::string_view text);
std::string xml_escape_attr(std::string_view text);
// Appends the text unescaped, dropping characters XML does not allow.
void xml_write_raw_text(std::string& output, std::string_view text);
// Splits the text at every "]]>" so it reads back unchanged.
void xml_write_cdata(std::string& output, std::string_view text);
// Writes nothing for an invalid or reserved target, or data holding "?>".
void xml_write_pi(std::string& output, std::string_view target, std::string_view data);
// Writes nothing for text holding "--" or ending in '-'.
void xml_write_comment(std::string& output, std::string_view text);
void xml_write_node(std::string& output, const XmlNode& node);
void xml_write_start_tag(std::string& output, const XmlElement& element);
void xml_write_element_compact(std::string& output, const XmlElement& element);
void xml_write_element_indented(std::string& output, const XmlElement& element, std::size_t depth,
                                std::string_view indent);
bool xml_is_element_only(const XmlElement& element) noexcept;

// The name is written unchanged: callers check it with is_valid_xml_name first.
XmlStartTag xml_start_element(XmlWriter& writer, std::string_view name);
void xml_write_attr(XmlStartTag& tag, std::string_view name, std::string_view value);
inline void xml_write_attr(XmlStartTag& tag, std::string_view name, const char* value) {
  xml_write_attr(tag, name, std::string_view(value));
}
inline void xml_write_attr(XmlStartTag& tag, std::string_view name, const std::string& value) {
  xml_write_attr(tag, name, std::string_view(value));
}
template <std::integral Int>
requires(!std::same_as<Int, bool> &&
         !std::same_as<Int, char>) void xml_write_attr(XmlStartTag& tag, std::string_view name,
                                                       Int value) {
  if constexpr (std::signed_integral<Int>)
    xml_write_attr(tag, name, std::string_view(base::format_integer(value)));
  else
    xml_write_attr(tag, name, std::string_view(base::format_unsigned(value)));
}
// Shortest round-trip form.
void xml_write_attr(XmlStartTag& tag, std::string_view name, double value);
void xml_close_start_tag(XmlStartTag& tag);
// Closes the start tag, writes the escaped text and the end tag; the element is not left open.
void xml_text_element(XmlStartTag& tag, std::string_view text);
// Closes the innermost open element; nothing when none is open.
void xml_end_element(XmlWriter& writer);
// Closes every open element and hands back the output.
std::string xml_writer_finish(XmlWriter& writer);
// Writes a whole tree at the current depth (indented when the writer has an indent).
void xml_write_tree(XmlWriter& writer, const XmlElement& element);

}  // namespace vexil::xml
