#pragma once
// Small packages built in memory for the part reader tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/opc/archive_writer.h"
#include "vexil/opc/rels.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::vector<std::uint8_t> make_zip(
    const std::vector<std::pair<std::string, std::string>>& parts) {
  opc::ArchiveWriter writer;
  for (const auto& [name, content] : parts)
    EXPECT_TRUE(opc::archive_add_entry(writer, name, bytes_of(content), opc::kDeflateDefault, -1));
  auto zip = opc::archive_finish(std::move(writer));
  EXPECT_TRUE(zip.has_value());
  return zip ? std::move(*zip) : std::vector<std::uint8_t>{};
}

inline constexpr std::string_view kMain =
    R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

inline std::string package_rels(std::string_view target,
                                std::string_view type =
                                    "http://schemas.openxmlformats.org/officeDocument/2006/"
                                    "relationships/officeDocument") {
  return std::string(
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
         R"(<Relationship Id="rId1" Type=")" + std::string(type) + R"(" Target=")" +
         std::string(target) + R"("/></Relationships>)";
}

inline xml::XmlElement parse_part(std::string_view text) {
  auto root = xml::parse_xml_tree(text, xlsx_part_xml_options(kDefaultReadLimits));
  EXPECT_TRUE(root.has_value()) << (root ? "" : xml::format_xml_error(root.error()));
  return root ? std::move(*root) : xml::XmlElement{};
}

// Relationships of a part, built directly: (id, type's last segment, target, external).
struct RelRow {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};
inline opc::Relationships make_rels(const std::vector<RelRow>& rows) {
  opc::Relationships rels;
  for (const auto& row : rows) {
    opc::Relationship rel;
    rel.id = row.id;
    rel.rel_type =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + row.type;
    rel.target_as_written = row.target;
    rel.resolved_target = row.target;
    rel.external = row.external;
    rels.by_id.try_emplace(rel.id, rels.items.size());
    rels.items.push_back(std::move(rel));
  }
  return rels;
}

}  // namespace vexil::xlsx::testing
