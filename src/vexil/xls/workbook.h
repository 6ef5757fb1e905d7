#pragma once
// The read workbook: plain owned records that xls_read_workbook hands to the import. Text is
// UTF-8; rows and columns are zero-based. Shared-string text and picture bytes are shared by
// reference between the cells and pictures that use them, and are immutable.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "base/shared_text.h"

namespace vexil::xls {

// The file's error order; importers map them by literal, never by number.
enum class XlsErrorValue : std::uint8_t {
  Null,
  Div0,
  Value,
  Ref,
  Name,
  Num,
  NA,
  GettingData,
  Spill,
  Calc,
  Blocked,
  Python,
  Busy,
  Timeout,
};

// "#NULL!" … "#TIMEOUT!".
std::string_view xls_error_literal(XlsErrorValue e) noexcept;

// Empty, Number, Text, Bool, Error (the index is the tag).
using XlsValue = std::variant<std::monostate, double, base::SharedText, bool, XlsErrorValue>;
enum class XlsValueTag : std::uint8_t { Empty, Number, Text, Bool, Error };
inline XlsValueTag xls_value_tag(const XlsValue& v) noexcept {
  return static_cast<XlsValueTag>(v.index());
}

// Inclusive corners as read (merged and array ranges are not reordered).
struct XlsCellRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  friend bool operator==(const XlsCellRange&, const XlsCellRange&) = default;
};

inline constexpr std::uint32_t kXlsNoArray = 0xFFFFFFFF;

struct XlsCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  XlsValue value;                           // the plain value, or a formula's saved result
  std::optional<base::SharedText> formula;  // formula text without "="
  std::optional<std::uint16_t> format;      // XF index, only for a non-default style
  std::uint32_t array = kXlsNoArray;        // index into XlsSheet::array_ranges
};

struct XlsCalcSettings {
  enum class CalcMode : std::uint8_t { Manual, Automatic, AutomaticExceptTables };
  std::optional<double> iteration_max_change;
  std::optional<std::uint16_t> iteration_count;
  std::optional<bool> iterate;
  std::optional<CalcMode> calc_mode;
  friend bool operator==(const XlsCalcSettings&, const XlsCalcSettings&) = default;
};

// Columns: size in 1/256 of a character width; rows: height in twips.
struct XlsColumnInfo {
  std::optional<std::uint16_t> format;
  std::uint16_t size = 0;
  bool custom_size = false;
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t outline_level = 0;
  friend bool operator==(const XlsColumnInfo&, const XlsColumnInfo&) = default;
};
using XlsRowInfo = XlsColumnInfo;

struct XlsViewFlags {
  bool show_formulas = false;
  bool show_gridlines = false;
  bool show_headers = false;
  bool show_zeros = false;
  bool right_to_left = false;
  friend bool operator==(const XlsViewFlags&, const XlsViewFlags&) = default;
};

struct XlsComment {
  std::string author;
  std::string text;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool shown = false;
};

struct XlsDefinedName {
  std::optional<std::uint32_t> scope;  // index into sheets; none for the workbook
  std::string name;
  std::string formula;
  bool hidden = false;
};

// Data validation (0 any, 1 whole, 2 decimal, 3 list, 4 date, 5 time, 6 text length, 7 custom).
struct XlsDataValidation {
  std::vector<XlsCellRange> ranges;
  std::string formula1;
  std::string prompt_title;
  std::string prompt;
  std::string error_title;
  std::string error;
  std::optional<std::string> formula2;
  bool allow_blank = false;
  bool show_dropdown = true;
  bool show_input_message = false;
  bool show_error_message = false;
  std::uint8_t error_style = 0;
  std::uint8_t type = 0;
  std::uint8_t op = 0;
};

struct XlsDxfColour {
  enum class Kind : std::uint8_t { NotStated, Automatic, Rgb };
  Kind kind = Kind::NotStated;
  std::uint32_t rgb = 0;
  friend bool operator==(const XlsDxfColour&, const XlsDxfColour&) = default;
};

struct XlsDxfBorder {
  std::uint8_t style = 0;
  std::optional<std::uint32_t> rgb;  // none: automatic
  friend bool operator==(const XlsDxfBorder&, const XlsDxfBorder&) = default;
};

struct XlsDxfFill {
  std::optional<std::uint8_t> pattern;
  XlsDxfColour foreground;
  XlsDxfColour background;
  friend bool operator==(const XlsDxfFill&, const XlsDxfFill&) = default;
};

struct XlsDifferentialFormat {
  std::optional<std::string> number_format;
  XlsDxfColour font_colour;
  std::optional<XlsDxfBorder> left, right, top, bottom;
  std::optional<XlsDxfFill> fill;
  std::optional<bool> bold, italic, strike;
  std::optional<std::uint8_t> underline;
  friend bool operator==(const XlsDifferentialFormat&, const XlsDifferentialFormat&) = default;
};

struct XlsCfRule {
  enum class Kind : std::uint8_t { CellIs, Expression };
  Kind kind = Kind::Expression;
  std::uint8_t op = 0;   // CellIs: the validation operators' order
  std::string formula1;  // Expression: the formula
  std::optional<std::string> formula2;
};

struct XlsConditionalFormat {
  std::vector<XlsCellRange> ranges;
  XlsCfRule rule;
  XlsDifferentialFormat format;
};

