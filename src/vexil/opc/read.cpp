#include "vexil/opc/read.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/log.h"
#include "base/saturating.h"

namespace vexil::opc {

OpcError OpcError::zip(std::string text) {
  OpcError e;
  e.kind = Kind::Zip;
  e.text = std::move(text);
  return e;
}
OpcError OpcError::part_too_large(std::string part, std::uint64_t limit) {
  OpcError e;
  e.kind = Kind::PartTooLarge;
  e.part = std::move(part);
  e.limit = limit;
  return e;
}
OpcError OpcError::package_too_large(std::uint64_t limit) {
  OpcError e;
  e.kind = Kind::PackageTooLarge;
  e.limit = limit;
  return e;
}
OpcError OpcError::xml_failed(xml::XmlError error, std::string part) {
  OpcError e;
  e.kind = Kind::Xml;
  e.xml = std::move(error);
  e.part = std::move(part);
  return e;
}

std::string format_opc_error(const OpcError& e) {
  switch (e.kind) {
    case OpcError::Kind::Zip:
      return fmt::format("zip: {}", e.text);
    case OpcError::Kind::TooManyEntries:
      return fmt::format("the package declares {} entries, more than {}", e.count, e.limit);
    case OpcError::Kind::TooManyEndRecords:
      return fmt::format("more than {} end of central directory records", e.count);
    case OpcError::Kind::PartTooLarge:
      return fmt::format("part {} is larger than {} bytes", e.part, e.limit);
    case OpcError::Kind::PackageTooLarge:
      return fmt::format("the package expands to more than {} bytes", e.limit);
    case OpcError::Kind::Xml:
      return fmt::format("{}: {}", e.part, xml::format_xml_error(e.xml));
    case OpcError::Kind::Write:
      return fmt::format("could not write the package: {}", e.text);
  }
  return {};
}

OpcError opc_error_from_archive(const ArchiveError& e) {
  OpcError out;
  switch (e.kind) {
    case ArchiveError::Kind::NotZip:
      out.kind = OpcError::Kind::Zip;
      out.text = e.text;
      break;
    case ArchiveError::Kind::TooManyEntries:
      out.kind = OpcError::Kind::TooManyEntries;
      out.count = e.count;
      out.limit = e.limit;
      break;
    case ArchiveError::Kind::TooManyEndRecords:
      out.kind = OpcError::Kind::TooManyEndRecords;
      out.count = e.count;
      break;
    case ArchiveError::Kind::WriteFailed:
      out.kind = OpcError::Kind::Write;
      out.text = e.text;
      break;
    case ArchiveError::Kind::EntryTooLarge:
    case ArchiveError::Kind::EntryFailed:
      out.kind = OpcError::Kind::Zip;
      out.text = format_archive_error(e);
      break;
  }
  return out;
}

std::string opc_normalize_part_name(std::string_view name) {
  std::string out(name);
  std::ranges::replace(out, '\\', '/');
  const std::size_t first = out.find_first_not_of('/');
  out.erase(0, first == std::string::npos ? out.size() : first);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::expected<LimitedArchive, OpcError> opc_open_zip(std::span<const std::uint8_t> bytes,
                                                     std::uint64_t max_entries) {
  auto archive = archive_open(bytes, max_entries);
  if (!archive) return std::unexpected(opc_error_from_archive(archive.error()));
  if (archive->names_repeat)
    base::log_warn(kLogTargetRead,
                   "opc: the archive repeats an entry name; one of the entries is read");
  return std::move(*archive);
}

std::expected<OpcPackage, OpcError> opc_open_package(std::span<const std::uint8_t> bytes,
                                                     const PackageLimits& limits) {
  auto archive = opc_open_zip(bytes, limits.max_entries);
  if (!archive) return std::unexpected(archive.error());
  OpcPackage package;
  package.archive = std::move(*archive);
  package.index.reserve(package.archive.entries.size());
  // The earlier of two names that normalise alike is the part.
  for (const ZipEntry& e : package.archive.entries)
    package.index.try_emplace(opc_normalize_part_name(e.name), e.name);
  package.limits = limits;
  package.expanded_bytes = 0;
  return package;
}

bool opc_has_part(const OpcPackage& package, std::string_view name) {
  return package.index.contains(opc_normalize_part_name(name));
}

std::expected<std::optional<std::vector<std::uint8_t>>, OpcError> opc_read_part(
    OpcPackage& package, std::string_view name, std::uint64_t limit) {
  auto found = package.index.find(opc_normalize_part_name(name));
  if (found == package.index.end()) return std::nullopt;
  const std::string& entry = found->second;
  const std::uint64_t declared = archive_entry_size(package.archive, entry).value_or(0);
  const std::uint64_t cap = std::min(limit, package.limits.max_part_bytes);
  if (declared > cap) return std::unexpected(OpcError::part_too_large(std::string(name), cap));
  const std::uint64_t max_expanded = package.limits.max_expanded_bytes;
  const std::uint64_t remaining =
      package.expanded_bytes >= max_expanded ? 0 : max_expanded - package.expanded_bytes;
  if (declared > remaining) {
    package.expanded_bytes = max_expanded;
    return std::unexpected(OpcError::package_too_large(max_expanded));
  }
  auto position = archive_entry_index(package.archive, entry);
  if (!position) return std::nullopt;
  auto bytes = archive_read_entry(package.archive, *position, entry, std::min(cap, remaining));
  if (!bytes) {
    // A damaged or lying entry spends the budget, so later non-empty reads stop too.
    package.expanded_bytes = max_expanded;
    return std::unexpected(
        OpcError::zip(fmt::format("{}: {}", name, format_archive_error(bytes.error()))));
  }
  package.expanded_bytes =
      base::saturating_add<std::uint64_t>(package.expanded_bytes, bytes->size());
  return std::optional<std::vector<std::uint8_t>>(std::move(*bytes));
}

std::expected<std::optional<xml::XmlElement>, OpcError> opc_read_part_xml(
    OpcPackage& package, std::string_view name, const xml::XmlLimits& xml_limits) {
  auto bytes = opc_read_part(package, name, package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return std::nullopt;
  const auto& data = **bytes;
  auto tree = xml::parse_xml_tree(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), xml_limits);
  if (!tree) return std::unexpected(OpcError::xml_failed(tree.error(), std::string(name)));
  return std::optional<xml::XmlElement>(std::move(*tree));
}

std::optional<std::pair<std::string, std::uint64_t>> opc_find_oversized_part(
    std::span<const std::uint8_t> bytes, const PackageLimits& limits) {
  auto archive = opc_open_zip(bytes, limits.max_entries);
  if (!archive) return std::nullopt;
  for (const std::string& name : archive_entry_names(*archive)) {
    auto size = archive_entry_size(*archive, name);
    if (size && *size > limits.max_part_bytes) return std::pair{name, *size};
  }
  return std::nullopt;
}

}  // namespace vexil::opc
