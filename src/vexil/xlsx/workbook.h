#pragma once
// The workbook part: sheets with their relationships, defined names, pivot caches, external
// references, the active tab and the date system.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxSheetKind {
  enum class Tag : std::uint8_t { Worksheet, Chartsheet, Dialogsheet, Macrosheet, Other };
  Tag tag = Tag::Other;
  std::string other;  // the type's last segment, for Other
  friend bool operator==(const XlsxSheetKind&, const XlsxSheetKind&) = default;
};

enum class XlsxSheetState : std::uint8_t { Visible = 0, Hidden = 1, VeryHidden = 2 };

struct XlsxSheetEntry {
  std::string name;
  std::string rid;
  std::optional<std::string> target;  // resolved part name; none without an internal relationship
  XlsxSheetKind kind;
  std::uint32_t sheet_id = 0;
  XlsxSheetState state = XlsxSheetState::Visible;
};

struct XlsxDefinedName {
  std::string name;
  std::string formula;  // trimmed
  std::string comment;
  std::vector<std::pair<std::string, std::string>> other_attributes;
  std::optional<std::uint32_t> local_sheet_id;
  bool hidden = false;
};

struct XlsxPivotCacheRef {
  std::string rid;
  std::uint32_t cache_id = 0;
};

struct XlsxWorkbook {
  std::vector<XlsxSheetEntry> sheets;
  std::vector<XlsxDefinedName> defined_names;
  std::vector<XlsxPivotCacheRef> pivot_caches;
  std::vector<std::string> external_references;
  opc::Relationships rels;
  std::optional<std::uint32_t> active_tab;
  bool date1904 = false;
};

XlsxSheetKind xlsx_sheet_kind_from_type(std::string_view last_segment);
XlsxError no_workbook_part_error();

// Reads the workbook part (SpreadsheetML); a binary workbook goes to the binary reader.
std::expected<XlsxWorkbook, XlsxError> xlsx_open_workbook(XlsxPackageReader& reader);
// Never fails; `rels` is moved into the result.
XlsxWorkbook xlsx_read_workbook_element(const xml::XmlElement& root, opc::Relationships rels);

}  // namespace vexil::xlsx
