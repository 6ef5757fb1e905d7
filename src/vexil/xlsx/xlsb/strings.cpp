#include "vexil/xlsx/xlsb/strings.h"

#include "vexil/xlsx/xlsb/fields.h"

namespace vexil::xlsx {

std::expected<std::vector<XlsxRichText>, XlsxError> xlsb_read_shared_strings(
    XlsbBytes bytes, const ReadLimits& limits, XlsbReadTally& tally, ReaderNotices& warnings) {
  constexpr std::uint16_t kItem = 19, kBegin = 159, kEnd = 160;
  XlsbRecordStream stream(bytes, limits, tally);
  auto first = xlsb_next_record(stream, warnings);
  if (!first) return std::unexpected(std::move(first.error()));
  if (!first->has_value() || (*first)->id != kBegin)
    return std::unexpected(xlsb_invalid("missing shared-string begin record"));
  XlsbCursor c = (*first)->payload;
  auto total = xlsb_read_u32(c);
  if (!total) return std::unexpected(std::move(total.error()));
  auto unique = xlsb_read_u32(c);
  if (!unique) return std::unexpected(std::move(unique.error()));
  if (auto ok = xlsb_expect_consumed(c); !ok) return std::unexpected(std::move(ok.error()));
  if (*total < *unique || *unique > limits.xlsb_max_cells)
    return std::unexpected(xlsb_too_large("invalid or oversized shared-string count"));

  std::vector<XlsxRichText> items;
  for (;;) {
    auto next = xlsb_next_record(stream, warnings);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!next->has_value())
      return std::unexpected(xlsb_invalid("missing shared-string end record"));
    const XlsbRecord& r = **next;
    if (r.id == kItem) {
      if (items.size() == *unique)
        return std::unexpected(xlsb_invalid("too many shared-string items"));
      XlsbCursor item = r.payload;
      auto text = xlsb_read_rich_string(item);
      if (!text) return std::unexpected(std::move(text.error()));
      if (auto ok = xlsb_expect_consumed(item); !ok) return std::unexpected(std::move(ok.error()));
      if (auto ok = xlsb_count_text(tally, text->size(), limits); !ok)
        return std::unexpected(std::move(ok.error()));
      items.push_back(xlsb_plain_rich_text(std::move(*text)));
    } else if (r.id == kEnd) {
      if (auto ok = xlsb_expect_part_end(stream, r.payload, warnings); !ok)
        return std::unexpected(std::move(ok.error()));
      if (items.size() != *unique)
        return std::unexpected(xlsb_invalid("shared-string count does not match records"));
      return items;
    } else {
      return std::unexpected(xlsb_invalid("unexpected shared-string record"));
    }
  }
}

}  // namespace vexil::xlsx
