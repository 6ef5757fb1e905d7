#pragma once
// The JSON names of the model's unit enumerations, in the order of their values (position 0
// first). Declared next to the model types' namespaces so that the JSON codecs find them by
// argument-dependent lookup; reading, writing and both value forms all go through these tables.

#include <cstddef>
#include <iterator>
#include <string_view>

#include "base/json/record.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/objects.h"
#include "tabulorix/model/print_settings.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"

// Declares the names of `Enum`, whose last value is `Last`; a table that does not cover its
// enumeration exactly fails to compile.
#define TBX_JSON_ENUM(Enum, Name, Last, ...)                                               \
  inline constexpr std::string_view k##Enum##JsonNames[] = {__VA_ARGS__};                  \
  static_assert(std::size(k##Enum##JsonNames) == static_cast<std::size_t>(Enum::Last) + 1, \
                "the names of " Name " do not match the enumeration");                     \
  constexpr base::json::EnumDesc json_enum(base::json::EnumTag<Enum>) {                    \
    return {Name, k##Enum##JsonNames};                                                     \
  }                                                                                        \
  static_assert(true)

namespace tabulorix::core {

TBX_JSON_ENUM(ErrorKind, "ErrorKind", Blocked, "Null", "Div0", "Value", "Ref", "Name", "Num", "NA",
              "GettingData", "Spill", "Calc", "Circ", "Python", "Busy", "Timeout", "Blocked");

}  // namespace tabulorix::core

namespace tabulorix::model {

TBX_JSON_ENUM(DateSystem, "DateSystem", D1904, "D1900", "D1904");
TBX_JSON_ENUM(ShowObjects, "ShowObjects", None, "All", "Placeholders", "None");
TBX_JSON_ENUM(CalcMode, "CalcMode", Manual, "Automatic", "AutomaticExceptTables", "Manual");
TBX_JSON_ENUM(SheetVisibility, "SheetVisibility", VeryHidden, "Visible", "Hidden", "VeryHidden");
TBX_JSON_ENUM(SheetViewMode, "SheetViewMode", pageBreakPreview, "normal", "pageLayout",
              "pageBreakPreview");
TBX_JSON_ENUM(Underline, "Underline", DoubleAccounting, "None", "Single", "Double",
              "SingleAccounting", "DoubleAccounting");
TBX_JSON_ENUM(VertAlign, "VertAlign", Subscript, "Baseline", "Superscript", "Subscript");
TBX_JSON_ENUM(PatternType, "PatternType", LightTrellis, "None", "Solid", "Gray50", "Gray75",
              "Gray25", "Gray125", "Gray0625", "DarkHorizontal", "DarkVertical", "DarkDown",
              "DarkUp", "DarkGrid", "DarkTrellis", "LightHorizontal", "LightVertical", "LightDown",
              "LightUp", "LightGrid", "LightTrellis");
TBX_JSON_ENUM(BorderStyle, "BorderStyle", SlantDashDot, "None", "Thin", "Medium", "Thick", "Dashed",
              "Dotted", "Double", "Hair", "MediumDashed", "DashDot", "MediumDashDot", "DashDotDot",
              "MediumDashDotDot", "SlantDashDot");
TBX_JSON_ENUM(HAlign, "HAlign", Distributed, "General", "Left", "Center", "Right", "Fill",
              "Justify", "CenterAcross", "Distributed");
TBX_JSON_ENUM(VAlign, "VAlign", Distributed, "Top", "Center", "Bottom", "Justify", "Distributed");
TBX_JSON_ENUM(ReadingOrder, "ReadingOrder", RightToLeft, "Context", "LeftToRight", "RightToLeft");
TBX_JSON_ENUM(ControlKind, "ControlKind", spin, "button", "slider", "spin");
TBX_JSON_ENUM(SparklineKind, "SparklineKind", WinLoss, "Line", "Column", "WinLoss");
TBX_JSON_ENUM(ChartKind, "ChartKind", Combo, "ColumnClustered", "ColumnStacked", "ColumnStacked100",
              "BarClustered", "BarStacked", "BarStacked100", "Line", "LineMarkers", "LineStacked",
              "Pie", "Doughnut", "Area", "AreaStacked", "AreaStacked100", "Scatter", "ScatterLines",
              "Bubble", "Radar", "Histogram", "Waterfall", "Funnel", "Treemap", "Sunburst",
              "BoxWhisker", "Stock", "Combo");
TBX_JSON_ENUM(LegendPosition, "LegendPosition", Right, "None", "Bottom", "Top", "Left", "Right");
TBX_JSON_ENUM(QuartileMethod, "QuartileMethod", Inclusive, "Exclusive", "Inclusive");
TBX_JSON_ENUM(LineDash, "LineDash", SysDashDotDot, "Solid", "Dot", "Dash", "LgDash", "DashDot",
              "LgDashDot", "LgDashDotDot", "SysDash", "SysDot", "SysDashDot", "SysDashDotDot");
TBX_JSON_ENUM(ShapeKind, "ShapeKind", Equation, "Rectangle", "RoundedRectangle", "Ellipse",
              "Triangle", "Line", "Arrow", "TextBox", "Icon", "Ink", "WordArt", "Equation");
TBX_JSON_ENUM(ShapeTextAlign, "TextAlign", Right, "Left", "Center", "Right");
TBX_JSON_ENUM(ShapeTextAnchor, "TextAnchor", Bottom, "Top", "Middle", "Bottom");
TBX_JSON_ENUM(AnchorMode, "AnchorMode", Absolute, "MoveAndSize", "MoveOnly", "Absolute");
TBX_JSON_ENUM(TotalsFunction, "TotalsFunction", Custom, "None", "Average", "Count", "CountNums",
              "Max", "Min", "Sum", "StdDev", "Var", "Custom");
TBX_JSON_ENUM(CompareOp, "CompareOp", LessOrEqual, "Between", "NotBetween", "Equal", "NotEqual",
              "Greater", "Less", "GreaterOrEqual", "LessOrEqual");
TBX_JSON_ENUM(ValidationKind, "ValidationKind", Custom, "Any", "Whole", "Decimal", "List", "Date",
              "Time", "TextLength", "Custom");
TBX_JSON_ENUM(ErrorStyle, "ErrorStyle", Information, "Stop", "Warning", "Information");
TBX_JSON_ENUM(PivotSort, "PivotSort", None, "Asc", "Desc", "None");
TBX_JSON_ENUM(PivotDateGroup, "PivotDateGroup", Days, "None", "Years", "Quarters", "Months",
              "Days");
TBX_JSON_ENUM(PivotFunc, "PivotFunc", VarP, "Sum", "Count", "Average", "Max", "Min", "Product",
              "CountNumbers", "DistinctCount", "StdDev", "StdDevP", "Var", "VarP");
TBX_JSON_ENUM(PivotShowAs, "PivotShowAs", Rank, "Normal", "PercentOfGrandTotal",
              "PercentOfColumnTotal", "PercentOfRowTotal", "RunningTotal", "Rank");
TBX_JSON_ENUM(PivotLayout, "PivotLayout", Tabular, "Compact", "Outline", "Tabular");
TBX_JSON_ENUM(Orientation, "Orientation", Landscape, "Portrait", "Landscape");
TBX_JSON_ENUM(PageOrder, "PageOrder", overThenDown, "downThenOver", "overThenDown");
// `None` (255) marks no object and has no JSON name.
TBX_JSON_ENUM(ObjectKind, "ObjectKind", Control, "chart", "image", "shape", "slicer", "equation",
              "control");

TBX_JSON_ENUM(InputKind, "InputKind", Range, "cell", "range");
TBX_JSON_ENUM(ColType, "ColType", Any, "number", "text", "date", "bool", "any");
TBX_JSON_ENUM(OnConflict, "OnConflict", ShiftRight, "ask", "fail", "overwrite", "shiftDown",
              "shiftRight");
TBX_JSON_ENUM(RepeatAxis, "RepeatAxis", Columns, "rows", "columns");
TBX_JSON_ENUM(ConditionOp, "ConditionOp", Contains, "eq", "ne", "gt", "ge", "lt", "le", "empty",
              "notEmpty", "contains");

}  // namespace tabulorix::model

#undef TBX_JSON_ENUM
