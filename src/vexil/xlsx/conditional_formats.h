#pragma once
// Conditional formats of a worksheet as written: ranges, rules with their texts kept as text,
// and the colour-scale, data-bar and icon-set thresholds. Reading never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxCfvo {
  std::optional<std::string> type;
  std::optional<std::string> val;
  std::optional<bool> gte;
  AttributePairs other_attributes;
};

struct XlsxColorScale {
  std::vector<XlsxCfvo> cfvos;
  std::vector<XlsxColor> colors;  // not paired with the thresholds
};

struct XlsxDataBar {
  std::vector<XlsxCfvo> cfvos;
  std::optional<XlsxColor> color;
  std::optional<std::uint32_t> min_length;
  std::optional<std::uint32_t> max_length;
  std::optional<bool> show_value;
  AttributePairs other_attributes;
};

struct XlsxIconSet {
  std::vector<XlsxCfvo> cfvos;
  std::optional<std::string> icon_set;
  std::optional<bool> show_value;
  std::optional<bool> percent;
  std::optional<bool> reverse;
  AttributePairs other_attributes;
};

struct XlsxCfRule {
  std::vector<std::string> formulas;  // untrimmed, in order
  std::optional<std::string> type;
  std::optional<std::uint32_t> dxf_id;
  std::optional<std::uint32_t> priority;
  std::optional<bool> stop_if_true;
  std::optional<bool> above_average;
  std::optional<bool> percent;
  std::optional<bool> bottom;
  std::optional<std::string> operator_;
  std::optional<std::string> text;
  std::optional<std::string> time_period;
  std::optional<std::uint32_t> rank;
  std::optional<std::int32_t> std_dev;
  std::optional<bool> equal_average;
  std::optional<XlsxColorScale> color_scale;
  std::optional<XlsxDataBar> data_bar;
  std::optional<XlsxIconSet> icon_set;
  std::optional<xml::XmlElement> ext_lst;
  AttributePairs other_attributes;
};

struct XlsxConditionalFormatting {
  std::vector<sheetref::RangeRef> sqref;
  std::vector<XlsxCfRule> rules;
  std::optional<xml::XmlElement> ext_lst;
  std::optional<bool> pivot;
  AttributePairs other_attributes;
};

XlsxConditionalFormatting xlsx_read_conditional_formatting(const xml::XmlElement& element);
XlsxCfRule xlsx_read_cf_rule(const xml::XmlElement& element);
XlsxCfvo xlsx_read_cfvo(const xml::XmlElement& element);

}  // namespace vexil::xlsx
