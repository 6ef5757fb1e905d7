#include "vexil/ui/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <absl/hash/hash.h>
#include <fmt/format.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/hash.h"
#include "base/log.h"
#include "base/utf8.h"
#include "vexil/ui/system_fonts.h"

namespace vexil::ui {
namespace {

constexpr float kMinFontSize = 1.0f;
constexpr float kMaxFontSize = 2048.0f;  // beyond any zoom; keeps FreeType's 26.6 sizes sane

float clamp_size(float s) {
  if (!(s >= kMinFontSize)) return kMinFontSize;  // NaN too
  return std::min(s, kMaxFontSize);
}

struct LoadedFont {
  std::string name;
  base::Arc<std::string> bytes;  // FreeType reads the face from this memory
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  float size = 0.0f;  // the size the face is set to now
  // Colour bitmap fonts (CBDT emoji) have fixed strikes only: the face stays at its largest
  // strike and everything it measures is scaled by size / strike_ppem.
  bool color_bitmap = false;
  int strike = 0;
  float strike_ppem = 0.0f;
  float scale(float size_pt) const { return color_bitmap ? size_pt / strike_ppem : 1.0f; }
};

struct Metrics {
  float ascent = 0.0f;
  float height = 0.0f;
};

}  // namespace

FontData FontDefinitions::from_file(const std::string& path, int index) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), {});
  return {base::Arc<std::string>::make(std::move(bytes)), index};
}

LayoutJob LayoutJob::simple(std::string text, FontId font, Color32 color, float wrap_width) {
  LayoutJob job;
  job.sections.push_back({0.0f, 0, text.size(), TextFormat{font, color, 0.0f, {}, {}}});
  job.text = std::move(text);
  job.wrap.max_width = wrap_width;
  return job;
}

void LayoutJob::append(std::string_view s, float leading_space, TextFormat format) {
  std::size_t start = text.size();
  text.append(s);
  sections.push_back({leading_space, start, text.size(), std::move(format)});
}

struct GlyphKey {
  std::uint16_t font;
  std::uint32_t glyph;
  std::int32_t quarter_px;
  bool operator==(const GlyphKey&) const = default;
  template <class H>
  friend H AbslHashValue(H h, const GlyphKey& k) {
    return H::combine(std::move(h), k.font, k.glyph, k.quarter_px);
  }
};

// Glyph images packed on shelves with one texel of padding, in a fixed width.
struct Shelves {
  std::size_t x = 0, y = 0, h = 0;
  // Where a w × hh image goes in an atlas `width` wide (the atlas may need to grow to hold it).
  std::pair<std::size_t, std::size_t> place(std::size_t w, std::size_t hh, std::size_t width) {
    if (x + w + 1 > width) {
      y += h + 1;
      x = 0;
      h = 0;
    }
    std::pair<std::size_t, std::size_t> at{x, y};
    x += w + 1;
    h = std::max(h, hh);
    return at;
  }
};

// Premultiplied BGRA from FreeType to Color32, scaled by area averaging (or the nearest texel
// when enlarging) to w × h.
std::vector<Color32> scale_bgra(const FT_Bitmap& bm, std::size_t w, std::size_t h) {
  std::vector<Color32> out(w * h);
  const double sx = double(bm.width) / double(w), sy = double(bm.rows) / double(h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      if (sx < 1.0) x1 = (x0 = std::floor(x0 + sx * 0.5)) + 1.0;
      if (sy < 1.0) y1 = (y0 = std::floor(y0 + sy * 0.5)) + 1.0;
      double acc[4] = {0, 0, 0, 0}, area = 0.0;
      for (auto iy = std::size_t(y0);
           iy < std::min<std::size_t>(std::size_t(std::ceil(y1)), bm.rows); ++iy) {
        double wy = std::min(y1, double(iy + 1)) - std::max(y0, double(iy));
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(iy) * bm.pitch;
        for (auto ix = std::size_t(x0);
             ix < std::min<std::size_t>(std::size_t(std::ceil(x1)), bm.width); ++ix) {
          double wgt = wy * (std::min(x1, double(ix + 1)) - std::max(x0, double(ix)));
          if (!(wgt > 0.0)) continue;
          const unsigned char* px = row + ix * 4;  // B G R A
          acc[0] += wgt * px[2];
          acc[1] += wgt * px[1];
          acc[2] += wgt * px[0];
          acc[3] += wgt * px[3];
          area += wgt;
        }
      }
      if (area <= 0.0) continue;
      auto ch = [&](int i) {
        return static_cast<std::uint8_t>(std::lround(std::min(acc[i] / area, 255.0)));
      };
      out[y * w + x] = Color32::from_rgba_premultiplied(ch(0), ch(1), ch(2), ch(3));
    }
  }
  return out;
}

