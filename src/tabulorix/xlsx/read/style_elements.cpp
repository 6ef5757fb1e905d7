#include "tabulorix/xlsx/read/style_elements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_tables.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/model/color.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

using namespace detail;

constexpr std::size_t kMaxFontNameChars = 255;
constexpr double kMinFontSize = 1;
constexpr double kMaxFontSize = 409;
constexpr std::uint32_t kMaxIndent = 250;
constexpr std::uint32_t kMaxThemeSlot = 11;

constexpr std::pair<std::string_view, model::PatternType> kPatterns[] = {
    {"solid", model::PatternType::Solid},
    {"mediumGray", model::PatternType::Gray50},
    {"darkGray", model::PatternType::Gray75},
    {"lightGray", model::PatternType::Gray25},
    {"gray125", model::PatternType::Gray125},
    {"gray0625", model::PatternType::Gray0625},
    {"darkHorizontal", model::PatternType::DarkHorizontal},
    {"darkVertical", model::PatternType::DarkVertical},
    {"darkDown", model::PatternType::DarkDown},
    {"darkUp", model::PatternType::DarkUp},
    {"darkGrid", model::PatternType::DarkGrid},
    {"darkTrellis", model::PatternType::DarkTrellis},
    {"lightHorizontal", model::PatternType::LightHorizontal},
    {"lightVertical", model::PatternType::LightVertical},
    {"lightDown", model::PatternType::LightDown},
    {"lightUp", model::PatternType::LightUp},
    {"lightGrid", model::PatternType::LightGrid},
    {"lightTrellis", model::PatternType::LightTrellis},
};

constexpr std::pair<std::string_view, model::BorderStyle> kBorderStyles[] = {
    {"thin", model::BorderStyle::Thin},
    {"medium", model::BorderStyle::Medium},
    {"thick", model::BorderStyle::Thick},
    {"dashed", model::BorderStyle::Dashed},
    {"dotted", model::BorderStyle::Dotted},
    {"double", model::BorderStyle::Double},
    {"hair", model::BorderStyle::Hair},
    {"mediumDashed", model::BorderStyle::MediumDashed},
    {"dashDot", model::BorderStyle::DashDot},
    {"mediumDashDot", model::BorderStyle::MediumDashDot},
    {"dashDotDot", model::BorderStyle::DashDotDot},
    {"mediumDashDotDot", model::BorderStyle::MediumDashDotDot},
    {"slantDashDot", model::BorderStyle::SlantDashDot},
};

constexpr std::pair<std::string_view, model::HAlign> kHorizontal[] = {
    {"left", model::HAlign::Left},
    {"center", model::HAlign::Center},
    {"right", model::HAlign::Right},
    {"fill", model::HAlign::Fill},
    {"justify", model::HAlign::Justify},
    {"centerContinuous", model::HAlign::CenterAcross},
    {"distributed", model::HAlign::Distributed},
};

constexpr std::pair<std::string_view, model::VAlign> kVertical[] = {
    {"top", model::VAlign::Top},
    {"center", model::VAlign::Center},
    {"justify", model::VAlign::Justify},
    {"distributed", model::VAlign::Distributed},
};

template <class T, std::size_t N>
std::optional<T> lookup(const std::pair<std::string_view, T> (&table)[N],
                        std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  for (const auto& [name, value] : table)
    if (name == *text) return value;
  return std::nullopt;
}

std::optional<std::string_view> child_val(const XlsxElement& element, std::string_view name) {
  const XlsxElement* child = xlsx_child(element, name);
  return child ? xml_attr(*child, "val") : std::nullopt;
}

// A flag element (`b`, `i`, `strike`): present and not stated false.
bool flag_child(const XlsxElement& element, std::string_view name) {
  const XlsxElement* child = xlsx_child(element, name);
  return child && attr_flag(*child, "val") != false;
}

std::optional<float> font_size(const XlsxElement& element) {
  const XlsxElement* sz = xlsx_child(element, "sz");
  if (!sz) return std::nullopt;
  const auto v = attr_number(*sz, "val");
  if (!v) return std::nullopt;
  return static_cast<float>(std::clamp(*v, kMinFontSize, kMaxFontSize));
}

std::string cut_font_name(std::string_view name) {
  return std::string(name.substr(0, base::utf8_offset_of_char(name, kMaxFontNameChars)));
}

const base::SharedText& builtin_format_text(std::uint32_t id) {
  // One shared text per built-in code, made once: every xf citing an id shares it.
  static const auto texts = [] {
    std::array<base::SharedText, 50> out;
    for (std::uint32_t i = 0; i < out.size(); ++i)
      if (const auto code = base::builtin_number_format_code(i))
        out[i] = i == 0 ? model::general_format_text() : base::SharedText::from(*code);
    return out;
  }();
  return texts[id];
}

}  // namespace

