#include "vexil/xml/write.h"

#include <algorithm>
#include <cassert>

#include "base/hash.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace vexil::xml {
namespace {

// Up to this many attributes, repeats are found by looking back over the list.
constexpr std::size_t kLinearRepeatCheck = 16;

bool is_allowed(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_name_start(char32_t c) noexcept {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) noexcept {
  return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Calls f(code point, its bytes) for each well-formed character; ill-formed bytes are skipped,
// since they cannot be written as XML at all.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      f(char32_t(b), text.substr(i, 1));
      ++i;
      continue;
    }
    const std::size_t len = base::utf8_sequence_length(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    const char32_t c = base::utf8_next(text, j);
    f(c, text.substr(i, len));
    i += len;
  }
}

std::string raw_text(std::string_view text) {
  std::string out;
  xml_write_raw_text(out, text);
  return out;
}

void write_indent(std::string& out, std::string_view indent, std::size_t depth) {
  if (indent.empty()) return;
  for (std::size_t i = 0; i < depth; ++i) out.append(indent);
}

bool is_blank_text(std::string_view s) noexcept {
  return s.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// The reference written for a character of text (or, with `attr`, of an attribute value, where
// quotes and white space must survive normalisation too); null when it is written as it is.
const char* escape_reference(char32_t c, bool attr) noexcept {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#13;";
    case '"':
      return attr ? "&quot;" : nullptr;
    case '\t':
      return attr ? "&#9;" : nullptr;
    case '\n':
      return attr ? "&#10;" : nullptr;
    default:
      return nullptr;
  }
}

// Appends the text with its references, dropping characters XML does not allow.
void append_escaped(std::string& output, std::string_view text, bool attr) {
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (const char* ref = escape_reference(c, attr))
      output.append(ref);
    else if (is_allowed(c))
      output.append(bytes);
  });
}

}  // namespace

bool is_valid_xml_name(std::string_view text) noexcept {
  if (text.empty()) return false;
  bool first = true;
  for (std::size_t i = 0; i < text.size();) {
    if (base::utf8_sequence_length(text, i) == 0) return false;
    const char32_t c = base::utf8_next(text, i);
    if (first ? !is_name_start(c) : !is_name_char(c)) return false;
    first = false;
  }
  return true;
}

void xml_escape_text_into(std::string& output, std::string_view text) {
  bool plain = true;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (!(b == '\t' || b == '\n' || (b >= 0x20 && b <= 0x7E)) || b == '&' || b == '<' || b == '>') {
      plain = false;
      break;
    }
  }
  if (plain) {
    output.append(text);
    return;
  }
  output.reserve(output.size() + text.size() + text.size() / 8);
  append_escaped(output, text, false);
}

std::string xml_escape_text(std::string_view text) {
  std::string out;
  xml_escape_text_into(out, text);
  return out;
}

void xml_escape_attr_into(std::string& output, std::string_view text) {
  append_escaped(output, text, true);
}

std::string xml_escape_attr(std::string_view text) {
  std::string out;
  xml_escape_attr_into(out, text);
  return out;
}

void xml_write_raw_text(std::string& output, std::string_view text) {
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (is_allowed(c)) output.append(bytes);
  });
}

// The markup checks below run on the filtered text: dropping a character could otherwise join
// "]]" and ">" or two '-' into the very sequence the check keeps out.
void xml_write_cdata(std::string& output, std::string_view text) {
  const std::string clean = raw_text(text);
  std::string_view rest = clean;
  output.append("<![CDATA[");
  for (std::size_t at; (at = rest.find("]]>")) != std::string_view::npos;) {
    output.append(rest.substr(0, at));
    output.append("]]]]><![CDATA[>");
    rest.remove_prefix(at + 3);
  }
  output.append(rest);
  output.append("]]>");
}

void xml_write_pi(std::string& output, std::string_view target, std::string_view data) {
  if (!is_valid_xml_name(target) || base::ascii_eq_ignore_case(target, "xml")) return;
  const std::string clean = raw_text(data);
  if (clean.find("?>") != std::string::npos) return;
  output.append("<?");
  output.append(target);
  if (!clean.empty()) {
    output.push_back(' ');
    output.append(clean);
  }
  output.append("?>");
}

void xml_write_comment(std::string& output, std::string_view text) {
  const std::string clean = raw_text(text);
  if (clean.find("--") != std::string::npos || clean.ends_with('-')) return;
  output.append("<!--");
  output.append(clean);
  output.append("-->");
}

void xml_write_node(std::string& output, const XmlNode& node) {
  if (const XmlText* t = node.text())
    xml_escape_text_into(output, t->text);
  else if (const XmlCData* c = node.cdata())
    xml_write_cdata(output, c->text);
  else if (const XmlProcessingInstruction* p = node.processing_instruction())
    xml_write_pi(output, p->target, p->data);
  else if (const XmlComment* m = node.comment())
    xml_write_comment(output, m->text);
}

void xml_write_start_tag(std::string& output, const XmlElement& element) {
  output.push_back('<');
  output.append(element.name);
  // Undeclared prefixes can fold two attributes of a parsed element into one name. The first is
  // the one every reader of the tree sees, and writing both would be ill-formed, so a repeated
  // name is written once. Long lists use a set so hostile elements stay linear.
  const std::vector<XmlAttribute>& attributes = element.attributes;
  const bool many = attributes.size() > kLinearRepeatCheck;
  base::FlatSet<std::string_view> written;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const XmlAttribute& a = attributes[i];
    if (!is_valid_xml_name(a.name)) continue;
    if (many ? !written.insert(a.name).second
             : std::any_of(attributes.begin(), attributes.begin() + static_cast<std::ptrdiff_t>(i),
                           [&](const XmlAttribute& b) { return b.name == a.name; }))
      continue;
    output.push_back(' ');
    output.append(a.name);
    output.append("=\"");
    xml_escape_attr_into(output, a.value);
    output.push_back('"');
  }
}