struct Fonts::Impl {
  FT_Library library = nullptr;
  // Made once: creating an ICU break iterator costs more than laying out a short run.
  std::unique_ptr<icu::BreakIterator> line_iter;
  std::unique_ptr<icu::BreakIterator> char_iter;
  AtlasImage atlas;
  base::FlatMap<GlyphKey, AtlasGlyph> glyphs;
  std::size_t shelf_x = 0, shelf_y = 0, shelf_h = 0;
  std::uint64_t generation = 0;
  bool atlas_changed = true;
  // What changed since the last take: the whole image (new or resized), else rows [y0, y1).
  bool atlas_whole = true;
  std::size_t dirty_y0 = 0, dirty_y1 = 0;
  // Colour glyphs (texture 1): the same scheme with RGBA texels.
  ColorImage color_atlas;
  Shelves color_shelves;
  bool color_changed = true;
  std::uint64_t color_generation = 0;

  void reset_color_atlas(std::size_t height) {
    color_atlas.width = Fonts::kColorAtlasWidth;
    color_atlas.height = height;
    color_atlas.pixels.assign(color_atlas.width * color_atlas.height, Color32::TRANSPARENT);
    color_shelves = {};
    for (auto it = glyphs.begin(); it != glyphs.end();) {
      if (it->second.color) {
        glyphs.erase(it++);
      } else {
        ++it;
      }
    }
    color_changed = true;
  }

  std::optional<std::pair<std::size_t, std::size_t>> place_color(std::size_t w, std::size_t h) {
    if (w + 2 > color_atlas.width || h + 2 > Fonts::kMaxColorAtlasSide) return std::nullopt;
    Shelves trial = color_shelves;
    auto at = trial.place(w, h, color_atlas.width);
    while (at.second + h + 1 > color_atlas.height) {
      if (color_atlas.height * 2 > Fonts::kMaxColorAtlasSide) {
        ++color_generation;
        reset_color_atlas(color_atlas.height);
        return place_color(w, h);
      }
      color_atlas.height *= 2;
      color_atlas.pixels.resize(color_atlas.width * color_atlas.height, Color32::TRANSPARENT);
    }
    color_shelves = trial;
    return at;
  }

  void reset_atlas(std::size_t height) {
    atlas.width = Fonts::kAtlasWidth;
    atlas.height = height;
    atlas.coverage.assign(atlas.width * atlas.height, 0);
    for (std::size_t y = 0; y < 2; ++y) {
      for (std::size_t x = 0; x < 2; ++x) atlas.coverage[y * atlas.width + x] = 255;
    }
    glyphs.clear();
    shelf_x = 4;
    shelf_y = 0;
    shelf_h = 2;
    atlas_changed = true;
    atlas_whole = true;
  }

  // A free w × h place on the shelves (1 texel of padding), growing or restarting the atlas.
  std::optional<std::pair<std::size_t, std::size_t>> place(std::size_t w, std::size_t h) {
    if (w + 2 > atlas.width || h + 2 > Fonts::kMaxAtlasSide) return std::nullopt;
    if (shelf_x + w + 1 > atlas.width) {
      shelf_y += shelf_h + 1;
      shelf_x = 0;
      shelf_h = 0;
    }
    while (shelf_y + h + 1 > atlas.height) {
      if (atlas.height * 2 > Fonts::kMaxAtlasSide) {
        // Full: start afresh; the glyphs still needed come back on demand.
        ++generation;
        reset_atlas(atlas.height);
        return place(w, h);
      }
      atlas.height *= 2;
      atlas.coverage.resize(atlas.width * atlas.height, 0);
      atlas_whole = true;
    }
    std::pair<std::size_t, std::size_t> at{shelf_x, shelf_y};
    shelf_x += w + 1;
    shelf_h = std::max(shelf_h, h);
    return at;
  }
  std::vector<LoadedFont> fonts;
  std::map<std::string, std::vector<std::uint16_t>> chains;
  bool system_fallback = true;
  std::unordered_map<char32_t, std::optional<std::uint16_t>> fallback_for;
  std::map<std::string, std::uint16_t> fallback_files;  // "path#index" → font
  std::size_t fallback_lookups = 0;
  // Galleys by a hash of their job, least recently used last, bounded by an estimate of their
  // bytes.
  struct CacheEntry {
    std::uint64_t key;
    base::Arc<Galley> galley;
    std::size_t bytes;
    std::uint64_t last_frame;
  };
  std::list<CacheEntry> lru;
  base::FlatMap<std::uint64_t, std::list<CacheEntry>::iterator> cache;
  std::size_t cache_bytes = 0;
  std::size_t cache_capacity = Fonts::kDefaultCacheBytes;
  std::uint64_t frame_nr = 0;

  void evict_to_capacity() {
    // The newest entry stays even when it alone is over the capacity.
    while (cache_bytes > cache_capacity && lru.size() > 1) {
      cache_bytes -= lru.back().bytes;
      cache.erase(lru.back().key);
      lru.pop_back();
    }
  }

  ~Impl() {
    for (LoadedFont& f : fonts) {
      if (f.hb) hb_font_destroy(f.hb);
      if (f.face) FT_Done_Face(f.face);
    }
    if (library) FT_Done_FreeType(library);
  }

  void set_size(LoadedFont& f, float size) {
    if (f.size == size) return;
    f.size = size;
    if (f.color_bitmap) return;  // stays at its strike
    FT_Set_Char_Size(f.face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72);
    hb_ft_font_changed(f.hb);
  }

