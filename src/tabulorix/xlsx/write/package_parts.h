#pragma once
// The bookkeeping of one save: the parts with their content types, the relationship lists, and
// the fixed order in which the archive holds them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tabulorix::xlsx {

struct PartEntry {
  std::string name;  // as stored in the archive, no leading "/"
  std::vector<std::uint8_t> bytes;
};

struct PackageParts {
  std::vector<PartEntry> entries;
  std::vector<std::pair<std::string, std::string>> overrides;  // "/name", content type
  std::map<std::string, std::string> defaults;                 // extension → content type
};

struct RelationshipEntry {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};
using RelationshipList = std::vector<RelationshipEntry>;

// The full relationship type of a short kind ("worksheet", "styles", "core-properties", …).
std::string relationship_type(std::string_view kind);
// Appends the relationship and returns its Id ("rId" + its 1-based position).
std::string add_relationship(RelationshipList& list, std::string_view kind, std::string target,
                             bool external = false);
std::string write_rels_part(const RelationshipList& list);

void add_default_content_type(PackageParts& parts, std::string_view extension,
                              std::string_view content_type);
// An empty content type adds no Override.
void add_package_part(PackageParts& parts, std::string name, std::vector<std::uint8_t> bytes,
                      std::string_view content_type);
void add_package_part(PackageParts& parts, std::string name, std::string_view text,
                      std::string_view content_type);
std::string write_content_types(const PackageParts& parts);

std::uint8_t package_entry_rank(std::string_view name) noexcept;
void order_package_entries(std::vector<PartEntry>& entries);

std::string percent_encode_path_segment(std::string_view text);

}  // namespace tabulorix::xlsx
