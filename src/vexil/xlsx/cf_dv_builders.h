#pragma once
// Conditional-format and data-validation elements built back from their records; the importer
// also reads what these produce, so the text is what the model sees.

#include <cstdint>
#include <span>
#include <string>

#include "vexil/xlsx/conditional_formats.h"
#include "vexil/xlsx/validations.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

xml::XmlElement xlsx_build_conditional_formatting(const XlsxConditionalFormatting& record);
xml::XmlElement xlsx_build_cf_rule(const XlsxCfRule& rule);
void xlsx_build_cfvos(xml::XmlElement& parent, std::span<const XlsxCfvo> cfvos);
xml::XmlElement xlsx_build_data_validation(const XlsxDataValidation& record);
std::string xlsx_i32_text(std::int32_t value);

}  // namespace vexil::xlsx