  Metrics metrics(std::uint16_t font, float size) {
    LoadedFont& f = fonts[font];
    set_size(f, size);
    const FT_Size_Metrics& m = f.face->size->metrics;
    const float k = f.scale(size) / 64.0f;
    return {static_cast<float>(m.ascender) * k, static_cast<float>(m.height) * k};
  }

  // Reads a font into `fonts`; none (with a log line) when its data is empty or unreadable.
  std::optional<std::uint16_t> load_font(const std::string& name, const FontData& data) {
    if (!library || !data.bytes || data.bytes->empty() || fonts.size() >= 0xFFFF) {
      base::log_warn("ui", "font " + base::escape_for_log(name) + " has no data; skipped");
      return std::nullopt;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.bytes->data()),
                           static_cast<FT_Long>(data.bytes->size()), data.index, &face) != 0) {
      base::log_warn("ui", "font " + base::escape_for_log(name) + " could not be read; skipped");
      return std::nullopt;
    }
    LoadedFont f{name, data.bytes, face, nullptr, 0.0f};
    if (FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
      for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (face->available_sizes[i].y_ppem > face->available_sizes[f.strike].y_ppem) f.strike = i;
      }
      f.strike_ppem = static_cast<float>(face->available_sizes[f.strike].y_ppem) / 64.0f;
      if (f.strike_ppem > 0.0f && FT_Select_Size(face, f.strike) == 0) {
        f.color_bitmap = true;
      } else {
        base::log_warn("ui",
                       "font " + base::escape_for_log(name) + " has no usable strike; skipped");
        FT_Done_Face(face);
        return std::nullopt;
      }
    } else {
      FT_Set_Char_Size(face, 0, 14 * 64, 72, 72);
    }
    f.hb = hb_ft_font_create_referenced(face);
    f.size = 14.0f;
    fonts.push_back(std::move(f));
    return static_cast<std::uint16_t>(fonts.size() - 1);
  }

  // A font for `c` when no font of the chain has it: a system font fontconfig names, asked once
  // per character (the answer, found or not, is cached), loaded once per file, and appended to
  // the chain so the characters after it find it there.
  std::optional<std::uint16_t> system_font_for(std::vector<std::uint16_t>& ch, char32_t c) {
    if (!system_fallback || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return std::nullopt;
    auto cached = fallback_for.find(c);
    std::optional<std::uint16_t> font;
    if (cached != fallback_for.end()) {
      font = cached->second;
    } else {
      for (const auto& [path, i] : fallback_files) {
        if (FT_Get_Char_Index(fonts[i].face, c) != 0) {
          font = i;
          break;
        }
      }
      if (!font) {
        ++fallback_lookups;
        std::optional<SystemFont> sf = find_font_for_char(c);
        if (!sf) {
          base::log(base::LogLevel::Debug, "ui",
                    fmt::format("no system font has U+{:04X}; the replacement box is drawn",
                                static_cast<std::uint32_t>(c)));
        } else {
          const std::string key = sf->path + "#" + std::to_string(sf->index);
          auto known = fallback_files.find(key);
          if (known != fallback_files.end()) {
            font = known->second;
          } else if (auto i =
                         load_font(sf->family, FontDefinitions::from_file(sf->path, sf->index))) {
            fallback_files.emplace(key, *i);
            font = *i;
          }
          if (font && FT_Get_Char_Index(fonts[*font].face, c) == 0) font.reset();
        }
      }
      fallback_for.emplace(c, font);
    }
    if (font && std::find(ch.begin(), ch.end(), *font) == ch.end()) ch.push_back(*font);
    return font;
  }

  std::vector<std::uint16_t>* chain_mut(const FontFamily& family) {
    auto it = chains.find(family.name);
    if (it == chains.end() || it->second.empty()) return nullptr;
    return &it->second;
  }
  const std::vector<std::uint16_t>* chain(const FontFamily& family) const {
    auto it = chains.find(family.name);
    if (it == chains.end() || it->second.empty()) return nullptr;
    return &it->second;
  }

  // The first font of the chain with a glyph for `c`; the chain's first font otherwise, whose
  // glyph 0 draws the replacement box.
  std::uint16_t pick(std::vector<std::uint16_t>& ch, char32_t c) {
    // Characters shown as emoji by default take a colour font of the chain first, so a text
    // font's black-and-white emoji does not win over it.
    if (c > 0x7F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) {
      for (std::uint16_t i : ch) {
        if (fonts[i].color_bitmap && FT_Get_Char_Index(fonts[i].face, c) != 0) return i;
      }
    }
    for (std::uint16_t i : ch) {
      if (FT_Get_Char_Index(fonts[i].face, c) != 0) return i;
    }
    if (std::optional<std::uint16_t> sys = system_font_for(ch, c)) return *sys;
    return ch.front();
  }

  base::Arc<Galley> layout(const LayoutJob& job);
};

