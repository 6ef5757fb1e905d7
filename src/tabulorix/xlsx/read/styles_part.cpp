#include "tabulorix/xlsx/read/styles_part.h"

#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/detail/style_attrs.h"
#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

using namespace detail;

const base::SharedText& checkbox_format_text() {
  static const base::SharedText text = base::SharedText::from("checkbox");
  return text;
}

std::span<const XlsxElement> section_children(const XlsxElement& root, std::string_view section) {
  const XlsxElement* s = xlsx_child(root, section);
  return s ? std::span<const XlsxElement>(s->children) : std::span<const XlsxElement>();
}

// Every child named `item`, read by `read`.
template <class T, class F>
std::vector<T> read_children(std::span<const XlsxElement> children, std::string_view item,
                             F&& read) {
  std::vector<T> out;
  for (const XlsxElement& e : children)
    if (e.name == item) out.push_back(read(e));
  return out;
}

NumberFormatMap read_custom_formats(const XlsxElement& root) {
  NumberFormatMap formats;
  if (const XlsxElement* section = xlsx_child(root, "numFmts"))
    for_each_child(*section, "numFmt", [&](const XlsxElement& e) {
      const auto id = attr_u32(e, "numFmtId");
      const auto code = xml_attr(e, "formatCode");
      if (id && code) formats.insert_or_assign(*id, base::SharedText::from(*code));
    });
  return formats;
}

// The custom formats that some xf or dxf cites by id.
NumberFormatMap collect_used_formats(const XlsxElement& root, const NumberFormatMap& custom) {
  NumberFormatMap used;
  auto use = [&](std::uint32_t id) {
    if (const auto it = custom.find(id); it != custom.end()) used.emplace(id, it->second);
  };
  for (std::string_view section : {"cellXfs", "cellStyleXfs"})
    if (const XlsxElement* s = xlsx_child(root, section))
      for_each_child(*s, "xf",
                     [&](const XlsxElement& xf) { use(attr_u32(xf, "numFmtId").value_or(0)); });
  if (const XlsxElement* dxfs = xlsx_child(root, "dxfs"))
    for_each_child(*dxfs, "dxf", [&](const XlsxElement& dxf) {
      const XlsxElement* n = xlsx_child(dxf, "numFmt");
      if (n && !xml_attr(*n, "formatCode")) use(attr_u32(*n, "numFmtId").value_or(0));
    });
  return used;
}

}  // namespace

std::vector<std::uint32_t> read_indexed_colors(std::span<const XlsxElement> children) {
  // Every entry keeps its place, so indexes stay aligned: a colour that is no RGB value is black.
  return read_children<std::uint32_t>(children, "rgbColor", [](const XlsxElement& e) {
    const model::Color c = read_color_element(e, default_indexed_palette());
    return c.kind == model::Color::Kind::Rgb ? c.rgb : 0u;
  });
}

std::vector<model::Font> read_fonts(std::span<const XlsxElement> children,
                                    std::span<const std::uint32_t> palette,
                                    std::string_view theme_minor_font) {
  return read_children<model::Font>(children, "font", [&](const XlsxElement& e) {
    model::Font font = read_font(e, palette);
    // Only a font named like the theme's body font without a minor scheme keeps the flag clear;
    // the writer gives the scheme back to exactly that name, so a save reproduces what was read.
    if (font.name != theme_minor_font) font.minor = true;
    return font;
  });
}

std::vector<model::Fill> read_fills(std::span<const XlsxElement> children,
                                    std::span<const std::uint32_t> palette) {
  return read_children<model::Fill>(children, "fill", [&](const XlsxElement& e) {
    return read_fill(e, palette, FillMode::Cell);
  });
}

std::vector<model::Borders> read_borders(std::span<const XlsxElement> children,
                                         std::span<const std::uint32_t> palette) {
  return read_children<model::Borders>(
      children, "border", [&](const XlsxElement& e) { return read_border(e, palette); });
}

