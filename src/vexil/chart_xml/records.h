#pragma once
// The chart reader's records: DrawingML colours, fills and lines, and one chart part condensed
// into a ParsedChart. Plain values that own their texts; colours stay symbolic (scheme slots,
// preset and system names) with their transforms recorded, never applied.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexil::chart_xml {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Theme colour slots; the numbering is part of the interface (the import maps it).
enum class SchemeColor : std::uint8_t {
  Dk1 = 0,
  Lt1 = 1,
  Dk2 = 2,
  Lt2 = 3,
  Accent1 = 4,
  Accent2 = 5,
  Accent3 = 6,
  Accent4 = 7,
  Accent5 = 8,
  Accent6 = 9,
  Hlink = 10,
  FolHlink = 11,
  Bg1 = 12,
  Tx1 = 13,
  Bg2 = 14,
  Tx2 = 15,
  PhClr = 16
};

struct PresetColor {
  std::string name;
  bool operator==(const PresetColor&) const = default;
};
struct SystemColor {
  std::string name;
  Rgba last;
  bool operator==(const SystemColor&) const = default;
};
using ColorBase = std::variant<Rgba, SchemeColor, PresetColor, SystemColor>;

// Named after the element that yields each kind.
enum class ColorTransformKind : std::uint32_t {
  Tint = 0,
  Shade = 1,
  LumMod = 2,
  LumOff = 3,
  SatMod = 4,
  SatOff = 5,
  HueMod = 6,
  HueOff = 7,
  Alpha = 8,
  AlphaMod = 9,
  AlphaOff = 10,
  Comp = 11,
  Inv = 12,
  Gray = 13,
  RedMod = 14,
  GreenMod = 15,
  BlueMod = 16
};

struct ColorTransform {
  ColorTransformKind kind = ColorTransformKind::Tint;
  std::int32_t value = 0;  // the file's units
  bool operator==(const ColorTransform&) const = default;
};

inline constexpr std::size_t kMaxColorTransforms = 32;
inline constexpr std::size_t kMaxGradientStops = 256;

struct DrawingColor {
  std::vector<ColorTransform> transforms;  // document order, at most kMaxColorTransforms
  ColorBase base = Rgba{};
  bool operator==(const DrawingColor&) const = default;
};

struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;  // fractions, 1.0 = 100 %
  bool operator==(const RelativeRect&) const = default;
};
enum class TileFlip : std::uint8_t { None, X, Y, XY };

struct LinearShade {
  double angle_deg = 0;  // as written, not normalised
  bool scaled = false;
  bool operator==(const LinearShade&) const = default;
};
struct PathShade {
  std::string path;
  RelativeRect fill_to_rect;
  bool operator==(const PathShade&) const = default;
};
using GradientShade = std::variant<LinearShade, PathShade>;

struct GradientStop {
  DrawingColor color;
  double position = 0;  // [0, 1]
  bool operator==(const GradientStop&) const = default;
};

struct GradientFill {
  std::vector<GradientStop> stops;  // document order, at most kMaxGradientStops
  std::optional<GradientShade> shade;
  RelativeRect tile_rect;
  std::optional<TileFlip> flip;
  std::optional<bool> rotate_with_shape;
  bool operator==(const GradientFill&) const = default;
};

struct PatternFill {
  std::string preset;
  DrawingColor foreground;
  DrawingColor background;
  bool operator==(const PatternFill&) const = default;
};

struct NoFill {
  bool operator==(const NoFill&) const = default;
};
// An optional fill that is absent differs from NoFill (an explicit noFill element).
using DrawingFill = std::variant<NoFill, DrawingColor, GradientFill, PatternFill>;

struct LineProps {
  std::optional<double> width_pt;
  std::optional<DrawingFill> fill;
  bool operator==(const LineProps&) const = default;
};

enum class ParsedChartKind : std::uint8_t {
  ColumnClustered = 0,
  ColumnStacked = 1,
  ColumnPercentStacked = 2,
  BarClustered = 3,
  BarStacked = 4,
  BarPercentStacked = 5,
  Line = 6,
  LineMarkers = 7,
  LineStacked = 8,
  Area = 9,
  AreaStacked = 10,
  Pie = 11,
  Doughnut = 12,
  Scatter = 13,
  Bubble = 14,
  Radar = 15,
  RadarFilled = 16,
  Stock = 17,
  Surface = 18,
  Histogram = 19,
  Pareto = 20,
  BoxWhisker = 21,
  Waterfall = 22,
  Funnel = 23,
  Treemap = 24,
  Sunburst = 25,
  RegionMap = 26,
  Mixed = 27
};
// The series kind byte meaning "the chart's kind".
inline constexpr std::uint8_t kSeriesKindOfChart = 255;

struct ParsedDataPoint {
  std::uint32_t idx = 0;
  DrawingFill fill;
  bool operator==(const ParsedDataPoint&) const = default;
};

