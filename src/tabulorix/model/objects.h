#pragma once
// Records of things placed on a sheet (tables, filters, slicers, form controls, charts, sparklines,
// pictures and shapes, comments and hyperlinks, conditional formats, validations, pivot tables,
// protection). Their owners (data tools, charts, drawing, review, formatting, pivots, protection)
// give them meaning; the model stores, copies, compares and looks them up. Field order is the JSON
// key order; enumerators are spelled as their JSON variant names, in variant order.
//
// Enumerations whose variants carry data are small structs holding a std::variant `data` of one
// nested struct per variant (`FilterCriterion::Values`, `CfRule::CellIs`, …); `kind()` gives the
// variant as an enumeration and `get_if<T>()` the variant's record.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/equation_cache.h"
#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/style.h"

namespace tabulorix::model {

// Shared helper of the variant-carrying records below.
template <class Variant>
struct VariantRecord {
  Variant data;

  VariantRecord() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&> &&
             (!std::is_base_of_v<VariantRecord, std::remove_cvref_t<T>>)
  VariantRecord(T&& variant_record) : data(std::forward<T>(variant_record)) {}

  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&data);
  }
  template <class T>
  T* get_if() noexcept {
    return std::get_if<T>(&data);
  }
  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(data);
  }
  bool operator==(const VariantRecord&) const = default;
};

// ---- Anchors (every drawing object, slicer and form control has one) ----

enum class AnchorMode : std::uint8_t { MoveAndSize, MoveOnly, Absolute };

// Where a drawing object sits: its top-left corner's cell, offsets and size in pixels (1/96 in).
struct Anchor {
  core::CellRef cell;
  float dx = 0;
  float dy = 0;
  float width = 0;
  float height = 0;
  AnchorMode mode = AnchorMode::MoveAndSize;
  bool operator==(const Anchor&) const = default;
};

// ---- Tables and filters ----

enum class TotalsFunction : std::uint8_t {
  None, Average, Count, CountNums, Max, Min, Sum, StdDev, Var, Custom
};

// A table column's mapping to an element of an XML map.
struct XmlColumnPr {
  std::uint32_t map_id = 0;
  std::string xpath;
  std::string data_type;
  bool denormalized = false;
  bool operator==(const XmlColumnPr&) const = default;
};

struct TableColumn {
  std::string name;  // the header text; structured references use it
  TotalsFunction totals = TotalsFunction::None;
  std::optional<std::string> totals_label;  // label for None, formula for Custom
  std::optional<std::string> formula;       // calculated-column formula
  std::optional<std::string> unique_name;
  std::optional<XmlColumnPr> xml;
  bool operator==(const TableColumn&) const = default;
};

// One condition of a custom filter: operator ("=", "<>", "<", "<=", ">", ">=", "beginsWith",
// "endsWith", "contains", "notContains") and operand, both kept as text.
using FilterCondition = std::pair<std::string, std::string>;

namespace detail {
struct FilterValues {
  std::vector<std::string> values;  // displayed texts that pass
  bool blanks = false;              // empty cells pass too
  bool operator==(const FilterValues&) const = default;
};
struct FilterCustom {
  FilterCondition a;
  std::optional<FilterCondition> b;
  bool and_ = false;  // JSON key "and": both conditions must hold (else either)
  bool operator==(const FilterCustom&) const = default;
};
struct FilterTop10 {
  bool bottom = false;
  bool percent = false;
  std::uint32_t count = 0;
  bool operator==(const FilterTop10&) const = default;
};
struct FilterAboveAverage {
  bool above = true;  // false keeps the values below the average
  bool operator==(const FilterAboveAverage&) const = default;
};
struct FilterFillColor {
  Color color;
  bool operator==(const FilterFillColor&) const = default;
};
struct FilterFontColor {
  Color color;
  bool operator==(const FilterFontColor&) const = default;
};
struct FilterIcon {
  std::string set;
  std::optional<std::uint32_t> id;  // position of the icon in the set
  bool operator==(const FilterIcon&) const = default;
};
}  // namespace detail

