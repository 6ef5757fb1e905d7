#include "vexil/xlsx/cf_dv_builders.h"

#include "base/decimal.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/rich_text.h"
#include "vexil/xlsx/view_builders.h"

namespace vexil::xlsx {

namespace {

void push_child(xml::XmlElement& parent, xml::XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

xml::XmlElement text_element(std::string_view name, const std::string& text) {
  xml::XmlElement e{std::string(name)};
  if (!text.empty()) e = xml_with_text_child(std::move(e), text);
  return e;
}

}  // namespace

std::string xlsx_i32_text(std::int32_t value) { return base::format_integer(value); }

xml::XmlElement xlsx_build_conditional_formatting(const XlsxConditionalFormatting& record) {
  xml::XmlElement e("conditionalFormatting");
  xlsx_set_opt_bool(e, "pivot", record.pivot);
  xlsx_append_other_attributes(e, record.other_attributes);
  e.attributes.push_back({"sqref", xlsx_sqref_text(record.sqref)});
  for (const auto& rule : record.rules) push_child(e, xlsx_build_cf_rule(rule));
  if (record.ext_lst) push_child(e, *record.ext_lst);
  return e;
}

xml::XmlElement xlsx_build_cf_rule(const XlsxCfRule& rule) {
  xml::XmlElement e("cfRule");
  xlsx_set_opt_text(e, "type", rule.type);
  xlsx_set_opt_u32(e, "dxfId", rule.dxf_id);
  xlsx_set_opt_u32(e, "priority", rule.priority);
  xlsx_set_opt_bool(e, "stopIfTrue", rule.stop_if_true);
  xlsx_set_opt_bool(e, "aboveAverage", rule.above_average);
  xlsx_set_opt_bool(e, "percent", rule.percent);
  xlsx_set_opt_bool(e, "bottom", rule.bottom);
  xlsx_set_opt_text(e, "operator", rule.operator_);
  xlsx_set_opt_text(e, "text", rule.text);
  xlsx_set_opt_text(e, "timePeriod", rule.time_period);
  xlsx_set_opt_u32(e, "rank", rule.rank);
  if (rule.std_dev) xml_set_attr_owned(e, "stdDev", xlsx_i32_text(*rule.std_dev));
  xlsx_set_opt_bool(e, "equalAverage", rule.equal_average);
  xlsx_append_other_attributes(e, rule.other_attributes);
  for (const auto& formula : rule.formulas) push_child(e, text_element("formula", formula));
  if (rule.color_scale) {
    xml::XmlElement scale("colorScale");
    xlsx_build_cfvos(scale, rule.color_scale->cfvos);
    for (const auto& color : rule.color_scale->colors)
      push_child(scale, xlsx_build_color(color, "color"));
    push_child(e, std::move(scale));
  }
  if (rule.data_bar) {
    const XlsxDataBar& bar = *rule.data_bar;
    xml::XmlElement b("dataBar");
    xlsx_set_opt_u32(b, "minLength", bar.min_length);
    xlsx_set_opt_u32(b, "maxLength", bar.max_length);
    xlsx_set_opt_bool(b, "showValue", bar.show_value);
    xlsx_append_other_attributes(b, bar.other_attributes);
    xlsx_build_cfvos(b, bar.cfvos);
    if (bar.color) push_child(b, xlsx_build_color(*bar.color, "color"));
    push_child(e, std::move(b));
  }
  if (rule.icon_set) {
    const XlsxIconSet& set = *rule.icon_set;
    xml::XmlElement s("iconSet");
    xlsx_set_opt_text(s, "iconSet", set.icon_set);
    xlsx_set_opt_bool(s, "showValue", set.show_value);
    xlsx_set_opt_bool(s, "percent", set.percent);
    xlsx_set_opt_bool(s, "reverse", set.reverse);
    xlsx_append_other_attributes(s, set.other_attributes);
    xlsx_build_cfvos(s, set.cfvos);
    push_child(e, std::move(s));
  }
  if (rule.ext_lst) push_child(e, *rule.ext_lst);
  return e;
}

void xlsx_build_cfvos(xml::XmlElement& parent, std::span<const XlsxCfvo> cfvos) {
  for (const auto& cfvo : cfvos) {
    xml::XmlElement c("cfvo");
    xlsx_set_opt_text(c, "type", cfvo.type);
    xlsx_set_opt_text(c, "val", cfvo.val);
    xlsx_set_opt_bool(c, "gte", cfvo.gte);
    xlsx_append_other_attributes(c, cfvo.other_attributes);
    push_child(parent, std::move(c));
  }
}

xml::XmlElement xlsx_build_data_validation(const XlsxDataValidation& record) {
  xml::XmlElement e("dataValidation");
  xlsx_set_opt_text(e, "type", record.type);
  xlsx_set_opt_text(e, "errorStyle", record.error_style);
  xlsx_set_opt_text(e, "imeMode", record.ime_mode);
  xlsx_set_opt_text(e, "operator", record.operator_);
  xlsx_set_opt_bool(e, "allowBlank", record.allow_blank);
  xlsx_set_opt_bool(e, "showDropDown", record.show_drop_down);
  xlsx_set_opt_bool(e, "showInputMessage", record.show_input_message);
  xlsx_set_opt_bool(e, "showErrorMessage", record.show_error_message);
  xlsx_set_opt_text(e, "errorTitle", record.error_title);
  xlsx_set_opt_text(e, "error", record.error);
  xlsx_set_opt_text(e, "promptTitle", record.prompt_title);
  xlsx_set_opt_text(e, "prompt", record.prompt);
  xlsx_append_other_attributes(e, record.other_attributes);
  e.attributes.push_back({"sqref", xlsx_sqref_text(record.sqref)});
  if (record.formula1) push_child(e, text_element("formula1", *record.formula1));
  if (record.formula2) push_child(e, text_element("formula2", *record.formula2));
  return e;
}

}  // namespace vexil::xlsx
