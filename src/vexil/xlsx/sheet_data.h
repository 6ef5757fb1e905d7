#pragma once
// Rows and cells of a worksheet, whatever the file format, and the reader of one SpreadsheetML
// "row" element. The importer streams a worksheet part and hands each completed row here, so the
// sheet data never exists as one tree. The reader never fails: what it cannot place is dropped
// and counted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "base/shared_text.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// Counters and cursor of one worksheet's sheet data; zero when a worksheet begins.
struct XlsxSheetDataTally {
  std::uint64_t rows_read = 0;
  std::uint64_t dropped_rows_and_cells = 0;  // reported to the user
  std::uint64_t dropped_cells = 0;
  std::uint32_t next_row = 0;  // zero-based index of a row without a usable "r"
  friend bool operator==(const XlsxSheetDataTally&, const XlsxSheetDataTally&) = default;
};

enum class XlsxFormulaKind : std::uint8_t { Normal = 0, Shared = 1, Array = 2, DataTable = 3 };

struct XlsxFormula {
  std::string text;  // trimmed, escapes not decoded; empty for a shared-formula user
  XlsxFormulaKind kind = XlsxFormulaKind::Normal;
  std::optional<std::uint32_t> shared_index;
  std::optional<sheetref::RangeRef> range;
  AttributePairs attributes;  // every attribute of "f", in document order
  friend bool operator==(const XlsxFormula&, const XlsxFormula&) = default;
};

// The value of a cell; the alternatives are in the file's fixed order.
struct XlsxCellValue {
  struct Empty {
    friend bool operator==(Empty, Empty) = default;
  };
  struct Number {
    double value;  // finite, never -0
    friend bool operator==(Number, Number) = default;
  };
  struct SharedString {
    std::uint32_t index;  // not checked against the table
    friend bool operator==(SharedString, SharedString) = default;
  };
  struct Text {
    base::SharedText text;
    friend bool operator==(const Text& a, const Text& b) { return a.text.view() == b.text.view(); }
  };
  struct RichText {
    base::Arc<XlsxRichText> rich;
    friend bool operator==(const RichText& a, const RichText& b) {
      return a.rich->text.view() == b.rich->text.view() && a.rich->runs == b.rich->runs &&
             a.rich->phonetic_runs == b.rich->phonetic_runs &&
             a.rich->phonetic_props == b.rich->phonetic_props;
    }
  };
  struct Bool {
    bool value;
    friend bool operator==(Bool, Bool) = default;
  };
  struct Error {
    std::uint8_t code;  // file error code, 0 "#NULL!" ... 13 "#TIMEOUT!"
    friend bool operator==(Error, Error) = default;
  };
  struct Date {
    std::string text;  // trimmed, as written
    friend bool operator==(const Date&, const Date&) = default;
  };
  struct Unparsed {
    std::string text;  // did not read as its declared type
    friend bool operator==(const Unparsed&, const Unparsed&) = default;
  };
  std::variant<Empty, Number, SharedString, Text, RichText, Bool, Error, Date, Unparsed> value;
  friend bool operator==(const XlsxCellValue&, const XlsxCellValue&) = default;
};

struct XlsxCell {
  std::uint32_t row = 0;  // zero-based, from the cell's own reference
  std::uint32_t col = 0;
  std::uint32_t style = 0;
  XlsxCellValue value;
  std::optional<XlsxFormula> formula;
  std::optional<std::uint32_t> value_metadata;  // "vm"
  std::optional<std::uint32_t> cell_metadata;   // "cm"
  bool show_phonetic = false;
  friend bool operator==(const XlsxCell&, const XlsxCell&) = default;
};

struct XlsxRow {
  std::uint32_t index = 0;  // zero-based, below 1,048,576
  std::optional<double> height;
  bool custom_height = false;
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t outline_level = 0;      // 0 ... 7
  std::optional<std::uint32_t> style;  // only when the row's format is custom
  std::vector<XlsxCell> cells;         // document order, neither sorted nor de-duplicated
  AttributePairs other_attributes;     // unmodelled attributes ("spans" is dropped)
  friend bool operator==(const XlsxRow&, const XlsxRow&) = default;
};

// Reads one "row" element; nothing when the row is dropped.
std::optional<XlsxRow> xlsx_read_sheet_data(XlsxSheetDataTally& tally, const xml::XmlElement& row);

struct XlsxSheetStream {
  std::optional<xml::XmlElement> root;  // the worksheet element without its rows
  std::optional<xml::XmlError> error;   // where the parse stopped; rows before it were handed on
};

// Parses a worksheet part's text under the part options, handing every row of "sheetData" to
// xlsx_read_sheet_data as it closes and each kept row to `sink`.
XlsxSheetStream xlsx_stream_sheet_rows(std::string_view text, const xml::XmlLimits& options,
                                       XlsxSheetDataTally& tally,
                                       const std::function<void(XlsxRow&&)>& sink);

// The same through the element tree only: the reference the fast reader is compared with.
XlsxSheetStream xlsx_stream_sheet_rows_simple(std::string_view text, const xml::XmlLimits& options,
                                              XlsxSheetDataTally& tally,
                                              const std::function<void(XlsxRow&&)>& sink);

}  // namespace vexil::xlsx
