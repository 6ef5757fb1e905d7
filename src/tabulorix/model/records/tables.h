#pragma once
// Worksheet tables, their columns and the filter criteria of tables and AutoFilters.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/anchor.h"
#include "tabulorix/model/style.h"

namespace tabulorix::model {

enum class TotalsFunction : std::uint8_t {
  None,
  Average,
  Count,
  CountNums,
  Max,
  Min,
  Sum,
  StdDev,
  Var,
  Custom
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
    Values,
    Custom,
    Top10,
    AboveAverage,
    FillColor,
    FontColor,
    Icon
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

}  // namespace tabulorix::model
