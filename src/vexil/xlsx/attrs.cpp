#include "vexil/xlsx/attrs.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "base/decimal.h"

namespace vexil::xlsx {

void xml_set_attr_owned(xml::XmlElement& element, std::string_view name, std::string value) {
  for (auto& a : element.attributes) {
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  }
  element.attributes.push_back({std::string(name), std::move(value)});
}

void xml_set_attr(xml::XmlElement& element, std::string_view name, std::string_view value) {
  xml_set_attr_owned(element, name, std::string(value));
}
void xml_set_attr_ref(xml::XmlElement& element, std::string_view name, const std::string& value) {
  xml_set_attr_owned(element, name, value);
}
void xml_set_attr_string(xml::XmlElement& element, std::string_view name, std::string_view value) {
  xml_set_attr_owned(element, name, fmt::format("{}", value));
}
void xml_set_attr_u32(xml::XmlElement& element, std::string_view name, std::uint32_t value) {
  xml_set_attr_owned(element, name, base::format_unsigned(value));
}
void xml_set_attr_u32_display(xml::XmlElement& element, std::string_view name,
                              std::uint32_t value) {
  xml_set_attr_owned(element, name, fmt::format("{}", value));
}
void xml_set_attr_usize(xml::XmlElement& element, std::string_view name, std::uint64_t value) {
  xml_set_attr_owned(element, name, base::format_unsigned(value));
}
void xml_set_attr_i32(xml::XmlElement& element, std::string_view name, std::int32_t value) {
  xml_set_attr_owned(element, name, base::format_integer(value));
}

xml::XmlElement xml_with_attr_owned(xml::XmlElement element, std::string_view name,
                                    std::string value) {
  xml_set_attr_owned(element, name, std::move(value));
  return element;
}
xml::XmlElement xml_with_attr_ref(xml::XmlElement element, std::string_view name,
                                  std::string_view value) {
  xml_set_attr(element, name, value);
  return element;
}
xml::XmlElement xml_with_attr_u32(xml::XmlElement element, std::string_view name,
                                  std::uint32_t value) {
  xml_set_attr_u32(element, name, value);
  return element;
}
xml::XmlElement xml_with_attr_u16(xml::XmlElement element, std::string_view name,
                                  std::uint16_t value) {
  xml_set_attr_u32(element, name, value);
  return element;
}
xml::XmlElement xml_with_attr_i64(xml::XmlElement element, std::string_view name,
                                  std::int64_t value) {
  xml_set_attr_owned(element, name, base::format_integer(value));
  return element;
}
xml::XmlElement xml_with_attr_i64_display(xml::XmlElement element, std::string_view name,
                                          std::int64_t value) {
  xml_set_attr_owned(element, name, fmt::format("{}", value));
  return element;
}
xml::XmlElement xml_with_text_child(xml::XmlElement element, std::string_view text) {
  element.children.push_back(xml::XmlNode{xml::XmlText{std::string(text)}});
  return element;
}

void xlsx_append_other_attributes(xml::XmlElement& element, const AttributePairs& pairs) {
  for (const auto& [name, value] : pairs) element.attributes.push_back({name, value});
}

void xml_append_element_copies(xml::XmlElement& element,
                               std::span<const xml::XmlElement> elements) {
  for (const auto& e : elements) element.children.push_back(xml::XmlNode{e});
}

std::string xlsx_number_to_text(double x) {
  std::string out;
  xlsx_append_number_text(out, x);
  return out;
}

void xlsx_append_number_text(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += '0';
    return;
  }
  const double magnitude = std::fabs(x);
  if (x == std::trunc(x) && magnitude < 1e15) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
    out.append(buf, r.ptr);
    return;
  }
  const base::DecimalDigits d = base::shortest_digits(x);
  const std::string_view digits = d.view();
  if (x < 0) out += '-';
  if (magnitude >= 1e16 || magnitude < 1e-4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'E';
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, d.exponent);
    out.append(buf, r.ptr);
    return;
  }
  if (d.exponent >= 0) {
    const auto whole = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= whole) {
      out.append(digits);
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits.substr(0, whole));
      out += '.';
      out.append(digits.substr(whole));
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(digits);
  }
}

std::string xlsx_range_text(const sheetref::RangeRef& range) {
  const bool all_cols = range.start.col == 0 && range.end.col == sheetref::kGridCols - 1;
  const bool all_rows = range.start.row == 0 && range.end.row == sheetref::kGridRows - 1;
  if (all_cols && !all_rows)
    return fmt::format("{}:{}", range.start.row + 1ull, range.end.row + 1ull);
  if (all_rows && !all_cols)
    return sheetref::sheetref_column_letters(range.start.col) + ":" +
           sheetref::sheetref_column_letters(range.end.col);
  return sheetref::sheetref_range_a1(range);
}

}  // namespace vexil::xlsx
