#include "tabulorix/xlsx/write/styles_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/file_tables.h"
#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr;

constexpr std::uint32_t kFirstCustomFormat = 164;

constexpr std::string_view kPatternNames[] = {
    "none",      "solid",    "mediumGray",     "darkGray",        "lightGray",
    "gray125",   "gray0625", "darkHorizontal", "darkVertical",    "darkDown",
    "darkUp",    "darkGrid", "darkTrellis",    "lightHorizontal", "lightVertical",
    "lightDown", "lightUp",  "lightGrid",      "lightTrellis"};
constexpr std::string_view kBorderNames[] = {"",
                                             "thin",
                                             "medium",
                                             "thick",
                                             "dashed",
                                             "dotted",
                                             "double",
                                             "hair",
                                             "mediumDashed",
                                             "dashDot",
                                             "mediumDashDot",
                                             "dashDotDot",
                                             "mediumDashDotDot",
                                             "slantDashDot"};
constexpr std::string_view kHorizontalNames[] = {
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
constexpr std::string_view kVerticalNames[] = {"top", "center", "bottom", "justify", "distributed"};
constexpr std::string_view kUnderlineNames[] = {"none", "single", "double", "singleAccounting",
                                                "doubleAccounting"};

// The colour as the format can state it: a theme slot past the twelfth is automatic.
model::Color writable_color(const model::Color& c) {
  return c.kind == model::Color::Kind::Theme && c.theme > 11 ? model::Color::automatic() : c;
}

std::string font_xml(const model::Font& f, std::string_view theme_minor_font) {
  std::string out = "<font>";
  if (f.bold) out += "<b/>";
  if (f.italic) out += "<i/>";
  if (f.strike) out += "<strike/>";
  if (f.underline != model::Underline::None)
    out += f.underline == model::Underline::Single
               ? std::string("<u/>")
               : fmt::format("<u val=\"{}\"/>", kUnderlineNames[static_cast<int>(f.underline)]);
  if (f.vert != model::VertAlign::Baseline)
    out += f.vert == model::VertAlign::Superscript ? "<vertAlign val=\"superscript\"/>"
                                                   : "<vertAlign val=\"subscript\"/>";
  // Sizes the format holds run from 1 to 409 points; a float prints in its shortest form.
  const float size = std::isfinite(f.size) ? std::clamp(f.size, 1.0f, 409.0f) : 11.0f;
  out += fmt::format("<sz val=\"{}\"/>", size);
  if (!writable_color(f.color).is_auto()) out += fmt::format("<color{}/>", color_attrs(f.color));
  out += fmt::format("<name val=\"{}\"/>", xml_escape_attr(f.name));
  // Family 2 states "no family" to our reader.
  out += fmt::format("<family val=\"{}\"/>", f.family.value_or(2));
  if (f.charset) out += fmt::format("<charset val=\"{}\"/>", *f.charset);
  if (f.minor && f.name == theme_minor_font) out += "<scheme val=\"minor\"/>";
  out += "</font>";
  return out;
}

std::string fill_xml(const model::Fill& f) {
  std::string out = fmt::format("<fill><patternFill patternType=\"{}\"",
                                kPatternNames[static_cast<int>(f.pattern)]);
  // An empty pattern shows no colour, and the format keeps none for it.
  const model::Color fg = writable_color(f.fg);
  const model::Color bg = writable_color(f.bg);
  if (f.pattern == model::PatternType::None || (fg.is_auto() && bg.is_auto()))
    return out + "/></fill>";
  out += ">";
  if (!fg.is_auto()) out += fmt::format("<fgColor{}/>", color_attrs(fg));
  if (!bg.is_auto()) out += fmt::format("<bgColor{}/>", color_attrs(bg));
  return out + "</patternFill></fill>";
}

void border_line_xml(std::string& out, std::string_view name, const model::BorderLine& line) {
  if (line.style == model::BorderStyle::None) {
    out += fmt::format("<{}/>", name);
    return;
  }
  out += fmt::format("<{} style=\"{}\"", name, kBorderNames[static_cast<int>(line.style)]);
  if (writable_color(line.color).is_auto())
    out += "/>";
  else
    out += fmt::format("><color{}/></{}>", color_attrs(line.color), name);
}

std::string border_xml(const model::Borders& b) {
  std::string out = "<border";
  if (b.diag_up.style != model::BorderStyle::None) out += " diagonalUp=\"1\"";
  if (b.diag_down.style != model::BorderStyle::None) out += " diagonalDown=\"1\"";
  out += ">";
  border_line_xml(out, "left", b.left);
  border_line_xml(out, "right", b.right);
  border_line_xml(out, "top", b.top);
  border_line_xml(out, "bottom", b.bottom);
  border_line_xml(out, "diagonal",
                  b.diag_down.style != model::BorderStyle::None ? b.diag_down : b.diag_up);
  return out + "</border>";
}

std::string alignment_xml(const model::Alignment& a) {
  if (a == model::Alignment{}) return {};
  std::string out = "<alignment";
  if (a.h != model::HAlign::General)
    out += fmt::format(" horizontal=\"{}\"", kHorizontalNames[static_cast<int>(a.h)]);
  if (a.v != model::VAlign::Bottom)
    out += fmt::format(" vertical=\"{}\"", kVerticalNames[static_cast<int>(a.v)]);
  // Rotations the format cannot state (outside -90..90 and not stacked) are left out.
  if (a.rotation != 0 && (a.rotation == 255 || (a.rotation >= -90 && a.rotation <= 90)))
    out += fmt::format(" textRotation=\"{}\"", a.rotation < 0 ? 90 - a.rotation : a.rotation);
  if (a.wrap) out += " wrapText=\"1\"";
  if (a.indent != 0) out += fmt::format(" indent=\"{}\"", std::min<int>(a.indent, 250));
  if (a.shrink) out += " shrinkToFit=\"1\"";
  if (a.reading_order)
    out += fmt::format(" readingOrder=\"{}\"", static_cast<int>(*a.reading_order));
  return out + "/>";
}

// A differential font states only what differs from Calibri 11 or what the file stated.
std::string differential_font_xml(const model::Font& f, const model::DxfStated& stated) {
  const bool any = f.bold || f.italic || f.strike || f.underline != model::Underline::None ||
                   !f.color.is_auto() || f.vert != model::VertAlign::Baseline || f.size != 11.0f ||
                   f.name != "Calibri" || stated.bold || stated.italic || stated.strike ||
                   stated.underline || stated.size || stated.name || stated.scheme.has_value();
  if (!any) return {};
  std::string out = "<font>";
  const auto flag = [&](bool on, bool said, std::string_view name) {
    if (on)
      out += fmt::format("<{}/>", name);
    else if (said)
      out += fmt::format("<{} val=\"0\"/>", name);
  };
  flag(f.bold, stated.bold, "b");
  flag(f.italic, stated.italic, "i");
  flag(f.strike, stated.strike, "strike");
  if (f.underline == model::Underline::Single)
    out += "<u/>";
  else if (f.underline != model::Underline::None)
    out += fmt::format("<u val=\"{}\"/>", kUnderlineNames[static_cast<int>(f.underline)]);
  else if (stated.underline)
    out += "<u val=\"none\"/>";
  if (f.vert != model::VertAlign::Baseline)
    out += f.vert == model::VertAlign::Superscript ? "<vertAlign val=\"superscript\"/>"
                                                   : "<vertAlign val=\"subscript\"/>";
  if (f.size != 11.0f || stated.size) {
    const float size = std::isfinite(f.size) ? std::clamp(f.size, 1.0f, 409.0f) : 11.0f;
    out += fmt::format("<sz val=\"{}\"/>", size);
  }
  if (!writable_color(f.color).is_auto()) out += fmt::format("<color{}/>", color_attrs(f.color));
  if (f.name != "Calibri" || stated.name) {
    out += fmt::format("<name val=\"{}\"/>", xml_escape_attr(f.name));
  } else if (stated.scheme) {
    out += fmt::format("<scheme val=\"{}\"/>", xml_escape_attr(*stated.scheme));
  }
  return out + "</font>";
}

// A solid differential fill states its colour as both foreground and background.
std::string differential_fill_xml(const model::Fill& f) {
  if (f.pattern == model::PatternType::None)
    return "<fill><patternFill patternType=\"none\"/></fill>";
  if (f.pattern == model::PatternType::Solid) {
    const std::string c = color_attrs(writable_color(f.fg));
    return fmt::format(
        "<fill><patternFill patternType=\"solid\"><fgColor{0}/><bgColor{0}/>"
        "</patternFill></fill>",
        c);
  }
  std::string out = fmt::format("<fill><patternFill patternType=\"{}\">",
                                kPatternNames[static_cast<int>(f.pattern)]);
  const model::Color fg = writable_color(f.fg);
  const model::Color bg = writable_color(f.bg);
  if (!fg.is_auto())
    out += fmt::format("<fgColor{}/>", color_attrs(fg));
  else if (f.pattern != model::PatternType::Gray125)
    out += "<fgColor indexed=\"64\"/>";
  out += bg.is_auto() ? std::string("<bgColor indexed=\"64\"/>")
                      : fmt::format("<bgColor{}/>", color_attrs(bg));
  return out + "</patternFill></fill>";
}

// Interns element texts in first-use order.
struct Interner {
  std::unordered_map<std::string, std::uint32_t> index;
  std::vector<const std::string*> order;
  std::uint32_t add(std::string text) {
    const auto [it, inserted] =
        index.try_emplace(std::move(text), static_cast<std::uint32_t>(order.size()));
    if (inserted) order.push_back(&it->first);
    return it->second;
  }
  std::string section(std::string_view name) const {
    std::string out = fmt::format("<{} count=\"{}\">", name, order.size());
    for (const std::string* t : order) out += *t;
    return out + fmt::format("</{}>", name);
  }
};

}  // namespace

