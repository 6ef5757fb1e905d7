#include "vexil/xlsx/shared_strings.h"

#include <fmt/format.h>

#include "vexil/opc/rels.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/xlsb/strings.h"

namespace vexil::xlsx {

SharedStringParse xlsx_parse_shared_strings(std::string_view text, const ReadLimits& limits) {
  SharedStringParse out;
  static const std::string kNames[] = {"si"};
  const std::function<void(xml::XmlElement &&)> handler = [&](xml::XmlElement&& si) {
    out.strings.push_back(xlsx_read_rich_text(si));
  };
  auto result = xml::parse_xml_tree_streaming(text, xlsx_part_xml_options(limits), kNames, handler);
  out.error = std::move(result.error);
  return out;
}

static std::expected<std::vector<XlsxRichText>, XlsxError> read_binary_shared_strings(
    XlsxPackageReader& reader, const opc::Relationships& rels) {
  std::vector<const opc::Relationship*> found;
  for (const auto& r : rels.items)
    if (opc::opc_rel_type_eq(r.rel_type, "sharedStrings")) found.push_back(&r);
  if (found.empty()) {
    reader.shared_string_count = 0;
    return std::vector<XlsxRichText>{};
  }
  if (found.size() > 1)
    return std::unexpected(xlsx_invalid("XLSB: multiple shared-string relationships"));
  if (found[0]->external)
    return std::unexpected(xlsx_invalid("XLSB: external shared-string relationship"));
  const std::string& part = found[0]->resolved_target;
  if (auto ok = xlsx_check_content_type(*reader.content_types, part,
                                        "application/vnd.ms-excel.sharedStrings");
      !ok)
    return std::unexpected(std::move(ok.error()));
  auto bytes = opc::opc_read_part(reader.package, part, reader.package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_part_error_from_opc(std::move(bytes.error())));
  if (!bytes->has_value())
    return std::unexpected(xlsx_invalid(fmt::format("missing part {}", part)));
  auto strings = xlsb_read_shared_strings(**bytes, reader.limits, reader.tally, reader.warnings);
  if (!strings) return std::unexpected(std::move(strings.error()));
  reader.shared_string_count = strings->size();
  return strings;
}

std::expected<std::vector<XlsxRichText>, XlsxError> xlsx_read_shared_strings(
    XlsxPackageReader& reader) {
  auto rels = xlsx_workbook_rels(reader);
  if (!rels) return std::unexpected(std::move(rels.error()));
  if (reader.content_types) return read_binary_shared_strings(reader, *rels);

  std::string part = "xl/sharedStrings.xml";
  bool from_relationship = false;
  for (const auto& r : rels->items) {
    if (!opc::opc_rel_type_eq(r.rel_type, "sharedStrings")) continue;
    if (!r.external) {
      part = r.resolved_target;
      from_relationship = true;
    }
    break;
  }
  auto bytes = opc::opc_read_part(reader.package, part, reader.package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_part_error_from_opc(std::move(bytes.error())));
  if (!bytes->has_value()) {
    if (from_relationship) reader.warnings.push_warning(fmt::format("missing part {}", part));
    return std::vector<XlsxRichText>{};
  }
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  SharedStringParse parsed = xlsx_parse_shared_strings(text, reader.limits);
  if (parsed.error)
    reader.warnings.push_warning(fmt::format("shared strings are damaged ({}); kept {} strings",
                                             xml::format_xml_error(*parsed.error),
                                             parsed.strings.size()));
  std::uint64_t dropped = 0;
  for (const auto& s : parsed.strings) dropped += s.dropped_phonetic_runs;
  if (dropped > 0)
    reader.warnings.push_warning(fmt::format(
        "shared strings: {} phonetic runs were dropped (bad sb/eb or no reading)", dropped));
  return std::move(parsed.strings);
}

}  // namespace vexil::xlsx
