#include "vexil/xlsx/rich_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;

constexpr std::size_t kMaxFontNameChars = 255;
constexpr std::array<std::string_view, 4> kPhoneticKinds = {
    "Hiragana", "noConversion", "halfwidthKatakana", "fullwidthKatakana"};
constexpr std::array<std::string_view, 4> kPhoneticAlignments = {"left", "center", "noControl",
                                                                 "distributed"};

bool one_of(std::string_view v, const std::array<std::string_view, 4>& values) {
  return std::ranges::find(values, v) != values.end();
}

std::uint32_t utf16_length_saturated(std::string_view text) {
  const std::size_t n = base::utf16_length(text);
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

std::optional<bool> read_flag(const XmlElement* e) {
  if (!e) return std::nullopt;
  const auto val = xml::xml_attr(*e, "val");
  if (!val) return true;
  return xml::parse_xml_bool(*val).value_or(true);
}

std::string first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, base::utf8_offset_of_char(text, n)));
}

XmlElement val_element(std::string_view name, std::string value) {
  XmlElement e{std::string(name)};
  e.attributes.push_back({"val", std::move(value)});
  return e;
}

void push_child(XmlElement& parent, XmlElement child) {
  parent.children.push_back(xml::XmlNode{std::move(child)});
}

}  // namespace

std::string xml_join_child_texts(const XmlElement& element, std::string_view name) {
  std::string out;
  for (const auto& node : element.children)
    if (const XmlElement* child = node.element(); child && child->name == name)
      out += xml::xml_text(*child).view();
  return out;
}

std::string xlsx_rich_plain_text(const XmlElement& element) {
  std::string joined;
  for (const auto& node : element.children) {
    const XmlElement* child = node.element();
    if (!child) continue;
    if (child->name == "t")
      joined += xml::xml_text(*child).view();
    else if (child->name == "r")
      joined += xml_join_child_texts(*child, "t");
  }
  return ooxml_decode_escapes(joined);
}

XlsxRun xlsx_read_run(const XmlElement& run) {
  XlsxRun out;
  out.text = ooxml_decode_escapes(xml_join_child_texts(run, "t"));
  if (const XmlElement* pr = xml::xml_child(run, "rPr")) out.props = xlsx_read_run_props(*pr);
  return out;
}

XlsxRichText xlsx_read_rich_text(const XmlElement& element) {
  XlsxRichText rich;
  const std::string plain = xlsx_rich_plain_text(element);
  const std::uint32_t length = utf16_length_saturated(plain);
  rich.text = base::SharedText::from(plain);
  std::uint64_t phonetic = 0;
  for (const auto& node : element.children) {
    const XmlElement* child = node.element();
    if (!child) continue;
    if (child->name == "r") {
      rich.runs.push_back(xlsx_read_run(*child));
    } else if (child->name == "rPh") {
      ++phonetic;
      const auto sb = xml::xml_attr_u32(*child, "sb");
      const auto eb = xml::xml_attr_u32(*child, "eb");
      if (!sb || !eb) continue;
      XlsxPhoneticRun run;
      run.start = std::min(*sb, length);
      run.end = std::min(*eb, length);
      if (const XmlElement* t = xml::xml_child(*child, "t"))
        run.text = ooxml_decode_escapes(xml::xml_text(*t).view());
      if (run.start < run.end && !run.text.empty()) rich.phonetic_runs.push_back(std::move(run));
    }
  }
  rich.dropped_phonetic_runs = phonetic - rich.phonetic_runs.size();
  if (const XmlElement* pr = xml::xml_child(element, "phoneticPr")) {
    XlsxPhoneticProps props;
    props.font_id = xml::xml_attr_u32(*pr, "fontId").value_or(0);
    if (const auto type = xml::xml_attr(*pr, "type")) {
      const auto v = base::trim_white_space(*type);
      if (one_of(v, kPhoneticKinds)) props.kind = std::string(v);
    }
    if (const auto alignment = xml::xml_attr(*pr, "alignment")) {
      const auto v = base::trim_white_space(*alignment);
      if (one_of(v, kPhoneticAlignments)) props.alignment = std::string(v);
    }
    rich.phonetic_props = std::move(props);
  }
  return rich;
}

