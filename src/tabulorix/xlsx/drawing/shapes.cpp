#include "tabulorix/xlsx/drawing/shapes.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/signed_decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/xlsx/drawing/equations.h"
#include "tabulorix/xlsx/drawing/local_tree.h"
#include "vexil/xml/access.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using model::Color;
using model::ShapeKind;

constexpr double kMaxInkCoordinate = 10'000'000;
constexpr std::size_t kMaxBodyElements = 100'000;
constexpr std::size_t kMaxBodyText = 1'048'576;
constexpr int kMaxBodyDepth = 64;

bool truthy(std::optional<std::string_view> v) {
  if (!v) return false;
  const auto t = base::trim_white_space(*v);
  return t == "1" || t == "t" || t == "on" || t == "true";
}

std::optional<double> decimal(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  return base::parse_signed_decimal(base::trim_white_space(*v));
}

std::optional<std::int64_t> integer(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::string_view s = *v;
  std::int64_t out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return out;
}

std::optional<std::uint8_t> scheme_theme_slot(std::string_view v) {
  if (v == "bg1" || v == "lt1") return 0;
  if (v == "tx1" || v == "dk1") return 1;
  if (v == "bg2" || v == "lt2") return 2;
  if (v == "tx2" || v == "dk2") return 3;
  if (v.size() == 7 && v.starts_with("accent") && v[6] >= '1' && v[6] <= '6')
    return static_cast<std::uint8_t>(4 + v[6] - '1');
  if (v == "hlink") return 10;
  if (v == "folHlink") return 11;
  return std::nullopt;
}

std::string paragraph_text(const XlsxElement& p) {
  std::string out;
  for (const auto& r : p.children)
    if (r.name == "r")
      if (const XlsxElement* t = xlsx_child(r, "t")) out += t->text;
  return out;
}

// The text of a paragraph that carries OMML: every t in document order, property elements
// skipped, alternate content through its fallback.
void collect_rich_text(const XlsxElement& p, std::string& out, std::size_t& budget) {
  std::vector<std::pair<const XlsxElement*, int>> stack;
  for (auto it = p.children.rbegin(); it != p.children.rend(); ++it) stack.emplace_back(&*it, 1);
  while (!stack.empty() && budget > 0) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    --budget;
    if (e->name == "t") {
      const std::size_t room = kMaxBodyText > out.size() ? kMaxBodyText - out.size() : 0;
      std::size_t take = std::min(room, e->text.size());
      while (take > 0 && take < e->text.size() && !base::utf8_is_boundary(e->text, take)) --take;
      out.append(e->text, 0, take);
      continue;
    }
    if (e->name.size() >= 2 && e->name.ends_with("Pr")) continue;
    if (depth >= kMaxBodyDepth) continue;
    if (e->name == "AlternateContent") {
      const XlsxElement* branch = xlsx_child(*e, "Fallback");
      if (!branch) branch = xlsx_child(*e, "Choice");
      if (branch) stack.emplace_back(branch, depth + 1);
      continue;
    }
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
      stack.emplace_back(&*it, depth + 1);
  }
}

std::string body_text(const XlsxElement* body) {
  if (!body) return {};
  if (!holds_omml(*body, 8)) return plain_paragraphs_text(*body);
  std::string out;
  bool first = true;
  std::size_t budget = kMaxBodyElements;
  for (const auto& p : body->children) {
    if (p.name != "p" || budget == 0) continue;
    if (!first) {
      if (out.size() >= kMaxBodyText) break;
      out.push_back('\n');
    }
    first = false;
    collect_rich_text(p, out, budget);
  }
  return out;
}

