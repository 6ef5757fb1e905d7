#include "tabulorix/xlsx/read/theme_part.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "tabulorix/xlsx/read/select.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using namespace detail;

// Scheme colour elements in the order they are written and looked for, with their slots.
constexpr std::array<std::pair<std::string_view, std::size_t>, 12> kSchemeColors{{
    {"dk1", 1},
    {"lt1", 0},
    {"dk2", 3},
    {"lt2", 2},
    {"accent1", 4},
    {"accent2", 5},
    {"accent3", 6},
    {"accent4", 7},
    {"accent5", 8},
    {"accent6", 9},
    {"hlink", 10},
    {"folHlink", 11},
}};

constexpr std::string_view kDrawingMlNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";

void append_hex6(std::string& out, std::uint32_t rgb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 0xF];
}

void append_attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  vexil::xml::xml_escape_attr_into(out, value);
  out += '"';
}

void append_font_group(std::string& out, std::string_view tag, const std::string& latin,
                       const std::string& ea, const std::string& cs,
                       const std::vector<std::pair<std::string, std::string>>& scripts) {
  out += '<';
  out += tag;
  out += '>';
  const std::pair<std::string_view, const std::string*> faces[] = {
      {"a:latin", &latin}, {"a:ea", &ea}, {"a:cs", &cs}};
  for (const auto& [name, face] : faces) {
    out += '<';
    out += name;
    append_attr(out, "typeface", *face);
    out += "/>";
  }
  for (const auto& [script, typeface] : scripts) {
    out += "<a:font";
    append_attr(out, "script", script);
    append_attr(out, "typeface", typeface);
    out += "/>";
  }
  out += "</";
  out += tag;
  out += '>';
}

std::optional<std::uint32_t> scheme_color(const XlsxElement& element) {
  if (const XlsxElement* srgb = xlsx_child(element, "srgbClr"))
    if (const auto val = xml_attr(*srgb, "val")) {
      // A value that does not read keeps the slot; it does not fall back to a system colour.
      const auto v = parse_hex_u32(*val);
      return v ? std::optional<std::uint32_t>(*v & 0xFFFFFF) : std::nullopt;
    }
  if (const XlsxElement* sys = xlsx_child(element, "sysClr")) {
    if (const auto last = xml_attr(*sys, "lastClr"))
      if (const auto v = parse_hex_u32(*last)) return *v & 0xFFFFFF;
    const auto val = xml_attr(*sys, "val");
    if (val == "window") return 0xFFFFFF;
    if (val == "windowText") return 0x000000;
  }
  return std::nullopt;
}

void read_font_group(const XlsxElement& group, std::string& latin, std::string& ea, std::string& cs,
                     std::vector<std::pair<std::string, std::string>>& scripts) {
  const std::pair<std::string_view, std::string*> faces[] = {
      {"latin", &latin}, {"ea", &ea}, {"cs", &cs}};
  for (const auto& [name, face] : faces)
    if (const XlsxElement* e = xlsx_child(group, name))
      if (const auto typeface = xml_attr(*e, "typeface"); typeface && !typeface->empty())
        *face = std::string(*typeface);
  scripts = theme_script_fonts(group.children, "font");
}

}  // namespace

std::string write_theme_part(const model::Theme& theme) {
  const std::string_view name = theme.name.empty() ? std::string_view("Vexil") : theme.name;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += "<a:theme";
  append_attr(out, "xmlns:a", kDrawingMlNamespace);
  append_attr(out, "name", name);
  out += "><a:themeElements><a:clrScheme";
  append_attr(out, "name", name);
  out += '>';
  for (const auto& [element, slot] : kSchemeColors) {
    out += "<a:";
    out += element;
    out += "><a:srgbClr val=\"";
    append_hex6(out, theme.colors[slot] & 0xFFFFFF);
    out += "\"/></a:";
    out += element;
    out += '>';
  }
  out += "</a:clrScheme><a:fontScheme";
  append_attr(out, "name", name);
  out += '>';
  append_font_group(out, "a:majorFont", theme.major_font, theme.major_font_ea, theme.major_font_cs,
                    theme.major_font_scripts);
  append_font_group(out, "a:minorFont", theme.minor_font, theme.minor_font_ea, theme.minor_font_cs,
                    theme.minor_font_scripts);
  out += "</a:fontScheme><a:fmtScheme name=\"Vexil\"><a:fillStyleLst>";
  constexpr std::string_view kSolid = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  for (int i = 0; i < 3; ++i) out += kSolid;
  out += "</a:fillStyleLst><a:lnStyleLst>";
  for (std::string_view width : {"6350", "12700", "19050"}) {
    out += "<a:ln w=\"";
    out += width;
    out += "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">";
    out += kSolid;
    out += "<a:prstDash val=\"solid\"/></a:ln>";
  }
  out += "</a:lnStyleLst><a:effectStyleLst>";
  for (int i = 0; i < 3; ++i) out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  out += "</a:effectStyleLst><a:bgFillStyleLst>";
  for (int i = 0; i < 3; ++i) out += kSolid;
  out +=
      "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/>"
      "<a:extraClrSchemeLst/></a:theme>";
  return out;
}

model::Theme read_theme_part(const XlsxElement& root) {
  model::Theme theme = model::default_theme();
  if (const auto name = xml_attr(root, "name")) theme.name = std::string(*name);
  const XlsxElement* elements = xlsx_child(root, "themeElements");
  if (!elements) return theme;
  if (const XlsxElement* scheme = xlsx_child(*elements, "clrScheme"))
    for (const auto& [name, slot] : kSchemeColors)
      if (const XlsxElement* c = xlsx_child(*scheme, name))
        if (const auto rgb = scheme_color(*c)) theme.colors[slot] = *rgb;
  const XlsxElement* fonts = xlsx_child(*elements, "fontScheme");
  if (!fonts) return theme;
  if (const XlsxElement* major = xlsx_child(*fonts, "majorFont"))
    read_font_group(*major, theme.major_font, theme.major_font_ea, theme.major_font_cs,
                    theme.major_font_scripts);
  if (const XlsxElement* minor = xlsx_child(*fonts, "minorFont"))
    read_font_group(*minor, theme.minor_font, theme.minor_font_ea, theme.minor_font_cs,
                    theme.minor_font_scripts);
  return theme;
}

}  // namespace tabulorix::xlsx
