#pragma once
// The ZIP container of an OpenDocument file: limits checked before and after the central
// directory is read, members read by name under a per-member cap and a budget for all members,
// the "mimetype" member and the manifest with its encryption descriptions. Nothing is decrypted.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/archive.h"

namespace vexil::ods {

struct OdfPackageLimits {
  std::uint64_t max_entries = 0;       // ZIP entries a package may declare or hold
  std::uint64_t max_member_bytes = 0;  // largest uncompressed member read by name
  std::uint64_t max_total_bytes = 0;   // uncompressed bytes of all members read together
};

// The limits the spreadsheet import passes.
inline constexpr OdfPackageLimits kDefaultOdfPackageLimits{
    .max_entries = 20'000,
    .max_member_bytes = 268'435'456,
    .max_total_bytes = 2'147'483'648,
};

struct OdfPackageError {
  enum class Kind : std::uint8_t { Message, MemberTooLarge, PackageTooLarge, InvalidPackage };
  Kind kind = Kind::Message;
  std::string text;  // Message: the text; MemberTooLarge: the member; InvalidPackage: the detail
  std::uint64_t limit = 0;
  // Message, MemberTooLarge and PackageTooLarge are limits; InvalidPackage is a format error.
  bool is_limit() const noexcept { return kind != Kind::InvalidPackage; }
  friend bool operator==(const OdfPackageError&, const OdfPackageError&) = default;
};
std::string format_odf_package_error(const OdfPackageError& error);

// Borrows the caller's bytes, which must outlive it.
struct OdfPackage {
  opc::LimitedArchive archive;
  OdfPackageLimits limits;
  std::uint64_t bytes_read = 0;  // saturating
};

struct OdfEncryptionData {
  std::string checksum_type = "SHA1/1K";
  std::vector<std::uint8_t> checksum;
  std::string algorithm_name;
  std::vector<std::uint8_t> initialisation_vector;
  std::string start_key_generation_name;  // "SHA1" when the element is present
  std::optional<std::uint64_t> start_key_size;
  std::string key_derivation_name;
  std::uint32_t iteration_count = 0;  // 1024 when the element is present without a valid count
  std::vector<std::uint8_t> salt;
  std::optional<std::uint64_t> key_size;
};

struct OdfFileEntry {
  std::string full_path;
  std::string media_type;
  std::optional<std::string> version;
  std::optional<std::uint64_t> size;
  std::optional<OdfEncryptionData> encryption;
};

struct OdfManifest {
  std::optional<std::string> version;
  std::vector<OdfFileEntry> entries;  // document order, from the first 20,000 file entries
};

std::expected<OdfPackage, OdfPackageError> odf_open_package(std::span<const std::uint8_t> bytes,
                                                            const OdfPackageLimits& limits);
// The member's bytes, none when it is absent or unreadable, or a limit error.
std::expected<std::optional<std::vector<std::uint8_t>>, OdfPackageError> odf_read_member(
    OdfPackage& package, std::string_view name);
// The trimmed "mimetype" member (at most 255 bytes), or none.
std::optional<std::string> odf_read_mimetype(OdfPackage& package);
// Never fails: a package without a readable manifest gives an empty one.
OdfManifest odf_read_manifest(OdfPackage& package);

inline constexpr std::string_view kOdsMimetype = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr std::string_view kOdsTemplateMimetype =
    "application/vnd.oasis.opendocument.spreadsheet-template";

// Whether the bytes open as a package whose mimetype names a spreadsheet or a spreadsheet
// template: the file-kind probe's test, accepting what the reader accepts.
bool odf_is_spreadsheet_package(std::span<const std::uint8_t> bytes);

}  // namespace vexil::ods