model::Color read_color_element(const XlsxElement& element,
                                std::span<const std::uint32_t> palette) {
  if (attr_flag(element, "auto") == true) return model::Color::automatic();
  if (const auto rgb = xml_attr(element, "rgb")) {
    const auto value = model::parse_hex_rgb(base::trim_white_space(*rgb));
    return value ? model::Color::from_rgb(*value) : model::Color::automatic();
  }
  if (const auto theme = attr_u32(element, "theme")) {
    if (*theme > kMaxThemeSlot) return model::Color::automatic();
    double tint = attr_number(element, "tint").value_or(0) * 1000;
    // round() takes halves away from zero; the clamp also keeps the cast defined.
    tint = std::clamp(std::round(tint), -1000.0, 1000.0);
    return model::Color::from_theme(static_cast<std::uint8_t>(*theme),
                                    static_cast<std::int16_t>(tint));
  }
  if (const auto indexed = attr_u32(element, "indexed"); indexed && *indexed < palette.size())
    return model::Color::from_rgb(palette[*indexed]);
  return model::Color::automatic();
}

model::Font read_font(const XlsxElement& element, std::span<const std::uint32_t> palette) {
  model::Font font;
  const XlsxElement* name = xlsx_child(element, "name");
  if (!name) name = xlsx_child(element, "rFont");
  const auto name_val = name ? xml_attr(*name, "val") : std::nullopt;
  font.name = name_val ? cut_font_name(*name_val) : std::string("Calibri");
  font.size = font_size(element).value_or(11.0f);
  font.bold = flag_child(element, "b");
  font.italic = flag_child(element, "i");
  font.strike = flag_child(element, "strike");
  if (const XlsxElement* u = xlsx_child(element, "u")) {
    const auto val = xml_attr(*u, "val");
    if (!val)
      font.underline = model::Underline::Single;
    else if (*val == "none")
      font.underline = model::Underline::None;
    else if (*val == "double")
      font.underline = model::Underline::Double;
    else if (*val == "singleAccounting")
      font.underline = model::Underline::SingleAccounting;
    else if (*val == "doubleAccounting")
      font.underline = model::Underline::DoubleAccounting;
    else
      font.underline = model::Underline::Single;
  }
  const auto vert = child_val(element, "vertAlign");
  font.vert = vert == "superscript" ? model::VertAlign::Superscript
              : vert == "subscript" ? model::VertAlign::Subscript
                                    : model::VertAlign::Baseline;
  if (const XlsxElement* c = xlsx_child(element, "charset"))
    if (const auto v = attr_u32(*c, "val"); v && *v < 256)
      font.charset = static_cast<std::uint8_t>(*v);
  // Family 2 is what the writer states for "no family", so it reads back as none.
  if (const XlsxElement* f = xlsx_child(element, "family"))
    if (const auto v = attr_u32(*f, "val"); v && *v < 15 && *v != 2)
      font.family = static_cast<std::uint8_t>(*v);
  font.minor = child_val(element, "scheme") == "minor";
  if (const XlsxElement* c = xlsx_child(element, "color"))
    font.color = read_color_element(*c, palette);
  // The theme's text colour is what an automatic font colour shows.
  if (font.color == model::Color::from_theme(1, 0)) font.color = model::Color::automatic();
  return font;
}

model::Fill read_fill(const XlsxElement& element, std::span<const std::uint32_t> palette,
                      FillMode mode) {
  if (const XlsxElement* pattern = xlsx_child(element, "patternFill")) {
    const XlsxElement* fg_el = xlsx_child(*pattern, "fgColor");
    const XlsxElement* bg_el = xlsx_child(*pattern, "bgColor");
    const model::Color fg = fg_el ? read_color_element(*fg_el, palette) : model::Color{};
    const model::Color bg = bg_el ? read_color_element(*bg_el, palette) : model::Color{};
    const auto type = xml_attr(*pattern, "patternType");
    if (mode == FillMode::Differential) {
      const model::Color c = bg.is_auto() ? fg : bg;
      if (type == "solid" || (!type && !c.is_auto())) return {model::PatternType::Solid, c, {}};
      if (!type) return {};
    }
    if (const auto p = lookup(kPatterns, type)) return {*p, fg, bg};
    return {};
  }
  if (const XlsxElement* gradient = xlsx_child(element, "gradientFill")) {
    const XlsxElement* stop = xlsx_child(*gradient, "stop");
    const XlsxElement* color = stop ? xlsx_child(*stop, "color") : nullptr;
    if (color) return {model::PatternType::Solid, read_color_element(*color, palette), {}};
  }
  return {};
}

model::BorderLine read_border_line(const XlsxElement* element,
                                   std::span<const std::uint32_t> palette) {
  if (!element) return {};
  const auto style = lookup(kBorderStyles, xml_attr(*element, "style"));
  if (!style) return {};
  model::BorderLine line{*style, {}};
  if (const XlsxElement* c = xlsx_child(*element, "color"))
    line.color = read_color_element(*c, palette);
  return line;
}

