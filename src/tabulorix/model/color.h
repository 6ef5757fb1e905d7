#pragma once
// Colours as stored (0xRRGGBB, red in the high byte) and as handed to renderers ("packed": red in
// bits 0-7, green 8-15, blue 16-23), the theme, and the colour arithmetic between them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulorix::model {

struct Color {
  enum class Kind : std::uint8_t { Auto, Rgb, Theme };
  Kind kind = Kind::Auto;
  std::uint32_t rgb = 0;      // 0xRRGGBB when kind is Rgb
  std::uint8_t theme = 0;     // theme colour slot when kind is Theme
  std::int16_t tint = 0;      // thousandths, -1000..1000, when kind is Theme

  static constexpr Color automatic() { return {}; }
  static constexpr Color from_rgb(std::uint32_t v) { return {Kind::Rgb, v, 0, 0}; }
  static constexpr Color from_theme(std::uint8_t index, std::int16_t tint_thousandths) {
    return {Kind::Theme, 0, index, tint_thousandths};
  }
  bool is_auto() const { return kind == Kind::Auto; }

  friend constexpr bool operator==(const Color& a, const Color& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Rgb: return a.rgb == b.rgb;
      case Kind::Theme: return a.theme == b.theme && a.tint == b.tint;
      default: return true;
    }
  }
};

struct Theme {
  std::string name;
  std::array<std::uint32_t, 12> colors{};  // lt1 dk1 lt2 dk2 accent1..6 hlink folHlink, 0xRRGGBB
  std::string major_font;
  std::string minor_font;
  std::string major_font_ea;
  std::string minor_font_ea;
  std::string major_font_cs;
  std::string minor_font_cs;
  std::vector<std::pair<std::string, std::string>> major_font_scripts;  // (script, typeface)
  std::vector<std::pair<std::string, std::string>> minor_font_scripts;
  bool operator==(const Theme&) const = default;
};

const Theme& default_theme();

// None for Auto; otherwise the packed colour (a theme slot above 11 reads as black).
std::optional<std::uint32_t> resolve_color(const Color& color, const Theme& theme);
// Lighter (tint > 0) or darker (tint < 0) in HSL space; tint 0 returns the colour unchanged.
// Takes and returns packed colours.
std::uint32_t apply_color_tint(std::uint32_t packed, double tint);
// "#1F4E79", "##1F4E79" and "FF1F4E79" (alpha dropped) give 0x1F4E79; anything else none.
std::optional<std::uint32_t> parse_hex_rgb(std::string_view text);

}  // namespace tabulorix::model