std::string color_attrs(const model::Color& color) {
  switch (color.kind) {
    case model::Color::Kind::Rgb:
      return fmt::format(" rgb=\"FF{:06X}\"", color.rgb & 0xFFFFFFu);
    case model::Color::Kind::Theme: {
      // The format has twelve theme slots; tints run from -1 to 1.
      if (color.theme > 11) return " auto=\"1\"";
      const int tint = std::clamp<int>(color.tint, -1000, 1000);
      if (tint == 0) return fmt::format(" theme=\"{}\"", color.theme);
      return fmt::format(" theme=\"{}\" tint=\"{}\"", color.theme,
                         xlsx_format_number(tint / 1000.0));
    }
    default:
      return " auto=\"1\"";
  }
}

std::vector<std::uint32_t> style_xf_map(const model::StyleTable& table) {
  const auto& styles = table.styles();
  std::vector<std::uint32_t> out(std::max<std::size_t>(styles.size(), 1), 0);
  std::unordered_map<std::size_t, std::vector<std::uint32_t>> by_hash;  // hash → first indexes
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    auto& candidates = by_hash[model::style_hash(styles[i])];
    const auto same = std::find_if(candidates.begin(), candidates.end(), [&](std::uint32_t j) {
      return model::style_eq(styles[j], styles[i]);
    });
    if (same != candidates.end()) {
      out[i] = out[*same];
    } else {
      candidates.push_back(static_cast<std::uint32_t>(i));
      out[i] = next++;
    }
  }
  return out;
}

