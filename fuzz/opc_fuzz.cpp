// Opens arbitrary bytes as a package and reads every part, its relationships and the content
// types, under small limits so a run stays fast.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/log.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    base::set_log_sink([](base::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  using namespace vexil::opc;
  const PackageLimits limits{.max_entries = 2000,
                             .max_part_bytes = 1 << 20,
                             .max_expanded_bytes = 8 << 20,
                             .reserved_limit = 0,
                             .reserved_flag = false};
  const std::span<const std::uint8_t> bytes(data, size);
  (void)opc_find_oversized_part(bytes, limits);
  auto package = opc_open_package(bytes, limits);
  if (!package) return 0;
  for (const auto& name : archive_entry_names(package->archive)) {
    auto part = opc_read_part(*package, name, limits.max_part_bytes);
    if (part && part->has_value()) {
      if (name.ends_with(".rels")) (void)opc_parse_rels(**part, name, *package);
      if (name == "[Content_Types].xml") {
        auto types = opc_parse_content_types(**part);
        (void)opc_content_type_of(types, name);
      }
    }
    package->expanded_bytes = 0;  // keep reading after a failure so every part is exercised
    (void)opc_read_part_xml(*package, name, opc_rels_xml_limits());
    (void)opc_read_part_rels(*package, name);
  }
  return 0;
}
