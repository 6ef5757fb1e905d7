#pragma once
// OPC packages: a ZIP archive whose entries are parts, opened from bytes in memory under the
// caller's limits. Parts are found by normalised name (separators, leading '/', ASCII case) and
// read under a per-part cap and a package-wide expansion budget.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "vexil/opc/archive.h"
#include "vexil/xml/tree.h"

namespace vexil::opc {

inline constexpr std::string_view kLogTargetRead = "vexil_opc::read";

struct PackageLimits {
  std::uint64_t max_entries;         // entries the archive may declare or hold
  std::uint64_t max_part_bytes;      // largest declared size of one part
  std::uint64_t max_expanded_bytes;  // bytes all part reads together may hand out
  std::uint64_t reserved_limit;      // kept for callers; unused here
  bool reserved_flag;                // kept for callers; unused here
};

// The limits every package reader uses.
inline constexpr PackageLimits kDefaultPackageLimits{
    .max_entries = 200'000,
    .max_part_bytes = 536'870'912,
    .max_expanded_bytes = 1'073'741'824,
    .reserved_limit = 1'073'741'824,
    .reserved_flag = false,
};

struct OpcError {
  enum class Kind : std::uint8_t {
    Zip,                // text
    TooManyEntries,     // count: declared, limit
    TooManyEndRecords,  // count
    PartTooLarge,       // part, limit
    PackageTooLarge,    // limit
    Xml,                // xml, part
    Write,              // text
  };
  Kind kind = Kind::Zip;
  std::string text;
  std::string part;
  std::uint64_t count = 0;
  std::uint64_t limit = 0;
  xml::XmlError xml;

  static OpcError zip(std::string text);
  static OpcError part_too_large(std::string part, std::uint64_t limit);
  static OpcError package_too_large(std::uint64_t limit);
  static OpcError xml_failed(xml::XmlError error, std::string part);
};

std::string format_opc_error(const OpcError& e);
OpcError opc_error_from_archive(const ArchiveError& e);

// An opened package over borrowed bytes (the caller keeps them alive). One thread at a time.
struct OpcPackage {
  LimitedArchive archive;
  base::FlatMap<std::string, std::string> index;  // normalised name -> decoded entry name
  PackageLimits limits{};
  // Bytes handed out so far, saturating; a failed read marks the budget spent. Callers may
  // lower it again.
  std::uint64_t expanded_bytes = 0;
};

// '\' -> '/', leading '/' removed, ASCII A-Z lowered.
std::string opc_normalize_part_name(std::string_view name);

std::expected<LimitedArchive, OpcError> opc_open_zip(std::span<const std::uint8_t> bytes,
                                                     std::uint64_t max_entries);
std::expected<OpcPackage, OpcError> opc_open_package(std::span<const std::uint8_t> bytes,
                                                     const PackageLimits& limits);

bool opc_has_part(const OpcPackage& package, std::string_view name);

// The part's bytes, nullopt when the package has no such part, or an error. `limit` caps the
// declared size together with `max_part_bytes`.
std::expected<std::optional<std::vector<std::uint8_t>>, OpcError> opc_read_part(
    OpcPackage& package, std::string_view name, std::uint64_t limit);

// Reads the part under `max_part_bytes` and parses it as XML.
std::expected<std::optional<xml::XmlElement>, OpcError> opc_read_part_xml(
    OpcPackage& package, std::string_view name, const xml::XmlLimits& xml_limits);

// The first entry (decoded name, declared size) above `max_part_bytes`; none also when the
// bytes do not open as an archive.
std::optional<std::pair<std::string, std::uint64_t>> opc_find_oversized_part(
    std::span<const std::uint8_t> bytes, const PackageLimits& limits);

}  // namespace vexil::opc
