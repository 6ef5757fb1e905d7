#pragma once
// An OpenDocument spreadsheet read down to its cells: `ods_open` checks the package, mimetype and
// manifest, and `read_ods_content` walks content.xml once as a stream of XML events. Repeated rows
// and cells stay counts until a row closes and are expanded only after the cell, merge and text
// budgets were charged for every copy. Values are kept as raw attribute text (see values.h).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/ods/package.h"
#include "vexil/xml/tree.h"

namespace vexil::ods {

inline constexpr std::uint32_t kOdsMaxRows = 1'048'576;
inline constexpr std::uint32_t kOdsMaxCols = 16'384;
inline constexpr std::size_t kOdsMaxSheets = 1'024;

struct OdsOptions {
  bool select_sheet = false;      // read the rows of one table only
  std::uint64_t sheet_index = 0;  // 0-based among the tables, with select_sheet
  OdfPackageLimits package = kDefaultOdfPackageLimits;
  std::uint64_t max_cells = 1'000'000;  // placed cells, every copy counted
  std::uint64_t max_merged_ranges = 100'000;
  std::uint64_t max_text_bytes = 67'108'864;      // cell text plus value attribute, every copy
  std::uint64_t max_cell_text_bytes = 1'048'576;  // one cell's text, one attribute value
  bool truncate = false;  // at the text budget, stop and mark the result truncated
};

enum class OdsValueType : std::uint8_t {
  Float = 0,
  Percentage = 1,
  Currency = 2,
  Date = 3,
  Time = 4,
  Boolean = 5,
  String = 6,
  Void = 7,
  Error = 8,
  None = 255,
};

struct OdsCell {
  std::string text;                     // paragraphs joined by "\n"
  std::optional<std::string> value;     // the value attribute of the value type
  std::optional<std::string> currency;  // office:currency
  std::optional<std::string> formula;   // table:formula as written
  std::optional<std::string> style_name;
  std::uint64_t paragraphs = 0;
  bool covered = false;  // table:covered-table-cell
  OdsValueType value_type = OdsValueType::None;
};

struct OdsCellEntry {
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;
  OdsCell cell;
};

struct OdsMergedRange {
  std::uint32_t first_row = 0, first_col = 0, last_row = 0, last_col = 0;  // inclusive
  friend bool operator==(const OdsMergedRange&, const OdsMergedRange&) = default;
};

struct OdsSheet {
  std::string name;  // table:name as written; empty when absent
  std::vector<OdsMergedRange> merges;
  std::vector<OdsCellEntry> cells;  // by row, then column; only cells that carry something
};

struct OdsDocument {
  std::vector<OdsSheet> sheets;  // one per table, at most 1,024
  bool truncated = false;
};

struct OdsError {
  enum class Kind : std::uint8_t { Invalid = 0, Malformed = 1, Encrypted = 2, TooLarge = 3 };
  Kind kind = Kind::Invalid;
  std::string message;  // Malformed: begins with "ODS: "; Encrypted: empty
  friend bool operator==(const OdsError&, const OdsError&) = default;
};

enum class OdsElementClass : std::uint8_t {
  DocumentContent,
  Body,
  Spreadsheet,
  Table,
  RowContainer,
  Row,
  Cell,
  CoveredCell,
  Paragraph,
  Inline,
  Space,
  Tab,
  LineBreak,
  Other,
};

std::expected<OdsDocument, OdsError> ods_open(std::span<const std::uint8_t> bytes,
                                              const OdsOptions& options);
std::expected<OdsDocument, OdsError> read_ods_content(std::span<const std::uint8_t> content,
                                                      const OdsOptions& options);

// The first attribute of that canonical name; a value longer than max_cell_text_bytes fails.
std::expected<std::optional<std::string>, OdsError> ods_attr_text(
    std::span<const xml::XmlAttribute> attributes, std::string_view name,
    const OdsOptions& options);
// A repeat or span count: absent is 1; "+"? digits fitting 32 bits, between 1 and max.
std::expected<std::uint32_t, OdsError> ods_attr_count(std::span<const xml::XmlAttribute> attributes,
                                                      std::string_view name,
                                                      const OdsOptions& options, std::uint32_t max);
OdsElementClass classify_ods_element(std::string_view name);
OdsValueType classify_ods_value_type(std::string_view text);
OdsError ods_error_from_package(const OdfPackageError& error);

}  // namespace vexil::ods
