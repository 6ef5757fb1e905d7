#include "tabulorix/xlsx/read/styles_part.h"

#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::XmlElement;
using namespace detail;

const base::SharedText& checkbox_format_text() {
  static const base::SharedText text = base::SharedText::from("checkbox");
  return text;
}

// Every `item` child of the root's first `section` child, read by `read`.
template <class T, class F>
std::vector<T> read_section(const XmlElement& root, std::string_view section, std::string_view item,
                            F&& read) {
  std::vector<T> out;
  if (const XmlElement* s = style_child(root, section))
    for_each_style_child(*s, item, [&](const XmlElement& e) { out.push_back(read(e)); });
  return out;
}

std::vector<std::uint32_t> read_palette(const XmlElement& root) {
  std::vector<std::uint32_t> palette;
  const XmlElement* colors = style_child(root, "colors");
  const XmlElement* indexed = colors ? style_child(*colors, "indexedColors") : nullptr;
  if (indexed)
    for_each_style_child(*indexed, "rgbColor", [&](const XmlElement& e) {
      const model::Color c = read_color_element(e, default_indexed_palette());
      palette.push_back(c.kind == model::Color::Kind::Rgb ? c.rgb : 0);
    });
  if (palette.empty())
    palette.assign(default_indexed_palette().begin(), default_indexed_palette().end());
  return palette;
}

NumberFormatMap read_custom_formats(const XmlElement& root) {
  NumberFormatMap formats;
  if (const XmlElement* section = style_child(root, "numFmts"))
    for_each_style_child(*section, "numFmt", [&](const XmlElement& e) {
      const auto id = style_attr_u32(e, "numFmtId");
      const auto code = style_attr(e, "formatCode");
      if (id && code) formats.insert_or_assign(*id, base::SharedText::from(*code));
    });
  return formats;
}

// The custom formats that some xf or dxf cites by id.
NumberFormatMap collect_used_formats(const XmlElement& root, const NumberFormatMap& custom) {
  NumberFormatMap used;
  auto use = [&](std::uint32_t id) {
    if (const auto it = custom.find(id); it != custom.end()) used.emplace(id, it->second);
  };
  for (std::string_view section : {"cellXfs", "cellStyleXfs"})
    if (const XmlElement* s = style_child(root, section))
      for_each_style_child(
          *s, "xf", [&](const XmlElement& xf) { use(style_attr_u32(xf, "numFmtId").value_or(0)); });
  if (const XmlElement* dxfs = style_child(root, "dxfs"))
    for_each_style_child(*dxfs, "dxf", [&](const XmlElement& dxf) {
      const XmlElement* n = style_child(dxf, "numFmt");
      if (n && !style_attr(*n, "formatCode")) use(style_attr_u32(*n, "numFmtId").value_or(0));
    });
  return used;
}

}  // namespace

model::Style read_cell_xf(const XmlElement& xf, const std::vector<model::Font>& fonts,
                          const std::vector<model::Fill>& fills,
                          const std::vector<model::Borders>& borders,
                          const NumberFormatMap& used_formats,
                          const std::vector<bool>& checkbox_flags) {
  model::Style style;
  if (const auto id = style_attr_u32(xf, "fontId"); id && *id < fonts.size())
    style.font = fonts[*id];
  else if (!fonts.empty())
    style.font = fonts.front();
  if (const auto id = style_attr_u32(xf, "fillId"); id && *id < fills.size())
    style.fill = fills[*id];
  if (const auto id = style_attr_u32(xf, "borderId"); id && *id < borders.size())
    style.borders = borders[*id];
  style.num_fmt = resolve_number_format(style_attr_u32(xf, "numFmtId").value_or(0), used_formats);
  if (xf_is_checkbox(xf, checkbox_flags)) style.num_fmt = checkbox_format_text();
  if (const XmlElement* align = style_child(xf, "alignment")) style.align = read_alignment(*align);
  style.protection = read_protection(style_child(xf, "protection"));
  return style;
}

StylesPartContent read_styles_part(const XmlElement& root, const std::vector<bool>& checkbox_flags,
                                   std::string_view theme_minor_font) {
  StylesPartContent out;
  out.indexed_colors = read_palette(root);
  const std::span<const std::uint32_t> palette = out.indexed_colors;
  out.number_formats = read_custom_formats(root);
  const NumberFormatMap used = collect_used_formats(root, out.number_formats);

  auto fonts = read_section<model::Font>(root, "fonts", "font", [&](const XmlElement& e) {
    model::Font font = read_font(e, palette);
    // A font without a scheme still counts as the theme's body font when it bears its name.
    if (font.name != theme_minor_font) font.minor = true;
    return font;
  });
  auto fills = read_section<model::Fill>(root, "fills", "fill", [&](const XmlElement& e) {
    return read_fill(e, palette, FillMode::Cell);
  });
  auto borders = read_section<model::Borders>(
      root, "borders", "border", [&](const XmlElement& e) { return read_border(e, palette); });
  out.cell_xfs = read_section<model::Style>(root, "cellXfs", "xf", [&](const XmlElement& e) {
    return read_cell_xf(e, fonts, fills, borders, used, checkbox_flags);
  });
  const std::vector<bool> no_flags;
  const auto style_xfs = read_section<model::Style>(
      root, "cellStyleXfs", "xf",
      [&](const XmlElement& e) { return read_cell_xf(e, fonts, fills, borders, used, no_flags); });
  if (const XmlElement* section = style_child(root, "cellStyles"))
    for_each_style_child(*section, "cellStyle", [&](const XmlElement& e) {
      const auto name = style_attr(e, "name");
      const auto xf_id = style_attr_u32(e, "xfId");
      if (!name || !xf_id || *xf_id >= style_xfs.size() || *name == "Normal") return;
      out.cell_styles.emplace_back(std::string(*name), style_xfs[*xf_id]);
    });
  FormatCodeCache code_cache;
  out.dxfs = read_section<model::Style>(root, "dxfs", "dxf", [&](const XmlElement& e) {
    return read_dxf(e, palette, used, code_cache);
  });
  return out;
}

}  // namespace tabulorix::xlsx
