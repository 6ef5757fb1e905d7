// The whole legacy reader: the bytes as a compound file (probe, open, read) and, since most
// inputs are no compound file, the same bytes as a Workbook stream, with and without a password.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vexil/xls/globals.h"
#include "vexil/xls/stream.h"

namespace {

void read(std::span<const std::uint8_t> stream, std::optional<std::string_view> password) {
  vexil::xls::XlsReadLimits limits;
  limits.max_records = 200'000;
  limits.max_cells = 200'000;
  limits.max_text_bytes = 16u << 20;
  auto wb = vexil::xls::xls_read_workbook(stream, password, limits);
  if (!wb) (void)vexil::xls::format_xls_error(wb.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)vexil::xls::xls_has_workbook_stream(bytes);
  if (auto stream = vexil::xls::xls_open(bytes)) read(*stream, std::nullopt);
  read(bytes, std::nullopt);
  if (size > 0 && (data[0] & 1)) read(bytes, "pw");
  return 0;
}
