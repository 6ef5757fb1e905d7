#pragma once
// Binary external-link parts: the kind of link, the other workbook's sheets, its defined names
// with their formulas and scopes, and its cached cell values. The workbook reader places them in
// the formula context; the import keeps each book's content (xlsx_read_external_links).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/external_book.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

struct XlsbExternalLink {
  std::optional<XlsxExternalBookData> book;  // a link to another workbook only
  std::vector<std::string> sheet_names;
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> external_names;  // scope, text
  bool dde_or_ole = false;
};

std::expected<XlsbExternalLink, XlsxError> xlsb_read_external_link(XlsbBytes bytes,
                                                                   const opc::Relationships& rels,
                                                                   const ReadLimits& limits,
                                                                   XlsbReadTally& tally,
                                                                   ReaderNotices& notices);
// "='Sheet'!$A$1" from the tokens of an external name; none without tokens.
std::expected<std::optional<std::string>, XlsxError> xlsb_external_name_formula(
    XlsbBytes tokens, const std::vector<std::string>& sheet_names);
std::string xlsb_external_ref_text(std::uint32_t row, std::uint16_t column_word);
std::string xlsb_quote_sheet_text(std::string_view text);

struct XlsxExternalLinkSlot {
  std::string part;  // empty when the relationship is missing
  XlsxExternalLinkState state;
};

// One slot per external reference of the workbook, in order; each link part is read at most once
// per import (the outcomes are kept in the reader).
std::expected<std::vector<XlsxExternalLinkSlot>, XlsxError> xlsx_read_external_links(
    XlsxPackageReader& reader, const XlsxWorkbook& workbook);

// Reads the workbook's external-link parts and places them in the formula context's books.
std::expected<void, XlsxError> xlsb_place_external_links(XlsxPackageReader& reader,
                                                         const XlsxWorkbook& workbook,
                                                         XlsbFormulaContext& context);

}  // namespace vexil::xlsx
