// Read -> write -> read on XML trees: whatever the lenient reader makes of the bytes is written
// compactly and read back under the same options; the written text must read. With names as
// written, reading and writing again reaches a fixed point. (Local names and canonical prefixes
// rewrite names on every pass, "a:b:c" to "b:c" to "c", so only readability is checked there.)
// The first byte picks the options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexil/xml/tree.h"
#include "vexil/xml/write.h"

using namespace vexil::xml;

namespace {

std::string written(const XmlElement& e) {
  std::string out;
  xml_write_element_compact(out, e);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  static const XmlPrefixTable table{
      .entries = {{"", "urn:main"}, {"r", "urn:rel"}},
      .fallback_prefix = "ns",
      .element_hook = {},
      .attribute_hook = {},
  };
  const auto mode = static_cast<NamespaceMode>(flags % 3);
  const bool keep_other = (flags & 0x20) != 0;
  XmlLimits limits{
      .namespace_mode = mode,
      .prefix_table = &table,
      .max_bytes = 1 << 20,
      .max_depth = 64,
      .max_nodes = 20'000,
      .max_elements = 10'000,
      .max_attributes_per_element = 64,
      .max_attributes_total = 20'000,
      .detach_depth = 2,
      .keep_namespace_declarations = (flags & 0x04) != 0,
      .strict = false,
      .check_end_tags = (flags & 0x10) != 0,
      .keep_cdata = keep_other,
      .keep_processing_instructions = keep_other,
      .keep_comments = keep_other,
      .drop_whitespace_text = (flags & 0x40) != 0,
      .undefined_entities = static_cast<UndefinedEntities>((flags >> 3) % 2),
      .doctype = DocTypePolicy::Accept,
  };
  auto first = parse_xml_tree(input, limits);
  if (!first) return 0;
  const std::string w1 = written(*first);
  if (w1.empty()) return 0;  // a root with an invalid name is left out
  // Written text is at most a little longer than the tree it holds.
  limits.max_bytes = ~std::uint64_t{0};
  auto second = parse_xml_tree(w1, limits);
  if (!second) __builtin_trap();
  if (mode != NamespaceMode::AsWritten) return 0;
  const std::string w2 = written(*second);
  // Two readings may normalise once: elements still open at the end of the input keep their
  // white space (the final closing drops nothing), and a processing instruction whose data
  // lost a disallowed first character starts with white space the reader strips. Without
  // either, the first written text is the fixed point already.
  if (!limits.drop_whitespace_text && !keep_other && w2 != w1) __builtin_trap();
  auto third = parse_xml_tree(w2, limits);
  if (!third || written(*third) != w2) __builtin_trap();
  return 0;
}
