#include "tabulorix/xlsx/read/package.h"

#include <fmt/format.h>

#include "vexil/opc/rels.h"

namespace tabulorix::xlsx {
namespace {

using Kind = XlsxReadError::Kind;

}  // namespace

std::string format_open_error(const XlsxReadError& error) {
  return vexil::xlsx::format_xlsx_error(error);
}

XlsxReadError xlsx_error_from_opc(vexil::opc::OpcError error) {
  using K = vexil::opc::OpcError::Kind;
  switch (error.kind) {
    case K::Zip:
    case K::Write:
      return XlsxReadError{Kind::Zip, std::move(error.text)};
    case K::TooManyEntries:
      return XlsxReadError{Kind::TooLarge, fmt::format("{} zip entries", error.count)};
    case K::TooManyEndRecords:
      return XlsxReadError{Kind::TooLarge, vexil::opc::format_opc_error(error)};
    case K::PartTooLarge:
      return XlsxReadError{
          Kind::TooLarge, fmt::format("{} expands to more than {} bytes", error.part, error.limit)};
    case K::PackageTooLarge:
      return XlsxReadError{Kind::TooLarge, "package expands to more than 1 GB"};
    case K::Xml:
      return XlsxReadError{
          Kind::Xml, fmt::format("{}: {}", error.part, vexil::xml::format_xml_error(error.xml))};
  }
  return XlsxReadError{Kind::Zip, std::move(error.text)};
}

std::expected<ReaderPackage, XlsxReadError> open_reader_package(
    std::span<const std::uint8_t> bytes) {
  // The package layer's own open reports entry counts in its words; map them first.
  if (auto opc = vexil::opc::opc_open_package(bytes, default_package_limits); !opc)
    return std::unexpected(xlsx_error_from_opc(std::move(opc.error())));
  auto package = vexil::xlsx::xlsx_open_package(bytes, kDefaultReadLimits);
  if (!package) return std::unexpected(std::move(package.error()));
  return ReaderPackage{std::move(*package)};
}

std::expected<std::optional<std::vector<std::uint8_t>>, XlsxReadError> xlsx_read_part(
    ReaderPackage& package, std::string_view name) {
  auto bytes =
      vexil::opc::opc_read_part(package.opc(), name, package.limits().package.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_error_from_opc(std::move(bytes.error())));
  return std::move(*bytes);
}

std::expected<RelList, XlsxReadError> xlsx_read_part_rels(ReaderPackage& package,
                                                          std::string_view name) {
  auto rels = vexil::opc::opc_read_part_rels(package.opc(), name);
  if (!rels) return std::unexpected(xlsx_error_from_opc(std::move(rels.error())));
  RelList out;
  out.reserve(rels->items.size());
  for (auto& r : rels->items) {
    const std::size_t slash = r.rel_type.rfind('/');
    out.push_back(XlsxRelationship{
        .id = std::move(r.id),
        .type = slash == std::string::npos ? std::move(r.rel_type) : r.rel_type.substr(slash + 1),
        .target = std::move(r.resolved_target),
        .external = r.external,
    });
  }
  return out;
}

std::expected<std::optional<XlsxElement>, XlsxReadError> xlsx_read_part_xml(ReaderPackage& package,
                                                                            std::string_view name) {
  auto bytes = xlsx_read_part(package, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->has_value()) return std::optional<XlsxElement>{};
  auto tree = xlsx_parse_xml(std::span<const std::uint8_t>(**bytes));
  if (!tree) {
    XlsxReadError error = std::move(tree.error());
    if (error.kind == Kind::Xml) error.text = fmt::format("{}: {}", name, error.text);
    return std::unexpected(std::move(error));
  }
  return std::optional<XlsxElement>(std::move(*tree));
}

const XlsxRelationship* find_relationship(const RelList& relationships, std::string_view kind) {
  for (const auto& r : relationships)
    if (r.type == kind) return &r;
  return nullptr;
}

const std::vector<std::uint32_t>& default_indexed_palette() {
  static const std::vector<std::uint32_t> palette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
  };
  return palette;
}

XlsxReader new_xlsx_reader(ReaderPackage package) {
  XlsxReader context;
  context.package = std::move(package);
  for (const auto& [normalised, entry] : context.package.opc().index)
    context.part_names.insert(normalised);
  context.styles = model::default_style_table();
  context.palette = default_indexed_palette();
  return context;
}

std::expected<std::optional<XlsxElement>, XlsxReadError> xlsx_read_optional_part_xml(
    XlsxReader& context, std::string_view name) {
  auto tree = xlsx_read_part_xml(context.package, name);
  if (!tree) {
    if (tree.error().kind == Kind::TooLarge) return std::unexpected(std::move(tree.error()));
    context.notices.push_warning(
        fmt::format("skipped {}: {}", name, format_open_error(tree.error())));
    return std::optional<XlsxElement>{};
  }
  if (!tree->has_value()) context.notices.push_warning(fmt::format("missing part {}", name));
  return std::move(*tree);
}

}  // namespace tabulorix::xlsx
