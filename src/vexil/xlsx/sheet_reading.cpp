#include "vexil/xlsx/sheet_reading.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {

namespace {

bool named_in(std::string_view name, NameList names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

AttributePairs xlsx_collect_other_attributes(const xml::XmlElement& element, NameList known) {
  AttributePairs out;
  for (const auto& attr : element.attributes) {
    if (attr.name == "ref" || attr.name == "count" || attr.name == "sqref") continue;
    if (named_in(attr.name, known)) continue;
    out.emplace_back(attr.name, attr.value);
  }
  return out;
}

std::vector<xml::XmlElement> xlsx_collect_other_children(const xml::XmlElement& element,
                                                         NameList names) {
  std::vector<xml::XmlElement> out;
  for (const auto& node : element.children) {
    const xml::XmlElement* child = node.element();
    if (child && !named_in(child->name, names)) out.push_back(*child);
  }
  return out;
}

std::vector<sheetref::RangeRef> xlsx_parse_sqref(std::string_view text) {
  std::vector<sheetref::RangeRef> out;
  std::size_t i = 0;
  std::size_t token_start = 0;
  const auto flush = [&](std::size_t end) {
    if (end > token_start) {
      if (auto range = sheetref::sheetref_parse_range(text.substr(token_start, end - token_start)))
        out.push_back(*range);
    }
  };
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = base::utf8_next(text, i);
    if (base::is_white_space(c)) {
      flush(at);
      token_start = i;
    }
  }
  flush(text.size());
  return out;
}

std::vector<std::string> xlsx_child_texts(const xml::XmlElement& element, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& node : element.children) {
    const xml::XmlElement* child = node.element();
    if (child && child->name == name) out.push_back(xml::xml_text(*child).str());
  }
  return out;
}

std::optional<std::string> xlsx_attr_text(const xml::XmlElement& element, std::string_view name) {
  if (auto value = xml::xml_attr(element, name)) return std::string(*value);
  return std::nullopt;
}

std::optional<std::uint32_t> xlsx_attr_u32(const xml::XmlElement& element, std::string_view name) {
  if (auto value = xml::xml_attr(element, name)) return xml::parse_xml_u32(*value);
  return std::nullopt;
}

std::optional<std::int32_t> xlsx_attr_i32(const xml::XmlElement& element, std::string_view name) {
  if (auto value = xml::xml_attr(element, name)) return xml::parse_xml_i32(*value);
  return std::nullopt;
}

std::optional<double> xlsx_attr_f64(const xml::XmlElement& element, std::string_view name) {
  auto value = xml::xml_attr(element, name);
  if (!value) return std::nullopt;
  auto number = detail::parse_trimmed_float(*value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::optional<bool> xlsx_attr_bool(const xml::XmlElement& element, std::string_view name) {
  if (auto value = xml::xml_attr(element, name)) return xml::parse_xml_bool(*value);
  return std::nullopt;
}

bool xlsx_attr_flag(const xml::XmlElement& element, std::string_view name) {
  return xlsx_attr_bool(element, name).value_or(false);
}

std::optional<xml::XmlElement> xlsx_child_copy(const xml::XmlElement& element,
                                               std::string_view name) {
  if (const xml::XmlElement* child = xml::xml_child(element, name)) return *child;
  return std::nullopt;
}

}  // namespace vexil::xlsx
