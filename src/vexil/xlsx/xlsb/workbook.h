#pragma once
// The binary workbook part: the sheet list (strict), the 1904 flag, the external-link ids, and the
// context binary formulas are resolved against (lenient: the first bad context record drops it,
// and formulas then keep their saved results). Defined names are decoded later, once the tables
// and external links are known.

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
#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

inline constexpr std::size_t kXlsbMaxSheets = 1024;
inline constexpr std::size_t kXlsbMaxSupportingLinks = 65'536;
inline constexpr std::size_t kXlsbMaxSheetLinks = 65'535;
inline constexpr std::size_t kXlsbMaxNames = 65'536;
inline constexpr std::size_t kXlsbMaxExternalReferences = 65'536;

struct XlsbNameRecord {
  std::vector<std::uint8_t> tokens;
  std::vector<std::uint8_t> extra;
  std::optional<std::string> comment;
  std::optional<std::string> description;
  std::optional<std::string> help;
  std::uint32_t name_index = 0;  // position in the context's names
  std::uint32_t flags = 0;
  std::uint8_t shortcut_key = 0;
};

struct XlsbWorkbookRead {
  XlsxWorkbook workbook;
  std::optional<XlsbFormulaContext> formula_context;
  std::vector<XlsbNameRecord> name_records;
  // Per sheet record: its position in workbook.sheets; none for a skipped module sheet.
  std::vector<std::optional<std::uint32_t>> sheet_positions;
};

std::expected<XlsbWorkbookRead, XlsxError> xlsb_read_workbook(XlsbBytes bytes,
                                                              const opc::Relationships& rels,
                                                              const ReadLimits& limits,
                                                              XlsbReadTally& tally,
                                                              ReaderNotices& warnings);

// Decodes the name records into workbook.defined_names; never fails (names that cannot be
// rendered faithfully are left out with a warning, and so are the names that use them).
void xlsb_read_workbook_names(XlsxWorkbook& workbook, std::vector<XlsbNameRecord> name_records,
                              const std::vector<std::optional<std::uint32_t>>& sheet_positions,
                              XlsbFormulaContext* context, const ReadLimits& limits,
                              XlsbReadTally& tally, ReaderNotices& warnings);

}  // namespace vexil::xlsx
