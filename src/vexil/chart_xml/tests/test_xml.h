#pragma once
// Parses a test snippet as written (prefixes kept), failing the test on malformed input.
#include <gtest/gtest.h>

#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::chart_xml::testing {

inline xml::XmlElement parse(std::string_view text) {
  const xml::XmlLimits limits{.namespace_mode = xml::NamespaceMode::AsWritten,
                              .prefix_table = nullptr,
                              .max_bytes = 1 << 28,
                              .max_depth = 256,
                              .max_nodes = xml::kXmlNoLimit,
                              .max_elements = xml::kXmlNoLimit,
                              .max_attributes_per_element = 1000,
                              .max_attributes_total = xml::kXmlNoLimit,
                              .detach_depth = 0,
                              .keep_namespace_declarations = false,
                              .strict = false,
                              .check_end_tags = true,
                              .keep_cdata = true,
                              .keep_processing_instructions = false,
                              .keep_comments = false,
                              .drop_whitespace_text = false,
                              .undefined_entities = xml::UndefinedEntities::KeepLiteral,
                              .doctype = xml::DocTypePolicy::Refuse};
  auto tree = xml::parse_xml_tree(text, limits);
  EXPECT_TRUE(tree.has_value()) << text;
  return tree ? std::move(*tree) : xml::XmlElement("error");
}

}  // namespace vexil::chart_xml::testing
