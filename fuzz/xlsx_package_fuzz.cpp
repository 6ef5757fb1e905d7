// Opens arbitrary bytes as a workbook package and reads its workbook part and shared strings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil/xlsx/package.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)is_xlsb_package(bytes);
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  if (!reader) {
    (void)format_xlsx_error(reader.error());
    return 0;
  }
  if (auto book = xlsx_open_workbook(*reader); !book) (void)format_xlsx_error(book.error());
  (void)xlsx_read_shared_strings(*reader);
  return 0;
}
