// opc-ls FILE: the parts of a package with their content types, and where the package's own
// relationships lead.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dev_command.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"

namespace tabulorix::dev {
namespace {

int opc_ls(std::span<const std::string_view> args) {
  using namespace vexil::opc;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tabulorix-dev opc-ls FILE\n");
    return 2;
  }
  const std::string path(args[0]);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "opc-ls: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  auto package = opc_open_package(bytes, kDefaultPackageLimits);
  if (!package) {
    std::fprintf(stderr, "opc-ls: %s\n", format_opc_error(package.error()).c_str());
    return 1;
  }
  ContentTypes types;
  auto types_part = opc_read_part(*package, "[Content_Types].xml", package->limits.max_part_bytes);
  if (!types_part) {
    std::fprintf(stderr, "opc-ls: %s\n", format_opc_error(types_part.error()).c_str());
    return 1;
  }
  if (types_part->has_value()) types = opc_parse_content_types(**types_part);

  std::printf("parts:\n");
  for (const std::string& name : archive_entry_names(package->archive)) {
    const auto size = archive_entry_size(package->archive, name);
    const auto type = opc_content_type_of(types, name);
    std::printf("  %s\t%llu\t%s\n", name.c_str(), static_cast<unsigned long long>(size.value_or(0)),
                type ? type->c_str() : "-");
  }
  auto rels = opc_read_part_rels(*package, "");
  if (!rels) {
    std::fprintf(stderr, "opc-ls: %s\n", format_opc_error(rels.error()).c_str());
    return 1;
  }
  std::printf("_rels/.rels:\n");
  for (const Relationship& r : rels->items)
    std::printf("  %s\t%.*s\t%s%s\n", r.id.c_str(), int(opc_rel_type_last_segment(r).size()),
                opc_rel_type_last_segment(r).data(), r.resolved_target.c_str(),
                r.external ? "\t(external)" : "");
  return 0;
}

}  // namespace

TBX_DEV_COMMAND("opc-ls", "FILE  list a package's parts, content types and root relationships",
                opc_ls);

}  // namespace tabulorix::dev