model::Borders read_border(const XlsxElement& element, std::span<const std::uint32_t> palette) {
  model::Borders b;
  const XlsxElement* left = xlsx_child(element, "left");
  const XlsxElement* right = xlsx_child(element, "right");
  b.left = read_border_line(left ? left : xlsx_child(element, "start"), palette);
  b.right = read_border_line(right ? right : xlsx_child(element, "end"), palette);
  b.top = read_border_line(xlsx_child(element, "top"), palette);
  b.bottom = read_border_line(xlsx_child(element, "bottom"), palette);
  const model::BorderLine diagonal = read_border_line(xlsx_child(element, "diagonal"), palette);
  if (attr_flag(element, "diagonalDown") == true) b.diag_down = diagonal;
  if (attr_flag(element, "diagonalUp") == true) b.diag_up = diagonal;
  return b;
}

model::Alignment read_alignment(const XlsxElement& element) {
  model::Alignment a;
  a.h = lookup(kHorizontal, xml_attr(element, "horizontal")).value_or(model::HAlign::General);
  a.v = lookup(kVertical, xml_attr(element, "vertical")).value_or(model::VAlign::Bottom);
  if (const auto r = attr_i64(element, "textRotation")) {
    if (*r >= 0 && *r <= 90)
      a.rotation = static_cast<std::int16_t>(*r);
    else if (*r >= 91 && *r <= 180)
      a.rotation = static_cast<std::int16_t>(90 - *r);
    else if (*r == 255)
      a.rotation = 255;
  }
  if (const auto indent = attr_u32(element, "indent"))
    a.indent = static_cast<std::uint8_t>(std::min(*indent, kMaxIndent));
  if (const auto order = attr_u32(element, "readingOrder"); order && *order <= 2)
    a.reading_order = static_cast<model::ReadingOrder>(*order);
  a.wrap = attr_flag(element, "wrapText") == true;
  a.shrink = attr_flag(element, "shrinkToFit") == true;
  return a;
}

model::Protection read_protection(const XlsxElement* element) {
  model::Protection p;
  if (!element) return p;
  p.locked = attr_flag(*element, "locked") != false;
  p.hidden = attr_flag(*element, "hidden") == true;
  return p;
}

base::SharedText resolve_number_format(std::uint32_t id, const NumberFormatMap& formats) {
  if (const auto it = formats.find(id); it != formats.end()) return it->second;
  if (id < 50 && base::builtin_number_format_code(id)) return builtin_format_text(id);
  return model::general_format_text();
}

model::Style read_dxf(const XlsxElement& element, std::span<const std::uint32_t> palette,
                      const NumberFormatMap& formats, FormatCodeCache& code_cache) {
  model::Style style;
  if (const XlsxElement* f = xlsx_child(element, "font")) {
    const model::Font read = read_font(*f, palette);
    model::Font& font = style.font;
    const bool has_size = font_size(*f).has_value();
    const XlsxElement* name = xlsx_child(*f, "name");
    const bool has_name = name && xml_attr(*name, "val");
    font = read;
    font.size = has_size ? read.size : 11.0f;
    font.name = has_name ? read.name : std::string("Calibri");
    font.minor = true;
    model::DxfStated& stated = style.dxf_stated;
    stated.bold = xlsx_child(*f, "b") && !read.bold;
    stated.italic = xlsx_child(*f, "i") && !read.italic;
    stated.strike = xlsx_child(*f, "strike") && !read.strike;
    stated.underline = xlsx_child(*f, "u") && read.underline == model::Underline::None;
    stated.size = has_size && read.size == 11.0f;
    stated.name = has_name && read.name == "Calibri";
    if (const auto scheme = child_val(*f, "scheme")) stated.scheme = std::string(*scheme);
  }
  if (const XlsxElement* n = xlsx_child(element, "numFmt")) {
    if (const auto code = xml_attr(*n, "formatCode")) {
      auto [it, added] = code_cache.try_emplace(std::string(*code));
      if (added) it->second = base::SharedText::from(*code);
      style.num_fmt = it->second;
    } else if (const auto id = attr_u32(*n, "numFmtId")) {
      style.num_fmt = resolve_number_format(*id, formats);
    }
  }
  if (const XlsxElement* fill = xlsx_child(element, "fill"))
    style.fill = read_fill(*fill, palette, FillMode::Differential);
  if (const XlsxElement* border = xlsx_child(element, "border"))
    style.borders = read_border(*border, palette);
  if (const XlsxElement* align = xlsx_child(element, "alignment"))
    style.align = read_alignment(*align);
  if (const XlsxElement* protection = xlsx_child(element, "protection")) {
    style.protection = read_protection(protection);
    style.dxf_stated.protection = style.protection == model::Protection{};
  }
  return style;
}

model::Style read_standalone_dxf(const XlsxElement& element, std::span<const std::uint32_t> palette,
                                 const NumberFormatMap& custom_formats) {
  NumberFormatMap formats;
  if (const XlsxElement* n = xlsx_child(element, "numFmt"))
    if (const auto id = attr_u32(*n, "numFmtId"))
      if (const auto it = custom_formats.find(*id); it != custom_formats.end())
        formats.emplace(*id, it->second);
  FormatCodeCache cache;
  return read_dxf(element, palette, formats, cache);
}

}  // namespace tabulorix::xlsx
