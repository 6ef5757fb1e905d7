#include "vexil/ods/package.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/base64.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xml/access.h"
#include "vexil/xml/tree.h"

namespace vexil::ods {
namespace {

constexpr std::uint64_t kMaxMimetypeBytes = 255;
constexpr std::size_t kMaxManifestEntries = 20'000;
constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

void add_read(OdfPackage& package, std::uint64_t n) {
  package.bytes_read = base::saturating_add(package.bytes_read, n);
}

OdfPackageError message(std::string text) {
  return OdfPackageError{OdfPackageError::Kind::Message, std::move(text), 0};
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  s = base::trim_white_space(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, std::uint64_t(c - '0'), &n))
      return std::nullopt;
  }
  return n;
}

std::vector<std::uint8_t> base64_or_empty(std::optional<std::string_view> text) {
  if (!text) return {};
  auto decoded = base::decode_base64_strict(base::trim_white_space(*text));
  return decoded ? std::move(*decoded) : std::vector<std::uint8_t>{};
}

std::optional<std::string_view> manifest_attr(const xml::XmlElement& e, std::string_view local) {
  const std::string prefixed = "manifest:" + std::string(local);
  if (auto v = xml::xml_attr(e, prefixed)) return v;
  return xml::xml_attr(e, local);
}

bool is_named(const xml::XmlElement& e, std::string_view local) {
  return e.name == local || (e.name.starts_with("manifest:") && e.name.substr(9) == local);
}

const xml::XmlElement* first_child(const xml::XmlElement& e, std::string_view local) {
  for (const xml::XmlNode& node : e.children)
    if (const xml::XmlElement* child = node.element(); child && is_named(*child, local))
      return child;
  return nullptr;
}

OdfEncryptionData read_encryption(const xml::XmlElement& e) {
  OdfEncryptionData d;
  if (auto v = manifest_attr(e, "checksum-type")) d.checksum_type = std::string(*v);
  d.checksum = base64_or_empty(manifest_attr(e, "checksum"));
  if (const xml::XmlElement* a = first_child(e, "algorithm")) {
    d.algorithm_name = std::string(manifest_attr(*a, "algorithm-name").value_or(""));
    d.initialisation_vector = base64_or_empty(manifest_attr(*a, "initialisation-vector"));
  }
  if (const xml::XmlElement* s = first_child(e, "start-key-generation")) {
    d.start_key_generation_name =
        std::string(manifest_attr(*s, "start-key-generation-name").value_or("SHA1"));
    if (auto v = manifest_attr(*s, "key-size")) d.start_key_size = parse_u64(*v);
  }
  if (const xml::XmlElement* k = first_child(e, "key-derivation")) {
    d.key_derivation_name = std::string(manifest_attr(*k, "key-derivation-name").value_or(""));
    d.iteration_count = 1024;
    if (auto v = manifest_attr(*k, "iteration-count")) {
      if (auto n = parse_u64(*v); n && *n <= std::numeric_limits<std::uint32_t>::max())
        d.iteration_count = static_cast<std::uint32_t>(*n);
    }
    d.salt = base64_or_empty(manifest_attr(*k, "salt"));
    if (auto v = manifest_attr(*k, "key-size")) d.key_size = parse_u64(*v);
  }
  return d;
}

const xml::XmlPrefixTable& manifest_prefixes() {
  static const xml::XmlPrefixTable table{
      .entries = {{"manifest", std::string(kManifestNs)}},
      .fallback_prefix = "?",
      .element_hook = {},
      .attribute_hook = {},
  };
  return table;
}

// Entry lookup shared by members and the mimetype: exact raw name, then decoded names.
std::optional<std::size_t> find_member(const OdfPackage& package, std::string_view name) {
  return opc::archive_entry_index(package.archive, name);
}

}  // namespace

std::string format_odf_package_error(const OdfPackageError& e) {
  switch (e.kind) {
    case OdfPackageError::Kind::Message:
      return e.text;
    case OdfPackageError::Kind::MemberTooLarge:
      return fmt::format("the file {} in the package is larger than {} bytes", e.text, e.limit);
    case OdfPackageError::Kind::PackageTooLarge:
      return fmt::format("the package's files are larger than {} bytes together", e.limit);
    case OdfPackageError::Kind::InvalidPackage:
      return fmt::format("not a valid package ({})", e.text);
  }
  return e.text;
}

std::expected<OdfPackage, OdfPackageError> odf_open_package(std::span<const std::uint8_t> bytes,
                                                            const OdfPackageLimits& limits) {
  if (auto checked = opc::archive_check_declared_entries(bytes, limits.max_entries); !checked) {
    const opc::ArchiveError& e = checked.error();
    if (e.kind == opc::ArchiveError::Kind::TooManyEndRecords)
      return std::unexpected(
          message(fmt::format("more than {} end of central directory records", e.count)));
    return std::unexpected(message(
        fmt::format("the package declares {} entries, more than {}", e.count, limits.max_entries)));
  }
  auto archive = opc::archive_open(bytes, limits.max_entries);
  if (!archive) {
    const opc::ArchiveError& e = archive.error();
    if (e.kind == opc::ArchiveError::Kind::TooManyEntries)
      return std::unexpected(message(
          fmt::format("the package has {} entries, more than {}", e.count, limits.max_entries)));
    return std::unexpected(OdfPackageError{
        OdfPackageError::Kind::InvalidPackage,
        e.kind == opc::ArchiveError::Kind::NotZip ? e.text : opc::format_archive_error(e), 0});
  }
  if (archive->names_repeat)
    return std::unexpected(OdfPackageError{OdfPackageError::Kind::InvalidPackage,
                                           "two files of the package share a name", 0});
  return OdfPackage{std::move(*archive), limits, 0};
}

