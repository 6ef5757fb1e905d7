// Parses arbitrary bytes as a package part, whole and with "row" elements streamed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tabulorix/xlsx/read/part_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix::xlsx;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)xlsx_parse_xml(bytes);
  static constexpr std::string_view kWatched[] = {"row", "si"};
  std::size_t handed = 0;
  (void)xlsx_parse_xml(bytes, kWatched, [&](XlsxElement&&) -> std::expected<void, XlsxError> {
    if (++handed > 1000) return std::unexpected(XlsxError{XlsxError::Kind::TooLarge, "stop"});
    return {};
  });
  return 0;
}
