// Reads arbitrary bytes as a styles part, a theme part and a feature property bag part. The theme
// read must survive writing: writing what was read and reading it again gives the same theme, less
// the characters XML cannot carry (the lenient parser lets some through; the writer drops them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "tabulorix/xlsx/read/checkbox_bags.h"
#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/style_elements.h"
#include "tabulorix/xlsx/read/styles_part.h"
#include "tabulorix/xlsx/read/theme_part.h"
#include "vexil/xml/write.h"

static void keep_xml_chars(std::string& text) {
  std::string out;
  vexil::xml::xml_write_raw_text(out, text);
  text = std::move(out);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix::xlsx;
  auto root = xlsx_parse_xml(std::span<const std::uint8_t>(data, size));
  if (!root) return 0;
  const auto flags = read_feature_property_bags(*root);
  const auto theme = read_theme_part(*root);
  const auto styles = read_styles_part(*root, flags, theme.minor_font);
  (void)read_standalone_dxf(*root, styles.indexed_colors, styles.number_formats);
  (void)read_color_element(*root, default_indexed_palette());

  auto again = xlsx_parse_xml(write_theme_part(theme));
  if (!again) std::abort();
  auto expected = theme;
  for (std::string* text :
       {&expected.name, &expected.major_font, &expected.minor_font, &expected.major_font_ea,
        &expected.minor_font_ea, &expected.major_font_cs, &expected.minor_font_cs})
    keep_xml_chars(*text);
  for (auto* scripts : {&expected.major_font_scripts, &expected.minor_font_scripts})
    for (auto& [script, typeface] : *scripts) {
      keep_xml_chars(script);
      keep_xml_chars(typeface);
    }
  if (expected.name.empty()) expected.name = "Vexil";
  // An empty typeface is not read, so the default stays.
  for (std::string* font : {&expected.major_font, &expected.minor_font})
    if (font->empty()) *font = "Calibri";
  if (read_theme_part(*again) != expected) std::abort();
  return 0;
}
