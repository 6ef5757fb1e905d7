#pragma once
// What binary formulas are resolved against: the workbook's sheets, defined names, links to
// itself and other workbooks, and its tables. Built by the workbook reader before any formula is
// decoded; the decoder only reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"

namespace vexil::xlsx {

// Reason phrases are fixed texts of the program; a failed formula carries one.
using XlsbReason = std::string_view;

struct XlsbNameEntry {
  std::string text;                    // built-in names carry "_xlnm."
  std::optional<std::uint32_t> sheet;  // position in sheet-record order; none: workbook scope
  bool formula_read = false;
  bool needs_no_formula = false;  // future-function names
};

struct XlsbSupportingLink {
  enum class Kind : std::uint8_t { Self = 0, Same = 1, Addin = 2, External = 3 };
  Kind kind = Kind::Self;
  std::uint32_t book = 0;  // External: position in external_books
};

struct XlsbSheetLink {
  std::uint32_t supporting_link = 0;
  std::int32_t first = 0;  // -1: a deleted sheet
  std::int32_t last = 0;
};

struct XlsbExternalName {
  bool sheet_scoped = false;
  std::uint32_t sheet = 0;
  std::string text;
};

struct XlsbExternalBook {
  bool readable = false;
  std::vector<std::string> sheet_names;
  std::vector<XlsbExternalName> names;
  bool dde_or_ole = false;
};

struct XlsbTableInfo {
  std::optional<std::string> name;  // none: unreadable (a repeated id)
  std::vector<std::string> columns;
};

struct XlsbFormulaContext {
  std::vector<std::optional<std::string>> sheets;  // sheet-record order; unnamed for chart sheets
  std::vector<XlsbNameEntry> names;
  std::vector<XlsbSupportingLink> supporting_links;
  std::vector<XlsbSheetLink> sheet_links;
  std::vector<XlsbExternalBook> external_books;
  base::FlatMap<std::uint32_t, XlsbTableInfo> tables;
};

// Where a formula stands: 0 a cell or table column, 1 a shared formula decoded for (row, col),
// 2 a defined name.
struct XlsbFormulaOrigin {
  std::uint32_t kind = 0;
  std::uint32_t base_row = 0;
  std::uint16_t base_col = 0;
};

}  // namespace vexil::xlsx
