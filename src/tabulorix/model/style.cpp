#include "tabulorix/model/style.h"

#include <cstring>
#include <string_view>

namespace tabulorix::model {
namespace {

bool font_eq(const Font& a, const Font& b) {
  return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.strike == b.strike && a.minor == b.minor && a.underline == b.underline &&
         a.color == b.color && a.vert == b.vert && a.charset == b.charset && a.family == b.family;
}

struct Mixer {
  std::size_t h = 0x9E3779B97F4A7C15ull;
  void add(std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }
  void add(std::string_view s) { add(std::hash<std::string_view>{}(s)); }
  void add(const Color& c) {
    add(static_cast<std::uint64_t>(c.kind));
    if (c.kind == Color::Kind::Rgb) add(c.rgb);
    if (c.kind == Color::Kind::Theme) add((std::uint64_t(c.theme) << 16) | std::uint16_t(c.tint));
  }
  void add(const BorderLine& b) {
    add(static_cast<std::uint64_t>(b.style));
    add(b.color);
  }
};

}  // namespace

base::SharedText general_format_text() {
  static const base::SharedText general = base::SharedText::from("General");
  return general;
}

bool style_eq(const Style& a, const Style& b) noexcept {
  return font_eq(a.font, b.font) && a.fill == b.fill && a.borders == b.borders &&
         a.align == b.align && a.num_fmt == b.num_fmt && a.protection == b.protection &&
         a.dxf_stated == b.dxf_stated;
}

std::size_t style_hash(const Style& s) noexcept {
  Mixer m;
  const Font& f = s.font;
  m.add(f.name);
  float size = f.size == 0 ? 0.0f : f.size;  // -0 equals 0
  std::uint32_t bits;
  std::memcpy(&bits, &size, sizeof bits);
  m.add(bits);
  m.add((std::uint64_t(f.bold) << 0) | (std::uint64_t(f.italic) << 1) |
        (std::uint64_t(f.strike) << 2) | (std::uint64_t(f.minor) << 3) |
        (std::uint64_t(f.underline) << 8) | (std::uint64_t(f.vert) << 16));
  m.add(f.color);
  m.add(f.charset ? 0x100u | *f.charset : 0u);
  m.add(f.family ? 0x100u | *f.family : 0u);
  m.add(static_cast<std::uint64_t>(s.fill.pattern));
  m.add(s.fill.fg);
  m.add(s.fill.bg);
  for (const BorderLine* b : {&s.borders.left, &s.borders.right, &s.borders.top, &s.borders.bottom,
                              &s.borders.diag_down, &s.borders.diag_up})
    m.add(*b);
  const Alignment& a = s.align;
  m.add(std::uint64_t(a.h) | (std::uint64_t(a.v) << 8) | (std::uint64_t(a.wrap) << 16) |
        (std::uint64_t(a.shrink) << 17) | (std::uint64_t(a.indent) << 24) |
        (std::uint64_t(std::uint16_t(a.rotation)) << 32) |
        (std::uint64_t(a.reading_order ? 1 + int(*a.reading_order) : 0) << 48));
  m.add(s.num_fmt.view());
  m.add(std::uint64_t(s.protection.locked) | (std::uint64_t(s.protection.hidden) << 1));
  const DxfStated& d = s.dxf_stated;
  m.add(std::uint64_t(d.bold) | (std::uint64_t(d.italic) << 1) | (std::uint64_t(d.strike) << 2) |
        (std::uint64_t(d.underline) << 3) | (std::uint64_t(d.size) << 4) |
        (std::uint64_t(d.name) << 5) | (std::uint64_t(d.protection) << 6) |
        (std::uint64_t(d.scheme.has_value()) << 7));
  if (d.scheme) m.add(*d.scheme);
  return m.h;
}

const Style& default_style() {
  static const Style style{};  // thread-safe first use
  return style;
}

StyleTable::StyleTable(std::vector<Style> styles) {
  data_ = base::make_arc<Data>();
  data_.make_mut().styles = std::move(styles);
}

const std::vector<Style>& StyleTable::styles() const {
  static const std::vector<Style> empty;
  return data_ ? data_->styles : empty;
}

void StyleTable::push_unindexed(Style style) {
  Data& d = data_.make_mut();
  d.styles.push_back(std::move(style));
  d.index.clear();
}

const Style& style_at(const StyleTable& table, std::uint32_t index) {
  const auto& styles = table.styles();
  if (index < styles.size()) return styles[index];
  if (!styles.empty()) return styles.front();
  return default_style();
}

void rebuild_style_index(StyleTable& table) {
  auto& d = table.data_.make_mut();
  d.index.clear();
  d.index.reserve(d.styles.size());
  for (std::uint32_t i = 0; i < d.styles.size(); ++i) d.index.insert_or_assign(d.styles[i], i);
}

std::uint32_t intern_style(StyleTable& table, Style style) {
  // A hit reads the shared table: only a new style copies a table another version holds.
  if (const auto* shared = table.data_.get(); shared && !shared->index.empty()) {
    if (auto it = shared->index.find(style); it != shared->index.end()) return it->second;
  }
  auto& d = table.data_.make_mut();
  if (d.index.empty() && !d.styles.empty()) rebuild_style_index(table);
  if (auto it = d.index.find(style); it != d.index.end()) return it->second;
  auto pos = static_cast<std::uint32_t>(d.styles.size());
  d.index.emplace(style, pos);
  d.styles.push_back(std::move(style));
  return pos;
}

StyleTable style_table_from_style(Style style) {
  StyleTable t;
  intern_style(t, std::move(style));
  return t;
}

StyleTable style_table_from_styles(std::vector<Style> styles) {
  StyleTable t(std::move(styles));
  rebuild_style_index(t);
  return t;
}

StyleTable default_style_table() { return style_table_from_style(default_style()); }

std::uint32_t style_with_number_format(StyleTable& table, std::uint32_t index,
                                       std::string_view format_text) {
  Style copy = style_at(table, index);
  copy.num_fmt =
      format_text == "General" ? general_format_text() : base::SharedText::from(format_text);
  return intern_style(table, std::move(copy));
}

std::uint32_t style_with_general_format(StyleTable& table, std::uint32_t index) {
  return style_with_number_format(table, index, "General");
}

std::uint32_t checkbox_style(StyleTable& table, std::uint32_t index) {
  Style copy = style_at(table, index);
  copy.num_fmt = base::SharedText::from("checkbox");
  copy.align.h = HAlign::Center;
  return intern_style(table, std::move(copy));
}

}  // namespace tabulorix::model
