#include "vexil/xlsx/xlsb/stream.h"

#include <fmt/format.h>

#include "vexil/xlsx/xlsb/fields.h"

namespace vexil::xlsx {
namespace {

constexpr std::uint16_t kFrtBegin = 35;
constexpr std::uint16_t kFrtEnd = 36;
constexpr std::uint16_t kAcBegin = 37;
constexpr std::uint16_t kAcEnd = 38;

std::expected<void, XlsxError> check_block_begin(const XlsbRecord& record) {
  XlsbCursor cursor = record.payload;
  if (record.id == kFrtBegin) {
    if (!xlsb_take_bytes(cursor, 4)) return std::unexpected(xlsb_invalid(kXlsbTruncated));
  } else {
    auto count = xlsb_read_u16(cursor);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count == 0) return std::unexpected(xlsb_invalid("empty alternate-content version list"));
    if (!xlsb_take_bytes(cursor, std::size_t{*count} * 4))
      return std::unexpected(xlsb_invalid(kXlsbTruncated));
  }
  if (!cursor.empty()) return std::unexpected(xlsb_invalid(kXlsbTrailingBytes));
  return {};
}

}  // namespace

XlsxError xlsb_invalid(std::string_view message) {
  std::string text = "XLSB: ";
  text += message;
  return XlsxError{XlsxError::Kind::Invalid, std::move(text)};
}

XlsxError xlsb_too_large(std::string text) {
  return XlsxError{XlsxError::Kind::TooLarge, std::move(text)};
}

std::expected<std::optional<XlsbRecord>, XlsxError> xlsb_next_record(XlsbRecordStream& stream,
                                                                     ReaderNotices& warnings) {
  for (;;) {
    if (stream.remaining.empty()) {
      if (!stream.open_blocks.empty())
        return std::unexpected(xlsb_invalid("unterminated extension block"));
      return std::optional<XlsbRecord>{};
    }
    XlsbReadTally& tally = *stream.tally;
    if (tally.records != UINT64_MAX) ++tally.records;
    if (tally.records > stream.limits->xlsb_max_records)
      return std::unexpected(
          xlsb_too_large(fmt::format("XLSB workbook contains too many records (more than {})",
                                     stream.limits->xlsb_max_records)));

    const std::uint8_t* p = stream.remaining.data();
    const std::size_t n = stream.remaining.size();
    std::size_t at = 0;
    std::uint16_t id = p[at++];
    if (id & 0x80) {
      if (at >= n) return std::unexpected(xlsb_invalid(kXlsbTruncated));
      const std::uint8_t b2 = p[at++];
      if ((b2 & 0x7F) == 0) return std::unexpected(xlsb_invalid("invalid two-byte record type"));
      id = static_cast<std::uint16_t>((id & 0x7F) | ((b2 & 0x7F) << 7));
    }
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= n) return std::unexpected(xlsb_invalid(kXlsbTruncated));
      const std::uint8_t b = p[at++];
      size |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    if (n - at < size) return std::unexpected(xlsb_invalid(kXlsbTruncated));
    const XlsbRecord record{id, stream.remaining.subspan(at, size)};
    stream.remaining = stream.remaining.subspan(at + size);

    if (id == kFrtBegin || id == kAcBegin) {
      if (auto ok = check_block_begin(record); !ok) return std::unexpected(std::move(ok.error()));
      if (stream.open_blocks.size() >= kXlsbMaxOpenBlocks)
        return std::unexpected(xlsb_invalid("extension blocks nested too deeply"));
      stream.open_blocks.push_back(id == kFrtBegin ? kFrtEnd : kAcEnd);
      ++stream.skipped_blocks;
      warnings.push_warning_str(
          "unsupported XLSB future-record and alternate-content blocks were skipped");
      continue;
    }
    if (id == kFrtEnd || id == kAcEnd) {
      if (stream.open_blocks.empty() || !record.payload.empty() || stream.open_blocks.back() != id)
        return std::unexpected(xlsb_invalid("mismatched extension block end"));
      stream.open_blocks.pop_back();
      continue;
    }
    if (!stream.open_blocks.empty()) continue;
    return std::optional<XlsbRecord>{record};
  }
}

std::expected<void, XlsxError> xlsb_expect_part_end(XlsbRecordStream& stream, XlsbBytes end_payload,
                                                    ReaderNotices& warnings) {
  if (!end_payload.empty()) return std::unexpected(xlsb_invalid("records after part end"));
  auto next = xlsb_next_record(stream, warnings);
  if (!next) return std::unexpected(std::move(next.error()));
  if (next->has_value()) return std::unexpected(xlsb_invalid("records after part end"));
  return {};
}

}  // namespace vexil::xlsx
