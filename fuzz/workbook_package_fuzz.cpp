// Probes arbitrary bytes and reads them as a workbook package into the model.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix::xlsx;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)probe_file_kind(bytes);
  auto read = read_workbook_package(bytes);
  if (!read) (void)format_open_error(read.error());
  return 0;
}
