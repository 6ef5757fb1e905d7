#include "vexil/xml/access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/saturating.h"
#include "base/unicode.h"

namespace vexil::xml {
namespace {

bool is_namespace_declaration(std::string_view name) noexcept {
  return name == "xmlns" || name.starts_with("xmlns:");
}

std::string_view local_part(std::string_view name) noexcept {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Digits only, accumulated with overflow checks; nullopt for none or overflow.
template <class Int>
std::optional<Int> parse_digits(std::string_view digits, bool negative) noexcept {
  if (digits.empty()) return std::nullopt;
  Int value = 0;
  for (const char c : digits) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    const Int d = static_cast<Int>(c - '0');
    if (__builtin_mul_overflow(value, Int{10}, &value)) return std::nullopt;
    if (negative ? __builtin_sub_overflow(value, d, &value)
                 : __builtin_add_overflow(value, d, &value))
      return std::nullopt;
  }
  return value;
}

template <class Int>
std::optional<Int> parse_signed(std::string_view text) noexcept {
  text = base::trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return parse_digits<Int>(text, negative);
}

}  // namespace

const XmlElement* xml_child(const XmlElement& element, std::string_view name) noexcept {
  for (const XmlNode& child : element.children)
    if (const XmlElement* e = child.element(); e && e->name == name) return e;
  return nullptr;
}

std::optional<std::string_view> xml_attr(const XmlElement& element,
                                         std::string_view name) noexcept {
  for (const XmlAttribute& a : element.attributes)
    if (a.name == name) return std::string_view(a.value);
  return std::nullopt;
}

std::optional<std::string_view> xml_attr_or_local(const XmlElement& element,
                                                  std::string_view name) noexcept {
  if (auto v = xml_attr(element, name)) return v;
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return xml_attr(element, local_part(name));
}

std::optional<std::string_view> xml_attr_by_local_name(const XmlElement& element,
                                                       std::string_view name) noexcept {
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view wanted = name.substr(colon + 1);
    for (const XmlAttribute& a : element.attributes) {
      if (is_namespace_declaration(a.name) || a.name.find(':') == std::string::npos) continue;
      if (local_part(a.name) == wanted) return std::string_view(a.value);
    }
    return std::nullopt;
  }
  if (auto v = xml_attr(element, name)) return v;
  for (const XmlAttribute& a : element.attributes)
    if (!is_namespace_declaration(a.name) && local_part(a.name) == name)
      return std::string_view(a.value);
  return std::nullopt;
}

std::optional<std::string> xml_remove_attr(XmlElement& element, std::string_view name) {
  auto& attrs = element.attributes;
  const auto first = std::ranges::find(attrs, name, &XmlAttribute::name);
  if (first == attrs.end()) return std::nullopt;
  std::string value = std::move(first->value);
  std::erase_if(attrs, [&](const XmlAttribute& a) { return a.name == name; });
  return value;
}

bool xml_attr_bool(const XmlElement& element, std::string_view name, bool fallback) noexcept {
  const auto v = xml_attr(element, name);
  if (!v) return fallback;
  return parse_xml_bool(*v).value_or(fallback);
}

std::optional<std::uint32_t> xml_attr_u32(const XmlElement& element,
                                          std::string_view name) noexcept {
  const auto v = xml_attr(element, name);
  if (!v) return std::nullopt;
  return parse_xml_u32(*v);
}

XmlTextRef xml_text(const XmlElement& element) {
  const std::string* single = nullptr;
  std::size_t count = 0;
  for (const XmlNode& child : element.children) {
    const std::string* t = nullptr;
    if (const XmlText* x = child.text())
      t = &x->text;
    else if (const XmlCData* c = child.cdata())
      t = &c->text;
    if (!t) continue;
    if (++count == 1) single = t;
  }
  if (count == 0) return XmlTextRef(std::string_view{});
  if (count == 1) return XmlTextRef(std::string_view(*single));
  std::string joined;
  for (const XmlNode& child : element.children) {
    if (const XmlText* x = child.text())
      joined.append(x->text);
    else if (const XmlCData* c = child.cdata())
      joined.append(c->text);
  }
  return XmlTextRef(std::move(joined));
}

std::string xml_text_deep(const XmlElement& element) {
  struct Frame {
    const XmlElement* element;
    std::size_t next;
  };
  std::string out;
  std::vector<Frame> stack{{&element, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.element->children.size()) {
      stack.pop_back();
      continue;
    }
    const XmlNode& child = f.element->children[f.next++];
    if (const XmlText* x = child.text())
      out.append(x->text);
    else if (const XmlCData* c = child.cdata())
      out.append(c->text);
    else if (const XmlElement* e = child.element())
      stack.push_back({e, 0});
  }
  return out;
}

bool xml_local_name_eq(std::string_view local, std::string_view qualified) noexcept {
  return local_part(qualified) == local;
}

std::optional<bool> parse_xml_bool(std::string_view text) noexcept {
  text = base::trim_white_space(text);
  if (text == "1" || text == "t" || text == "true" || text == "on") return true;
  if (text == "0" || text == "f" || text == "false" || text == "off") return false;
  return std::nullopt;
}

std::optional<std::uint32_t> parse_xml_u32(std::string_view text) noexcept {
  text = base::trim_white_space(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  return parse_digits<std::uint32_t>(text, false);
}

std::optional<std::int32_t> parse_xml_i32(std::string_view text) noexcept {
  return parse_signed<std::int32_t>(text);
}

std::optional<std::int64_t> parse_xml_i64(std::string_view text) noexcept {
  return parse_signed<std::int64_t>(text);
}

std::optional<std::uint32_t> parse_xml_count(std::string_view text) noexcept {
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  text = base::trim_white_space(text);
  std::int64_t v = 0;
  if (const auto whole = parse_xml_i64(text)) {
    v = *whole;
  } else {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    // Infinities and NaN are refused either way, so their spellings need no parsing.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
    const auto parsed = base::parse_decimal(digits);
    double x = 0;
    if (parsed) {
      x = *parsed;
    } else if (parsed.error() != base::DecimalError::Underflow) {
      return std::nullopt;  // not a number, or too large to be finite
    }
    if (negative) x = -x;
    x = std::clamp(x, -9e18, 9e18);
    v = base::saturating_cast<std::int64_t>(x);
  }
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, kMax));
}

}  // namespace vexil::xml