ShapeKind shape_kind(const XlsxElement& sp) {
  const XlsxElement* sp_pr = xlsx_child(sp, "spPr");
  const XlsxElement* geom = local_child(sp_pr, "prstGeom");
  const std::string_view preset =
      geom ? xml_attr(*geom, "prst").value_or("rect") : std::string_view("rect");
  const XlsxElement* cnv = local_child(local_child(&sp, "nvSpPr"), "cNvSpPr");
  const bool text_box = cnv && truthy(xml_attr(*cnv, "txBox"));
  const XlsxElement* ln = local_child(sp_pr, "ln");
  const XlsxElement* end = local_child(ln, "tailEnd");
  if (!end) end = local_child(ln, "headEnd");
  const auto end_type = end ? xml_attr(*end, "type") : std::nullopt;
  const bool arrowhead = end_type && *end_type != "none";
  const XlsxElement* warp =
      local_child(local_child(local_child(&sp, "txBody"), "bodyPr"), "prstTxWarp");
  const bool word_art = warp && xml_attr(*warp, "prst") == "textNoShape";
  if (preset == "rect" && text_box && word_art) return ShapeKind::WordArt;
  if (text_box) return ShapeKind::TextBox;
  if (preset == "rect" && local_child(sp_pr, "noFill") && (!ln || !local_child(ln, "solidFill")) &&
      word_art)
    return ShapeKind::WordArt;
  if (preset == "roundRect") return ShapeKind::RoundedRectangle;
  if (preset == "ellipse") return ShapeKind::Ellipse;
  if (preset == "triangle") return ShapeKind::Triangle;
  if (preset == "line" || preset == "straightConnector1")
    return arrowhead ? ShapeKind::Arrow : ShapeKind::Line;
  if (preset == "rightArrow") return ShapeKind::Arrow;
  return ShapeKind::Rectangle;
}

std::optional<Color> fill_of(const XlsxElement* parent) {
  const XlsxElement* fill = local_child(parent, "solidFill");
  return fill ? read_fill_color(*fill) : std::nullopt;
}

model::ShapeFormat read_format(const XlsxElement& sp) {
  model::ShapeFormat f;
  const XlsxElement* sp_pr = xlsx_child(sp, "spPr");
  const XlsxElement* ln = local_child(sp_pr, "ln");
  f.no_line = ln && local_child(ln, "noFill");
  const XlsxElement* body = xlsx_child(sp, "txBody");
  if (const XlsxElement* body_pr = local_child(body, "bodyPr"))
    if (const auto a = xml_attr(*body_pr, "anchor"))
      f.anchor = *a == "b"     ? model::ShapeTextAnchor::Bottom
                 : *a == "ctr" ? model::ShapeTextAnchor::Middle
                               : model::ShapeTextAnchor::Top;
  if (const XlsxElement* p_pr = local_child(local_child(body, "p"), "pPr")) {
    if (const auto a = xml_attr(*p_pr, "algn"))
      f.align = *a == "r"     ? model::ShapeTextAlign::Right
                : *a == "ctr" ? model::ShapeTextAlign::Center
                              : model::ShapeTextAlign::Left;
    f.rtl = truthy(xml_attr(*p_pr, "rtl"));
  }
  const XlsxElement* run = nullptr;
  if (body)
    for (const auto& p : body->children) {
      if (p.name != "p") continue;
      for (const auto& r : p.children)
        if (r.name == "r" && xlsx_child(r, "rPr")) {
          run = xlsx_child(r, "rPr");
          break;
        }
      if (run) break;
    }
  if (!run) return f;
  if (const auto sz = decimal(xml_attr(*run, "sz")); sz && std::isfinite(*sz))
    f.font_size = static_cast<float>(std::clamp(*sz / 100.0, 1.0, 4000.0));
  f.bold = truthy(xml_attr(*run, "b"));
  f.italic = truthy(xml_attr(*run, "i"));
  if (const XlsxElement* latin = xlsx_child(*run, "latin"))
    if (const auto face = xml_attr(*latin, "typeface");
        face && !face->empty() && !face->starts_with('+'))
      f.font = std::string(*face);
  f.text_color = fill_of(run);
  if (const XlsxElement* shadow = local_child(local_child(run, "effectLst"), "outerShdw"))
    f.text_shadow = read_fill_color(*shadow);
  if (const XlsxElement* outline = xlsx_child(*run, "ln"))
    if (const auto color = fill_of(outline)) {
      const auto w = decimal(xml_attr(*outline, "w"));
      f.text_outline = model::TextOutline{
          *color, w && std::isfinite(*w) ? static_cast<float>(std::clamp(*w / 12700.0, 0.0, 100.0))
                                         : 0.75f};
    }
  return f;
}