std::expected<std::optional<std::vector<std::uint8_t>>, OdfPackageError> odf_read_member(
    OdfPackage& package, std::string_view name) {
  const auto index = find_member(package, name);
  if (!index) return std::nullopt;
  const opc::ZipEntry& entry = package.archive.entries[*index];
  if (!opc::archive_entry_size(package.archive, entry.name)) return std::nullopt;
  const std::uint64_t size = entry.uncompressed_size;
  if (size > package.limits.max_member_bytes)
    return std::unexpected(OdfPackageError{OdfPackageError::Kind::MemberTooLarge, std::string(name),
                                           package.limits.max_member_bytes});
  const std::uint64_t remaining = package.limits.max_total_bytes > package.bytes_read
                                      ? package.limits.max_total_bytes - package.bytes_read
                                      : 0;
  if (size > remaining)
    return std::unexpected(OdfPackageError{
        OdfPackageError::Kind::PackageTooLarge, {}, package.limits.max_total_bytes});
  auto data = opc::archive_read_entry(package.archive, *index, entry.name,
                                      std::min(package.limits.max_member_bytes, remaining));
  if (!data) {
    add_read(package, size);
    return std::nullopt;
  }
  add_read(package, data->size());
  return std::optional<std::vector<std::uint8_t>>(std::move(*data));
}

std::optional<std::string> odf_read_mimetype(OdfPackage& package) {
  const auto index = find_member(package, "mimetype");
  if (!index) return std::nullopt;
  const opc::ZipEntry& entry = package.archive.entries[*index];
  if (entry.uncompressed_size > kMaxMimetypeBytes ||
      !opc::archive_entry_size(package.archive, entry.name))
    return std::nullopt;
  auto data = opc::archive_read_entry(package.archive, *index, entry.name, kMaxMimetypeBytes);
  if (!data) return std::nullopt;
  add_read(package, data->size());
  const std::string text =
      base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  return std::string(base::trim_white_space(text));
}

OdfManifest odf_read_manifest(OdfPackage& package) {
  OdfManifest manifest;
  auto member = odf_read_member(package, "META-INF/manifest.xml");
  if (!member || !*member) return manifest;
  const std::vector<std::uint8_t>& bytes = **member;
  const xml::XmlLimits limits{
      .namespace_mode = xml::NamespaceMode::CanonicalPrefixes,
      .prefix_table = &manifest_prefixes(),
      .max_bytes = 268'435'456,
      .max_depth = 256,
      .max_nodes = 2'000'000,
      .max_elements = xml::kXmlNoLimit,
      .max_attributes_per_element = 1'024,
      .max_attributes_total = 4'000'000,
      .detach_depth = 0,
      .keep_namespace_declarations = false,
      .strict = true,
      .check_end_tags = true,
      .keep_cdata = false,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = xml::UndefinedEntities::KeepLiteral,
      .doctype = xml::DocTypePolicy::Accept,
  };
  auto root = xml::parse_xml_tree(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
  if (!root || (root->name != "manifest:manifest" && root->name != "manifest")) return manifest;
  if (auto v = xml::xml_attr(*root, "manifest:version"))
    manifest.version = std::string(*v);
  else if (auto w = xml::xml_attr(*root, "version"))
    manifest.version = std::string(*w);
  std::size_t seen = 0;
  for (const xml::XmlNode& node : root->children) {
    const xml::XmlElement* e = node.element();
    if (!e || !is_named(*e, "file-entry")) continue;
    if (seen++ == kMaxManifestEntries) break;
    const auto path = manifest_attr(*e, "full-path");
    if (!path) continue;
    OdfFileEntry entry;
    entry.full_path = std::string(*path);
    entry.media_type = std::string(manifest_attr(*e, "media-type").value_or(""));
    if (auto v = manifest_attr(*e, "version")) entry.version = std::string(*v);
    if (auto v = manifest_attr(*e, "size")) entry.size = parse_u64(*v);
    if (const xml::XmlElement* enc = first_child(*e, "encryption-data"))
      entry.encryption = read_encryption(*enc);
    manifest.entries.push_back(std::move(entry));
  }
  return manifest;
}

bool odf_is_spreadsheet_package(std::span<const std::uint8_t> bytes) {
  auto package = odf_open_package(
      bytes, OdfPackageLimits{.max_entries = 200'000, .max_member_bytes = 0, .max_total_bytes = 0});
  if (!package) return false;
  const auto mimetype = odf_read_mimetype(*package);
  return mimetype && (*mimetype == kOdsMimetype || *mimetype == kOdsTemplateMimetype);
}

}  // namespace vexil::ods
