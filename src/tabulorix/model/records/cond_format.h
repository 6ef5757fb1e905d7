#pragma once
// Conditional formats and data validations.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/anchor.h"
#include "tabulorix/model/style.h"

namespace tabulorix::model {

enum class CompareOp : std::uint8_t {
  Between,
  NotBetween,
  Equal,
  NotEqual,
  Greater,
  Less,
  GreaterOrEqual,
  LessOrEqual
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
    CellIs,
    Expression,
    ContainsText,
    NotContainsText,
    BeginsWith,
    EndsWith,
    Blanks,
    NoBlanks,
    Errors,
    NoErrors,
    Duplicate,
    Unique,
    Top10,
    AboveAverage,
    TimePeriod,
    ColorScale,
    DataBar,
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
  Any,
  Whole,
  Decimal,
  List,
  Date,
  Time,
  TextLength,
  Custom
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

}  // namespace tabulorix::model