bool only_children(const XlsxElement& e, std::initializer_list<std::string_view> names) {
  return std::all_of(e.children.begin(), e.children.end(), [&](const XlsxElement& c) {
    return std::find(names.begin(), names.end(), c.name) != names.end();
  });
}
bool only_attributes(const XlsxElement& e, std::initializer_list<std::string_view> names) {
  return std::all_of(e.attributes.begin(), e.attributes.end(), [&](const XlsxAttribute& a) {
    return std::find(names.begin(), names.end(), a.name) != names.end();
  });
}
bool bare(const XlsxElement& e) { return e.attributes.empty() && e.children.empty(); }

std::string float_text(float v) {
  return base::format_shortest_f32(v == 0 ? 0.0f : v, base::FloatLayout::Fixed);
}

}  // namespace

std::string plain_paragraphs_text(const XlsxElement& body) {
  std::string out;
  bool first = true;
  for (const auto& p : body.children) {
    if (p.name != "p") continue;
    if (!first) out.push_back('\n');
    first = false;
    out += paragraph_text(p);
  }
  return out;
}

std::int64_t nearest(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::round(x), -9e18, 9e18));
}

std::optional<std::string> color_hex(const Color& color, const model::Theme& theme) {
  const auto packed = model::resolve_color(color, theme);
  if (!packed) return std::nullopt;
  const std::uint32_t p = *packed;
  return fmt::format("{:02X}{:02X}{:02X}", p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
}

const XlsxElement* unique_child(const XlsxElement& element, std::string_view name) {
  const XlsxElement* found = nullptr;
  for (const auto& c : element.children)
    if (c.name == name) {
      if (found) return nullptr;
      found = &c;
    }
  return found;
}

bool holds_omml(const XlsxElement& element, int depth) {
  std::vector<std::pair<const XlsxElement*, int>> stack{{&element, 0}};
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    if (d > 0 && (e->name == "oMath" || e->name == "oMathPara")) return true;
    if (d < depth)
      for (const auto& c : e->children) stack.emplace_back(&c, d + 1);
  }
  return false;
}