std::vector<model::Style> read_xf_list(std::span<const XlsxElement> children,
                                       const std::vector<model::Font>& fonts,
                                       const std::vector<model::Fill>& fills,
                                       const std::vector<model::Borders>& borders,
                                       const NumberFormatMap& used_formats,
                                       const std::vector<bool>& checkbox_flags) {
  return read_children<model::Style>(children, "xf", [&](const XlsxElement& e) {
    return read_cell_xf(e, fonts, fills, borders, used_formats, checkbox_flags);
  });
}

std::vector<model::Style> read_dxf_list(std::span<const XlsxElement> children,
                                        std::span<const std::uint32_t> palette,
                                        const NumberFormatMap& formats,
                                        FormatCodeCache& code_cache) {
  return read_children<model::Style>(children, "dxf", [&](const XlsxElement& e) {
    return read_dxf(e, palette, formats, code_cache);
  });
}

model::Style read_cell_xf(const XlsxElement& xf, const std::vector<model::Font>& fonts,
                          const std::vector<model::Fill>& fills,
                          const std::vector<model::Borders>& borders,
                          const NumberFormatMap& used_formats,
                          const std::vector<bool>& checkbox_flags) {
  model::Style style;
  if (const auto id = attr_u32(xf, "fontId"); id && *id < fonts.size())
    style.font = fonts[*id];
  else if (!fonts.empty())
    style.font = fonts.front();
  if (const auto id = attr_u32(xf, "fillId"); id && *id < fills.size()) style.fill = fills[*id];
  if (const auto id = attr_u32(xf, "borderId"); id && *id < borders.size())
    style.borders = borders[*id];
  style.num_fmt = resolve_number_format(attr_u32(xf, "numFmtId").value_or(0), used_formats);
  if (xf_is_checkbox(xf, checkbox_flags)) style.num_fmt = checkbox_format_text();
  if (const XlsxElement* align = xlsx_child(xf, "alignment")) style.align = read_alignment(*align);
  style.protection = read_protection(xlsx_child(xf, "protection"));
  return style;
}

StylesPartContent read_styles_part(const XlsxElement& root, const std::vector<bool>& checkbox_flags,
                                   std::string_view theme_minor_font) {
  StylesPartContent out;
  const XlsxElement* colors = xlsx_child(root, "colors");
  const XlsxElement* indexed = colors ? xlsx_child(*colors, "indexedColors") : nullptr;
  if (indexed) out.indexed_colors = read_indexed_colors(indexed->children);
  if (out.indexed_colors.empty()) out.indexed_colors = default_indexed_palette();
  const std::span<const std::uint32_t> palette = out.indexed_colors;
  out.number_formats = read_custom_formats(root);
  const NumberFormatMap used = collect_used_formats(root, out.number_formats);

  const auto fonts = read_fonts(section_children(root, "fonts"), palette, theme_minor_font);
  const auto fills = read_fills(section_children(root, "fills"), palette);
  const auto borders = read_borders(section_children(root, "borders"), palette);
  out.cell_xfs =
      read_xf_list(section_children(root, "cellXfs"), fonts, fills, borders, used, checkbox_flags);
  const auto style_xfs =
      read_xf_list(section_children(root, "cellStyleXfs"), fonts, fills, borders, used, {});
  for (const XlsxElement& e : section_children(root, "cellStyles")) {
    if (e.name != "cellStyle") continue;
    const auto name = xml_attr(e, "name");
    const auto xf_id = attr_u32(e, "xfId");
    if (!name || !xf_id || *xf_id >= style_xfs.size() || *name == "Normal") continue;
    out.cell_styles.emplace_back(std::string(*name), style_xfs[*xf_id]);
  }
  FormatCodeCache code_cache;
  out.dxfs = read_dxf_list(section_children(root, "dxfs"), palette, used, code_cache);
  return out;
}

}  // namespace tabulorix::xlsx