Fonts::Fonts(const FontDefinitions& definitions) : impl_(std::make_unique<Impl>()) {
  impl_->reset_atlas(256);
  impl_->reset_color_atlas(128);
  UErrorCode status = U_ZERO_ERROR;
  impl_->line_iter.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) impl_->line_iter.reset();
  status = U_ZERO_ERROR;
  impl_->char_iter.reset(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) impl_->char_iter.reset();
  if (FT_Init_FreeType(&impl_->library) != 0) {
    base::log_error("ui", "FreeType failed to start; text will not be drawn");
    impl_->library = nullptr;
    return;
  }
  impl_->system_fallback = definitions.system_fallback;
  std::map<std::string, std::uint16_t> index_of;
  for (const auto& [name, data] : definitions.font_data) {
    if (std::optional<std::uint16_t> i = impl_->load_font(name, data)) index_of[name] = *i;
  }
  for (const auto& [family, names] : definitions.families) {
    std::vector<std::uint16_t>& ch = impl_->chains[family];
    for (const std::string& n : names) {
      auto it = index_of.find(n);
      if (it != index_of.end()) ch.push_back(it->second);
    }
  }
}

Fonts::~Fonts() = default;

std::size_t Fonts::num_loaded_fonts() const { return impl_->fonts.size(); }
std::size_t Fonts::num_fallback_lookups() const { return impl_->fallback_lookups; }
const AtlasImage& Fonts::atlas() const { return impl_->atlas; }
std::uint64_t Fonts::atlas_generation() const {
  return impl_->generation + impl_->color_generation;
}
const ColorImage& Fonts::color_atlas() const { return impl_->color_atlas; }
bool Fonts::take_color_atlas_changed() { return std::exchange(impl_->color_changed, false); }
bool Fonts::take_atlas_changed() {
  impl_->atlas_whole = false;
  impl_->dirty_y0 = impl_->dirty_y1 = 0;
  return std::exchange(impl_->atlas_changed, false);
}

std::optional<Fonts::AtlasRows> Fonts::take_atlas_rows() {
  Impl& im = *impl_;
  if (!std::exchange(im.atlas_changed, false)) return std::nullopt;
  AtlasRows rows = im.atlas_whole ? AtlasRows{0, im.atlas.height, true}
                                  : AtlasRows{im.dirty_y0, im.dirty_y1, false};
  im.atlas_whole = false;
  im.dirty_y0 = im.dirty_y1 = 0;
  return rows;
}

AtlasGlyph Fonts::atlas_glyph(std::uint16_t font_index, std::uint32_t glyph_id, float size_px) {
  Impl& im = *impl_;
  if (font_index >= im.fonts.size()) return {};
  float q = std::round(clamp_size(size_px) * 4.0f);
  GlyphKey key{font_index, glyph_id, static_cast<std::int32_t>(q)};
  if (auto it = im.glyphs.find(key); it != im.glyphs.end()) return it->second;
  LoadedFont& f = im.fonts[font_index];
  float px = q / 4.0f;
  im.set_size(f, px);
  AtlasGlyph out;
  if (f.color_bitmap) {
    if (FT_Load_Glyph(f.face, glyph_id, FT_LOAD_COLOR) == 0 &&
        f.face->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
        f.face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
      const FT_Bitmap& bm = f.face->glyph->bitmap;
      const float k = f.scale(px);
      auto w = static_cast<std::size_t>(std::max(1.0f, std::round(float(bm.width) * k)));
      auto h = static_cast<std::size_t>(std::max(1.0f, std::round(float(bm.rows) * k)));
      if (bm.width > 0 && bm.rows > 0) {
        if (auto at = im.place_color(w, h)) {
          std::vector<Color32> img = scale_bgra(bm, w, h);
          for (std::size_t y = 0; y < h; ++y) {
            std::copy(img.begin() + static_cast<std::ptrdiff_t>(y * w),
                      img.begin() + static_cast<std::ptrdiff_t>((y + 1) * w),
                      im.color_atlas.pixels.begin() +
                          static_cast<std::ptrdiff_t>((at->second + y) * im.color_atlas.width +
                                                      at->first));
          }
          out.uv_px =
              Rect::from_min_size({float(at->first), float(at->second)}, {float(w), float(h)});
          out.offset_px = {float(f.face->glyph->bitmap_left) * k,
                           -float(f.face->glyph->bitmap_top) * k};
          out.color = true;
          im.color_changed = true;
        }
      }
    }
    im.glyphs.emplace(key, out);
    return out;
  }
  if (FT_Load_Glyph(f.face, glyph_id, FT_LOAD_RENDER) == 0 &&
      f.face->glyph->format == FT_GLYPH_FORMAT_BITMAP) {
    const FT_Bitmap& bm = f.face->glyph->bitmap;
    std::size_t w = bm.width, h = bm.rows;
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      if (auto at = im.place(w, h)) {
        for (std::size_t y = 0; y < h; ++y) {
          const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
          std::copy(src, src + w,
                    im.atlas.coverage.begin() +
                        static_cast<std::ptrdiff_t>((at->second + y) * im.atlas.width + at->first));
        }
        out.uv_px =
            Rect::from_min_size({float(at->first), float(at->second)}, {float(w), float(h)});
        out.offset_px = {float(f.face->glyph->bitmap_left), -float(f.face->glyph->bitmap_top)};
        im.atlas_changed = true;
        if (im.dirty_y0 >= im.dirty_y1) im.dirty_y0 = at->second;
        im.dirty_y0 = std::min(im.dirty_y0, at->second);
        im.dirty_y1 = std::max(im.dirty_y1, at->second + h);
      }
    }
  }
  im.glyphs.emplace(key, out);
  return out;
}
std::size_t Fonts::cache_size() const { return impl_->cache.size(); }
std::size_t Fonts::cache_bytes() const { return impl_->cache_bytes; }
void Fonts::set_cache_capacity(std::size_t bytes) {
  impl_->cache_capacity = bytes;
  impl_->evict_to_capacity();
}
void Fonts::begin_frame() { ++impl_->frame_nr; }