std::optional<Color> read_fill_color(const XlsxElement& element) {
  for (const auto& c : element.children)
    if (c.name == "srgbClr")
      if (const auto v = xml_attr(c, "val")) {
        const auto rgb = model::parse_hex_rgb(*v);
        return rgb ? std::optional<Color>(Color::from_rgb(*rgb)) : std::nullopt;
      }
  if (const XlsxElement* sys = xlsx_child(element, "sysClr")) {
    const auto last = xml_attr(*sys, "lastClr");
    const auto rgb = last ? model::parse_hex_rgb(*last) : std::nullopt;
    return rgb ? std::optional<Color>(Color::from_rgb(*rgb)) : std::nullopt;
  }
  if (const XlsxElement* scheme = xlsx_child(element, "schemeClr")) {
    const auto slot = scheme_theme_slot(xml_attr(*scheme, "val").value_or(""));
    return slot ? std::optional<Color>(Color::from_theme(*slot, 0)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<Color> first_run_fill_color(const XlsxElement& element, int depth) {
  std::vector<std::pair<const XlsxElement*, int>> stack{{&element, 0}};
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    if (e->name == "rPr")
      if (auto c = fill_of(e)) return c;
    if (d < depth)
      for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
        stack.emplace_back(&*it, d + 1);
  }
  return std::nullopt;
}

std::optional<model::Shape> read_ink_shape(const XlsxElement& sp, const model::Anchor& anchor) {
  if (sp.name != "sp" || !only_children(sp, {"nvSpPr", "spPr"}) ||
      !only_attributes(sp, {"macro", "textlink"}))
    return std::nullopt;
  for (const auto& a : sp.attributes)
    if (!a.value.empty()) return std::nullopt;
  if (const XlsxElement* cnv = local_child(local_child(&sp, "nvSpPr"), "cNvSpPr");
      cnv && truthy(xml_attr(*cnv, "txBox")))
    return std::nullopt;
  const XlsxElement* sp_pr = unique_child(sp, "spPr");
  if (!sp_pr || !sp_pr->attributes.empty() ||
      !only_children(*sp_pr, {"ln", "xfrm", "noFill", "custGeom"}))
    return std::nullopt;
  const XlsxElement* no_fill = unique_child(*sp_pr, "noFill");
  if (!no_fill || !bare(*no_fill)) return std::nullopt;
  const XlsxElement* xfrm = unique_child(*sp_pr, "xfrm");
  if (!xfrm || !xfrm->attributes.empty() || !only_children(*xfrm, {"off", "ext"}))
    return std::nullopt;
  const XlsxElement* off = unique_child(*xfrm, "off");
  const XlsxElement* ext = unique_child(*xfrm, "ext");
  if (!off || !ext || integer(xml_attr(*off, "x")) != 0 || integer(xml_attr(*off, "y")) != 0)
    return std::nullopt;
  const auto cx = integer(xml_attr(*ext, "cx"));
  const auto cy = integer(xml_attr(*ext, "cy"));
  const double width = anchor.width, height = anchor.height;
  if (!cx || !cy || *cx <= 0 || *cy <= 0) return std::nullopt;
  const auto size_ok = [](double size, std::int64_t emu) {
    return size > 0 && size <= kMaxInkCoordinate &&
           std::fabs(static_cast<double>(emu) / kEmuPerUnit - size) <=
               std::max(2 * std::ldexp(1.0, -23) * size, 0.001);
  };
  if (!size_ok(width, *cx) || !size_ok(height, *cy)) return std::nullopt;
  const XlsxElement* geom = unique_child(*sp_pr, "custGeom");
  if (!geom || !geom->attributes.empty() ||
      !only_children(*geom, {"avLst", "gdLst", "ahLst", "cxnLst", "rect", "pathLst"}))
    return std::nullopt;
  std::size_t rects = 0;
  for (const auto& c : geom->children) {
    if (c.name == "rect") {
      if (++rects > 1 || !c.children.empty() || !only_attributes(c, {"l", "t", "r", "b"}))
        return std::nullopt;
    } else if (c.name != "pathLst" && !bare(c)) {
      return std::nullopt;
    }
  }
  const XlsxElement* path_lst = unique_child(*geom, "pathLst");
  if (!path_lst || path_lst->children.size() != 1 || path_lst->children[0].name != "path")
    return std::nullopt;
  const XlsxElement& path = path_lst->children[0];
  if (!only_attributes(path, {"w", "h", "fill", "stroke", "extrusionOk"})) return std::nullopt;
  const auto pw = integer(xml_attr(path, "w"));
  const auto ph = integer(xml_attr(path, "h"));
  if (!pw || !ph || *pw <= 0 || *ph <= 0 || xml_attr(path, "fill") != "none") return std::nullopt;
  if (const auto s = xml_attr(path, "stroke"); s && !truthy(s)) return std::nullopt;
  if (const auto e = xml_attr(path, "extrusionOk");
      e && vexil::xml::parse_xml_bool(*e) != std::optional<bool>(false))
    return std::nullopt;
  if (path.children.size() < 2 || path.children.size() > kMaxInkPoints) return std::nullopt;
  const XlsxElement* ln = unique_child(*sp_pr, "ln");
  if (!ln || !only_attributes(*ln, {"w", "cap", "cmpd", "algn"}) || xml_attr(*ln, "cap") != "flat")
    return std::nullopt;
  if (const auto c = xml_attr(*ln, "cmpd"); c && *c != "sng") return std::nullopt;
  if (const auto a = xml_attr(*ln, "algn"); a && *a != "ctr") return std::nullopt;
  if (!only_children(*ln, {"miter", "solidFill"})) return std::nullopt;
  const auto lw = integer(xml_attr(*ln, "w"));
  if (!lw || *lw % 9525 != 0 || *lw / 9525 < 1 || *lw / 9525 > 40) return std::nullopt;
  const std::int64_t stroke = *lw / 9525;
  const XlsxElement* miter = unique_child(*ln, "miter");
  const XlsxElement* solid = unique_child(*ln, "solidFill");
  if (!miter || !bare(*miter) || !solid || solid->children.size() != 1 ||
      solid->children[0].name != "srgbClr")
    return std::nullopt;
  const XlsxElement& srgb = solid->children[0];
  if (!only_attributes(srgb, {"val"}) || !only_children(srgb, {"alpha"})) return std::nullopt;
  if (srgb.children.empty()) {
    if (stroke > 8) return std::nullopt;
  } else {
    const XlsxElement* alpha = unique_child(srgb, "alpha");
    if (!alpha || srgb.children.size() != 1 || !alpha->children.empty() ||
        !only_attributes(*alpha, {"val"}) ||
        integer(xml_attr(*alpha, "val")) != (stroke > 8 ? 45000 : 100000))
      return std::nullopt;
  }
  const auto rgb = model::parse_hex_rgb(xml_attr(srgb, "val").value_or(""));
  if (!rgb) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < path.children.size(); ++i) {
    const XlsxElement& cmd = path.children[i];
    if (cmd.name != (i == 0 ? "moveTo" : "lnTo") || !cmd.attributes.empty() ||
        cmd.children.size() != 1)
      return std::nullopt;
    const XlsxElement& pt = cmd.children[0];
    if (pt.name != "pt" || !pt.children.empty() || !only_attributes(pt, {"x", "y"}))
      return std::nullopt;
    const auto x = integer(xml_attr(pt, "x"));
    const auto y = integer(xml_attr(pt, "y"));
    if (!x || !y) return std::nullopt;
    const double px = static_cast<double>(*x) * width / static_cast<double>(*pw);
    const double py = static_cast<double>(*y) * height / static_cast<double>(*ph);
    if (std::fabs(px) > kMaxInkCoordinate || std::fabs(py) > kMaxInkCoordinate) return std::nullopt;
    if (i > 0) text.push_back(';');
    text += float_text(static_cast<float>(px)) + "," + float_text(static_cast<float>(py));
  }
  model::Shape shape;
  shape.kind = ShapeKind::Ink;
  shape.anchor = anchor;
  shape.text = std::move(text);
  shape.fill = Color::from_rgb(static_cast<std::uint32_t>(stroke) << 16);
  shape.line = Color::from_rgb(*rgb);
  return shape;
}

model::Shape read_shape(const XlsxElement& sp, const model::Anchor& anchor) {
  if (auto ink = read_ink_shape(sp, anchor)) return std::move(*ink);
  model::Shape shape;
  shape.anchor = anchor;
  if (auto latex = equation_from_shape_element(sp)) {
    shape.kind = ShapeKind::Equation;
    shape.text = std::move(*latex);
    if (const XlsxElement* body = xlsx_child(sp, "txBody"))
      shape.line = first_run_fill_color(*body, 12).value_or(Color::automatic());
    return shape;
  }
  shape.kind = shape_kind(sp);
  const XlsxElement* sp_pr = xlsx_child(sp, "spPr");
  shape.fill = fill_of(sp_pr).value_or(Color::automatic());
  shape.line = fill_of(local_child(sp_pr, "ln")).value_or(Color::automatic());
  if (const XlsxElement* xfrm = local_child(sp_pr, "xfrm"))
    if (const auto rot = decimal(xml_attr(*xfrm, "rot")); rot && std::isfinite(*rot)) {
      double deg = std::fmod(*rot / 60000.0, 360.0);
      if (deg < 0) deg += 360.0;
      if (deg >= 360.0) deg = 0;
      shape.rotation = static_cast<float>(deg);
    }
  shape.text = body_text(xlsx_child(sp, "txBody"));
  shape.format = read_format(sp);
  return shape;
}

std::string xfrm_xml(float width, float height, std::string_view name, float rotation) {
  double r = std::fmod(static_cast<double>(rotation), 360.0);
  if (r < 0) r += 360.0;
  const std::int64_t rot = nearest(r * 60000.0);
  const std::string rot_attr = rot > 0 ? fmt::format(" rot=\"{}\"", rot) : std::string();
  return fmt::format("<{}{}><a:off x=\"0\" y=\"0\"/><a:ext cx=\"{}\" cy=\"{}\"/></{}>", name,
                     rot_attr, nearest(std::max(static_cast<double>(width), 0.0) * kEmuPerUnit),
                     nearest(std::max(static_cast<double>(height), 0.0) * kEmuPerUnit), name);
}

std::string shape_xml(const model::Shape& shape, std::uint32_t id, std::uint32_t number,
                      const model::Theme& theme) {
  const ShapeKind k = shape.kind;
  const model::ShapeFormat& f = shape.format;
  const bool boxed = k == ShapeKind::TextBox || k == ShapeKind::WordArt;
  const std::string_view preset = k == ShapeKind::RoundedRectangle                ? "roundRect"
                                  : k == ShapeKind::Ellipse                       ? "ellipse"
                                  : k == ShapeKind::Triangle                      ? "triangle"
                                  : k == ShapeKind::Line || k == ShapeKind::Arrow ? "line"
                                                                                  : "rect";
  std::string out = fmt::format(
      "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"{}\" name=\"Shape {}\"/>"
      "<xdr:cNvSpPr{}/></xdr:nvSpPr><xdr:spPr>{}<a:prstGeom prst=\"{}\"><a:avLst/></a:prstGeom>",
      id, number, boxed ? " txBox=\"1\"" : "",
      xfrm_xml(shape.anchor.width, shape.anchor.height, "a:xfrm", shape.rotation), preset);
  const auto solid = [](std::string_view hex) {
    return fmt::format("<a:solidFill><a:srgbClr val=\"{}\"/></a:solidFill>", hex);
  };
  if (const auto fill = color_hex(shape.fill, theme)) out += solid(*fill);
  const auto line = color_hex(shape.line, theme);
  if (f.no_line) {
    out += "<a:ln><a:noFill/></a:ln>";
  } else if (line || k == ShapeKind::Arrow) {
    out += "<a:ln w=\"9525\">" + solid(line.value_or("000000"));
    if (k == ShapeKind::Arrow) out += "<a:tailEnd type=\"triangle\"/>";
    out += "</a:ln>";
  }
  out += "</xdr:spPr>";
  if (!shape.text.empty() || k == ShapeKind::WordArt) {
    std::string anchor;
    if (f.anchor)
      anchor = *f.anchor == model::ShapeTextAnchor::Top      ? " anchor=\"t\""
               : *f.anchor == model::ShapeTextAnchor::Middle ? " anchor=\"ctr\""
                                                             : " anchor=\"b\"";
    else if (k == ShapeKind::TextBox)
      anchor = " anchor=\"t\"";
    out += k == ShapeKind::WordArt
               ? "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"" + anchor +
                     "><a:prstTxWarp "
                     "prst=\"textNoShape\"><a:avLst/></a:prstTxWarp></a:bodyPr><a:lstStyle/>"
               : "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"" + anchor + "/><a:lstStyle/>";
    std::string p_attrs;
    if (f.align)
      p_attrs = *f.align == model::ShapeTextAlign::Left     ? " algn=\"l\""
                : *f.align == model::ShapeTextAlign::Center ? " algn=\"ctr\""
                                                            : " algn=\"r\"";
    if (f.rtl) p_attrs += " rtl=\"1\"";
    const std::string p_pr = p_attrs.empty() ? std::string() : "<a:pPr" + p_attrs + "/>";
    std::string attrs;
    if (f.font_size && std::isfinite(*f.font_size))
      attrs += fmt::format(
          " sz=\"{}\"", nearest(std::clamp(static_cast<double>(*f.font_size), 1.0, 4000.0) * 100));
    if (f.bold) attrs += " b=\"1\"";
    if (f.italic) attrs += " i=\"1\"";
    std::string children;
    if (f.text_outline)
      if (const auto c = color_hex(f.text_outline->color, theme))
        children += fmt::format(
            "<a:ln w=\"{}\">{}</a:ln>",
            nearest(std::clamp(static_cast<double>(f.text_outline->width), 0.0, 100.0) * 12700),
            solid(*c));
    if (f.text_color)
      if (const auto c = color_hex(*f.text_color, theme)) children += solid(*c);
    if (f.text_shadow)
      if (const auto c = color_hex(*f.text_shadow, theme))
        children += fmt::format(
            "<a:effectLst><a:outerShdw blurRad=\"38100\" dist=\"38100\" dir=\"2700000\" "
            "algn=\"tl\" "
            "rotWithShape=\"0\"><a:srgbClr val=\"{}\"/></a:outerShdw></a:effectLst>",
            *c);
    if (f.font) children += "<a:latin typeface=\"" + vexil::xml::xml_escape_attr(*f.font) + "\"/>";
    std::string_view rest = shape.text;
    while (true) {
      const auto lf = rest.find('\n');
      const std::string_view line_text = rest.substr(0, lf);
      if (line_text.empty()) {
        out += "<a:p>" + p_pr + "<a:endParaRPr lang=\"en-US\"" + attrs + "/></a:p>";
      } else {
        out += "<a:p>" + p_pr + "<a:r><a:rPr lang=\"en-US\"" + attrs;
        out += children.empty() ? "/>" : ">" + children + "</a:rPr>";
        out += "<a:t>";
        vexil::xml::xml_escape_text_into(out, line_text);
        out += "</a:t></a:r></a:p>";
      }
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    out += "</xdr:txBody>";
  }
  out += "</xdr:sp>";
  return out;
}

std::optional<std::string> ink_shape_xml(const model::Shape& shape, std::uint32_t id,
                                         const model::Theme& theme) {
  if (shape.kind != ShapeKind::Ink || shape.format.no_line) return std::nullopt;
  std::uint32_t w = 2;
  if (shape.fill.kind == Color::Kind::Rgb)
    w = std::max<std::uint32_t>((shape.fill.rgb >> 16) & 0xFF, 1);
  if (w > 40) return std::nullopt;
  const model::Anchor& a = shape.anchor;
  if (!(a.width > 0 && a.width <= kMaxInkCoordinate && a.height > 0 &&
        a.height <= kMaxInkCoordinate) ||
      !std::isfinite(a.dx) || !std::isfinite(a.dy))
    return std::nullopt;
  std::vector<std::pair<double, double>> points;
  std::string_view rest = shape.text;
  while (true) {
    const auto semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    const auto comma = piece.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = base::parse_signed_decimal(piece.substr(0, comma));
    const auto y = base::parse_signed_decimal(piece.substr(comma + 1));
    if (!x || !y || std::fabs(*x) > kMaxInkCoordinate || std::fabs(*y) > kMaxInkCoordinate)
      return std::nullopt;
    points.emplace_back(*x, *y);
    if (points.size() > kMaxInkPoints) return std::nullopt;
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  if (points.size() < 2) return std::nullopt;
  const auto line = color_hex(shape.line, theme);
  if (!line) return std::nullopt;
  std::string out = fmt::format(
      "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"{}\" name=\"Ink "
      "{}\"/><xdr:cNvSpPr/>"
      "</xdr:nvSpPr><xdr:spPr>{}<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:pathLst>"
      "<a:path w=\"{}\" h=\"{}\" fill=\"none\">",
      id, id, xfrm_xml(a.width, a.height, "a:xfrm", 0),
      std::max<std::int64_t>(nearest(a.width * kEmuPerUnit), 1),
      std::max<std::int64_t>(nearest(a.height * kEmuPerUnit), 1));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string_view cmd = i == 0 ? "moveTo" : "lnTo";
    fmt::format_to(std::back_inserter(out), "<a:{}><a:pt x=\"{}\" y=\"{}\"/></a:{}>", cmd,
                   nearest(points[i].first * kEmuPerUnit), nearest(points[i].second * kEmuPerUnit),
                   cmd);
  }
  fmt::format_to(
      std::back_inserter(out),
      "</a:path></a:pathLst></a:custGeom><a:noFill/><a:ln w=\"{}\" cap=\"flat\"><a:solidFill>"
      "<a:srgbClr val=\"{}\">{}</a:srgbClr></a:solidFill><a:miter/></a:ln></xdr:spPr></xdr:sp>",
      w * 9525, *line, w > 8 ? "<a:alpha val=\"45000\"/>" : "");
  return out;
}

}  // namespace tabulorix::xlsx
