#include "vexil/chart_xml/drawing_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "base/unicode.h"
#include "vexil/chart_xml/number_forms.h"

namespace vexil::chart_xml {
namespace {

constexpr Rgba kOpaqueBlack{0, 0, 0, 255};
constexpr Rgba kOpaqueWhite{255, 255, 255, 255};

// Nearest integer, halves away from zero, clamped to a byte; non-finite gives 0.
std::uint8_t to_byte(double v) noexcept {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

double decimal_or_zero(const XmlElement& e, std::string_view name) {
  const auto text = attr(&e, name);
  const auto v = text ? parse_decimal_form(*text) : std::nullopt;
  return v.value_or(0.0);
}

std::uint8_t scrgb_component(double v) noexcept {
  double c = std::clamp(v / 100000.0, 0.0, 1.0);
  c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return to_byte(c * 255.0);
}

DrawingColor opaque(Rgba c) { return DrawingColor{{}, c}; }

double pct(const XmlElement& e, std::string_view name) {
  const auto text = attr(&e, name);
  return text ? parse_percent_or_thousandths(*text) : 0.0;
}

RelativeRect read_rect(const XmlElement* e) {
  if (!e) return {};
  return {pct(*e, "l"), pct(*e, "t"), pct(*e, "r"), pct(*e, "b")};
}

std::optional<DrawingColor> first_color_child(const XmlElement* e) {
  if (!e) return std::nullopt;
  for (const auto& node : e->children)
    if (const XmlElement* child = node.element())
      if (auto c = read_drawing_color(*child)) return c;
  return std::nullopt;
}

}  // namespace

std::optional<ColorTransformKind> color_transform_kind(std::string_view local) noexcept {
  static constexpr std::array<std::string_view, 17> kNames = {
      "tint",     "shade",    "lumMod", "lumOff", "satMod", "satOff", "hueMod",   "hueOff", "alpha",
      "alphaMod", "alphaOff", "comp",   "inv",    "gray",   "redMod", "greenMod", "blueMod"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == local) return static_cast<ColorTransformKind>(i);
  return std::nullopt;
}

std::optional<ColorTransform> read_color_transform(const XmlElement& child) {
  const auto kind = color_transform_kind(local_name(child.name));
  if (!kind) return std::nullopt;
  std::int32_t value = 0;
  if (const auto text = attr(&child, "val"))
    if (const auto v = parse_integer_or_decimal(*text))
      value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          *v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return ColorTransform{*kind, value};
}

std::vector<ColorTransform> read_color_transforms(const XmlElement& color_element) {
  std::vector<ColorTransform> out;
  std::size_t examined = 0;
  for (const auto& node : color_element.children) {
    const XmlElement* child = node.element();
    if (!child) continue;
    if (examined++ == kMaxColorTransforms) break;
    if (auto t = read_color_transform(*child)) out.push_back(*t);
  }
  return out;
}

std::optional<Rgba> parse_hex_rgba(std::string_view text) noexcept {
  std::string_view s = base::trim_white_space(text);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 6 && s.size() != 8) return std::nullopt;
  std::array<std::uint8_t, 8> d{};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      d[i] = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d[i] = static_cast<std::uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d[i] = static_cast<std::uint8_t>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  if (s.size() == 3)
    return Rgba{static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
                static_cast<std::uint8_t>(d[2] * 17), 255};
  const auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
  return Rgba{pair(0), pair(2), pair(4), s.size() == 8 ? pair(6) : std::uint8_t{255}};
}

std::optional<SchemeColor> scheme_color_from_name(std::string_view name) noexcept {
  static constexpr std::array<std::string_view, 17> kNames = {
      "dk1",     "lt1",   "dk2",      "lt2", "accent1", "accent2", "accent3", "accent4", "accent5",
      "accent6", "hlink", "folHlink", "bg1", "tx1",     "bg2",     "tx2",     "phClr"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<SchemeColor>(i);
  return std::nullopt;
}

std::optional<Rgba> system_color_rgba(std::string_view name) noexcept {
  struct Entry {
    std::string_view name;
    Rgba color;
  };
  static constexpr std::array<Entry, 13> kTable = {{
      {"window", {255, 255, 255, 255}},
      {"menu", {255, 255, 255, 255}},
      {"highlightText", {255, 255, 255, 255}},
      {"windowText", {0, 0, 0, 255}},
      {"menuText", {0, 0, 0, 255}},
      {"infoText", {0, 0, 0, 255}},
      {"captionText", {0, 0, 0, 255}},
      {"btnText", {0, 0, 0, 255}},
      {"btnFace", {240, 240, 240, 255}},
      {"3dLight", {240, 240, 240, 255}},
      {"grayText", {160, 160, 160, 255}},
      {"btnShadow", {160, 160, 160, 255}},
      {"highlight", {0, 120, 215, 255}},
  }};
  for (const auto& e : kTable)
    if (e.name == name) return e.color;
  return std::nullopt;
}

Rgba hsl_to_rgba(double hue, double saturation, double lightness, double alpha) noexcept {
  const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double l = std::clamp(lightness, 0.0, 1.0);
  const std::uint8_t a = to_byte(alpha / 255.0 * 255.0);
  if (s == 0) {
    const std::uint8_t v = to_byte(l * 255.0);
    return {v, v, v, a};
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  const double k = h / 360.0;
  const auto channel = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    double v = p;
    if (t < 1.0 / 6.0)
      v = p + (q - p) * 6 * t;
    else if (t < 0.5)
      v = q;
    else if (t < 2.0 / 3.0)
      v = p + (2.0 / 3.0 - t) * (q - p) * 6;
    return to_byte(v * 255.0);
  };
  return {channel(k + 1.0 / 3.0), channel(k), channel(k - 1.0 / 3.0), a};
}

std::optional<DrawingColor> read_drawing_color(const XmlElement& element) {
  const std::string_view name = local_name(element.name);
  DrawingColor color;
  if (name == "srgbClr") {
    const auto parsed = parse_hex_rgba(attr(&element, "val").value_or("000000"));
    color.base = parsed.value_or(kOpaqueBlack);
  } else if (name == "scrgbClr") {
    color.base = Rgba{scrgb_component(decimal_or_zero(element, "r")),
                      scrgb_component(decimal_or_zero(element, "g")),
                      scrgb_component(decimal_or_zero(element, "b")), 255};
  } else if (name == "hslClr") {
    color.base = hsl_to_rgba(decimal_or_zero(element, "hue") / 60000.0,
                             decimal_or_zero(element, "sat") / 100000.0,
                             decimal_or_zero(element, "lum") / 100000.0, 255);
  } else if (name == "schemeClr") {
    const auto val = attr(&element, "val");
    color.base = (val ? scheme_color_from_name(*val) : std::nullopt).value_or(SchemeColor::Tx1);
  } else if (name == "prstClr") {
    color.base = PresetColor{std::string(attr(&element, "val").value_or("black"))};
  } else if (name == "sysClr") {
    const auto val = attr(&element, "val");
    SystemColor sys{std::string(val.value_or("windowText")), kOpaqueBlack};
    if (const auto last = attr(&element, "lastClr"); last && parse_hex_rgba(*last))
      sys.last = *parse_hex_rgba(*last);
    else if (val)
      sys.last = system_color_rgba(*val).value_or(kOpaqueBlack);
    color.base = std::move(sys);
  } else {
    return std::nullopt;
  }
  color.transforms = read_color_transforms(element);
  return color;
}

std::optional<DrawingColor> read_solid_fill(const XmlElement& solid_fill) {
  return first_color_child(&solid_fill);
}

std::optional<DrawingFill> read_drawing_fill(const XmlElement* element) {
  if (!element) return std::nullopt;
  for (const auto& node : element->children) {
    const XmlElement* child = node.element();
    if (!child) continue;
    const std::string_view name = local_name(child->name);
    if (name == "noFill") return DrawingFill{NoFill{}};
    if (name == "solidFill") {
      auto color = read_solid_fill(*child);
      if (!color) return std::nullopt;
      return DrawingFill{std::move(*color)};
    }
    if (name == "gradFill") return DrawingFill{read_gradient_fill(*child)};
    if (name == "pattFill") return DrawingFill{read_pattern_fill(*child)};
  }
  return std::nullopt;
}

std::vector<GradientStop> read_gradient_stops(const XmlElement& gs_lst) {
  std::vector<GradientStop> stops;
  for (const auto& node : gs_lst.children) {
    const XmlElement* gs = node.element();
    if (!gs || !has_local_name(*gs, "gs")) continue;
    if (stops.size() == kMaxGradientStops) break;
    GradientStop stop;
    stop.position = std::clamp(pct(*gs, "pos"), 0.0, 1.0);
    stop.color = first_color_child(gs).value_or(opaque(kOpaqueBlack));
    stops.push_back(std::move(stop));
  }
  return stops;
}

GradientFill read_gradient_fill(const XmlElement& grad_fill) {
  GradientFill fill;
  if (const XmlElement* lst = find_child(&grad_fill, "gsLst"))
    fill.stops = read_gradient_stops(*lst);
  if (const XmlElement* lin = find_child(&grad_fill, "lin")) {
    const auto ang = attr(lin, "ang");
    const auto angle = ang ? parse_decimal_form(*ang) : std::nullopt;
    fill.shade =
        LinearShade{angle ? *angle / 60000.0 : 0.0, boolean(attr(lin, "scaled")).value_or(false)};
  } else if (const XmlElement* path = find_child(&grad_fill, "path")) {
    fill.shade = PathShade{std::string(attr(path, "path").value_or("circle")),
                           read_rect(find_child(path, "fillToRect"))};
  }
  if (const XmlElement* tile = find_child(&grad_fill, "tileRect")) {
    RelativeRect r = read_rect(tile);
    for (double* side : {&r.left, &r.top, &r.right, &r.bottom})
      *side = std::clamp(*side, -10.0, 10.0);
    fill.tile_rect = r;
  }
  if (const auto flip = attr(&grad_fill, "flip")) {
    if (*flip == "x")
      fill.flip = TileFlip::X;
    else if (*flip == "y")
      fill.flip = TileFlip::Y;
    else if (*flip == "xy")
      fill.flip = TileFlip::XY;
    else if (*flip == "none")
      fill.flip = TileFlip::None;
  }
  fill.rotate_with_shape = boolean(attr(&grad_fill, "rotWithShape"));
  return fill;
}

PatternFill read_pattern_fill(const XmlElement& patt_fill) {
  PatternFill fill;
  fill.preset = std::string(attr(&patt_fill, "prst").value_or("pct5"));
  fill.foreground =
      first_color_child(find_child(&patt_fill, "fgClr")).value_or(opaque(kOpaqueBlack));
  fill.background =
      first_color_child(find_child(&patt_fill, "bgClr")).value_or(opaque(kOpaqueWhite));
  return fill;
}

LineProps read_line_props(const XmlElement& ln) {
  LineProps line;
  if (const auto w = attr(&ln, "w"))
    if (const auto v = parse_integer_or_decimal(*w))
      line.width_pt = static_cast<double>(*v) / 12700.0;
  line.fill = read_drawing_fill(&ln);
  return line;
}

}  // namespace vexil::chart_xml