float Fonts::row_height(const FontId& font) const {
  const auto* ch = impl_->chain(font.family);
  if (!ch) return clamp_size(font.size);
  return impl_->metrics(ch->front(), clamp_size(font.size)).height;
}

bool Fonts::has_glyph(const FontId& font, char32_t c) const {
  const auto* ch = impl_->chain(font.family);
  if (!ch) return false;
  return std::any_of(ch->begin(), ch->end(),
                     [&](std::uint16_t i) { return FT_Get_Char_Index(impl_->fonts[i].face, c); });
}

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

template <class T>
std::uint64_t bits(const T& v) {
  std::uint64_t out = 0;
  std::memcpy(&out, &v, std::min(sizeof v, sizeof out));
  return out;
}

// A hash of everything the layout depends on; the text itself is checked on a hit.
std::uint64_t job_hash(const LayoutJob& job) {
  std::uint64_t h = absl::Hash<std::string_view>{}(job.text);
  h = mix(h, job.text.size());
  for (const LayoutSection& s : job.sections) {
    h = mix(h, bits(s.leading_space));
    h = mix(h, s.byte_start);
    h = mix(h, s.byte_end);
    const TextFormat& f = s.format;
    h = mix(h, bits(f.font_id.size));
    h = mix(h, absl::Hash<std::string_view>{}(f.font_id.family.name));
    h = mix(h, (std::uint64_t{f.color.r()} << 24) | (std::uint64_t{f.color.g()} << 16) |
                   (std::uint64_t{f.color.b()} << 8) | f.color.a());
    h = mix(h, bits(f.extra_letter_spacing));
    for (const Stroke& st : {f.underline, f.strikethrough}) {
      h = mix(h, bits(st.width));
      h = mix(h, (std::uint64_t{st.color.r()} << 24) | (std::uint64_t{st.color.g()} << 16) |
                     (std::uint64_t{st.color.b()} << 8) | st.color.a());
    }
  }
  h = mix(h, bits(job.wrap.max_width));
  h = mix(h, job.wrap.max_rows);
  h = mix(h, absl::Hash<std::string_view>{}(job.wrap.overflow_character));
  h = mix(h, static_cast<std::uint64_t>(job.halign) | (job.align_start ? 0x100u : 0u));
  return mix(h, static_cast<std::uint64_t>(job.direction));
}

// What a galley holds, roughly: its text, rows, glyphs and cluster starts.
std::size_t galley_bytes(const Galley& g) {
  std::size_t n = sizeof(Galley) + g.text.size() + g.grapheme_starts.size() * sizeof(std::size_t);
  for (const Row& r : g.rows) n += sizeof(Row) + r.glyphs.size() * sizeof(Glyph);
  return n;
}

// Line-break opportunities as byte offsets (UAX #14 through ICU).
std::vector<bool> break_opportunities(const std::string& text, icu::BreakIterator* it) {
  std::vector<bool> ok(text.size() + 1, false);
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status) && it) {
    it->setText(ut, status);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
      if (b >= 0 && static_cast<std::size_t>(b) <= text.size())
        ok[static_cast<std::size_t>(b)] = true;
    }
  }
  utext_close(ut);
  return ok;
}

// Bidi embedding level of every byte (UAX #9 through ICU); all 0 when ICU fails.
std::vector<std::uint8_t> bidi_levels(const std::string& text, TextDirection dir) {
  std::vector<std::uint8_t> at_byte(text.size() + 1, dir == TextDirection::RightToLeft ? 1 : 0);
  // ASCII has no right-to-left letters: in a left-to-right or automatic paragraph all is level 0.
  if (dir != TextDirection::RightToLeft && base::is_ascii(text)) return at_byte;
  std::u16string u16;
  std::vector<std::size_t> byte_of_unit;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = base::utf8_next(text, i);
    if (c > 0xFFFF) {
      u16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      byte_of_unit.insert(byte_of_unit.end(), {start, start});
    } else {
      u16.push_back(static_cast<char16_t>(c));
      byte_of_unit.push_back(start);
    }
  }
  if (u16.empty() || u16.size() > static_cast<std::size_t>(INT32_MAX)) return at_byte;
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* para = ubidi_openSized(static_cast<int32_t>(u16.size()), 0, &status);
  UBiDiLevel base = dir == TextDirection::Auto          ? UBIDI_DEFAULT_LTR
                    : dir == TextDirection::RightToLeft ? 1
                                                        : 0;
  ubidi_setPara(para, reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()),
                base, nullptr, &status);
  const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(para, &status) : nullptr;
  if (levels && U_SUCCESS(status)) {
    for (std::size_t u = 0; u < u16.size(); ++u) {
      std::size_t b = byte_of_unit[u];
      std::size_t e = u + 1 < u16.size() ? byte_of_unit[u + 1] : text.size();
      for (std::size_t k = b; k < e; ++k) at_byte[k] = levels[u];
    }
  }
  ubidi_close(para);
  return at_byte;
}

