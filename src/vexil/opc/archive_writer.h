#pragma once
// Builds a ZIP archive in memory, entry by entry, for saving packages. Every entry carries the
// date 1980-01-01 00:00 so saved files depend only on their content. ZIP64 fields and end
// records are written whenever a size, offset or count needs them, flagged or not.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/archive.h"

namespace vexil::opc {

// Compression selectors of `archive_add_entry`; any other value deflates at the given level.
inline constexpr std::uint32_t kStored = 0;
inline constexpr std::uint32_t kDeflateDefault = 1;  // deflate at level 6

enum class EntrySize : std::uint8_t { Regular, Large };  // Large: ZIP64 sizes for this entry

struct ArchiveWriter {
  struct Written {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t offset = 0;
    bool zip64_sizes = false;
  };
  std::vector<std::uint8_t> buffer;
  std::vector<Written> entries;
  bool failed = false;  // an entry failed: the archive must not be finished
};

// Appends one entry holding all of `bytes`. Levels above 9 are taken as 9, below -1 (the
// default, 6) as -1. On failure the text
// begins with the entry name and ": ", and the writer can no longer be finished.
std::expected<void, ArchiveError> archive_add_entry(ArchiveWriter& writer, std::string_view name,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::uint32_t selector, int level,
                                                    EntrySize size = EntrySize::Regular);

// The data of one entry prepared apart from the archive (on another thread, say): adding it
// gives the same bytes as `archive_add_entry` with the same bytes, selector and level.
struct PreparedEntry {
  std::vector<std::uint8_t> data;  // deflated, or stored as is
  bool stored = false;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
};
// On failure the text begins with the entry name and ": ".
std::expected<PreparedEntry, ArchiveError> archive_prepare_entry(
    std::string_view name, std::span<const std::uint8_t> bytes, std::uint32_t selector, int level);
std::expected<void, ArchiveError> archive_add_prepared_entry(ArchiveWriter& writer,
                                                             std::string_view name,
                                                             const PreparedEntry& entry,
                                                             EntrySize size = EntrySize::Regular);

// Writes the central directory and end records and hands over the archive's bytes.
std::expected<std::vector<std::uint8_t>, ArchiveError> archive_finish(ArchiveWriter&& writer);

}  // namespace vexil::opc
