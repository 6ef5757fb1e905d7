#pragma once
// Opening a workbook package: the OPC layer under the import's limits, the workbook part found
// through the officeDocument relationship, and the binary-workbook decision. The package reader
// is the context every later part reader of the import receives.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/xlsb/external_book.h"
#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// Workbook-wide counters of a binary workbook read, saturating.
struct XlsbReadTally {
  std::uint64_t cells = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t records = 0;
  std::uint64_t formula_text_bytes = 0;
};

// One package being imported; the caller owns it until its model is built. The package borrows
// the bytes given to xlsx_open_package.
struct XlsxPackageReader {
  ReaderNotices warnings;
  std::string workbook_part;
  ReadLimits limits{};
  opc::OpcPackage package;
  std::optional<opc::ContentTypes> content_types;  // present exactly for a binary workbook
  XlsbReadTally tally;
  std::optional<opc::Relationships> workbook_rels;         // cache of xlsx_workbook_rels
  std::optional<std::uint64_t> shared_string_count;        // binary workbooks only
  std::optional<XlsbExternalLinkMap> xlsb_external_links;  // binary: link parts tried
  std::optional<XlsbFormulaContext> xlsb_formula_context;  // binary: what formulas resolve against
};

std::expected<XlsxPackageReader, XlsxError> xlsx_open_package(std::span<const std::uint8_t> bytes,
                                                              const ReadLimits& limits);
// Whether the bytes open as a binary-workbook package under the default limits.
bool is_xlsb_package(std::span<const std::uint8_t> bytes);

// Passes when the declared type equals `expected` (a macro-enabled binary workbook passes the
// workbook check too); otherwise Invalid "XLSB: wrong or missing content type for {}".
std::expected<void, XlsxError> xlsx_check_content_type(const opc::ContentTypes& content_types,
                                                       std::string_view part,
                                                       std::string_view expected);

// A table part's bytes; missing is Invalid "missing part {}".
std::expected<std::vector<std::uint8_t>, XlsxError> xlsx_read_table_part_bytes(
    XlsxPackageReader& reader, std::string_view part);

// An optional related part: none with a warning when missing or damaged; TooLarge is an error.
std::expected<std::optional<xml::XmlElement>, XlsxError> xlsx_read_part_xml_or_warn(
    XlsxPackageReader& reader, std::string_view part);

// The workbook part's relationships, read once and cached.
std::expected<opc::Relationships, XlsxError> xlsx_workbook_rels(XlsxPackageReader& reader);

}  // namespace vexil::xlsx
