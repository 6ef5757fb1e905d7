#include "vexil/xlsx/package.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "vexil/xlsx/namespaces.h"

namespace vexil::xlsx {
namespace {

// [Content_Types].xml of a binary candidate is small; a larger one is not worth reading.
constexpr std::uint64_t kMaxContentTypesBytes = 1'048'576;

bool ends_with_bin(std::string_view name) noexcept {
  return name.size() >= 4 && base::ascii_eq_ignore_case(name.substr(name.size() - 4), ".bin");
}

}  // namespace

std::expected<XlsxPackageReader, XlsxError> xlsx_open_package(std::span<const std::uint8_t> bytes,
                                                              const ReadLimits& limits) {
  auto package = opc::opc_open_package(bytes, limits.package);
  if (!package) return std::unexpected(xlsx_part_error_from_opc(std::move(package.error())));
  auto rels = opc::opc_read_part_rels(*package, "");
  if (!rels) return std::unexpected(xlsx_part_error_from_opc(std::move(rels.error())));

  std::vector<const opc::Relationship*> office;
  for (const auto& r : rels->items)
    if (opc::opc_rel_type_eq(r.rel_type, "officeDocument")) office.push_back(&r);

  XlsxPackageReader reader;
  reader.workbook_part = "xl/workbook.xml";
  if (!office.empty() && !office.front()->external) {
    const std::string& target = office.front()->resolved_target;
    if (ends_with_bin(target)) {
      auto types_part = opc::opc_read_part(*package, "[Content_Types].xml", kMaxContentTypesBytes);
      if (!types_part)
        return std::unexpected(xlsx_part_error_from_opc(std::move(types_part.error())));
      opc::ContentTypes types;
      if (types_part->has_value()) types = opc::opc_parse_content_types(**types_part);
      if (office.size() > 1)
        return std::unexpected(xlsx_invalid("XLSB: expected one workbook relationship"));
      if (auto ok = xlsx_check_content_type(types, target, "application/vnd.ms-excel.main"); !ok)
        return std::unexpected(std::move(ok.error()));
      reader.content_types = std::move(types);
    }
    reader.workbook_part = target;
  }
  reader.limits = limits;
  reader.package = std::move(*package);
  return reader;
}

bool is_xlsb_package(std::span<const std::uint8_t> bytes) {
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  return reader && reader->content_types.has_value();
}

std::expected<void, XlsxError> xlsx_check_content_type(const opc::ContentTypes& content_types,
                                                       std::string_view part,
                                                       std::string_view expected) {
  const auto declared = opc::opc_content_type_of(content_types, part);
  if (declared && (*declared == expected ||
                   (expected == "application/vnd.ms-excel.main" &&
                    *declared == "application/vnd.ms-excel.sheet.binary.macroEnabled.main")))
    return {};
  return std::unexpected(
      xlsx_invalid(fmt::format("XLSB: wrong or missing content type for {}", part)));
}

std::expected<std::vector<std::uint8_t>, XlsxError> xlsx_read_table_part_bytes(
    XlsxPackageReader& reader, std::string_view part) {
  if (reader.content_types) {
    if (auto ok =
            xlsx_check_content_type(*reader.content_types, part, "application/vnd.ms-excel.table");
        !ok)
      return std::unexpected(std::move(ok.error()));
  }
  auto bytes = opc::opc_read_part(reader.package, part, reader.package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_part_error_from_opc(std::move(bytes.error())));
  if (!bytes->has_value())
    return std::unexpected(xlsx_invalid(fmt::format("missing part {}", part)));
  return std::move(**bytes);
}

std::expected<std::optional<xml::XmlElement>, XlsxError> xlsx_read_part_xml_or_warn(
    XlsxPackageReader& reader, std::string_view part) {
  auto root = opc::opc_read_part_xml(reader.package, part, xlsx_part_xml_options(reader.limits));
  if (!root) {
    XlsxError error = xlsx_part_error_from_opc(std::move(root.error()));
    if (error.kind == XlsxError::Kind::TooLarge) return std::unexpected(std::move(error));
    reader.warnings.push_warning(fmt::format("skipped {}: {}", part, format_xlsx_error(error)));
    return std::optional<xml::XmlElement>{};
  }
  if (!root->has_value()) {
    reader.warnings.push_warning(fmt::format("missing part {}", part));
    return std::optional<xml::XmlElement>{};
  }
  return std::move(*root);
}

std::expected<opc::Relationships, XlsxError> xlsx_workbook_rels(XlsxPackageReader& reader) {
  if (reader.workbook_rels) return *reader.workbook_rels;
  auto rels = opc::opc_read_part_rels(reader.package, reader.workbook_part);
  if (!rels) return std::unexpected(xlsx_part_error_from_opc(std::move(rels.error())));
  reader.workbook_rels = std::move(*rels);
  return *reader.workbook_rels;
}

}  // namespace vexil::xlsx