// Char indices where grapheme clusters start (UAX #29 through ICU), the text's end last.
std::vector<std::size_t> grapheme_starts(const std::string& text,
                                         const std::vector<std::size_t>& char_at,
                                         icu::BreakIterator* it) {
  std::vector<std::size_t> out;
  // ASCII without CR LF pairs: every char is a cluster.
  if (base::is_ascii(text) && text.find("\r\n") == std::string::npos) {
    out.resize(text.size() + 1);
    for (std::size_t i = 0; i <= text.size(); ++i) out[i] = i;
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status) && it) {
    it->setText(ut, status);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
      if (b < 0 || static_cast<std::size_t>(b) > text.size()) continue;
      std::size_t ci = char_at[static_cast<std::size_t>(b)];
      if (out.empty() || out.back() < ci) out.push_back(ci);
    }
  }
  utext_close(ut);
  if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
  if (out.back() != char_at.back()) out.push_back(char_at.back());
  return out;
}

struct Item {
  Glyph glyph;
  std::uint8_t level = 0;
  std::size_t byte = 0;
  float advance = 0.0f;
  float height = 0.0f;
  bool whitespace = false;
  bool newline = false;
};

}  // namespace

base::Arc<Galley> Fonts::layout_job(const LayoutJob& job) {
  Impl& im = *impl_;
  const std::uint64_t key = job_hash(job);
  if (auto it = im.cache.find(key); it != im.cache.end() && it->second->galley->text == job.text) {
    it->second->last_frame = im.frame_nr;
    im.lru.splice(im.lru.begin(), im.lru, it->second);
    return it->second->galley;
  }
  base::Arc<Galley> g = impl_->layout(job);
  if (auto old = im.cache.find(key); old != im.cache.end()) {
    // Another job with this hash: the newer one takes the place.
    im.cache_bytes -= old->second->bytes;
    im.lru.erase(old->second);
    im.cache.erase(old);
  }
  const std::size_t bytes = galley_bytes(*g);
  im.lru.push_front({key, g, bytes, im.frame_nr});
  im.cache.emplace(key, im.lru.begin());
  im.cache_bytes += bytes;
  im.evict_to_capacity();
  return g;
}

