// Reads arbitrary bytes as an "EncryptionInfo" stream. The first byte picks the version head so
// the agile XML and the standard header are both reached often.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexil/decrypt/info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::decrypt;
  if (size == 0) return 0;
  std::vector<std::uint8_t> info;
  switch (data[0] % 3) {
    case 0:
      info = {4, 0, 4, 0, 0x40, 0, 0, 0};
      break;
    case 1:
      info = {4, 0, 2, 0};
      break;
    default:
      break;
  }
  info.insert(info.end(), data + 1, data + size);
  auto result = read_encryption_info(info);
  if (!result) (void)format_decrypt_error(result.error());
  return 0;
}
