#pragma once
// Read-only compound files (structured storage) from a buffer holding the whole file: header,
// FAT, DIFAT, mini FAT, directory tree, name lookup and stream reads. Strict about structure:
// every chain is bounded by the file size and tested for loops, and each fault has its own text.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::cfb {

struct CfbLimits {
  std::uint64_t max_stream_size = 0;        // largest stream cfb_read_stream returns, in bytes
  std::uint64_t max_directory_entries = 0;  // most 128-byte directory records cfb_open accepts
};

// The limits every reader of compound files passes: 1 GiB streams, 1,048,576 entries.
inline constexpr CfbLimits kDefaultCfbLimits{0x40000000, 0x100000};

struct CfbError {
  enum class Kind { NotCompoundFile, Invalid, NoEntry, LimitExceeded };
  Kind kind = Kind::Invalid;
  std::string text;  // empty for NotCompoundFile

  friend bool operator==(const CfbError&, const CfbError&) = default;
};

// "not a compound file", "invalid compound file: {}", "no entry {}" (quoted), "compound file
// limit exceeded: {}".
std::string format_cfb_error(const CfbError& error);

// Text between double quotes with \" \\ \t \r \n \0 escapes and \u{hex} for other controls.
std::string cfb_quote_name(std::string_view text);

enum class CfbEntryKind { Root, Storage, Stream, Other };

using CfbEntryIndex = std::size_t;  // index into CompoundFile::entries; the root is 0

struct CfbEntry {
  std::string name;  // UTF-8
  CfbEntryKind kind = CfbEntryKind::Other;
  std::uint32_t left_sibling = 0xFFFFFFFF;  // links not below the entry count mean none
  std::uint32_t right_sibling = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::array<std::uint8_t, 16> clsid{};
  std::uint32_t state_bits = 0;
  std::uint64_t creation_time = 0;
  std::uint64_t modified_time = 0;
  std::uint32_t start_sector = 0;
  std::uint64_t size = 0;  // low 32 bits only for major version below 4
  std::optional<CfbEntryIndex> parent;
  std::vector<CfbEntryIndex> children;         // tree order
  std::vector<CfbEntryIndex> sorted_children;  // by cfb_compare_names, stable
};

// An opened file; immutable after cfb_open. Borrows `bytes`: the caller keeps the buffer alive
// and unchanged while using it.
struct CompoundFile {
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> mini_fat;
  // The root's stream, or the error met reading it: small-stream reads return that error.
  std::expected<std::vector<std::uint8_t>, CfbError> mini_stream;
  std::vector<CfbEntry> entries;  // file order; index 0 is the root
  CfbLimits limits;
  std::array<std::uint8_t, 16> clsid{};
  std::uint64_t sector_size = 0;
  std::uint64_t mini_stream_cutoff = 0;
  std::uint16_t major_version = 0;
};

std::expected<CompoundFile, CfbError> cfb_open(std::span<const std::uint8_t> bytes,
                                               CfbLimits limits);

// The child of `parent` whose name equals `name` under cfb_compare_names (the earliest in tree
// order among equals); none for a bad parent index or no match. The kind is not checked.
std::optional<CfbEntryIndex> cfb_find_entry(const CompoundFile& file, CfbEntryIndex parent,
                                            std::string_view name);

// A stream's whole content in a new buffer, at most min(max_size, limits.max_stream_size) bytes.
std::expected<std::vector<std::uint8_t>, CfbError> cfb_read_stream(const CompoundFile& file,
                                                                   CfbEntryIndex entry,
                                                                   std::uint64_t max_size);

// Storage name order: fewer UTF-16 units first, then unit by unit after simple upper-casing.
std::strong_ordering cfb_compare_names(std::string_view a, std::string_view b);

// The name of a directory record (at least 66 bytes: the name field and its length).
std::string cfb_entry_name(std::span<const std::uint8_t> entry);

}  // namespace vexil::cfb