// A picture's bytes are one complete file of its MIME type.
struct XlsBlip {
  base::Arc<std::vector<std::uint8_t>> bytes;
  std::string mime;
};

struct XlsPictureAnchor {
  std::uint16_t first_col = 0, first_col_dx = 0, first_row = 0, first_row_dy = 0;
  std::uint16_t last_col = 0, last_col_dx = 0, last_row = 0, last_row_dy = 0;
  std::uint32_t blip = 0;  // 1-based index into the blip store
  friend bool operator==(const XlsPictureAnchor&, const XlsPictureAnchor&) = default;
};

struct XlsPicture {
  XlsPictureAnchor anchor;
  base::Arc<std::vector<std::uint8_t>> bytes;
  std::string mime;
};

struct XlsFont {
  std::optional<std::string> name;
  std::optional<float> size;           // points
  std::optional<std::uint32_t> color;  // 0xRRGGBB; none for automatic
  std::optional<std::uint8_t> family;
  std::optional<std::uint8_t> charset;
  bool bold = false, italic = false, strike = false;
  std::uint8_t vert = 0;       // 0 baseline, 1 superscript, 2 subscript
  std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3/4 accounting
  friend bool operator==(const XlsFont&, const XlsFont&) = default;
};

struct XlsBorderLine {
  std::uint8_t style = 0;
  std::optional<std::uint32_t> rgb;
  friend bool operator==(const XlsBorderLine&, const XlsBorderLine&) = default;
};

struct XlsCellStyle {
  std::string number_format = "General";
  XlsFont font;
  XlsBorderLine left, right, top, bottom, diagonal_down, diagonal_up;
  std::int16_t rotation = 0;
  std::uint8_t indent = 0;
  std::uint8_t horizontal = 0;
  std::uint8_t vertical = 2;
  bool wrap = false, shrink = false;
  std::uint8_t fill_pattern = 0;
  std::optional<std::uint32_t> foreground, background;
  bool locked = true, hidden = false;
  friend bool operator==(const XlsCellStyle&, const XlsCellStyle&) = default;
};

struct XlsNamedStyle {
  std::string name;
  XlsCellStyle style;
};

// The 21 warning kinds; kinds 17 to 19 carry data (a count or a reason text).
enum class XlsWarningKind : std::uint8_t {
  ShortFormatRecords,       // 0
  ShortNumberFormats,       // 1
  ChartSheetsSkipped,       // 2
  MacroSheetsSkipped,       // 3
  OtherSheetsSkipped,       // 4
  DialogSheetsSkipped,      // 5
  MissingSharedStrings,     // 6
  DataTablesNotRead,        // 7
  ObjectsUnreadable,        // 8
  ChartsNotRead,            // 9
  PicturesSkipped,          // 10
  ConditionalFormatsLost,   // 11
  NewerConditionalFormats,  // 12
  ValidationsUnreadable,    // 13
  ValidationsIgnored,       // 14
  HyperlinksNotRead,        // 15
  PivotTablesNotRead,       // 16
  CellsOutsideGrid,         // 17: count
  FormulasNotTaken,         // 18: reason
  NamesSkipped,             // 19: reason
  MacroNamesSkipped,        // 20
};

struct XlsWarning {
  XlsWarningKind kind = XlsWarningKind::ShortFormatRecords;
  std::uint64_t count = 0;  // kind 17
  std::string text;         // kinds 18 and 19
  friend bool operator==(const XlsWarning&, const XlsWarning&) = default;
};

struct XlsSheet {
  XlsCalcSettings calc;
  std::string name;
  std::vector<XlsCellRange> merged;
  std::vector<XlsDataValidation> validations;
  std::vector<XlsComment> comments;
  std::vector<XlsConditionalFormat> conditional_formats;
  std::vector<XlsPicture> pictures;
  std::optional<std::string> print_area;
  std::optional<std::string> print_titles;
  std::vector<XlsCell> cells;              // sorted by (row, column), one per cell
  std::vector<XlsCellRange> array_ranges;  // referred to by XlsCell::array
  std::vector<std::pair<std::uint32_t, XlsColumnInfo>> columns;  // sorted by column
  std::vector<std::pair<std::uint32_t, XlsRowInfo>> rows;        // sorted by row
  std::optional<XlsCellRange> autofilter;
  std::optional<std::uint16_t> default_row_height;  // twips
  std::uint8_t visibility = 0;                      // 0 visible, 1 hidden, 2 very hidden
  std::optional<XlsViewFlags> view;
};

// The cell at (row, col), or null; the sheet's cells are sorted.
const XlsCell* xls_find_cell(const XlsSheet& sheet, std::uint32_t row, std::uint32_t col);
// The range of an array-formula cell, or none.
std::optional<XlsCellRange> xls_cell_array_range(const XlsSheet& sheet, const XlsCell& cell);

struct XlsWorkbook {
  XlsCalcSettings calc;
  std::optional<std::uint32_t> active_sheet;
  std::vector<XlsSheet> sheets;
  std::vector<XlsDefinedName> defined_names;
  std::vector<XlsCellStyle> cell_styles;
  std::vector<XlsNamedStyle> named_styles;
  std::optional<XlsFont> default_font;
  bool date1904 = false;
  bool precision_as_displayed = false;
  std::vector<XlsWarning> warnings;
};

}  // namespace vexil::xls