XlsxRunProps xlsx_read_run_props(const XmlElement& element) {
  XlsxRunProps p;
  if (element.children.empty()) return p;
  const XmlElement* name = xml::xml_child(element, "name");
  const XmlElement* rfont = xml::xml_child(element, "rFont");
  std::optional<std::string_view> font;
  if (name) font = xml::xml_attr(*name, "val");
  if (!font && rfont) font = xml::xml_attr(*rfont, "val");
  if (font) p.name = first_chars(*font, kMaxFontNameChars);

  if (const XmlElement* sz = xml::xml_child(element, "sz"))
    if (const auto v = xml::xml_attr(*sz, "val")) p.size = detail::parse_trimmed_float(*v);
  p.bold = read_flag(xml::xml_child(element, "b"));
  p.italic = read_flag(xml::xml_child(element, "i"));
  p.strike = read_flag(xml::xml_child(element, "strike"));
  p.outline = read_flag(xml::xml_child(element, "outline"));
  p.shadow = read_flag(xml::xml_child(element, "shadow"));
  p.condense = read_flag(xml::xml_child(element, "condense"));
  p.extend = read_flag(xml::xml_child(element, "extend"));
  if (const XmlElement* u = xml::xml_child(element, "u")) {
    const auto v = xml::xml_attr(*u, "val");
    using U = XlsxUnderline;
    p.underline = !v                         ? U::Single
                  : *v == "none"             ? U::None
                  : *v == "double"           ? U::Double
                  : *v == "singleAccounting" ? U::SingleAccounting
                  : *v == "doubleAccounting" ? U::DoubleAccounting
                                             : U::Single;
  }
  if (const XmlElement* va = xml::xml_child(element, "vertAlign")) {
    if (const auto v = xml::xml_attr(*va, "val"))
      p.vert_align = *v == "superscript" ? XlsxVertAlign::Superscript
                     : *v == "subscript" ? XlsxVertAlign::Subscript
                                         : XlsxVertAlign::Baseline;
  }
  if (const XmlElement* c = xml::xml_child(element, "color")) p.color = xlsx_read_color(*c);
  if (const XmlElement* f = xml::xml_child(element, "family"))
    if (const auto v = xml::xml_attr(*f, "val")) p.family = xml::parse_xml_u32(*v);
  if (const XmlElement* c = xml::xml_child(element, "charset"))
    if (const auto v = xml::xml_attr(*c, "val")) p.charset = xml::parse_xml_u32(*v);
  if (const XmlElement* s = xml::xml_child(element, "scheme")) {
    if (const auto v = xml::xml_attr(*s, "val"))
      p.scheme = *v == "major"   ? XlsxFontScheme::Major
                 : *v == "minor" ? XlsxFontScheme::Minor
                                 : XlsxFontScheme::None;
  }
  return p;
}

XlsxColor xlsx_read_color(const XmlElement& element) {
  XlsxColor c;
  if (const auto tint = xml::xml_attr(element, "tint")) {
    const auto v = detail::parse_trimmed_float(*tint);
    c.tint = v && std::isfinite(*v) ? std::clamp(*v, -1.0, 1.0) : 0.0;
  }
  if (const auto a = xml::xml_attr(element, "auto"); a && xml::parse_xml_bool(*a) == true) return c;
  if (const auto rgb = xml::xml_attr(element, "rgb")) {
    std::string_view v = base::trim_white_space(*rgb);
    while (!v.empty() && v.front() == '#') v.remove_prefix(1);
    const bool hex = !v.empty() && std::ranges::all_of(v, [](char ch) {
      return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    });
    if (hex && (v.size() == 6 || v.size() == 8)) {
      std::uint32_t value = 0;
      for (char ch : v)
        value = value * 16 + static_cast<std::uint32_t>(ch <= '9'   ? ch - '0'
                                                        : ch <= 'F' ? ch - 'A' + 10
                                                                    : ch - 'a' + 10);
      if (v.size() == 6) value |= 0xFF000000u;
      c.kind = XlsxColor::Rgb;
      c.value = value;
    }
    return c;
  }
  if (const auto theme = xml::xml_attr_u32(element, "theme")) {
    c.kind = XlsxColor::Theme;
    c.value = *theme;
  } else if (const auto indexed = xml::xml_attr_u32(element, "indexed")) {
    c.kind = XlsxColor::Indexed;
    c.value = *indexed;
  }
  return c;
}

