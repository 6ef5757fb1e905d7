#pragma once
// Options shared by the full and the reduced parser, and the helpers both use.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::xml::detail {

struct ReaderOptions {
  NamespaceMode namespace_mode = NamespaceMode::AsWritten;
  const XmlPrefixTable* prefix_table = nullptr;
  std::uint64_t max_depth = 0;
  std::uint64_t max_attributes_per_element = 0;
  bool keep_namespace_declarations = false;
  bool strict = false;
  bool check_end_tags = false;
  UndefinedEntities undefined_entities = UndefinedEntities::Drop;
  DocTypePolicy doctype = DocTypePolicy::Accept;
  bool end_names = false;
  bool reduced = false;  // no repetition checks; namespaces only for CanonicalPrefixes
};

inline XmlError make_error(XmlErrorKind kind, std::uint64_t value = 0, std::string text = {},
                           bool reduced_form = false) {
  XmlError e;
  e.kind = kind;
  e.value = value;
  e.text = std::move(text);
  e.reduced_form = reduced_form;
  return e;
}

// Offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view bytes) noexcept;

std::expected<std::string, XmlError> decode_attribute_value(std::string_view raw, bool strict,
                                                            UndefinedEntities policy,
                                                            std::uint64_t position);
// The same, decoded into `out` (whose buffer is reused); on failure `out` is unspecified.
std::expected<void, XmlError> decode_attribute_value_into(std::string_view raw, bool strict,
                                                          UndefinedEntities policy,
                                                          std::uint64_t position, std::string& out);

}  // namespace vexil::xml::detail
