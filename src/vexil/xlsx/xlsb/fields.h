#pragma once
// Readers of the fixed field types of binary record payloads. Each reads from the front of a
// cursor (a view of one payload) and shortens it by exactly what it read; running past the end
// is "truncated record or string". The two workbook-wide budgets live here too.

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

using XlsbCursor = std::span<const std::uint8_t>;

inline constexpr std::string_view kXlsbTruncated = "truncated record or string";
inline constexpr std::string_view kXlsbTrailingBytes = "unexpected bytes after record payload";

// String limits of the record layouts, in UTF-16 code units.
inline constexpr std::uint32_t kXlsbShortStringUnits = 31;
inline constexpr std::uint32_t kXlsbNameUnits = 255;
inline constexpr std::uint32_t kXlsbLongNameUnits = 8189;
inline constexpr std::uint32_t kXlsbTextUnits = 32767;

inline std::expected<std::uint8_t, XlsxError> xlsb_read_u8(XlsbCursor& cursor) {
  if (cursor.empty()) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  const std::uint8_t v = cursor[0];
  cursor = cursor.subspan(1);
  return v;
}

inline std::expected<std::uint16_t, XlsxError> xlsb_read_u16(XlsbCursor& cursor) {
  if (cursor.size() < 2) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  const std::uint16_t v = static_cast<std::uint16_t>(cursor[0] | (cursor[1] << 8));
  cursor = cursor.subspan(2);
  return v;
}

inline std::expected<std::uint32_t, XlsxError> xlsb_read_u32(XlsbCursor& cursor) {
  if (cursor.size() < 4) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  const std::uint32_t v =
      static_cast<std::uint32_t>(cursor[0]) | (static_cast<std::uint32_t>(cursor[1]) << 8) |
      (static_cast<std::uint32_t>(cursor[2]) << 16) | (static_cast<std::uint32_t>(cursor[3]) << 24);
  cursor = cursor.subspan(4);
  return v;
}

inline std::expected<std::int32_t, XlsxError> xlsb_read_i32(XlsbCursor& cursor) {
  auto v = xlsb_read_u32(cursor);
  if (!v) return std::unexpected(std::move(v.error()));
  return std::bit_cast<std::int32_t>(*v);
}

// Finite only: "nonfinite numeric value" for an infinity or a NaN.
inline std::expected<double, XlsxError> xlsb_read_f64(XlsbCursor& cursor) {
  if (cursor.size() < 8) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | cursor[static_cast<std::size_t>(i)];
  if ((bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL)
    return std::unexpected(xlsb_invalid("nonfinite numeric value"));
  cursor = cursor.subspan(8);
  return std::bit_cast<double>(bits);
}

// The next n bytes, or none when fewer remain (the cursor is then unchanged).
inline std::optional<XlsbBytes> xlsb_take_bytes(XlsbCursor& cursor, std::size_t n) {
  if (cursor.size() < n) return std::nullopt;
  const XlsbBytes out = cursor.first(n);
  cursor = cursor.subspan(n);
  return out;
}

// "unexpected bytes after record payload" unless the cursor is empty.
inline std::expected<void, XlsxError> xlsb_expect_consumed(const XlsbCursor& cursor) {
  if (!cursor.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
  return {};
}

// Strict UTF-16LE to UTF-8: an unpaired surrogate is false.
bool xlsb_utf16le_to_utf8(XlsbBytes units, std::string& out);

// A length-prefixed UTF-16 string; absent only when nullable and the count is 0xFFFFFFFF. A count
// above max_units is TooLarge "XLSB string length exceeds its limit".
std::expected<std::optional<std::string>, XlsxError> xlsb_read_wide_string(XlsbCursor& cursor,
                                                                           std::uint32_t max_units,
                                                                           bool nullable);
std::expected<std::string, XlsxError> xlsb_read_wide_string_nonnull(XlsbCursor& cursor,
                                                                    std::uint32_t max_units);
// The plain text of a rich string: runs are skipped; with phonetic data the rest of the cursor is
// consumed.
std::expected<std::string, XlsxError> xlsb_read_rich_string(XlsbCursor& cursor);
XlsxRichText xlsb_plain_rich_text(std::string text);

// A cell error byte as a file error code (0 "#NULL!" ... 7 "#GETTING_DATA").
std::expected<std::uint8_t, XlsxError> xlsb_error_code_kind(std::uint8_t byte);

// Count first, then check: the tally keeps the counted value even on failure.
std::expected<void, XlsxError> xlsb_count_cell(XlsbReadTally& tally, const ReadLimits& limits);
std::expected<void, XlsxError> xlsb_count_text(XlsbReadTally& tally, std::uint64_t n,
                                               const ReadLimits& limits);

}  // namespace vexil::xlsx