std::optional<std::uint32_t> builtin_number_format_id(std::string_view code) noexcept {
  if (code == "General") return 0;
  for (std::uint32_t id = 1; id < 50; ++id) {
    // The currency codes change with the reader's locale, so they carry their own text.
    if ((id >= 5 && id <= 8) || id == 42 || id == 44) continue;
    if (const auto c = base::builtin_number_format_code(id); c && *c == code) return id;
  }
  return std::nullopt;
}

std::uint32_t number_format_id(NumFmtRegistry& registry, std::string_view code) {
  if (const auto builtin = builtin_number_format_id(code)) return *builtin;
  // Keyed by the printed text: codes that differ only in characters XML cannot carry share one.
  std::string printed = xml_escape_attr(code);
  const auto [it, inserted] = registry.index.try_emplace(
      printed, kFirstCustomFormat + static_cast<std::uint32_t>(registry.codes.size()));
  if (inserted) registry.codes.push_back(std::move(printed));
  return it->second;
}

std::uint32_t intern_dxf_style(DxfList& list, const model::Style& style) {
  const auto same = [&](const model::Style& s) {
    return model::style_eq(s, style) && s.dxf_stated == style.dxf_stated;
  };
  const auto it = std::find_if(list.begin(), list.end(), same);
  if (it != list.end()) return static_cast<std::uint32_t>(it - list.begin());
  list.push_back(style);
  return static_cast<std::uint32_t>(list.size() - 1);
}

