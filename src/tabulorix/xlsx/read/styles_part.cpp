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

// Every `item` child of the root's first `section` child, read by `read`.
template <class T, class F>
std::vector<T> read_section(const XlsxElement& root, std::string_view section,
                            std::string_view item, F&& read) {
  std::vector<T> out;
  if (const XlsxElement* s = xlsx_child(root, section))
    for_each_child(*s, item, [&](const XlsxElement& e) { out.push_back(read(e)); });
  return out;
}

std::vector<std::uint32_t> read_palette(const XlsxElement& root) {
  std::vector<std::uint32_t> palette;
  const XlsxElement* colors = xlsx_child(root, "colors");
  const XlsxElement* indexed = colors ? xlsx_child(*colors, "indexedColors") : nullptr;
  if (indexed)
    for_each_child(*indexed, "rgbColor", [&](const XlsxElement& e) {
      const model::Color c = read_color_element(e, default_indexed_palette());
      palette.push_back(c.kind == model::Color::Kind::Rgb ? c.rgb : 0);
    });
  if (palette.empty())
    palette.assign(default_indexed_palette().begin(), default_indexed_palette().end());
  return palette;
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
  out.indexed_colors = read_palette(root);
  const std::span<const std::uint32_t> palette = out.indexed_colors;
  out.number_formats = read_custom_formats(root);
  const NumberFormatMap used = collect_used_formats(root, out.number_formats);

  auto fonts = read_section<model::Font>(root, "fonts", "font", [&](const XlsxElement& e) {
    model::Font font = read_font(e, palette);
    // A font without a scheme still counts as the theme's body font when it bears its name.
    if (font.name != theme_minor_font) font.minor = true;
    return font;
  });
  auto fills = read_section<model::Fill>(root, "fills", "fill", [&](const XlsxElement& e) {
    return read_fill(e, palette, FillMode::Cell);
  });
  auto borders = read_section<model::Borders>(
      root, "borders", "border", [&](const XlsxElement& e) { return read_border(e, palette); });
  out.cell_xfs = read_section<model::Style>(root, "cellXfs", "xf", [&](const XlsxElement& e) {
    return read_cell_xf(e, fonts, fills, borders, used, checkbox_flags);
  });
  const std::vector<bool> no_flags;
  const auto style_xfs = read_section<model::Style>(
      root, "cellStyleXfs", "xf",
      [&](const XlsxElement& e) { return read_cell_xf(e, fonts, fills, borders, used, no_flags); });
  if (const XlsxElement* section = xlsx_child(root, "cellStyles"))
    for_each_child(*section, "cellStyle", [&](const XlsxElement& e) {
      const auto name = xml_attr(e, "name");
      const auto xf_id = attr_u32(e, "xfId");
      if (!name || !xf_id || *xf_id >= style_xfs.size() || *name == "Normal") return;
      out.cell_styles.emplace_back(std::string(*name), style_xfs[*xf_id]);
    });
  FormatCodeCache code_cache;
  out.dxfs = read_section<model::Style>(root, "dxfs", "dxf", [&](const XlsxElement& e) {
    return read_dxf(e, palette, used, code_cache);
  });
  return out;
}

}  // namespace tabulorix::xlsx
