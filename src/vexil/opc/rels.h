#pragma once
// Relationships parts and "[Content_Types].xml": read leniently into lookup tables (an
// unreadable part is logged once and read as empty), with target resolution and the
// relationship-type comparisons the package readers use.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "vexil/opc/read.h"

namespace vexil::opc {

inline constexpr std::string_view kLogTargetRels = "vexil_opc::rels";

struct Relationship {
  std::string id;
  std::string rel_type;  // empty when the Type attribute is absent
  std::string target_as_written;
  std::string resolved_target;  // a part name, or the Target text when external
  bool external = false;        // TargetMode "External" in any ASCII case
};

// Empty for a missing or unreadable relationships part.
struct Relationships {
  std::vector<Relationship> items;                // document order, duplicates kept
  base::FlatMap<std::string, std::size_t> by_id;  // first item of each Id
};

struct ContentTypes {
  base::FlatMap<std::string, std::string> overrides;  // normalised part name -> type
  base::FlatMap<std::string, std::string> defaults;   // extension, ASCII-lowered -> type
};

// The XML limits both readers parse with.
xml::XmlLimits opc_rels_xml_limits();

// The relationships of `part` (the empty name for the package). Absent gives an empty set;
// read errors are passed on.
std::expected<Relationships, OpcError> opc_read_part_rels(OpcPackage& package,
                                                          std::string_view part);
// Never fails: malformed XML logs a warning and gives an empty set. `package` decides whether
// an internal target keeps its percent escapes (it names a part) or is percent-decoded.
Relationships opc_parse_rels(std::span<const std::uint8_t> bytes, std::string_view source,
                             const OpcPackage& package);

std::string opc_rels_part_name(std::string_view part);
std::string opc_part_dir(std::string_view part);
// Resolves a relationship target against a directory: fragment dropped, '\' read as '/',
// "." and ".." applied; the result has no leading '/'.
std::string opc_resolve_target(std::string_view directory, std::string_view target);
// "%XX" -> byte, then read as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string opc_percent_decode(std::string_view name);

const Relationship* opc_rel_by_id(const Relationships& relationships, std::string_view id);
// Equal, or equal in their last '/'-separated segment (Transitional and Strict forms).
bool opc_rel_type_eq(std::string_view a, std::string_view b);
std::string_view opc_rel_type_last_segment(const Relationship& relationship);

// Never fails: malformed XML logs a warning and gives empty tables.
ContentTypes opc_parse_content_types(std::span<const std::uint8_t> bytes);
std::optional<std::string> opc_content_type_of(const ContentTypes& content_types,
                                               std::string_view part);

}  // namespace vexil::opc
