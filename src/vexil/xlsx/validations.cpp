#include "vexil/xlsx/validations.h"

#include "base/unicode.h"
#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

XlsxDataValidation xlsx_read_data_validation(const xml::XmlElement& element) {
  XlsxDataValidation dv;
  // An empty attribute wins over the extension child: the attribute is what the rule says.
  if (auto sqref = xml::xml_attr(element, "sqref")) {
    dv.sqref = xlsx_parse_sqref(*sqref);
  } else if (const xml::XmlElement* child = xml::xml_child(element, "xm:sqref")) {
    dv.sqref = xlsx_parse_sqref(xml::xml_text(*child));
  }
  dv.formula1 = xlsx_read_validation_formula(element, "formula1");
  dv.formula2 = xlsx_read_validation_formula(element, "formula2");
  dv.type = xlsx_attr_text(element, "type");
  dv.error_style = xlsx_attr_text(element, "errorStyle");
  dv.ime_mode = xlsx_attr_text(element, "imeMode");
  dv.operator_ = xlsx_attr_text(element, "operator");
  dv.allow_blank = xlsx_attr_bool(element, "allowBlank");
  dv.show_drop_down = xlsx_attr_bool(element, "showDropDown");
  dv.show_input_message = xlsx_attr_bool(element, "showInputMessage");
  dv.show_error_message = xlsx_attr_bool(element, "showErrorMessage");
  dv.error_title = xlsx_attr_text(element, "errorTitle");
  dv.error = xlsx_attr_text(element, "error");
  dv.prompt_title = xlsx_attr_text(element, "promptTitle");
  dv.prompt = xlsx_attr_text(element, "prompt");
  dv.other_attributes = xlsx_collect_other_attributes(
      element,
      {"type", "errorStyle", "imeMode", "operator", "allowBlank", "showDropDown",
       "showInputMessage", "showErrorMessage", "errorTitle", "error", "promptTitle", "prompt"});
  return dv;
}

std::optional<std::string> xlsx_read_validation_formula(const xml::XmlElement& element,
                                                        std::string_view name) {
  const xml::XmlElement* found = xml::xml_child(element, name);
  if (!found) found = xml::xml_child(element, "x14:" + std::string(name));
  if (!found) return std::nullopt;
  if (const xml::XmlElement* f = xml::xml_child(*found, "xm:f")) found = f;
  const xml::XmlTextRef text = xml::xml_text(*found);
  return std::string(base::trim_white_space(text.view()));
}

XlsxDataValidations xlsx_read_data_validations(const xml::XmlElement& element) {
  XlsxDataValidations out;
  xlsx_for_each_child(element, "dataValidation", [&](const xml::XmlElement& child) {
    out.validations.push_back(xlsx_read_data_validation(child));
  });
  out.disable_prompts = xlsx_attr_bool(element, "disablePrompts");
  out.x_window = xlsx_attr_u32(element, "xWindow");
  out.y_window = xlsx_attr_u32(element, "yWindow");
  out.other_attributes =
      xlsx_collect_other_attributes(element, {"disablePrompts", "xWindow", "yWindow"});
  return out;
}

}  // namespace vexil::xlsx
