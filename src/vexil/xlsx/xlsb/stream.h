#pragma once
// The record stream of a binary workbook part: variable-length record headers, the workbook-wide
// record limit, and future-record and alternate-content blocks hidden from the part readers.
//
//   part   := record*
//   record := id (1-2 bytes, 7 bits each) size (1-4 bytes, 7 bits each) payload[size]
//
// Payloads are borrowed from the part's bytes; nothing is copied.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"

namespace vexil::xlsx {

using XlsbBytes = std::span<const std::uint8_t>;

struct XlsbRecord {
  std::uint16_t id = 0;  // 0 ... 16383
  XlsbBytes payload;     // borrowed from the part
};

inline constexpr std::size_t kXlsbMaxOpenBlocks = 64;  // hostile nesting must stay bounded

// The reading state of one part; lives as long as the part's bytes.
struct XlsbRecordStream {
  XlsbRecordStream(XlsbBytes part, const ReadLimits& read_limits, XlsbReadTally& read_tally)
      : remaining(part), limits(&read_limits), tally(&read_tally) {}
  std::vector<std::uint16_t> open_blocks;  // closing ids, innermost last
  XlsbBytes remaining;
  const ReadLimits* limits;
  XlsbReadTally* tally;
  std::uint64_t skipped_blocks = 0;
};

// Invalid "XLSB: {message}".
XlsxError xlsb_invalid(std::string_view message);
// TooLarge with the text as it is.
XlsxError xlsb_too_large(std::string text);

// The next visible record; none at the clean end of the part.
std::expected<std::optional<XlsbRecord>, XlsxError> xlsb_next_record(XlsbRecordStream& stream,
                                                                     ReaderNotices& warnings);
// Called on the part's end record: its payload must be empty and nothing may follow.
std::expected<void, XlsxError> xlsb_expect_part_end(XlsbRecordStream& stream, XlsbBytes end_payload,
                                                    ReaderNotices& warnings);

}  // namespace vexil::xlsx
