#pragma once
// Binary workbook packages (.xlsb) into the model: sheet names and visibility, cell values and
// formulas, merged ranges, defined names, the date system and the links to other workbooks (kept
// as externalLink parts for the package writer). Formatting and every other feature stay behind;
// the first notice says so. A sheet that fails to read fails the whole import.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tabulorix/model/passthrough.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/external_book.h"

namespace tabulorix::xlsx {

inline constexpr std::string_view kXlsbImportNotice =
    "XLSB import: formatting, charts, images, macros and other features are not imported; dates, "
    "currency and percentages may display as numbers. Save a new .xlsx file; XLSB saving is not "
    "supported.";
inline constexpr std::string_view kDataTableNotice =
    "what-if data tables are not supported; kept their values";

// The registry decides which plain formulas were stored with the older (intersecting) semantics.
std::expected<WorkbookRead, XlsxReadError> import_xlsb(std::span<const std::uint8_t> bytes,
                                                       const ArrayFunctionRegistry& registry = {});

// "XLSB: {detail}" of kind Invalid.
XlsxReadError xlsb_error(std::string_view detail);
std::string_view xlsb_default_workbook_part();

// The model formula of a binary cell's formula record; none for an empty text or a data table
// (which adds its notice).
std::optional<model::CellFormula> xlsb_cell_formula(const vexil::xlsx::XlsxFormula& formula,
                                                    std::uint32_t row, std::uint32_t col,
                                                    vexil::xlsx::ReaderNotices& notices);

// Receives the binary reader's rows and stores their cells in one sheet's cell store.
struct ImportRowReceiver {
  const std::vector<base::SharedText>* shared_strings = nullptr;
  vexil::xlsx::ReaderNotices* notices = nullptr;
  model::CellStore* cells = nullptr;
};
void store_import_row(ImportRowReceiver& receiver, vexil::xlsx::XlsxRow&& row);

// Model sheet index per binary sheet, none for a skipped one.
using XlsbSheetMap = std::vector<std::optional<std::size_t>>;
void import_xlsb_defined_names(const std::vector<vexil::xlsx::XlsxDefinedName>& names,
                               const XlsbSheetMap& sheet_map, model::Workbook& workbook);

// One external link as the import sees it: a book link with its content, or another kind.
struct XlsbLinkInput {
  bool is_book = false;
  vexil::xlsx::XlsxExternalBookData book;  // target empty when it could not be resolved
};
// New number per link position (index 0 never holds one).
using ExternalLinkMap = std::vector<std::optional<std::uint64_t>>;
struct SynthesizedLinks {
  std::optional<model::PassthroughContent> kept;
  std::optional<ExternalLinkMap> map;  // only when a link was dropped
};
SynthesizedLinks synthesize_external_link_parts(const std::vector<XlsbLinkInput>& links,
                                                vexil::xlsx::ReaderNotices& notices);
// The externalLink part's XML text.
std::string external_link_part_xml(const vexil::xlsx::XlsxExternalBookData& book);

struct RefsUnchanged {};
struct RefsUnresolved {};
using RenumberResult = std::variant<RefsUnchanged, std::string, RefsUnresolved>;
RenumberResult renumber_external_refs(std::string_view text, const ExternalLinkMap& map);
void renumber_workbook_external_refs(model::Workbook& workbook, const ExternalLinkMap& map,
                                     vexil::xlsx::ReaderNotices& notices);

}  // namespace tabulorix::xlsx
