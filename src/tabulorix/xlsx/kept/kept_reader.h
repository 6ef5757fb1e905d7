#pragma once
// Parts the model does not represent, kept byte for byte at reading: the context every kept-part
// collection of one package shares (content types, byte and part budgets) and the walk that
// collects a closed set of parts from root relationships, all or nothing.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "tabulorix/model/passthrough.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

inline constexpr std::uint64_t kKeptBytesBudget = 256ull << 20;  // all kept parts of a package
inline constexpr std::uint64_t kKeptPartsBudget = 4096;
inline constexpr std::uint64_t kKeptPartMaxBytes = 64ull << 20;
inline constexpr std::size_t kKeptMaxDepth = 16;  // below the root's target
inline constexpr std::size_t kMaxKeptRelationships = 10'000;

struct PassthroughReader {
  base::FlatMap<std::string, std::string> default_types;   // extension, lowercased -> type
  base::FlatMap<std::string, std::string> override_types;  // normalised name -> type
  std::uint64_t remaining_bytes = kKeptBytesBudget;
  std::uint64_t remaining_parts = kKeptPartsBudget;
  bool keep = false;
  bool strict = false;
};

// Names already kept into one content.
using KeptVisited = base::FlatSet<std::string>;

// Reads the content types and the package relationships; keeping is off for a Strict package
// and for one without usable content types.
PassthroughReader open_passthrough_reader(XlsxReader& reader);

// The relationships of a part ("" for the package); the error is a reason text.
std::expected<std::vector<vexil::opc::Relationship>, std::string> read_kept_relationships(
    XlsxReader& reader, std::string_view part);
// False for external relationships; true for the kinds the model reads itself.
bool is_modelled_relationship_kind(const vexil::opc::Relationship& relationship);
bool relationship_kind_is(const vexil::opc::Relationship& relationship,
                          std::span<const std::string_view> kinds);
std::string_view relationship_kind(const vexil::opc::Relationship& relationship);
// "xl/worksheets/_rels/sheet1.xml.rels" for "/xl/worksheets/sheet1.xml"; "_rels/.rels" for "/".
std::string rels_part_name_of(std::string_view part);
std::optional<std::string> kept_content_type(const PassthroughReader& context,
                                             std::string_view part);

// Collects the parts reached from `roots` into `content`; on failure nothing of this call stays
// and the reason is returned.
std::expected<void, std::string> collect_kept_parts(PassthroughReader& context, XlsxReader& reader,
                                                    std::span<const vexil::opc::Relationship> roots,
                                                    std::span<const std::string_view> allowed_kinds,
                                                    model::PassthroughContent& content,
                                                    KeptVisited& visited);

bool content_is_empty(const model::PassthroughContent& content);

}  // namespace tabulorix::xlsx