XmlElement xlsx_build_color(const XlsxColor& color, std::string_view name) {
  XmlElement e{std::string(name)};
  switch (color.kind) {
    case XlsxColor::Rgb:
      xml_set_attr_owned(e, "rgb", fmt::format("{:08X}", color.value));
      break;
    case XlsxColor::Theme:
      xml_set_attr_u32(e, "theme", color.value);
      break;
    case XlsxColor::Indexed:
      xml_set_attr_u32(e, "indexed", color.value);
      break;
    default:
      xml_set_attr(e, "auto", "1");
      break;
  }
  if (color.tint != 0 || std::isnan(color.tint))
    xml_set_attr_owned(e, "tint", xlsx_number_to_text(color.tint));
  return e;
}

XmlElement xlsx_build_run_props(const XlsxRunProps& props, std::string_view name, bool in_run) {
  XmlElement e{std::string(name)};
  const auto flag = [&](std::string_view child, const std::optional<bool>& v) {
    if (!v) return;
    XmlElement f{std::string(child)};
    if (!*v) f.attributes.push_back({"val", "0"});
    push_child(e, std::move(f));
  };
  flag("b", props.bold);
  flag("i", props.italic);
  flag("strike", props.strike);
  flag("condense", props.condense);
  flag("extend", props.extend);
  flag("outline", props.outline);
  flag("shadow", props.shadow);
  if (props.underline) {
    switch (*props.underline) {
      case XlsxUnderline::Single:
        push_child(e, XmlElement{"u"});
        break;
      case XlsxUnderline::None:
        push_child(e, val_element("u", "none"));
        break;
      case XlsxUnderline::Double:
        push_child(e, val_element("u", "double"));
        break;
      case XlsxUnderline::SingleAccounting:
        push_child(e, val_element("u", "singleAccounting"));
        break;
      case XlsxUnderline::DoubleAccounting:
        push_child(e, val_element("u", "doubleAccounting"));
        break;
    }
  }
  if (props.vert_align) {
    constexpr std::array<std::string_view, 3> kNames = {"baseline", "superscript", "subscript"};
    push_child(e, val_element("vertAlign",
                              std::string(kNames[static_cast<std::size_t>(*props.vert_align)])));
  }
  if (props.size) push_child(e, val_element("sz", xlsx_number_to_text(*props.size)));
  if (props.color) push_child(e, xlsx_build_color(*props.color, "color"));
  if (props.name) push_child(e, val_element(in_run ? "rFont" : "name", *props.name));
  if (props.family) push_child(e, val_element("family", base::format_unsigned(*props.family)));
  if (props.charset) push_child(e, val_element("charset", base::format_unsigned(*props.charset)));
  if (props.scheme) {
    constexpr std::array<std::string_view, 3> kNames = {"none", "major", "minor"};
    push_child(e,
               val_element("scheme", std::string(kNames[static_cast<std::size_t>(*props.scheme)])));
  }
  return e;
}

XmlElement xlsx_build_rich_text(const XlsxRichText& rich, std::string_view name) {
  XmlElement e{std::string(name)};
  if (rich.runs.empty()) {
    push_child(e, xlsx_build_text_element(rich.text.view()));
  } else {
    for (const XlsxRun& run : rich.runs) {
      XmlElement r{"r"};
      if (run.props) push_child(r, xlsx_build_run_props(*run.props, "rPr", true));
      push_child(r, xlsx_build_text_element(run.text));
      push_child(e, std::move(r));
    }
  }
  const std::uint32_t length = utf16_length_saturated(rich.text.view());
  for (const XlsxPhoneticRun& run : rich.phonetic_runs) {
    const std::uint32_t end = std::min(run.end, length);
    if (run.start >= end || run.text.empty()) continue;
    XmlElement ph{"rPh"};
    xml_set_attr_u32(ph, "sb", std::min(run.start, length));
    xml_set_attr_u32(ph, "eb", end);
    push_child(ph, xlsx_build_text_element(run.text));
    push_child(e, std::move(ph));
  }
  if (rich.phonetic_props) {
    XmlElement pr{"phoneticPr"};
    xml_set_attr_u32(pr, "fontId", rich.phonetic_props->font_id);
    if (rich.phonetic_props->kind && one_of(*rich.phonetic_props->kind, kPhoneticKinds))
      xml_set_attr(pr, "type", *rich.phonetic_props->kind);
    if (rich.phonetic_props->alignment &&
        one_of(*rich.phonetic_props->alignment, kPhoneticAlignments))
      xml_set_attr(pr, "alignment", *rich.phonetic_props->alignment);
    push_child(e, std::move(pr));
  }
  return e;
}

}  // namespace vexil::xlsx
