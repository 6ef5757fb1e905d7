#pragma once
// A ZIP archive read from bytes in memory, with the checks a package reader needs before it
// trusts the archive: declared entry counts, repeated names, declared sizes and data that
// inflate past them. Stored and deflated entries; ZIP64 sizes, offsets and end records.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"

namespace vexil::opc {

struct ArchiveError {
  enum class Kind : std::uint8_t {
    NotZip,             // text: the reader's refusal
    TooManyEntries,     // count: declared, limit
    TooManyEndRecords,  // count (16)
    EntryTooLarge,      // entry, limit
    EntryFailed,        // entry, text
    WriteFailed,        // text
  };
  Kind kind = Kind::NotZip;
  std::string entry;
  std::string text;
  std::uint64_t count = 0;
  std::uint64_t limit = 0;

  static ArchiveError not_zip(std::string text);
  static ArchiveError too_many_entries(std::uint64_t declared, std::uint64_t limit);
  static ArchiveError too_many_end_records(std::uint64_t count);
  static ArchiveError entry_too_large(std::string entry, std::uint64_t limit);
  static ArchiveError entry_failed(std::string entry, std::string text);
  static ArchiveError write_failed(std::string text);
};

std::string format_archive_error(const ArchiveError& e);

// One central-directory entry as the reader keeps it.
struct ZipEntry {
  std::string raw_name;  // bytes as stored
  std::string name;      // decoded: UTF-8 when valid, else code page 437
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;    // declared
  std::uint64_t local_header_offset = 0;  // as declared, before `LimitedArchive::shift`
};

// An archive over borrowed bytes: the caller keeps them alive and unchanged while it is used.
struct LimitedArchive {
  std::span<const std::uint8_t> bytes;
  std::vector<ZipEntry> entries;  // central-directory order, one per distinct raw name
  base::FlatMap<std::string, std::size_t> by_raw_name;
  // Entries whose raw name is not UTF-8, by decoded name (the first such entry of each name).
  base::FlatMap<std::string, std::size_t> by_decoded_name;
  std::uint64_t central_directory_offset = 0;  // where the directory was found in `bytes`
  // Bytes in front of the archive proper (self-extracting stubs): added to declared offsets.
  std::uint64_t shift = 0;
  bool names_repeat = false;
};

// Decodes an entry name: valid UTF-8 as it stands, anything else as code page 437.
std::string decode_entry_name(std::string_view raw);

// Refuses archives whose end records declare more than `max_entries` entries, before any
// table is built; also gives up after 16 end-record candidates that settle nothing.
std::expected<void, ArchiveError> archive_check_declared_entries(
    std::span<const std::uint8_t> bytes, std::uint64_t max_entries);

std::expected<LimitedArchive, ArchiveError> archive_open(std::span<const std::uint8_t> bytes,
                                                         std::uint64_t max_entries);

// Decoded names in central-directory order.
std::vector<std::string> archive_entry_names(const LimitedArchive& archive);
std::optional<std::size_t> archive_entry_index(const LimitedArchive& archive,
                                               std::string_view decoded_name);
// Declared uncompressed size; none when the entry is absent or its local header is unreachable.
std::optional<std::uint64_t> archive_entry_size(const LimitedArchive& archive,
                                                std::string_view decoded_name);

// Reads and verifies one entry, refusing a declared size above `read_limit` and data that
// expand past the declared size (the read stops one byte beyond it).
std::expected<std::vector<std::uint8_t>, ArchiveError> archive_read_entry(
    const LimitedArchive& archive, std::size_t position, std::string_view entry_name,
    std::uint64_t read_limit);

}  // namespace vexil::opc
