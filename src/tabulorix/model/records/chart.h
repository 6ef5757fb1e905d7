#pragma once
// Charts, their series and trendlines.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

enum class ChartKind : std::uint8_t {
  ColumnClustered,
  ColumnStacked,
  ColumnStacked100,
  BarClustered,
  BarStacked,
  BarStacked100,
  Line,
  LineMarkers,
  LineStacked,
  Pie,
  Doughnut,
  Area,
  AreaStacked,
  AreaStacked100,
  Scatter,
  ScatterLines,
  Bubble,
  Radar,
  Histogram,
  Waterfall,
  Funnel,
  Treemap,
  Sunburst,
  BoxWhisker,
  Stock,
  Combo
};
enum class LegendPosition : std::uint8_t { None, Bottom, Top, Left, Right };
enum class QuartileMethod : std::uint8_t { Exclusive, Inclusive };
enum class LineDash : std::uint8_t {
  Solid,
  Dot,
  Dash,
  LgDash,
  DashDot,
  LgDashDot,
  LgDashDotDot,
  SysDash,
  SysDot,
  SysDashDot,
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
    Linear,
    Exponential,
    Logarithmic,
    Polynomial,
    Power,
    MovingAverage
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

}  // namespace tabulorix::model
