#pragma once
// Fonts and text layout. Font data are named byte blobs; a family is an ordered fallback chain
// of font names, and every character takes the first font of the chain that has a glyph for
// it. A LayoutJob (text in sections of one format each, wrap width, row limit, alignment, base
// direction) is split into bidirectional runs by ICU, shaped with HarfBuzz, broken into rows at
// ICU line-break opportunities, reordered for display, and returned as a Galley, cached by job.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/arc.h"
#include "vexil/ui/color.h"
#include "vexil/ui/galley.h"
#include "vexil/ui/geometry.h"
#include "vexil/ui/input.h"

namespace vexil::ui {

struct FontData {
  base::Arc<std::string> bytes;  // the font file
  int index = 0;                 // face index inside a collection
};

struct FontFamily {
  std::string name;
  static FontFamily proportional() { return {"proportional"}; }
  static FontFamily monospace() { return {"monospace"}; }
  bool operator==(const FontFamily&) const = default;
  auto operator<=>(const FontFamily&) const = default;
};

struct FontDefinitions {
  std::map<std::string, FontData> font_data;
  std::map<std::string, std::vector<std::string>> families;  // family → chain of font names
  // A character no font of a chain has is looked up among the system's fonts (once per
  // character), and the face found is appended to the chain.
  bool system_fallback = true;
  // Reads a font file into a FontData; an unreadable file gives an empty blob (skipped later).
  static FontData from_file(const std::string& path, int index = 0);
};

struct FontId {
  float size = 14.0f;  // points
  FontFamily family = FontFamily::proportional();
  bool operator==(const FontId&) const = default;
};

struct TextFormat {
  FontId font_id;
  Color32 color = Color32::GRAY;
  float extra_letter_spacing = 0.0f;
  Stroke underline;
  Stroke strikethrough;
  bool operator==(const TextFormat&) const = default;
};

struct LayoutSection {
  float leading_space = 0.0f;
  std::size_t byte_start = 0;  // into LayoutJob::text
  std::size_t byte_end = 0;
  TextFormat format;
  bool operator==(const LayoutSection&) const = default;
};

struct TextWrapping {
  float max_width = std::numeric_limits<float>::infinity();
  std::size_t max_rows = std::numeric_limits<std::size_t>::max();
  // When rows are cut off, the last shown row ends with this text (if it fits).
  std::string overflow_character = "\u2026";
  bool operator==(const TextWrapping&) const = default;
};

// The paragraph direction: Auto takes it from the first strong character (left to right when
// there is none).
enum class TextDirection : std::uint8_t { Auto, LeftToRight, RightToLeft };

struct LayoutJob {
  std::string text;
  std::vector<LayoutSection> sections;
  TextWrapping wrap;
  Align halign = Align::Min;
  // Aligns to the paragraph's start instead of `halign`: left for left-to-right paragraphs,
  // right for right-to-left ones (with Auto, as the first strong character decides).
  bool align_start = false;
  TextDirection direction = TextDirection::Auto;

  static LayoutJob simple(std::string text, FontId font, Color32 color, float wrap_width);
  void append(std::string_view s, float leading_space, TextFormat format);
  bool operator==(const LayoutJob&) const = default;
};

// A glyph rasterised into the font atlas (texture 0). Pixel units of the atlas and of the
// screen at the size it was rasterised for.
struct AtlasGlyph {
  Rect uv_px;          // where its coverage lies in the atlas; empty for blank glyphs
  Vec2 offset_px;      // from the pen position on the baseline to the bitmap's top-left
  bool color = false;  // in the colour atlas (texture 1), not the coverage atlas
};

// The atlas image: one coverage byte per texel. Texel block (0,0)-(2,2) is opaque, so the white
// UV samples full coverage.
struct AtlasImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> coverage;
};

// Text shaping and layout over one FontDefinitions. Not thread-safe; one per context.
class Fonts {
 public:
  explicit Fonts(const FontDefinitions& definitions);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Lays out the job; the same job returns the same galley while it stays in the cache.
  base::Arc<Galley> layout_job(const LayoutJob& job);
  // The same galley as `layout_job(job)`, for a text edited since `previous` was laid out by
  // this function: sections at the start and the end that did not change, nor their
  // surroundings, keep their shaping, so an edit costs the sections it touched.
  base::Arc<Galley> relayout_job(const LayoutJob& job, const base::Arc<Galley>& previous);
  // How many sections were shaped since the fonts were made.
  std::size_t num_shaped_sections() const;
  float row_height(const FontId& font) const;
  // Whether some font of the family's chain has a glyph for `c`.
  bool has_glyph(const FontId& font, char32_t c) const;
  std::size_t num_loaded_fonts() const;
  // How many times a character was looked up among the system's fonts.
  std::size_t num_fallback_lookups() const;
  std::size_t cache_size() const;
  // The galley cache keeps galleys by a hash of their job, dropping the least recently used
  // (by frame) while their estimated bytes exceed the capacity; the newest galley stays.
  static constexpr std::size_t kDefaultCacheBytes = std::size_t{64} << 20;
  std::size_t cache_bytes() const;
  void set_cache_capacity(std::size_t bytes);
  // Counts frames for the cache (the context calls it as each frame begins).
  void begin_frame();

  // The glyph rasterised at `size_px` pixels (rounded to quarter pixels), added to the atlas on
  // first use. The atlas doubles its height when full up to kMaxAtlasSide, then starts afresh
  // (every glyph rasterised again on demand) and counts a new generation.
  AtlasGlyph atlas_glyph(std::uint16_t font_index, std::uint32_t glyph_id, float size_px);
  const AtlasImage& atlas() const;
  // Counts restarts of either atlas.
  std::uint64_t atlas_generation() const;
  // Colour glyphs (emoji from colour bitmap fonts, scaled from their strike): premultiplied
  // RGBA texels, packed, grown and restarted as the coverage atlas is.
  const ColorImage& color_atlas() const;
  bool take_color_atlas_changed();
  static constexpr std::size_t kColorAtlasWidth = 512;
  static constexpr std::size_t kMaxColorAtlasSide = 4096;
  // Whether the atlas changed since the last call (the renderer re-uploads it then).
  bool take_atlas_changed();
  // What changed in the atlas since the last take (either take resets both): the whole image
  // when it is new or resized, else the rows [y0, y1) glyphs were written to.
  struct AtlasRows {
    std::size_t y0 = 0, y1 = 0;
    bool whole = false;
  };
  std::optional<AtlasRows> take_atlas_rows();
  static constexpr std::size_t kAtlasWidth = 1024;
  static constexpr std::size_t kMaxAtlasSide = 8192;  // what every GL 3.3 driver supports

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexil::ui
