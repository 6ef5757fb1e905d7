// The XML parsers under small limits in each mode: no crash, leak or unbounded work. The first
// byte picks the options, the second the entry point; a parsed tree is written back and must
// parse again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xml/access.h"
#include "vexil/xml/tree.h"
#include "vexil/xml/write.h"

using namespace vexil::xml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t entry = data[1] % 3;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  static const XmlPrefixTable table{
      .entries = {{"", "urn:main"}, {"r", "urn:rel"}},
      .fallback_prefix = "ns",
      .element_hook = {},
      .attribute_hook = {},
  };
  XmlLimits limits{
      .namespace_mode = static_cast<NamespaceMode>(flags % 3),
      .prefix_table = &table,
      .max_bytes = 1 << 20,
      .max_depth = 64,
      .max_nodes = 10'000,
      .max_elements = 5'000,
      .max_attributes_per_element = 64,
      .max_attributes_total = 10'000,
      .detach_depth = 2,
      .keep_namespace_declarations = (flags & 0x04) != 0,
      .strict = (flags & 0x08) != 0,
      .check_end_tags = (flags & 0x10) != 0,
      .keep_cdata = (flags & 0x20) != 0,
      .keep_processing_instructions = (flags & 0x20) != 0,
      .keep_comments = (flags & 0x20) != 0,
      .drop_whitespace_text = (flags & 0x40) != 0,
      .undefined_entities = static_cast<UndefinedEntities>((flags >> 6) % 3),
      .doctype = static_cast<DocTypePolicy>((flags >> 1) % 3),
  };
  std::expected<XmlElement, XmlError> tree = std::unexpected(XmlError{});
  if (entry == 0) {
    tree = parse_xml_tree(input, limits);
  } else if (entry == 1) {
    static const std::vector<std::string> names{"si", "row"};
    std::size_t handed = 0;
    XmlStreamResult r = parse_xml_tree_streaming(
        input, limits, names, [&](XmlElement&& e) { handed += e.children.size(); });
    if (r.error) (void)format_xml_error(*r.error);
    if (!r.root) return 0;
    tree = std::move(*r.root);
  } else {
    const XmlReducedLimits reduced{
        .namespace_mode = limits.namespace_mode,
        .prefix_table = limits.prefix_table,
        .max_bytes = limits.max_bytes,
        .max_depth = limits.max_depth,
        .max_nodes = limits.max_nodes,
        .max_attributes_per_element = limits.max_attributes_per_element,
        .max_attributes_total = limits.max_attributes_total,
        .detach_depth = limits.detach_depth,
        .keep_namespace_declarations = limits.keep_namespace_declarations,
        .strict = limits.strict,
        .keep_cdata = limits.keep_cdata,
        .keep_processing_instructions = limits.keep_processing_instructions,
        .keep_comments = limits.keep_comments,
        .drop_whitespace_text = limits.drop_whitespace_text,
        .undefined_entities = limits.undefined_entities,
        .doctype = limits.doctype,
    };
    tree = parse_xml_tree_reduced(input, reduced);
  }
  if (!tree) {
    (void)format_xml_error(tree.error());
    return 0;
  }
  (void)xml_text_deep(*tree);
  std::string written;
  xml_write_element_indented(written, *tree, 0, " ");
  // What the writer produces is well-formed, whatever the tree held.
  XmlLimits again = limits;
  again.strict = true;
  again.namespace_mode = NamespaceMode::AsWritten;
  again.undefined_entities = UndefinedEntities::Error;
  again.max_nodes = ~std::uint64_t{0};
  again.max_attributes_total = ~std::uint64_t{0};
  again.max_bytes = ~std::uint64_t{0};
  // Repeated attributes are kept by lenient reading and written back; strict reading refuses them.
  if (!written.empty()) {
    auto back = parse_xml_tree(written, again);
    if (!back && !back.error().text.starts_with("duplicate")) __builtin_trap();
  }
  return 0;
}
