#pragma once
// Data validation rules as written, in the main form and in the x14 extension form (ranges in
// "xm:sqref", formulas wrapped in "xm:f"). Reading never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxDataValidation {
  std::vector<sheetref::RangeRef> sqref;
  std::optional<std::string> type;
  std::optional<std::string> error_style;
  std::optional<std::string> ime_mode;
  std::optional<std::string> operator_;
  std::optional<bool> allow_blank;
  std::optional<bool> show_drop_down;  // as written, whatever the consumer makes of it
  std::optional<bool> show_input_message;
  std::optional<bool> show_error_message;
  std::optional<std::string> error_title;
  std::optional<std::string> error;
  std::optional<std::string> prompt_title;
  std::optional<std::string> prompt;
  std::optional<std::string> formula1;  // trimmed; empty when the element is empty
  std::optional<std::string> formula2;
  AttributePairs other_attributes;
};

struct XlsxDataValidations {
  std::vector<XlsxDataValidation> validations;
  std::optional<bool> disable_prompts;
  std::optional<std::uint32_t> x_window;
  std::optional<std::uint32_t> y_window;
  AttributePairs other_attributes;
};

XlsxDataValidation xlsx_read_data_validation(const xml::XmlElement& element);
// The first child `name`, else "x14:" + `name`; the text of its "xm:f" child when it has one.
std::optional<std::string> xlsx_read_validation_formula(const xml::XmlElement& element,
                                                        std::string_view name);
// The "dataValidations" container.
XlsxDataValidations xlsx_read_data_validations(const xml::XmlElement& element);

}  // namespace vexil::xlsx