void xml_write_element_compact(std::string& output, const XmlElement& element) {
  if (!is_valid_xml_name(element.name)) return;
  xml_write_start_tag(output, element);
  if (element.children.empty()) {
    output.append("/>");
    return;
  }
  output.push_back('>');
  struct Frame {
    const XmlElement* element;
    std::size_t next;
    std::size_t mark;  // output size right after the element's '>'
  };
  std::vector<Frame> stack{{&element, 0, output.size()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.element->children.size()) {
      if (output.size() == f.mark) {
        output.pop_back();  // nothing was written inside: self-close instead
        output.append("/>");
      } else {
        output.append("</");
        output.append(f.element->name);
        output.push_back('>');
      }
      stack.pop_back();
      continue;
    }
    const XmlNode& child = f.element->children[f.next++];
    const XmlElement* e = child.element();
    if (!e) {
      xml_write_node(output, child);
      continue;
    }
    if (!is_valid_xml_name(e->name)) continue;
    xml_write_start_tag(output, *e);
    if (e->children.empty()) {
      output.append("/>");
    } else {
      output.push_back('>');
      stack.push_back({e, 0, output.size()});  // invalidates f
    }
  }
}

bool xml_is_element_only(const XmlElement& element) noexcept {
  bool named_child = false;
  for (const XmlNode& child : element.children) {
    if (const XmlElement* e = child.element()) {
      named_child = named_child || is_valid_xml_name(e->name);
    } else if (const XmlText* t = child.text()) {
      if (!is_blank_text(t->text)) return false;
    } else {
      return false;
    }
  }
  return named_child;
}

void xml_write_element_indented(std::string& output, const XmlElement& element, std::size_t depth,
                                std::string_view indent) {
  std::vector<std::pair<const XmlElement*, std::size_t>> stack;
  // Writes one element at the current depth, descending into it when its content is elements.
  const auto step = [&](const XmlElement& e) {
    if (!is_valid_xml_name(e.name)) return;
    write_indent(output, indent, depth);
    if (xml_is_element_only(e)) {
      xml_write_start_tag(output, e);
      output.append(">\n");
      ++depth;
      stack.emplace_back(&e, 0);
    } else {
      xml_write_element_compact(output, e);
      output.push_back('\n');
    }
  };
  step(element);
  while (!stack.empty()) {
    auto& [e, next] = stack.back();
    if (next == e->children.size()) {
      depth = depth > 0 ? depth - 1 : 0;
      write_indent(output, indent, depth);
      output.append("</");
      output.append(e->name);
      output.append(">\n");
      stack.pop_back();
      continue;
    }
    const XmlNode& child = e->children[next++];
    if (const XmlElement* c = child.element()) step(*c);  // may invalidate e and next
  }
}

XmlStartTag xml_start_element(XmlWriter& writer, std::string_view name) {
  assert(is_valid_xml_name(name) && "element names must be XML names");
  if (writer.indent) write_indent(writer.output, *writer.indent, writer.open_starts.size());
  writer.output.push_back('<');
  const std::size_t offset = writer.output.size();
  writer.output.append(name);
  return XmlStartTag{&writer, offset, name.size()};
}

void xml_write_attr(XmlStartTag& tag, std::string_view name, std::string_view value) {
  assert(is_valid_xml_name(name) && "attribute names must be XML names");
  std::string& out = tag.writer->output;
  out.push_back(' ');
  out.append(name);
  out.append("=\"");
  xml_escape_attr_into(out, value);
  out.push_back('"');
}

void xml_write_attr(XmlStartTag& tag, std::string_view name, double value) {
  xml_write_attr(tag, name, std::string_view(base::format_shortest(value)));
}

void xml_close_start_tag(XmlStartTag& tag) {
  XmlWriter& w = *tag.writer;
  w.open_starts.push_back(w.open_names.size());
  w.open_names.append(w.output, tag.name_offset, tag.name_length);
  w.output.push_back('>');
  if (w.indent) w.output.push_back('\n');
}

void xml_text_element(XmlStartTag& tag, std::string_view text) {
  XmlWriter& w = *tag.writer;
  w.output.push_back('>');
  xml_escape_text_into(w.output, text);
  const std::string name = w.output.substr(tag.name_offset, tag.name_length);
  w.output.append("</");
  w.output.append(name);
  w.output.push_back('>');
  if (w.indent) w.output.push_back('\n');
}

void xml_end_element(XmlWriter& w) {
  if (w.open_starts.empty()) return;
  const std::size_t start = w.open_starts.back();
  w.open_starts.pop_back();
  if (w.indent) write_indent(w.output, *w.indent, w.open_starts.size());
  w.output.append("</");
  w.output.append(w.open_names, start);
  w.output.push_back('>');
  w.open_names.resize(start);
  if (w.indent) w.output.push_back('\n');
}

std::string xml_writer_finish(XmlWriter& w) {
  while (!w.open_starts.empty()) xml_end_element(w);
  return std::move(w.output);
}

void xml_write_tree(XmlWriter& w, const XmlElement& element) {
  if (w.indent)
    xml_write_element_indented(w.output, element, w.open_starts.size(), *w.indent);
  else
    xml_write_element_compact(w.output, element);
}

}  // namespace vexil::xml