std::string write_dxf(std::string_view element_name, const model::Style& style,
                      NumFmtRegistry& registry) {
  std::string out = fmt::format("<{}>", element_name);
  if (const std::string font = differential_font_xml(style.font, style.dxf_stated); !font.empty())
    out += font;
  if (style.num_fmt.view() != "General") {
    const std::uint32_t id = number_format_id(registry, style.num_fmt.view());
    out += fmt::format("<numFmt numFmtId=\"{}\" formatCode=\"{}\"/>", id,
                       xml_escape_attr(style.num_fmt.view()));
  }
  const model::Fill& fill = style.fill;
  if (fill.pattern != model::PatternType::None || !fill.fg.is_auto() || !fill.bg.is_auto())
    out += differential_fill_xml(fill);
  out += alignment_xml(style.align);
  if (style.borders != model::Borders{}) out += border_xml(style.borders);
  if (style.dxf_stated.protection || !style.protection.locked || style.protection.hidden)
    out += fmt::format("<protection locked=\"{}\" hidden=\"{}\"/>", style.protection.locked ? 1 : 0,
                       style.protection.hidden ? 1 : 0);
  return out + fmt::format("</{}>", element_name);
}

std::string write_styles_part(const model::Workbook& workbook, const DxfList& dxfs,
                              NumFmtRegistry& registry) {
  Interner fonts, fills, borders;
  fills.add(fill_xml({}));
  fills.add(fill_xml({model::PatternType::Gray125, {}, {}}));
  std::string xfs;
  const auto& styles = workbook.styles.styles();
  const std::vector<std::uint32_t> xf_of = style_xf_map(workbook.styles);
  std::size_t count = 0;
  for (std::size_t i = 0; i < xf_of.size(); ++i) {
    if (xf_of[i] != count) continue;  // an earlier equal style holds this format
    ++count;
    const model::Style& s = styles.empty() ? model::default_style() : styles[i];
    const std::uint32_t font = fonts.add(font_xml(s.font, workbook.theme.minor_font));
    const std::uint32_t fill = fills.add(fill_xml(s.fill));
    const std::uint32_t border = borders.add(border_xml(s.borders));
    const std::string_view code = s.num_fmt.view();
    const std::uint32_t fmt_id = code == "checkbox" ? 0 : number_format_id(registry, code);
    const std::string align = alignment_xml(s.align);
    std::string protection;
    if (s.protection != model::Protection{})
      protection = fmt::format("<protection{}{}/>", s.protection.locked ? "" : " locked=\"0\"",
                               s.protection.hidden ? " hidden=\"1\"" : "");
    xfs += fmt::format("<xf numFmtId=\"{}\" fontId=\"{}\" fillId=\"{}\" borderId=\"{}\" xfId=\"0\"",
                       fmt_id, font, fill, border);
    if (fmt_id != 0) xfs += " applyNumberFormat=\"1\"";
    if (font != 0) xfs += " applyFont=\"1\"";
    if (fill != 0) xfs += " applyFill=\"1\"";
    if (border != 0) xfs += " applyBorder=\"1\"";
    if (!align.empty()) xfs += " applyAlignment=\"1\"";
    if (!protection.empty()) xfs += " applyProtection=\"1\"";
    const std::string checkbox = code == "checkbox" ? checkbox_xf_extension_xml() : std::string();
    if (align.empty() && protection.empty() && checkbox.empty())
      xfs += "/>";
    else
      xfs += fmt::format(">{}{}{}</xf>", align, protection, checkbox);
  }
  std::string dxf_text;
  for (const model::Style& dxf : dxfs) dxf_text += write_dxf("dxf", dxf, registry);
  std::string out(kXmlDeclaration);
  out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  if (!registry.codes.empty()) {
    out += fmt::format("<numFmts count=\"{}\">", registry.codes.size());
    for (std::size_t i = 0; i < registry.codes.size(); ++i)
      out += fmt::format("<numFmt numFmtId=\"{}\" formatCode=\"{}\"/>", kFirstCustomFormat + i,
                         registry.codes[i]);
    out += "</numFmts>";
  }
  out += fonts.section("fonts");
  out += fills.section("fills");
  out += borders.section("borders");
  out +=
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "</cellStyleXfs>";
  out += fmt::format("<cellXfs count=\"{}\">{}</cellXfs>", count, xfs);
  out +=
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles>";
  out += fmt::format("<dxfs count=\"{}\">{}</dxfs></styleSheet>", dxfs.size(), dxf_text);
  return out;
}

}  // namespace tabulorix::xlsx