base::Arc<Galley> Fonts::Impl::layout(const LayoutJob& job) {
  Galley galley;
  galley.text = job.text;
  const std::string& text = job.text;

  // Char index of every byte offset (lenient UTF-8: a bad byte is one char).
  std::vector<std::size_t> char_at(text.size() + 1, 0);
  {
    std::size_t i = 0, ci = 0;
    while (i < text.size()) {
      std::size_t start = i;
      base::utf8_next(text, i);
      for (std::size_t b = start; b < i; ++b) char_at[b] = ci;
      ++ci;
    }
    char_at[text.size()] = ci;
    galley.num_chars = ci;
  }
  std::vector<bool> breaks = break_opportunities(text, line_iter.get());
  std::vector<std::uint8_t> levels = bidi_levels(text, job.direction);
  galley.grapheme_starts = grapheme_starts(text, char_at, char_iter.get());

  std::vector<Item> items;  // glyphs and newlines in logical order
  items.reserve(text.size());
  float default_height = 0.0f, default_ascent = 0.0f;
  hb_buffer_t* buf = hb_buffer_create();
  for (std::size_t sec_index = 0; sec_index < job.sections.size(); ++sec_index) {
    const LayoutSection& sec = job.sections[sec_index];
    if (!sec.format.underline.is_empty() || !sec.format.strikethrough.is_empty()) {
      galley.decorations.resize(job.sections.size());
      galley.decorations[sec_index] = {sec.format.underline, sec.format.strikethrough};
    }
    std::size_t start = std::min(sec.byte_start, text.size());
    std::size_t end = std::min(std::max(sec.byte_end, start), text.size());
    while (start < end && !base::utf8_is_boundary(text, start)) ++start;
    while (end > start && !base::utf8_is_boundary(text, end)) --end;
    const TextFormat& fmt = sec.format;
    float size = clamp_size(fmt.font_id.size);
    std::vector<std::uint16_t>* ch = chain_mut(fmt.font_id.family);
    if (!ch) continue;
    Metrics first = metrics(ch->front(), size);
    if (default_height == 0.0f) {
      default_height = first.height;
      default_ascent = first.ascent;
    }
    float leading = std::isfinite(sec.leading_space) ? std::max(sec.leading_space, 0.0f) : 0.0f;
    std::size_t i = start;
    while (i < end) {
      // One run: the same font, no newline.
      std::size_t run_start = i;
      std::size_t probe = i;
      char32_t c = base::utf8_next(text, probe);
      if (c == U'\n') {
        Item nl;
        nl.byte = i;
        nl.glyph.chr = c;
        nl.glyph.char_index = char_at[i];
        nl.height = first.height;
        nl.glyph.ascent = first.ascent;
        nl.glyph.font_height = first.height;
        nl.newline = true;
        items.push_back(nl);
        i = probe;
        continue;
      }
      std::uint16_t font = pick(*ch, c);
      std::uint8_t level = levels[run_start];
      std::size_t run_end = probe;
      while (run_end < end) {
        std::size_t q = run_end;
        char32_t d = base::utf8_next(text, q);
        if (d == U'\n' || levels[run_end] != level) break;
        // Marks and joiners stay with their base's font.
        bool keep = (d >= 0x300 && d <= 0x36F) || d == 0x200D || (d >= 0xFE00 && d <= 0xFE0F);
        if (!keep && pick(*ch, d) != font) break;
        run_end = q;
      }
      LoadedFont& f = fonts[font];
      set_size(f, size);
      Metrics m = metrics(font, size);
      hb_buffer_clear_contents(buf);
      hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()),
                         static_cast<unsigned>(run_start), static_cast<int>(run_end - run_start));
      hb_buffer_guess_segment_properties(buf);
      bool rtl = (level & 1) != 0;
      hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_shape(f.hb, buf, nullptr, 0);
      // Right-to-left runs come out in visual order; keep items logical until rows are built.
      if (rtl) hb_buffer_reverse(buf);
      unsigned n = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      for (unsigned k = 0; k < n; ++k) {
        Item it;
        it.level = level;
        it.glyph.rtl = rtl;
        it.byte = info[k].cluster;
        std::size_t q = it.byte;
        it.glyph.chr = base::utf8_next(text, q);
        it.glyph.char_index = char_at[it.byte];
        it.glyph.glyph_id = info[k].codepoint;
        it.glyph.font_index = font;
        it.glyph.font_size = size;
        it.glyph.ascent = m.ascent;
        it.glyph.font_height = m.height;
        it.glyph.section = static_cast<std::uint32_t>(sec_index);
        it.glyph.color = fmt.color;
        it.advance =
            static_cast<float>(pos[k].x_advance) / 64.0f * f.scale(size) + fmt.extra_letter_spacing;
        // Marks sit on their base by these offsets; HarfBuzz counts y upwards.
        it.glyph.offset = {static_cast<float>(pos[k].x_offset) / 64.0f * f.scale(size),
                           -static_cast<float>(pos[k].y_offset) / 64.0f * f.scale(size)};
        if (run_start == start && k == 0) it.advance += leading;
        it.height = m.height;
        it.whitespace = it.glyph.chr == U' ' || it.glyph.chr == U'\t' || it.glyph.chr == 0x3000;
        items.push_back(it);
      }
      i = run_end;
    }
  }
  hb_buffer_destroy(buf);

  // Rows: hard breaks at newlines, soft breaks at the last opportunity before the overflow.
  float max_width = job.wrap.max_width;
  if (!(max_width > 0.0f)) max_width = 0.0f;  // NaN and negative: one glyph per row at most
  struct Span {
    std::size_t begin, end;  // items [begin, end), newline excluded
    bool newline;
  };
  std::vector<Span> spans;
  {
    std::size_t row_begin = 0;
    float x = 0.0f;
    std::size_t k = 0;
    while (k < items.size()) {
      const Item& it = items[k];
      if (it.newline) {
        spans.push_back({row_begin, k, true});
        row_begin = k + 1;
        x = 0.0f;
        ++k;
        continue;
      }
      if (x + it.advance > max_width && k > row_begin && !it.whitespace) {
        std::size_t cut = k;
        for (std::size_t b = k; b > row_begin; --b) {
          if (breaks[items[b].byte] && items[b].byte != items[b - 1].byte) {
            cut = b;
            break;
          }
        }
        spans.push_back({row_begin, cut, false});
        row_begin = cut;
        x = 0.0f;
        for (std::size_t j = cut; j < k; ++j) x += items[j].advance;
        continue;
      }
      x += it.advance;
      ++k;
    }
    spans.push_back({row_begin, items.size(), false});
  }
  if (spans.size() > job.wrap.max_rows) {
    spans.resize(std::max<std::size_t>(job.wrap.max_rows, 1));
    galley.elided = true;
  }

  float y = 0.0f;
  float widest = 0.0f;
  for (std::size_t s = 0; s < spans.size(); ++s) {
    const Span& sp = spans[s];
    Row row;
    float height = 0.0f, ascent = 0.0f;
    for (std::size_t k = sp.begin; k < sp.end; ++k) {
      height = std::max(height, items[k].height);
      ascent = std::max(ascent, items[k].glyph.ascent);
    }
    if (sp.newline && sp.end < items.size()) {
      height = std::max(height, items[sp.end].height);
      ascent = std::max(ascent, items[sp.end].glyph.ascent);
    }
    if (height == 0.0f) {
      height = default_height;
      ascent = default_ascent;
    }
    // Display order (UAX #9 rule L2): from the highest level down to the lowest odd one,
    // reverse every stretch at that level or above.
    std::vector<std::size_t> order;
    std::uint8_t top = 0, low_odd = 255;
    for (std::size_t k = sp.begin; k < sp.end; ++k) {
      order.push_back(k);
      top = std::max(top, items[k].level);
      if (items[k].level & 1) low_odd = std::min(low_odd, items[k].level);
    }
    for (int lv = top; lv >= low_odd && lv > 0; --lv) {
      for (std::size_t a = 0; a < order.size();) {
        if (items[order[a]].level < lv) {
          ++a;
          continue;
        }
        std::size_t b = a;
        while (b < order.size() && items[order[b]].level >= lv) ++b;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(a),
                     order.begin() + static_cast<std::ptrdiff_t>(b));
        a = b;
      }
    }
    float x = 0.0f;
    row.glyphs.reserve(order.size());
    for (std::size_t k : order) {
      Glyph g = items[k].glyph;
      g.pos = {x, y + ascent};
      g.size = {items[k].advance, height};
      x += items[k].advance;
      row.glyphs.push_back(g);
    }
    std::size_t char_begin =
        sp.begin < items.size() ? items[sp.begin].glyph.char_index : galley.num_chars;
    if (sp.begin == sp.end && sp.begin < items.size())
      char_begin = items[sp.begin].glyph.char_index;
    row.char_start = char_begin;
    row.ends_with_newline = sp.newline;
    if (sp.newline) {
      row.char_end = items[sp.end].glyph.char_index + 1;
    } else if (s + 1 < spans.size()) {
      std::size_t nb = spans[s + 1].begin;
      row.char_end = nb < items.size() ? items[nb].glyph.char_index : galley.num_chars;
    } else {
      row.char_end = galley.elided && sp.end < items.size() ? items[sp.end].glyph.char_index
                                                            : galley.num_chars;
    }
    if (sp.begin == sp.end && !sp.newline) row.char_start = row.char_end;
    row.rect = Rect::from_min_max({0, y}, {x, y + height});
    widest = std::max(widest, x);
    y += height;
    galley.rows.push_back(std::move(row));
  }

  // The overflow mark replaces the tail of the last row when rows were cut off.
  if (galley.elided && !job.wrap.overflow_character.empty() && !galley.rows.empty()) {
    Row& row = galley.rows.back();
    LayoutJob mark;
    // The mark takes the format of the section the shown text ends in.
    const Span& last = spans.back();
    std::size_t end_byte = last.end > last.begin ? items[last.end - 1].byte : 0;
    TextFormat fmt = job.sections.empty() ? TextFormat{} : job.sections.front().format;
    for (const LayoutSection& sec : job.sections) {
      if (sec.byte_start <= end_byte && end_byte < sec.byte_end) fmt = sec.format;
    }
    mark.append(job.wrap.overflow_character, 0.0f, fmt);
    base::Arc<Galley> m = layout(mark);
    float mw = m->rows.empty() ? 0.0f : m->rows.front().rect.width();
    while (!row.glyphs.empty() &&
           row.glyphs.back().pos.x + row.glyphs.back().size.x + mw > max_width) {
      row.glyphs.pop_back();
    }
    float x = row.glyphs.empty() ? 0.0f : row.glyphs.back().pos.x + row.glyphs.back().size.x;
    if (x + mw <= max_width && !m->rows.empty()) {
      for (Glyph g : m->rows.front().glyphs) {
        g.pos = {x + g.pos.x,
                 row.glyphs.empty() ? row.rect.min.y + g.ascent : row.glyphs.back().pos.y};
        g.char_index = row.char_end;
        row.glyphs.push_back(g);
      }
      x += mw;
    }
    row.rect.max.x = x;
  }
  widest = 0.0f;
  for (const Row& row : galley.rows) widest = std::max(widest, row.rect.width());

  // "Start" is the paragraph's start side: the right for right-to-left paragraphs.
  Align halign = job.halign;
  if (job.align_start) {
    bool rtl = job.direction == TextDirection::RightToLeft;
    if (job.direction == TextDirection::Auto && !text.empty())
      rtl = (*std::min_element(levels.begin(), levels.end() - 1) & 1) != 0;
    halign = rtl ? Align::Max : Align::Min;
  }
  float frame = std::isfinite(job.wrap.max_width) && halign != Align::Min
                    ? std::max(job.wrap.max_width, 0.0f)
                    : widest;
  for (Row& row : galley.rows) {
    float dx = (frame - row.rect.width()) * align_factor(halign);
    if (dx == 0.0f) continue;
    row.rect = row.rect.translate({dx, 0});
    for (Glyph& g : row.glyphs) g.pos.x += dx;
  }
  Rect bounds = Rect::NOTHING;
  for (const Row& row : galley.rows) bounds = bounds.union_with(row.rect);
  galley.rect =
      galley.rows.empty() ? Rect::ZERO : Rect::from_min_max({0, 0}, bounds.max).union_with(bounds);
  galley.mesh_bounds = galley.rect;
  return base::Arc<Galley>::make(std::move(galley));
}

}  // namespace vexil::ui