// The condition on one column of an AutoFilter or of a table's own filter.
struct FilterCriterion
    : VariantRecord<std::variant<detail::FilterValues, detail::FilterCustom, detail::FilterTop10,
                                 detail::FilterAboveAverage, detail::FilterFillColor,
                                 detail::FilterFontColor, detail::FilterIcon>> {
  using Values = detail::FilterValues;
  using Custom = detail::FilterCustom;
  using Top10 = detail::FilterTop10;
  using AboveAverage = detail::FilterAboveAverage;
  using FillColor = detail::FilterFillColor;
  using FontColor = detail::FilterFontColor;
  using Icon = detail::FilterIcon;
  enum class Kind : std::uint8_t {
    Values, Custom, Top10, AboveAverage, FillColor, FontColor, Icon
  };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

// (column offset from the first column of the filtered range, criterion), in the order read.
using FilterPair = std::pair<std::uint32_t, FilterCriterion>;

struct Table {
  std::uint32_t id = 0;
  std::string name;
  core::RangeRef range;  // header and totals rows included
  bool header_row = true;
  bool totals_row = false;
  std::vector<TableColumn> columns;  // left to right across `range`
  std::string style;                 // table style name; empty is written as "TableStyleMedium2"
  bool banded_rows = false;
  bool banded_cols = false;
  bool first_col = false;
  bool last_col = false;
  bool filter_button = true;
  std::vector<FilterPair> filter;
  std::optional<std::string> table_type;  // "xml" for a table mapped to an XML map
  std::optional<std::uint32_t> connection_id;
  bool operator==(const Table&) const = default;
};

struct AutoFilter {
  core::RangeRef range;  // first row holds the filter buttons
  std::vector<FilterPair> criteria;
  bool operator==(const AutoFilter&) const = default;
};

// ---- Slicers ----

struct Slicer {
  std::uint32_t id = 0;
  std::string table;   // table name, matched without ASCII case
  std::string column;  // column of that table, matched the same way
  std::string caption;
  Anchor anchor;
  std::optional<std::vector<std::string>> selected;  // none: every item selected
  std::uint32_t columns = 1;                         // columns of item buttons
  bool operator==(const Slicer&) const = default;
};

// ---- Form controls ----

enum class ControlKind : std::uint8_t { button, slider, spin };

// What a macro run from a control takes as input: the cells selected when it is pressed, or a
// fixed range text such as "B2:D9".
struct ActionInput {
  std::optional<std::string> fixed;  // none: the selection
  bool operator==(const ActionInput&) const = default;
};

namespace detail {
struct ControlActionMacro {
  std::string name;
  ActionInput input;
  std::optional<std::string> output;  // cell text such as "F2"
  bool operator==(const ControlActionMacro&) const = default;
};
struct ControlActionCommand {
  std::string id;               // command id such as "home.bold"
  std::string params = "null";  // the parameters as compact JSON text, object keys in byte order
  bool operator==(const ControlActionCommand&) const = default;
};
}  // namespace detail

struct ControlAction
    : VariantRecord<std::variant<detail::ControlActionMacro, detail::ControlActionCommand>> {
  using Macro = detail::ControlActionMacro;
  using Command = detail::ControlActionCommand;
  enum class Kind : std::uint8_t { macro, command };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

struct FormControl {
  std::uint32_t id = 0;
  ControlKind kind = ControlKind::button;
  Anchor anchor;
  std::string name;
  std::string text;                 // caption; blank shows the kind's label and the id
  std::optional<std::string> link;  // linked cell as reference text
  std::uint32_t value = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 100;
  std::uint32_t step = 1;
  std::uint32_t page = 10;
  bool horizontal = true;
  std::optional<ControlAction> action;
  bool print = true;
  bool locked = true;
  bool operator==(const FormControl&) const = default;
};

// ---- Charts ----

enum class ChartKind : std::uint8_t {
  ColumnClustered, ColumnStacked, ColumnStacked100, BarClustered, BarStacked, BarStacked100, Line,
  LineMarkers, LineStacked, Pie, Doughnut, Area, AreaStacked, AreaStacked100, Scatter,
  ScatterLines, Bubble, Radar, Histogram, Waterfall, Funnel, Treemap, Sunburst, BoxWhisker, Stock,
  Combo
};
enum class LegendPosition : std::uint8_t { None, Bottom, Top, Left, Right };
enum class QuartileMethod : std::uint8_t { Exclusive, Inclusive };
enum class LineDash : std::uint8_t {
  Solid, Dot, Dash, LgDash, DashDot, LgDashDot, LgDashDotDot, SysDash, SysDot, SysDashDot,
  SysDashDotDot
};

namespace detail {
struct TrendLinear {
  bool operator==(const TrendLinear&) const = default;
};
struct TrendExponential {
  bool operator==(const TrendExponential&) const = default;
};
struct TrendLogarithmic {
  bool operator==(const TrendLogarithmic&) const = default;
};
struct TrendPolynomial {
  std::uint8_t order = 2;
  bool operator==(const TrendPolynomial&) const = default;
};
struct TrendPower {
  bool operator==(const TrendPower&) const = default;
};
struct TrendMovingAverage {
  std::uint32_t period = 2;
  bool operator==(const TrendMovingAverage&) const = default;
};
}  // namespace detail

struct TrendlineKind
    : VariantRecord<
          std::variant<detail::TrendLinear, detail::TrendExponential, detail::TrendLogarithmic,
                       detail::TrendPolynomial, detail::TrendPower, detail::TrendMovingAverage>> {
  using Linear = detail::TrendLinear;
  using Exponential = detail::TrendExponential;
  using Logarithmic = detail::TrendLogarithmic;
  using Polynomial = detail::TrendPolynomial;
  using Power = detail::TrendPower;
  using MovingAverage = detail::TrendMovingAverage;
  enum class Kind : std::uint8_t {
    Linear, Exponential, Logarithmic, Polynomial, Power, MovingAverage
  };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

struct Trendline {
  TrendlineKind kind;
  std::optional<std::string> name;
  double forward = 0;               // x-axis units past the last point
  double backward = 0;              // x-axis units before the first point
  std::optional<double> intercept;  // none: fitted; 0 is a fixed intercept
  bool display_equation = false;
  bool display_r_squared = false;
  std::optional<Color> color;
  std::optional<float> width;  // points
  std::optional<LineDash> dash;
  bool operator==(const Trendline&) const = default;
};

struct Series {
  std::optional<std::string> name;  // a formula only when it looks like one
  std::optional<std::string> categories;
  std::string values;  // reference or formula text
  std::optional<std::string> bubble_sizes;
  std::optional<Color> color;  // none and Auto: the automatic colour
  bool secondary = false;
  std::optional<ChartKind> kind;  // the series' own kind (Combo charts)
  bool smooth = false;
  QuartileMethod quartiles = QuartileMethod::Exclusive;
  std::vector<Trendline> trendlines;
  bool operator==(const Series&) const = default;
};

struct ChartDataTable {
  bool show_keys = true;
  bool horizontal_border = true;
  bool vertical_border = true;
  bool outline = true;
  bool operator==(const ChartDataTable&) const = default;
};

struct Chart {
  std::uint32_t id = 0;
  ChartKind kind = ChartKind::ColumnClustered;
  Anchor anchor;
  std::optional<std::string> title;
  std::vector<Series> series;
  LegendPosition legend = LegendPosition::Right;
  bool data_labels = false;
  std::optional<ChartDataTable> data_table;
  bool gridlines = false;
  std::uint32_t style = 1;
  std::uint8_t hole_size = 50;          // doughnut hole, percent of the outer radius
  std::uint16_t first_slice_angle = 0;  // degrees
  std::optional<std::string> x_title;
  std::optional<std::string> y_title;
  std::optional<std::string> source;  // the data range as reference text, when one block
  bool by_rows = false;
  std::optional<std::string> pivot;  // the PivotTable a PivotChart shows
  bool operator==(const Chart&) const = default;
};

// ---- Sparklines ----

enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

struct Sparkline {
  core::CellRef cell;
  std::string source;  // formula text evaluated as if in `cell`
  SparklineKind kind = SparklineKind::Line;
  Color color;
  bool markers = false;
  bool operator==(const Sparkline&) const = default;
};

// ---- Pictures and shapes ----

// Picture file bytes, shared by every version of the sheet; never changed once shared.
using SharedBytes = base::Arc<std::vector<std::uint8_t>>;
// Same bytes (both empty or null count as equal).
bool shared_bytes_eq(const SharedBytes& a, const SharedBytes& b) noexcept;

struct Image {
  std::uint32_t id = 0;
  Anchor anchor;
  SharedBytes data;
  std::string mime;  // "image/png", "image/jpeg", …
  std::string alt;
  friend bool operator==(const Image& a, const Image& b) noexcept {
    return a.id == b.id && a.anchor == b.anchor && shared_bytes_eq(a.data, b.data) &&
           a.mime == b.mime && a.alt == b.alt;
  }
};

enum class ShapeKind : std::uint8_t {
  Rectangle, RoundedRectangle, Ellipse, Triangle, Line, Arrow, TextBox, Icon, Ink, WordArt,
  Equation
};
enum class ShapeTextAlign : std::uint8_t { Left, Center, Right };
enum class ShapeTextAnchor : std::uint8_t { Top, Middle, Bottom };

// An outline drawn round the letters of a shape's text.
struct TextOutline {
  Color color;
  float width = 0;  // points
  bool operator==(const TextOutline&) const = default;
};

// How a shape's text is drawn; none means the drawing code's default.
struct ShapeFormat {
  bool no_line = false;
  std::optional<float> font_size;  // points
  bool bold = false;
  bool italic = false;
  std::optional<std::string> font;
  std::optional<Color> text_color;
  std::optional<TextOutline> text_outline;
  std::optional<Color> text_shadow;
  std::optional<ShapeTextAlign> align;
  std::optional<ShapeTextAnchor> anchor;
  bool rtl = false;
  bool operator==(const ShapeFormat&) const = default;
};

struct Shape {
  std::uint32_t id = 0;
  ShapeKind kind = ShapeKind::Rectangle;
  Anchor anchor;
  Color fill;
  Color line;
  std::string text;  // shown text; the stroke points of Ink; the source of an Equation
  ShapeFormat format;
  float rotation = 0;  // degrees
  EquationLayoutCache layout_cache;  // kind Equation: the layout of `text`; never stored in files
  bool operator==(const Shape&) const = default;
};

// A picture shown inside a cell.
struct CellPicture {
  std::string mime;
  std::string alt;
  std::vector<std::uint8_t> data;
  bool operator==(const CellPicture&) const = default;
};

// ---- Comments, notes and hyperlinks ----

// One corner of a note's box, relative to the note's cell.
struct NoteCorner {
  std::int64_t col = 0;  // columns from the cell's column; may be negative
  std::uint32_t col_px = 0;
  std::int64_t row = 0;
  std::uint32_t row_px = 0;
  bool operator==(const NoteCorner&) const = default;
};

struct NoteBox {
  NoteCorner from;
  NoteCorner to;
  std::optional<std::pair<double, double>> size_pt;  // width, height; none: 108 x 59.25
  bool operator==(const NoteBox&) const = default;
};

// A note (threaded false) or a threaded comment.
struct Comment {
  std::string author;
  std::string text;
  std::vector<std::pair<std::string, std::string>> replies;  // (author, text), oldest first
  bool threaded = false;
  bool resolved = false;
  bool visible = false;
  std::vector<std::string> dates;  // [0] the first comment, [k] the k-th reply
  std::optional<NoteBox> note_box;
  bool operator==(const Comment&) const = default;
};

struct Hyperlink {
  std::string target;
  std::optional<std::string> tooltip;
  bool external = false;
  bool operator==(const Hyperlink&) const = default;
};

// ---- Conditional formats and validations ----

enum class CompareOp : std::uint8_t {
  Between, NotBetween, Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual
};

namespace detail {
struct CfMin {
  bool operator==(const CfMin&) const = default;
};
struct CfMax {
  bool operator==(const CfMax&) const = default;
};
struct CfNumber {
  double value = 0;
  bool operator==(const CfNumber&) const = default;
};
struct CfPercent {
  double value = 0;
  bool operator==(const CfPercent&) const = default;
};
struct CfPercentile {
  double value = 0;
  bool operator==(const CfPercentile&) const = default;
};
struct CfFormula {
  std::string formula;
  bool operator==(const CfFormula&) const = default;
};
}  // namespace detail

// A threshold of a colour scale, data bar or icon set.
struct CfValueKind
    : VariantRecord<std::variant<detail::CfMin, detail::CfMax, detail::CfNumber, detail::CfPercent,
                                 detail::CfPercentile, detail::CfFormula>> {
  using Min = detail::CfMin;
  using Max = detail::CfMax;
  using Number = detail::CfNumber;
  using Percent = detail::CfPercent;
  using Percentile = detail::CfPercentile;
  using Formula = detail::CfFormula;
  enum class Kind : std::uint8_t { Min, Max, Number, Percent, Percentile, Formula };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

// A colour-scale stop: the threshold and the colour at it.
using ColorStop = std::pair<CfValueKind, Color>;

namespace detail {
struct CfCellIs {
  CompareOp op = CompareOp::Between;
  std::string a;                 // formula text
  std::optional<std::string> b;  // second operand of Between and NotBetween
  Style style;
  bool operator==(const CfCellIs&) const = default;
};
struct CfExpression {
  std::string formula;
  Style style;
  bool operator==(const CfExpression&) const = default;
};
// ContainsText, NotContainsText, BeginsWith and EndsWith.
template <int Tag>
struct CfTextRule {
  std::string text;
  Style style;
  bool operator==(const CfTextRule&) const = default;
};
// Blanks, NoBlanks, Errors, NoErrors, Duplicate and Unique.
template <int Tag>
struct CfStyleRule {
  Style style;
  bool operator==(const CfStyleRule&) const = default;
};
struct CfTop10 {
  bool bottom = false;
  bool percent = false;
  std::uint32_t rank = 10;
  Style style;
  bool operator==(const CfTop10&) const = default;
};
struct CfAboveAverage {
  bool below = false;
  bool equal = false;
  std::uint8_t std_dev = 0;
  Style style;
  bool operator==(const CfAboveAverage&) const = default;
};
struct CfTimePeriod {
  std::string period;  // "today", "last7Days", …; stored as read
  Style style;
  bool operator==(const CfTimePeriod&) const = default;
};
struct CfColorScale {
  std::vector<ColorStop> stops;  // lowest first
  bool operator==(const CfColorScale&) const = default;
};
struct CfDataBar {
  CfValueKind min;
  CfValueKind max;
  Color color;
  bool gradient = false;
  bool show_value = true;
  bool operator==(const CfDataBar&) const = default;
};
struct CfIconSet {
  std::string set;  // "3Arrows", "4Rating", …
  std::vector<CfValueKind> thresholds;
  bool reverse = false;
  bool show_value = true;
  bool operator==(const CfIconSet&) const = default;
};
}  // namespace detail

struct CfRule
    : VariantRecord<std::variant<
          detail::CfCellIs, detail::CfExpression, detail::CfTextRule<0>, detail::CfTextRule<1>,
          detail::CfTextRule<2>, detail::CfTextRule<3>, detail::CfStyleRule<0>,
          detail::CfStyleRule<1>, detail::CfStyleRule<2>, detail::CfStyleRule<3>,
          detail::CfStyleRule<4>, detail::CfStyleRule<5>, detail::CfTop10, detail::CfAboveAverage,
          detail::CfTimePeriod, detail::CfColorScale, detail::CfDataBar, detail::CfIconSet>> {
  using CellIs = detail::CfCellIs;
  using Expression = detail::CfExpression;
  using ContainsText = detail::CfTextRule<0>;
  using NotContainsText = detail::CfTextRule<1>;
  using BeginsWith = detail::CfTextRule<2>;
  using EndsWith = detail::CfTextRule<3>;
  using Blanks = detail::CfStyleRule<0>;
  using NoBlanks = detail::CfStyleRule<1>;
  using Errors = detail::CfStyleRule<2>;
  using NoErrors = detail::CfStyleRule<3>;
  using Duplicate = detail::CfStyleRule<4>;
  using Unique = detail::CfStyleRule<5>;
  using Top10 = detail::CfTop10;
  using AboveAverage = detail::CfAboveAverage;
  using TimePeriod = detail::CfTimePeriod;
  using ColorScale = detail::CfColorScale;
  using DataBar = detail::CfDataBar;
  using IconSet = detail::CfIconSet;
  enum class Kind : std::uint8_t {
    CellIs, Expression, ContainsText, NotContainsText, BeginsWith, EndsWith, Blanks, NoBlanks,
    Errors, NoErrors, Duplicate, Unique, Top10, AboveAverage, TimePeriod, ColorScale, DataBar,
    IconSet
  };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

// One rule over a list of ranges.
struct CondFormat {
  std::vector<core::RangeRef> ranges;
  CfRule rule;
  std::uint32_t priority = 0;  // ascending order of evaluation; ties in list order
  bool stop_if_true = false;
  bool operator==(const CondFormat&) const = default;
};

enum class ValidationKind : std::uint8_t {
  Any, Whole, Decimal, List, Date, Time, TextLength, Custom
};
enum class ErrorStyle : std::uint8_t { Stop, Warning, Information };

struct Validation {
  std::vector<core::RangeRef> ranges;
  ValidationKind kind = ValidationKind::Any;
  CompareOp op = CompareOp::Between;
  std::string f1;  // first operand; the list source of a List
  std::optional<std::string> f2;
  bool allow_blank = false;
  bool in_cell_dropdown = false;
  std::string input_title;
  std::string input_message;
  bool show_input = false;
  std::string error_title;
  std::string error_message;
  ErrorStyle error_style = ErrorStyle::Stop;
  bool show_error = false;
  bool operator==(const Validation&) const = default;
};

// ---- Pivot tables ----

enum class PivotSort : std::uint8_t { Asc, Desc, None };
enum class PivotDateGroup : std::uint8_t { None, Years, Quarters, Months, Days };
enum class PivotFunc : std::uint8_t {
  Sum, Count, Average, Max, Min, Product, CountNumbers, DistinctCount, StdDev, StdDevP, Var, VarP
};
enum class PivotShowAs : std::uint8_t {
  Normal, PercentOfGrandTotal, PercentOfColumnTotal, PercentOfRowTotal, RunningTotal, Rank
};
enum class PivotLayout : std::uint8_t { Compact, Outline, Tabular };

// A row or column field.
struct PivotField {
  std::string source_col;  // header name of the source column
  PivotSort sort = PivotSort::Asc;
  PivotDateGroup date_group = PivotDateGroup::None;
  std::vector<std::string> collapsed_items;
  bool operator==(const PivotField&) const = default;
};

struct PivotValue {
  std::string source_col;  // a source column or a calculated field
  PivotFunc func = PivotFunc::Sum;
  std::string name;  // caption
  PivotShowAs show_as = PivotShowAs::Normal;
  std::optional<std::string> number_format;
  bool operator==(const PivotValue&) const = default;
};

// A report filter field.
struct PivotFilter {
  std::string source_col;
  std::optional<std::vector<std::string>> selected;  // none: every item passes
  bool operator==(const PivotFilter&) const = default;
};

struct PivotCalcField {
  std::string name;
  std::string formula;  // such as "=Sales*0.1"
  bool operator==(const PivotCalcField&) const = default;
};

// One row or column item of a data cell.
struct PivotItemRef {
  std::string field;
  std::string label;
  core::Value value;
  // Values compare by values_identical (NaN equals nothing).
  friend bool operator==(const PivotItemRef& a, const PivotItemRef& b);
};

// One value cell of the report as last written; offsets from the top-left of `last_range`.
struct PivotDataCell {
  std::string data_field;
  std::string source_col;
  std::vector<PivotItemRef> items;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const PivotDataCell&) const = default;
};

// The value cells of a report as last written, in a holder shared by every copy of the
// PivotTable and set at most once: writing a report gives the PivotTable a new holder, and a
// holder still unset may be filled later (for a lookup) without copying the sheet.
class PivotDataIndex {
 public:
  // A new, unset holder.
  PivotDataIndex();
  // A new holder set to `cells`; an empty list leaves it unset.
  explicit PivotDataIndex(std::vector<PivotDataCell> cells);

  bool is_set() const noexcept;
  // The cells, or null while unset.
  const std::vector<PivotDataCell>* cells() const noexcept;
  // Sets an unset holder (every copy sees it); false and nothing changed when already set or when
  // `cells` is empty. Safe from several threads.
  bool set(std::vector<PivotDataCell> cells) const;
  bool shares_holder(const PivotDataIndex& other) const noexcept { return ptr_eq(h_, other.h_); }

  // Both unset, or both set to equal lists.
  friend bool operator==(const PivotDataIndex& a, const PivotDataIndex& b);

 private:
  struct Holder {
    mutable std::atomic<const std::vector<PivotDataCell>*> cells{nullptr};
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder();
  };
  base::Arc<Holder> h_;
};

struct PivotTable {
  std::uint32_t id = 0;
  std::string name = "PivotTable1";
  std::string source;    // a range reference such as "Sheet1!$A$1:$E$200", or a table name
  core::CellRef anchor;  // destination of the report
  std::vector<PivotField> rows;
  std::vector<PivotField> columns;
  std::vector<PivotValue> values;
  std::vector<PivotFilter> filters;
  PivotLayout layout = PivotLayout::Compact;
  bool enable_show_details = true;
  bool grand_totals_rows = true;
  bool grand_totals_cols = true;
  bool subtotals = true;
  bool subtotals_top = true;
  std::string style = "PivotStyleLight16";
  bool show_headers = true;
  std::optional<core::RangeRef> last_range;  // where the report was last written
  std::vector<PivotCalcField> calculated_fields;
  PivotDataIndex data_index;
  bool values_on_rows = false;                   // the "Σ Values" field stands among the rows
  std::optional<std::uint64_t> values_position;  // its place among the row fields
  bool operator==(const PivotTable&) const = default;
};

// ---- Protection and edit ranges ----

struct SheetProtection {
  std::optional<PasswordHash> password;
  std::optional<std::uint64_t> password_hash;  // older 64-bit form, consulted without `password`
  // What users may still do on the protected sheet (the protect command fills these).
  bool select_locked = false;
  bool select_unlocked = false;
  bool format_cells = false;
  bool format_columns = false;
  bool format_rows = false;
  bool insert_columns = false;
  bool insert_rows = false;
  bool delete_columns = false;
  bool delete_rows = false;
  bool sort = false;
  bool autofilter = false;
  bool operator==(const SheetProtection&) const = default;
};

// Cells that stay editable on a protected sheet, optionally behind their own password.
struct EditRange {
  std::string title;
  std::vector<core::RangeRef> ranges;
  std::optional<PasswordHash> password;
  std::optional<std::string> security_descriptor;  // kept for the package format
  bool operator==(const EditRange&) const = default;
};

}  // namespace tabulorix::model
