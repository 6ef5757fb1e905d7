#include "tabulorix/model/color.h"

#include <algorithm>
#include <cmath>

#include "base/saturating.h"
#include "base/utf8.h"

namespace tabulorix::model {
namespace {

std::uint32_t swap_red_blue(std::uint32_t v) {
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

std::uint32_t channel_byte(double v) {
  // round() rounds halves away from zero; saturating_cast keeps NaN and overflow defined.
  int c = base::saturating_cast<int>(std::round(v * 255.0));
  return static_cast<std::uint32_t>(std::clamp(c, 0, 255));
}

double hue_channel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

const Theme& default_theme() {
  static const Theme theme{
      "Vexil",
      {0xFFFFFF, 0x000000, 0xE8E8E8, 0x0E2841, 0x156082, 0xE97132, 0x196B24, 0x0F9ED5, 0xA02B93,
       0x4EA72E, 0x467886, 0x96607D},
      "Calibri",
      "Calibri",
      {}, {}, {}, {}, {}, {}};
  return theme;
}

std::optional<std::uint32_t> resolve_color(const Color& color, const Theme& theme) {
  switch (color.kind) {
    case Color::Kind::Auto: return std::nullopt;
    case Color::Kind::Rgb: return swap_red_blue(color.rgb);
    default: {
      std::uint32_t rgb = color.theme <= 11 ? theme.colors[color.theme] : 0;
      return apply_color_tint(swap_red_blue(rgb), color.tint / 1000.0);
    }
  }
}

std::uint32_t apply_color_tint(std::uint32_t packed, double tint) {
  if (tint == 0) return packed;
  const double r = (packed & 0xFF) / 255.0;
  const double g = ((packed >> 8) & 0xFF) / 255.0;
  const double b = ((packed >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  double nl = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  nl = std::clamp(nl, 0.0, 1.0);
  if (s == 0) {
    std::uint32_t grey = channel_byte(nl);
    return grey | (grey << 8) | (grey << 16);
  }
  const double q = nl < 0.5 ? nl * (1 + s) : nl + s - nl * s;
  const double p = 2 * nl - q;
  return channel_byte(hue_channel(p, q, h + 1.0 / 3)) | (channel_byte(hue_channel(p, q, h)) << 8) |
         (channel_byte(hue_channel(p, q, h - 1.0 / 3)) << 16);
}

std::optional<std::uint32_t> parse_hex_rgb(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() == 8) {
    if (!base::utf8_is_boundary(text, 2)) return std::nullopt;
    text.remove_prefix(2);
  } else if (text.size() != 6) {
    return std::nullopt;
  }
  std::size_t i = 0;
  if (text[0] == '+') i = 1;
  if (i == text.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

}  // namespace tabulorix::model
