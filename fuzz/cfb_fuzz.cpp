// Opens arbitrary bytes as a compound file, looks up and reads every entry, and runs the
// stream-name probe over the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil/cfb/read.h"
#include "vexil/cfb/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::cfb;
  const std::span<const std::uint8_t> bytes(data, size);
  const CfbLimits limits{1 << 20, 4096};
  (void)cfb_probe_stream_name(bytes, "EncryptionInfo", limits);
  auto file = cfb_open(bytes, limits);
  if (!file) {
    (void)format_cfb_error(file.error());
    return 0;
  }
  for (CfbEntryIndex i = 0; i < file->entries.size(); ++i) {
    const CfbEntry& e = file->entries[i];
    if (e.parent) (void)cfb_find_entry(*file, *e.parent, e.name);
    auto stream = cfb_read_stream(*file, i, 1 << 20);
    if (!stream) (void)format_cfb_error(stream.error());
  }
  return 0;
}