enum class ParsedTrendlineKind : std::uint8_t {
  Exponential = 0,
  Linear = 1,
  Logarithmic = 2,
  MovingAverage = 3,
  Polynomial = 4,
  Power = 5
};

struct ParsedTrendline {
  ParsedTrendlineKind kind = ParsedTrendlineKind::Linear;
  std::optional<std::string> name;
  std::optional<std::uint32_t> order;   // [2, 6]
  std::optional<std::uint32_t> period;  // [2, 255]
  std::optional<double> forward;
  std::optional<double> backward;
  std::optional<double> intercept;
  bool display_equation = false;
  bool display_r_squared = false;
  bool operator==(const ParsedTrendline&) const = default;
};

struct ParsedErrorBars {
  std::string bar_type = "both";
  std::string value_type = "fixedVal";
  double value = 1.0;
  std::vector<std::optional<double>> plus;
  std::vector<std::optional<double>> minus;
  bool end_cap = true;
  bool operator==(const ParsedErrorBars&) const = default;
};

// Show-values states of a series: hidden, shown, not stated.
inline constexpr std::uint8_t kValuesHidden = 0;
inline constexpr std::uint8_t kValuesShown = 1;
inline constexpr std::uint8_t kValuesNotStated = 2;

struct ParsedSeries {
  std::string name;
  std::optional<std::string> name_ref;
  std::optional<std::string> categories_ref;
  std::optional<std::string> values_ref;
  std::optional<std::string> bubble_sizes_ref;
  std::vector<std::optional<double>> values;
  std::vector<std::optional<double>> x_values;  // scatter and bubble groups only
  std::vector<std::optional<double>> bubble_sizes;
  std::optional<DrawingFill> fill;
  std::optional<LineProps> line;
  std::vector<ParsedDataPoint> point_fills;
  std::vector<ParsedTrendline> trendlines;
  std::optional<std::string> marker_symbol;
  std::optional<std::string> label_number_format;
  std::optional<ParsedErrorBars> error_bars;
  bool smooth = false;
  bool secondary = false;
  std::uint8_t show_values = kValuesNotStated;
  std::uint8_t kind = kSeriesKindOfChart;
  bool operator==(const ParsedSeries&) const = default;
};

struct ParsedValueAxis {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> major_unit;
  std::optional<double> log_base;  // at least 2
  std::optional<std::string> number_format;
  std::optional<std::string> title;
  bool hidden = false;
  bool major_gridlines = true;
  bool minor_gridlines = false;
  bool operator==(const ParsedValueAxis&) const = default;
};

struct ParsedSecondaryAxis {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> major_unit;
  std::optional<std::string> number_format;
  bool hidden = false;
  bool operator==(const ParsedSecondaryAxis&) const = default;
};

struct ParsedCategoryAxis {
  std::optional<std::string> title;
  bool reversed = false;
  bool operator==(const ParsedCategoryAxis&) const = default;
};

struct ParsedDataTable {
  bool show_keys = false;
  bool horizontal_border = false;
  bool vertical_border = false;
  bool outline = false;
  bool operator==(const ParsedDataTable&) const = default;
};

struct LegendEntryStyle {
  std::uint32_t idx = 0;
  std::optional<double> font_size;
  std::uint8_t bold = 2;  // 0 false, 1 true, 2 not stated
  std::optional<DrawingColor> color;
  bool operator==(const LegendEntryStyle&) const = default;
};

struct ParsedChart {
  ParsedChartKind kind = ParsedChartKind::ColumnClustered;
  std::optional<std::string> title = "Chart Title";
  std::optional<double> title_font_size;
  std::optional<double> font_size;
  std::optional<DrawingColor> text_color;
  std::optional<std::string> legend_position = "b";
  bool legend_overlay = false;
  std::vector<LegendEntryStyle> legend_entries;
  std::optional<DrawingFill> chart_area_fill;
  std::optional<DrawingFill> plot_area_fill;
  std::vector<std::string> categories;
  std::optional<std::string> category_number_format;
  std::vector<ParsedSeries> series;
  ParsedValueAxis value_axis;
  ParsedSecondaryAxis secondary_axis;
  ParsedCategoryAxis category_axis;
  double gap_width = 2.19;
  double overlap = -0.27;
  double doughnut_hole_size = 0.5;
  std::uint16_t first_slice_angle = 0;
  bool vary_colors = false;
  bool show_values = false;
  bool up_down_bars = false;
  std::uint32_t style = 2;
  bool date1904 = false;
  std::optional<std::string> lang;
  std::optional<std::string> pivot_source;
  std::optional<ParsedDataTable> data_table;
  // Chartex charts only.
  bool quartile_inclusive = false;
  std::optional<std::uint32_t> bin_count;
  std::optional<double> bin_size;
  std::vector<std::uint32_t> subtotals;
  std::vector<std::vector<std::string>> category_levels;
  bool operator==(const ParsedChart&) const = default;
};

// The defaults every chart reader starts from.
ParsedChart default_parsed_chart();
ParsedErrorBars default_error_bars();

}  // namespace vexil::chart_xml
