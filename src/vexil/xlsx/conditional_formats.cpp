#include "vexil/xlsx/conditional_formats.h"

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

std::vector<XlsxCfvo> read_cfvos(const xml::XmlElement& element) {
  std::vector<XlsxCfvo> out;
  xlsx_for_each_child(element, "cfvo",
                      [&](const xml::XmlElement& c) { out.push_back(xlsx_read_cfvo(c)); });
  return out;
}

XlsxColorScale read_color_scale(const xml::XmlElement& element) {
  XlsxColorScale scale;
  scale.cfvos = read_cfvos(element);
  xlsx_for_each_child(element, "color", [&](const xml::XmlElement& c) {
    scale.colors.push_back(xlsx_read_color(c));
  });
  return scale;
}

XlsxDataBar read_data_bar(const xml::XmlElement& element) {
  XlsxDataBar bar;
  bar.cfvos = read_cfvos(element);
  if (const xml::XmlElement* color = xml::xml_child(element, "color"))
    bar.color = xlsx_read_color(*color);
  bar.min_length = xlsx_attr_u32(element, "minLength");
  bar.max_length = xlsx_attr_u32(element, "maxLength");
  bar.show_value = xlsx_attr_bool(element, "showValue");
  bar.other_attributes =
      xlsx_collect_other_attributes(element, {"minLength", "maxLength", "showValue"});
  return bar;
}

XlsxIconSet read_icon_set(const xml::XmlElement& element) {
  XlsxIconSet set;
  set.cfvos = read_cfvos(element);
  set.icon_set = xlsx_attr_text(element, "iconSet");
  set.show_value = xlsx_attr_bool(element, "showValue");
  set.percent = xlsx_attr_bool(element, "percent");
  set.reverse = xlsx_attr_bool(element, "reverse");
  set.other_attributes =
      xlsx_collect_other_attributes(element, {"iconSet", "showValue", "percent", "reverse"});
  return set;
}

}  // namespace

XlsxConditionalFormatting xlsx_read_conditional_formatting(const xml::XmlElement& element) {
  XlsxConditionalFormatting cf;
  if (auto sqref = xml::xml_attr(element, "sqref")) cf.sqref = xlsx_parse_sqref(*sqref);
  xlsx_for_each_child(element, "cfRule",
                      [&](const xml::XmlElement& r) { cf.rules.push_back(xlsx_read_cf_rule(r)); });
  cf.ext_lst = xlsx_child_copy(element, "extLst");
  cf.pivot = xlsx_attr_bool(element, "pivot");
  cf.other_attributes = xlsx_collect_other_attributes(element, {"pivot"});
  return cf;
}

XlsxCfRule xlsx_read_cf_rule(const xml::XmlElement& element) {
  XlsxCfRule rule;
  rule.formulas = xlsx_child_texts(element, "formula");
  if (const xml::XmlElement* c = xml::xml_child(element, "colorScale"))
    rule.color_scale = read_color_scale(*c);
  if (const xml::XmlElement* c = xml::xml_child(element, "dataBar"))
    rule.data_bar = read_data_bar(*c);
  if (const xml::XmlElement* c = xml::xml_child(element, "iconSet"))
    rule.icon_set = read_icon_set(*c);
  rule.ext_lst = xlsx_child_copy(element, "extLst");
  rule.type = xlsx_attr_text(element, "type");
  rule.dxf_id = xlsx_attr_u32(element, "dxfId");
  rule.priority = xlsx_attr_u32(element, "priority");
  rule.stop_if_true = xlsx_attr_bool(element, "stopIfTrue");
  rule.above_average = xlsx_attr_bool(element, "aboveAverage");
  rule.percent = xlsx_attr_bool(element, "percent");
  rule.bottom = xlsx_attr_bool(element, "bottom");
  rule.operator_ = xlsx_attr_text(element, "operator");
  rule.text = xlsx_attr_text(element, "text");
  rule.time_period = xlsx_attr_text(element, "timePeriod");
  rule.rank = xlsx_attr_u32(element, "rank");
  rule.std_dev = xlsx_attr_i32(element, "stdDev");
  rule.equal_average = xlsx_attr_bool(element, "equalAverage");
  rule.other_attributes = xlsx_collect_other_attributes(
      element, {"type", "dxfId", "priority", "stopIfTrue", "aboveAverage", "percent", "bottom",
                "operator", "text", "timePeriod", "rank", "stdDev", "equalAverage"});
  return rule;
}

XlsxCfvo xlsx_read_cfvo(const xml::XmlElement& element) {
  XlsxCfvo cfvo;
  cfvo.type = xlsx_attr_text(element, "type");
  cfvo.val = xlsx_attr_text(element, "val");
  cfvo.gte = xlsx_attr_bool(element, "gte");
  cfvo.other_attributes = xlsx_collect_other_attributes(element, {"type", "val", "gte"});
  return cfvo;
}

}  // namespace vexil::xlsx
