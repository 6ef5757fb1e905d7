#include "vexil/xlsx/xlsb/fields.h"

#include <fmt/format.h>

#include "base/shared_text.h"

namespace vexil::xlsx {

bool xlsb_utf16le_to_utf8(XlsbBytes units, std::string& out) {
  const std::size_t n = units.size() / 2;
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char32_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= n) return false;
      const char32_t lo = static_cast<char32_t>(units[2 * i + 2] | (units[2 * i + 3] << 8));
      if (lo < 0xDC00 || lo > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

std::expected<std::optional<std::string>, XlsxError> xlsb_read_wide_string(XlsbCursor& cursor,
                                                                           std::uint32_t max_units,
                                                                           bool nullable) {
  auto count = xlsb_read_u32(cursor);
  if (!count) return std::unexpected(std::move(count.error()));
  if (nullable && *count == 0xFFFFFFFFu) return std::optional<std::string>{};
  if (*count > max_units)
    return std::unexpected(xlsb_too_large("XLSB string length exceeds its limit"));
  auto body = xlsb_take_bytes(cursor, std::size_t{*count} * 2);
  if (!body) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  std::string text;
  if (!xlsb_utf16le_to_utf8(*body, text))
    return std::unexpected(xlsb_invalid("invalid UTF-16 string"));
  return std::optional<std::string>{std::move(text)};
}

std::expected<std::string, XlsxError> xlsb_read_wide_string_nonnull(XlsbCursor& cursor,
                                                                    std::uint32_t max_units) {
  auto s = xlsb_read_wide_string(cursor, max_units, false);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::move(**s);
}

std::expected<std::string, XlsxError> xlsb_read_rich_string(XlsbCursor& cursor) {
  auto flags = xlsb_read_u8(cursor);
  if (!flags) return std::unexpected(std::move(flags.error()));
  auto text = xlsb_read_wide_string_nonnull(cursor, kXlsbTextUnits);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*flags & 0x01) {
    auto runs = xlsb_read_u32(cursor);
    if (!runs) return std::unexpected(std::move(runs.error()));
    if (*runs >= 32768) return std::unexpected(xlsb_invalid("too many rich-text runs"));
    if (!xlsb_take_bytes(cursor, std::size_t{*runs} * 4))
      return std::unexpected(xlsb_invalid(kXlsbTruncated));
  }
  if (*flags & 0x02) {
    auto phonetic = xlsb_read_wide_string_nonnull(cursor, kXlsbTextUnits);
    if (!phonetic) return std::unexpected(std::move(phonetic.error()));
    auto runs = xlsb_read_u32(cursor);
    if (!runs) return std::unexpected(std::move(runs.error()));
    if (*runs >= 32768) return std::unexpected(xlsb_invalid("too many phonetic runs"));
    if (!xlsb_take_bytes(cursor, std::size_t{*runs} * 10))
      return std::unexpected(xlsb_invalid(kXlsbTruncated));
    cursor = cursor.subspan(cursor.size());
  }
  return std::move(*text);
}

XlsxRichText xlsb_plain_rich_text(std::string text) {
  XlsxRichText rich;
  rich.text = base::SharedText(text);
  return rich;
}

std::expected<std::uint8_t, XlsxError> xlsb_error_code_kind(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return std::uint8_t{0};
    case 0x07:
      return std::uint8_t{1};
    case 0x0F:
      return std::uint8_t{2};
    case 0x17:
      return std::uint8_t{3};
    case 0x1D:
      return std::uint8_t{4};
    case 0x24:
      return std::uint8_t{5};
    case 0x2A:
      return std::uint8_t{6};
    case 0x2B:
      return std::uint8_t{7};
    default:
      return std::unexpected(xlsb_invalid("unknown cell error code"));
  }
}

std::expected<void, XlsxError> xlsb_count_cell(XlsbReadTally& tally, const ReadLimits& limits) {
  if (tally.cells != UINT64_MAX) ++tally.cells;
  if (tally.cells > limits.xlsb_max_cells)
    return std::unexpected(
        xlsb_too_large(fmt::format("XLSB exceeds {} imported cells", limits.xlsb_max_cells)));
  return {};
}

std::expected<void, XlsxError> xlsb_count_text(XlsbReadTally& tally, std::uint64_t n,
                                               const ReadLimits& limits) {
  std::uint64_t sum = 0;
  tally.text_bytes = __builtin_add_overflow(tally.text_bytes, n, &sum) ? UINT64_MAX : sum;
  if (tally.text_bytes > limits.xlsb_max_text_bytes)
    return std::unexpected(xlsb_too_large(
        fmt::format("XLSB decoded text exceeds {} MiB", limits.xlsb_max_text_bytes / 1048576)));
  return {};
}

}  // namespace vexil::xlsx
