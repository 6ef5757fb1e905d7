#pragma once
// Shared helpers for the XML tests: lenient limits and a one-line dump of a tree.
#include <string>
#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::xml::testing {

inline XmlLimits lenient_limits() {
  return XmlLimits{
      .namespace_mode = NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = 1 << 20,
      .max_depth = 256,
      .max_nodes = 1'000'000,
      .max_elements = kXmlNoLimit,
      .max_attributes_per_element = 1024,
      .max_attributes_total = 4'000'000,
      .detach_depth = 2,
      .keep_namespace_declarations = false,
      .strict = false,
      .check_end_tags = false,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = UndefinedEntities::Drop,
      .doctype = DocTypePolicy::Accept,
  };
}

inline XmlLimits strict_limits() {
  XmlLimits l = lenient_limits();
  l.strict = true;
  return l;
}

// name[attr=value,...](children), text as "..." , CData as C"...", comment as !"...",
// processing instruction as ?target"data". Recursive: test trees are shallow.
inline std::string dump(const XmlElement& e) {
  std::string out = e.name;
  if (!e.attributes.empty()) {
    out += '[';
    for (std::size_t i = 0; i < e.attributes.size(); ++i) {
      if (i) out += ',';
      out += e.attributes[i].name + "=" + e.attributes[i].value;
    }
    out += ']';
  }
  if (!e.children.empty()) {
    out += '(';
    for (std::size_t i = 0; i < e.children.size(); ++i) {
      if (i) out += ',';
      const XmlNode& n = e.children[i];
      if (const XmlElement* c = n.element())
        out += dump(*c);
      else if (const XmlText* t = n.text())
        out += '"' + t->text + '"';
      else if (const XmlCData* d = n.cdata())
        out += "C\"" + d->text + '"';
      else if (const XmlComment* m = n.comment())
        out += "!\"" + m->text + '"';
      else if (const XmlProcessingInstruction* p = n.processing_instruction())
        out += '?' + p->target + '"' + p->data + '"';
    }
    out += ')';
  }
  return out;
}

// The dump of the parsed tree, or the error's display text.
inline std::string outcome(std::string_view input, const XmlLimits& limits) {
  auto r = parse_xml_tree(input, limits);
  return r ? dump(*r) : format_xml_error(r.error());
}

}  // namespace vexil::xml::testing
