#include "vexil/xls/formats.h"

#include <algorithm>

#include "base/file_tables.h"
#include "vexil/sheetref/file_codes.h"

namespace vexil::xls {
namespace {

constexpr std::array<std::uint32_t, 56> kDefaultPalette{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

std::uint8_t underline_kind(std::uint8_t b) {
  switch (b) {
    case 0x01:
      return 1;
    case 0x02:
      return 2;
    case 0x21:
      return 3;
    case 0x22:
      return 4;
    default:
      return 0;
  }
}

bool is_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// NULs removed, at most `max` characters kept.
std::string clean_name(const std::string& s, std::size_t max, bool& only_space) {
  std::string out;
  std::size_t chars = 0;
  only_space = true;
  for (std::size_t i = 0; i < s.size() && chars < max;) {
    const std::size_t start = i;
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = lead < 0x80   ? lead
                  : lead < 0xE0 ? lead & 0x1F
                  : lead < 0xF0 ? lead & 0x0F
                                : lead & 0x07;
    for (std::size_t k = 1; k < len && start + k < s.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(s[start + k]) & 0x3F);
    i = std::min(s.size(), start + len);
    if (cp == 0) continue;
    if (!is_space(cp)) only_space = false;
    out.append(s, start, i - start);
    ++chars;
  }
  return out;
}

std::optional<std::uint32_t> colour_at(const XlsColourTable& colours, std::uint32_t index) {
  if (index < 64) return colours[index];
  return std::nullopt;
}

std::uint32_t le32(const std::array<std::uint8_t, 14>& r, std::size_t record_offset) {
  const std::size_t i = record_offset - 6;
  return std::uint32_t(r[i]) | std::uint32_t(r[i + 1]) << 8 | std::uint32_t(r[i + 2]) << 16 |
         std::uint32_t(r[i + 3]) << 24;
}

}  // namespace

void xls_read_font(XlsFormatRecords& records, RecordCursor& c) {
  if (records.fonts.size() >= kMaxFonts) return;
  auto read = [&]() -> XlsResult<std::pair<XlsFont, std::uint16_t>> {
    XlsFont f;
    auto height = c.u16();
    if (!height) return std::unexpected(height.error());
    auto flags = c.u16();
    if (!flags) return std::unexpected(flags.error());
    auto colour = c.u16();
    if (!colour) return std::unexpected(colour.error());
    auto weight = c.u16();
    if (!weight) return std::unexpected(weight.error());
    auto script = c.u16();
    if (!script) return std::unexpected(script.error());
    std::uint8_t bytes[4];
    for (auto& b : bytes) {
      auto v = c.u8();
      if (!v) return std::unexpected(v.error());
      b = *v;
    }
    auto name = read_short_xl_unicode_string(c);
    if (!name) return std::unexpected(name.error());
    if (*height != 0) f.size = std::clamp(float(*height) / 20.0f, 1.0f, 409.0f);
    f.italic = (*flags & 0x0002) != 0;
    f.strike = (*flags & 0x0008) != 0;
    f.bold = *weight >= 600;
    f.vert = *script == 1 ? 1 : *script == 2 ? 2 : 0;
    f.underline = underline_kind(bytes[0]);
    f.family = bytes[1];
    f.charset = bytes[2];
    bool only_space = true;
    std::string cleaned = clean_name(*name, 255, only_space);
    if (!only_space) f.name = std::move(cleaned);
    return std::pair{std::move(f), *colour};
  };
  auto font = read();
  if (font) {
    records.fonts.push_back(std::move(font->first));
    records.font_colours.push_back(font->second);
  } else {
    records.fonts.push_back(XlsFont{});
    records.font_colours.push_back(0x7FFF);
    records.short_record = true;
  }
}

void xls_read_xf(XlsFormatRecords& records, RecordCursor& c, std::size_t cap) {
  if (records.xfs.size() >= cap) return;
  XlsXf xf;
  auto font = c.u16();
  auto format = font ? c.u16() : font;
  auto protection = format ? c.u16() : format;
  if (!protection) {
    records.xfs.push_back(XlsXf{});
    records.short_record = true;
    return;
  }
  xf.font = *font;
  xf.format = *format;
  xf.protection = *protection;
  for (std::size_t i = 0; i < xf.rest.size(); ++i) {
    auto b = c.u8();
    if (!b) {
      records.short_record = true;
      records.xfs.push_back(xf);
      return;
    }
    xf.rest[i] = *b;
  }
  xf.complete = true;
  records.xfs.push_back(xf);
}

void xls_read_style(XlsFormatRecords& records, RecordCursor& c) {
  if (records.styles.size() >= kMaxStyles) return;
  auto word = c.u16();
  if (!word) {
    records.short_record = true;
    return;
  }
  XlsStyleEntry s;
  s.xf = *word & 0x0FFF;
  s.builtin = (*word & 0x8000) != 0;
  if (s.builtin) {
    auto id = c.u8();
    if (!id) {
      records.short_record = true;
      return;
    }
    s.builtin_id = *id;
    records.styles.push_back(std::move(s));
    return;
  }
  auto name = read_xl_unicode_string(c);
  if (!name) {
    records.short_record = true;
    return;
  }
  bool only_space = true;
  s.name = clean_name(*name, 255, only_space);
  if (s.name.empty()) return;
  records.styles.push_back(std::move(s));
}

void xls_read_palette(XlsFormatRecords& records, RecordCursor& c) {
  auto count = c.u16();
  if (!count) {
    records.short_record = true;
    return;
  }
  if (c.remaining() < 4ull * *count) records.short_record = true;
  std::vector<std::uint32_t> palette;
  const std::size_t n = std::min<std::size_t>(*count, 56);
  for (std::size_t i = 0; i < n && c.remaining() >= 4; ++i) {
    const std::uint8_t r = *c.u8(), g = *c.u8(), b = *c.u8();
    (void)c.u8();
    palette.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
  }
  records.palette = std::move(palette);
}

XlsColourTable xls_colour_table(const std::optional<std::vector<std::uint32_t>>& palette) {
  XlsColourTable t{};
  constexpr std::uint32_t kFixed[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                       0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  std::copy(std::begin(kFixed), std::end(kFixed), t.begin());
  std::copy(kDefaultPalette.begin(), kDefaultPalette.end(), t.begin() + 8);
  if (palette) {
    for (std::size_t i = 0; i < palette->size() && i < 56; ++i) t[8 + i] = (*palette)[i];
  }
  return t;
}

XlsFont xls_font_by_index(std::uint16_t index, const std::vector<XlsFont>& fonts) {
  if (fonts.empty()) return XlsFont{};
  std::size_t pos = index < 4 ? index : index == 4 ? 0 : std::size_t(index) - 1;
  if (pos >= fonts.size()) pos = 0;
  return fonts[pos];
}

std::optional<std::string> xls_number_format_code(const std::string* custom, std::uint16_t id) {
  if (custom) return *custom;
  if (auto b = base::builtin_number_format_code(id)) return std::string(*b);
  return std::nullopt;
}

namespace {

std::string number_format_of(const XlsNumberFormats& formats, std::uint16_t id) {
  auto it = formats.find(id);
  auto code = xls_number_format_code(it == formats.end() ? nullptr : &it->second, id);
  std::string s = code ? std::move(*code) : std::string("General");
  if (s.size() == 7) {
    std::string lower = s;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (lower == "general") s = "General";
  }
  return s;
}

}  // namespace

XlsCellStyle xls_style_from_xf(const XlsXf& xf, const std::vector<XlsFont>& fonts,
                               const XlsNumberFormats& formats, const XlsColourTable& colours,
                               const XlsCellStyle& default_style) {
  XlsCellStyle s = default_style;
  s.font = xls_font_by_index(xf.font, fonts);
  s.number_format = number_format_of(formats, xf.format);
  s.locked = (xf.protection & 1) != 0;
  s.hidden = (xf.protection & 2) != 0;
  if (!xf.complete) return s;
  const auto& r = xf.rest;
  const std::uint8_t align = r[0];
  s.horizontal = align & 0x07;
  s.wrap = (align & 0x08) != 0;
  const std::uint8_t vert = (align >> 4) & 0x07;
  s.vertical = vert <= 4 ? vert : 2;
  const std::uint8_t rot = r[1];
  s.rotation = rot <= 90    ? std::int16_t(rot)
               : rot <= 180 ? std::int16_t(90 - int(rot))
               : rot == 255 ? std::int16_t(255)
                            : std::int16_t(0);
  s.indent = r[2] & 0x0F;
  s.shrink = (r[2] & 0x10) != 0;
  const std::uint32_t b1 = le32(r, 10), b2 = le32(r, 14);
  auto line = [&](std::uint32_t style, std::uint32_t colour) {
    XlsBorderLine l;
    if (style >= 1 && style <= 13) {
      l.style = std::uint8_t(style);
      if (colour >= 1 && colour < 64) l.rgb = colours[colour];
    }
    return l;
  };
  s.left = line(b1 & 0xF, (b1 >> 16) & 0x7F);
  s.right = line((b1 >> 4) & 0xF, (b1 >> 23) & 0x7F);
  s.top = line((b1 >> 8) & 0xF, b2 & 0x7F);
  s.bottom = line((b1 >> 12) & 0xF, (b2 >> 7) & 0x7F);
  const XlsBorderLine diagonal = line((b2 >> 21) & 0xF, (b2 >> 14) & 0x7F);
  s.diagonal_down = (b1 & 0x40000000u) ? diagonal : XlsBorderLine{};
  s.diagonal_up = (b1 & 0x80000000u) ? diagonal : XlsBorderLine{};
  const std::uint32_t pattern = (b2 >> 26) & 0x3F;
  s.fill_pattern = pattern >= 1 && pattern <= 18 ? std::uint8_t(pattern) : 0;
  const std::uint16_t fill = std::uint16_t(r[12] | r[13] << 8);
  const auto fg = colour_at(colours, fill & 0x7F);
  const auto bg = colour_at(colours, (fill >> 7) & 0x7F);
  s.foreground = s.fill_pattern >= 1 ? fg : std::nullopt;
  s.background = s.fill_pattern >= 2 ? bg : std::nullopt;
  return s;
}

std::vector<bool> xls_build_cell_formats(const XlsFormatRecords& records,
                                         const XlsNumberFormats& formats, XlsWorkbook& workbook) {
  const XlsColourTable colours = xls_colour_table(records.palette);
  std::vector<XlsFont> fonts = records.fonts;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const std::uint16_t ci = i < records.font_colours.size() ? records.font_colours[i] : 0x7FFF;
    fonts[i].color = ci < 64 ? std::optional<std::uint32_t>(colours[ci]) : std::nullopt;
  }

  // The default font decides the default cell style, so it comes first.
  std::uint16_t normal_xf = 0;
  for (const XlsStyleEntry& s : records.styles) {
    if (s.builtin && s.builtin_id == 0) {
      normal_xf = s.xf;
      break;
    }
  }
  if (normal_xf < records.xfs.size()) {
    workbook.default_font = xls_font_by_index(records.xfs[normal_xf].font, fonts);
  } else if (!fonts.empty()) {
    workbook.default_font = fonts[0];
  } else {
    workbook.default_font.reset();
  }
  XlsCellStyle default_style;
  default_style.font = workbook.default_font.value_or(XlsFont{});

  workbook.cell_styles.clear();
  workbook.cell_styles.reserve(records.xfs.size());
  for (const XlsXf& xf : records.xfs)
    workbook.cell_styles.push_back(xls_style_from_xf(xf, fonts, formats, colours, default_style));

  workbook.named_styles.clear();
  base::FlatSet<std::string> seen{"normal"};
  for (const XlsStyleEntry& s : records.styles) {
    if (s.builtin) continue;
    std::string lower = s.name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (seen.contains(lower)) continue;
    if (s.xf >= records.xfs.size()) continue;
    seen.insert(std::move(lower));
    workbook.named_styles.push_back(
        {s.name, xls_style_from_xf(records.xfs[s.xf], fonts, formats, colours, default_style)});
  }

  std::vector<bool> flags;
  flags.reserve(workbook.cell_styles.size());
  for (const XlsCellStyle& s : workbook.cell_styles) flags.push_back(s == default_style);
  return flags;
}

}  // namespace vexil::xls
