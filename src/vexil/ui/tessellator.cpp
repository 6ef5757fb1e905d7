#include "vexil/ui/tessellator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "vexil/ui/transform.h"

namespace vexil::ui {
namespace {

constexpr float kMaxMiter = 4.0f;  // sharper joins are cut short rather than spiking out
constexpr int kCurveSegments = 32;

int circle_segments(float radius_px) {
  float n = std::ceil(radius_px * 2.0f);  // a 20 px circle loses 0.4 % of its area
  return static_cast<int>(std::clamp(std::isfinite(n) ? n : 8.0f, 8.0f, 256.0f));
}

std::vector<Pos2> ellipse_points(Pos2 c, Vec2 r, float ppp) {
  int n = circle_segments(std::max(r.x, r.y) * ppp);
  std::vector<Pos2> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back(c + Vec2{r.x * std::cos(t), r.y * std::sin(t)});
  }
  return pts;
}

bool all_finite(std::span<const Pos2> pts) {
  return std::all_of(pts.begin(), pts.end(), [](Pos2 p) { return p.is_finite(); });
}

Pos2 scaled(Pos2 p, float s) { return {p.x * s, p.y * s}; }

// Appends the shape, in pixels, to `mesh` (untextured shapes) or returns its own mesh.
void tessellate_one(const Shape& shape, float ppp, float feather, Mesh& out) {
  auto scale_all = [ppp](std::vector<Pos2> pts) {
    for (Pos2& p : pts) p = scaled(p, ppp);
    return pts;
  };
  auto px_stroke = [ppp](Stroke s) {
    s.width *= ppp;
    return s;
  };
  if (const auto* r = shape.as<RectShape>()) {
    RectShape fill = *r;
    fill.stroke = {};
    if (!r->fill.is_transparent()) {
      fill_convex_polygon(out, scale_all(rect_outline(fill)), r->fill, feather);
    }
    if (!r->stroke.is_empty()) {
      stroke_polyline(out, scale_all(rect_outline(*r)), true, px_stroke(r->stroke), feather);
    }
  } else if (const auto* c = shape.as<CircleShape>()) {
    std::vector<Pos2> pts = scale_all(ellipse_points(c->center, Vec2::splat(c->radius), ppp));
    if (!c->fill.is_transparent()) fill_convex_polygon(out, pts, c->fill, feather);
    if (!c->stroke.is_empty()) stroke_polyline(out, pts, true, px_stroke(c->stroke), feather);
  } else if (const auto* e = shape.as<EllipseShape>()) {
    std::vector<Pos2> pts = scale_all(ellipse_points(e->center, e->radius, ppp));
    if (!e->fill.is_transparent()) fill_convex_polygon(out, pts, e->fill, feather);
    if (!e->stroke.is_empty()) stroke_polyline(out, pts, true, px_stroke(e->stroke), feather);
  } else if (const auto* l = shape.as<LineSegmentShape>()) {
    std::vector<Pos2> pts = scale_all({l->points[0], l->points[1]});
    stroke_polyline(out, pts, false, px_stroke(l->stroke), feather);
  } else if (const auto* p = shape.as<PathShape>()) {
    std::vector<Pos2> pts = scale_all(p->points);
    if (p->closed && !p->fill.is_transparent()) fill_convex_polygon(out, pts, p->fill, feather);
    if (!p->stroke.is_empty()) stroke_polyline(out, pts, p->closed, px_stroke(p->stroke), feather);
  } else if (const auto* d = shape.as<DashedShape>()) {
    for (const LineSegmentShape& seg : d->segments()) {
      std::vector<Pos2> pts = scale_all({seg.points[0], seg.points[1]});
      stroke_polyline(out, pts, false, px_stroke(seg.stroke), feather);
    }
  } else if (const auto* q = shape.as<QuadraticBezierShape>()) {
    std::vector<Pos2> pts;
    for (int i = 0; i <= kCurveSegments; ++i) pts.push_back(q->sample(float(i) / kCurveSegments));
    pts = scale_all(std::move(pts));
    if (q->closed && !q->fill.is_transparent()) fill_convex_polygon(out, pts, q->fill, feather);
    if (!q->stroke.is_empty()) stroke_polyline(out, pts, q->closed, px_stroke(q->stroke), feather);
  } else if (const auto* cb = shape.as<CubicBezierShape>()) {
    std::vector<Pos2> pts;
    for (int i = 0; i <= kCurveSegments; ++i) pts.push_back(cb->sample(float(i) / kCurveSegments));
    pts = scale_all(std::move(pts));
    if (cb->closed && !cb->fill.is_transparent()) fill_convex_polygon(out, pts, cb->fill, feather);
    if (!cb->stroke.is_empty())
      stroke_polyline(out, pts, cb->closed, px_stroke(cb->stroke), feather);
  }
}

bool finite_shape(const Shape& shape) {
  Rect b = shape.visual_bounding_rect();
  if (b == Rect::NOTHING) return true;  // nothing to draw, nothing to break
  return b.is_finite();
}

}  // namespace

namespace {

// The miter-scaled normal at each point of a polyline, from the normals of its segments, into
// `normals` (a buffer reused across calls, so tessellating allocates nothing per shape).
void point_normals(std::span<const Pos2> points, bool closed, float sign,
                   std::vector<Vec2>& normals) {
  const std::size_t n = points.size();
  auto unit = [](Vec2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.0f ? Vec2{v.x / len, v.y / len} : Vec2{};
  };
  auto seg_normal = [&](std::size_t i) {  // normal of the segment from i to i+1
    Vec2 d = unit(points[(i + 1) % n] - points[i]);
    return Vec2{-d.y * sign, d.x * sign};
  };
  normals.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    bool has_prev = closed || i > 0;
    bool has_next = closed || i + 1 < n;
    if (has_prev && has_next) {
      Vec2 a = seg_normal((i + n - 1) % n);
      Vec2 b = seg_normal(i);
      Vec2 m = unit(a + b);
      float cos_half = m.x * a.x + m.y * a.y;
      float miter = cos_half > 1.0f / kMaxMiter ? 1.0f / cos_half : kMaxMiter;
      normals[i] = m == Vec2{} ? a : m * miter;
    } else {
      normals[i] = has_next ? seg_normal(i) : seg_normal(i - 1);
    }
  }
}

std::vector<Vec2>& normals_buffer() {
  thread_local std::vector<Vec2> buffer;
  return buffer;
}

}  // namespace

void fill_convex_polygon(Mesh& mesh, std::span<const Pos2> points, Color32 color,
                         float feathering) {
  if (points.size() < 3 || color.is_transparent() || !all_finite(points)) return;
  auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const auto n = static_cast<std::uint32_t>(points.size());
  if (!(feathering > 0.0f) || !std::isfinite(feathering)) {
    for (Pos2 p : points) mesh.vertices.push_back({p, kWhiteUv, color});
    for (std::uint32_t i = 1; i + 1 < n; ++i) mesh.add_triangle(base, base + i, base + i + 1);
    return;
  }
  // Outward normals whichever way the points wind (mirroring reverses it).
  float twice_area = 0.0f;
  for (std::uint32_t i = 0; i < n; ++i) {
    Pos2 a = points[i], b = points[(i + 1) % n];
    twice_area += a.x * b.y - b.x * a.y;
  }
  std::vector<Vec2>& normals = normals_buffer();
  point_normals(points, true, twice_area > 0.0f ? -1.0f : 1.0f, normals);
  const float half = feathering * 0.5f;
  // Each point gives an inner vertex in the colour and an outer one transparent: the edge
  // fades over `feathering` pixels centred on it.
  for (std::uint32_t i = 0; i < n; ++i) {
    mesh.vertices.push_back({points[i] - normals[i] * half, kWhiteUv, color});
    mesh.vertices.push_back({points[i] + normals[i] * half, kWhiteUv, Color32::TRANSPARENT});
  }
  for (std::uint32_t i = 1; i + 1 < n; ++i)
    mesh.add_triangle(base, base + 2 * i, base + 2 * (i + 1));
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t a = base + 2 * i, b = base + 2 * ((i + 1) % n);
    mesh.add_triangle(a, a + 1, b);
    mesh.add_triangle(a + 1, b + 1, b);
  }
}

void stroke_polyline(Mesh& mesh, std::span<const Pos2> points, bool closed, const Stroke& stroke,
                     float feathering) {
  if (points.size() < 2 || stroke.is_empty() || !all_finite(points)) return;
  const std::size_t n = points.size();
  const float half = stroke.width * 0.5f;
  std::vector<Vec2>& normals = normals_buffer();
  point_normals(points, closed, 1.0f, normals);
  // Columns of vertices across the stroke: (offset along the normal, colour).
  std::array<std::pair<float, Color32>, 4> columns;
  std::uint32_t cols = 0;
  if (!(feathering > 0.0f) || !std::isfinite(feathering)) {
    columns = {{{half, stroke.color}, {-half, stroke.color}}};
    cols = 2;
  } else if (stroke.width < feathering) {
    // Thinner than the feather: a faint ridge with the stroke's coverage.
    Color32 faint = stroke.color.gamma_multiply(stroke.width / feathering);
    columns = {
        {{feathering, Color32::TRANSPARENT}, {0.0f, faint}, {-feathering, Color32::TRANSPARENT}}};
    cols = 3;
  } else {
    const float f = feathering * 0.5f;
    columns = {{{half + f, Color32::TRANSPARENT},
                {half - f, stroke.color},
                {-(half - f), stroke.color},
                {-(half + f), Color32::TRANSPARENT}}};
    cols = 4;
  }
  auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t k = 0; k < cols; ++k)
      mesh.vertices.push_back(
          {points[i] + normals[i] * columns[k].first, kWhiteUv, columns[k].second});
  }
  std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    auto a = base + static_cast<std::uint32_t>(cols * i);
    auto b = base + static_cast<std::uint32_t>(cols * ((i + 1) % n));
    for (std::uint32_t k = 0; k + 1 < cols; ++k) {
      mesh.add_triangle(a + k, a + k + 1, b + k);
      mesh.add_triangle(a + k + 1, b + k + 1, b + k);
    }
  }
}

namespace {

// Every glyph of the frame's text, placed in the atlas before any quad is emitted (so UVs hold
// for the atlas as it stands at the end), each looked up once: `placed` holds the glyphs of
// text shape i from `first[i]` on, in row and glyph order.
struct PlacedGlyphs {
  std::vector<AtlasGlyph> placed;
  std::vector<std::size_t> first;
};

void rasterise_text(std::span<const ClippedShape> shapes, float ppp, Fonts& fonts,
                    PlacedGlyphs& out) {
  out.placed.clear();
  out.first.assign(shapes.size(), 0);
  // Text repeats its glyphs: a small direct-mapped memo spares most atlas lookups.
  struct Memo {
    std::uint32_t glyph = 0;
    std::uint16_t font = 0xFFFF;
    float size = 0.0f;
    AtlasGlyph placed;
  };
  std::array<Memo, 512> memo{};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const ClippedShape& cs = shapes[i];
    const auto* t = cs.shape.as<TextShape>();
    out.first[i] = out.placed.size();
    if (!t || !t->galley || !cs.clip_rect.is_positive()) continue;
    for (const Row& row : t->galley->rows) {
      for (const Glyph& g : row.glyphs) {
        Memo& m = memo[(g.glyph_id * 31u + g.font_index) & (memo.size() - 1)];
        if (m.glyph != g.glyph_id || m.font != g.font_index || m.size != g.font_size) {
          m = {g.glyph_id, g.font_index, g.font_size,
               fonts.atlas_glyph(g.font_index, g.glyph_id, g.font_size * ppp)};
        }
        out.placed.push_back(m.placed);
      }
    }
  }
}

// Whole pixels, as the renderer cuts primitives to their clip.
Rect pixel_clip(const Rect& r) {
  return Rect::from_min_max({std::round(r.min.x), std::round(r.min.y)},
                            {std::round(r.max.x), std::round(r.max.y)});
}

bool contains_rect(const Rect& outer, const Rect& inner) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

void add_quad(Mesh& dst, const std::array<Pos2, 4>& p, const Rect& uv, Color32 color) {
  auto base = static_cast<std::uint32_t>(dst.vertices.size());
  dst.vertices.push_back({p[0], uv.left_top(), color});
  dst.vertices.push_back({p[1], uv.right_top(), color});
  dst.vertices.push_back({p[2], uv.left_bottom(), color});
  dst.vertices.push_back({p[3], uv.right_bottom(), color});
  dst.add_triangle(base, base + 1, base + 2);
  dst.add_triangle(base + 2, base + 1, base + 3);
}

// Glyph quads: coverage glyphs into `out` (texture 0) in the text's colour, colour glyphs into
// `color_out` (texture 1) tinted only by the colour's alpha; underlines and strikethroughs of
// the galley's sections as bars in `out`. With `cut` (unturned text only), quads are cut to it
// on the CPU, UVs with them, so the text can share a primitive whose clip is wider.
void tessellate_text(const TextShape& t, float ppp, Fonts& fonts, const AtlasGlyph* placed,
                     Mesh& out, Mesh& color_out, const Rect* cut) {
  if (!t.galley || !t.pos.is_finite() || !std::isfinite(t.angle)) return;
  const AtlasImage& atlas = fonts.atlas();
  const ColorImage& color_atlas = fonts.color_atlas();
  const Pos2 origin = scaled(t.pos, ppp);
  const bool turned = t.angle != 0.0f;
  const float c = turned ? std::cos(t.angle) : 1.0f, s = turned ? std::sin(t.angle) : 0.0f;
  auto place = [&](Pos2 p) { return origin + Vec2{p.x * c - p.y * s, p.x * s + p.y * c}; };
  auto color_of = [&](const Glyph& g) {
    return t.override_text_color      ? *t.override_text_color
           : g.color.is_transparent() ? t.fallback_color
                                      : g.color;
  };
  std::size_t k = 0;
  for (const Row& row : t.galley->rows) {
    for (const Glyph& g : row.glyphs) {
      const AtlasGlyph& ag = placed[k++];
      if (!ag.uv_px.is_positive()) continue;
      Color32 color = color_of(g);
      Mesh& dst = ag.color ? color_out : out;
      if (ag.color) color = Color32::from_white_alpha(color.a());
      const float inv_w = 1.0f / static_cast<float>(ag.color ? color_atlas.width : atlas.width);
      const float inv_h = 1.0f / static_cast<float>(ag.color ? color_atlas.height : atlas.height);
      // Unturned glyphs snap their pen to whole pixels so they stay crisp.
      Vec2 pen = (g.pos.to_vec2() + g.offset) * ppp;
      if (!turned) pen = Pos2{std::round(origin.x + pen.x), std::round(origin.y + pen.y)} - origin;
      Rect local = Rect::from_min_size(Pos2{} + pen + ag.offset_px, ag.uv_px.size());
      Rect uv_px = ag.uv_px;
      if (cut && !ag.color) {
        const Rect screen = local.translate(origin.to_vec2());
        const Rect kept = screen.intersect(*cut);
        if (!kept.is_positive()) continue;
        // The texels follow the cut: glyph quads map texels to pixels one to one.
        uv_px = Rect::from_min_max(uv_px.min + (kept.min - screen.min),
                                   uv_px.max - (screen.max - kept.max));
        local = kept.translate(-origin.to_vec2());
      }
      Rect uv = Rect::from_min_max({uv_px.min.x * inv_w, uv_px.min.y * inv_h},
                                   {uv_px.max.x * inv_w, uv_px.max.y * inv_h});
      add_quad(dst,
               {place(local.left_top()), place(local.right_top()), place(local.left_bottom()),
                place(local.right_bottom())},
               uv, color);
    }
  }
  if (t.galley->decorations.empty()) return;
  // Underlines and strikethroughs: one bar per run of glyphs of one section on a row.
  const Rect white = Rect::from_min_max(kWhiteUv, kWhiteUv);
  for (const Row& row : t.galley->rows) {
    for (std::size_t a = 0; a < row.glyphs.size();) {
      const Glyph& g0 = row.glyphs[a];
      std::size_t b = a + 1;
      while (b < row.glyphs.size() && row.glyphs[b].section == g0.section) ++b;
      const Glyph& g1 = row.glyphs[b - 1];
      a = b;
      if (g0.section >= t.galley->decorations.size()) continue;
      const TextDecoration& d = t.galley->decorations[g0.section];
      const float x0 = g0.pos.x, x1 = g1.pos.x + g1.size.x;
      auto bar = [&](const Stroke& st, float y) {
        if (st.is_empty()) return;
        const Color32 col = st.color;
        Rect r = Rect::from_min_max({x0 * ppp, (y - st.width * 0.5f) * ppp},
                                    {x1 * ppp, (y + st.width * 0.5f) * ppp});
        if (cut) {
          r = r.translate(origin.to_vec2()).intersect(*cut).translate(-origin.to_vec2());
          if (!r.is_positive()) return;
        }
        add_quad(out,
                 {place(r.left_top()), place(r.right_top()), place(r.left_bottom()),
                  place(r.right_bottom())},
                 white, col);
      };
      const float base_y = g0.pos.y;
      bar(d.underline, base_y + std::max(1.0f, g0.ascent * 0.12f));
      bar(d.strikethrough, base_y - g0.ascent * 0.3f);
    }
  }
}

}  // namespace

std::vector<ClippedPrimitive> tessellate_shapes(std::span<const ClippedShape> shapes,
                                                float pixels_per_point, Fonts* fonts,
                                                const TessellationOptions& options) {
  const float feather = options.feathering > 0.0f && std::isfinite(options.feathering)
                            ? std::min(options.feathering, 16.0f)
                            : 0.0f;
  float ppp = pixels_per_point > 0.0f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
  PlacedGlyphs glyphs;
  if (fonts) {
    // When the atlas starts afresh midway, the glyphs placed before are gone: place them again.
    std::uint64_t generation = fonts->atlas_generation();
    rasterise_text(shapes, ppp, *fonts, glyphs);
    if (fonts->atlas_generation() != generation) rasterise_text(shapes, ppp, *fonts, glyphs);
  }
  std::vector<ClippedPrimitive> out;
  // Shapes go straight into the mesh of the last primitive when it has their clip and texture.
  // The first mesh is sized for the whole frame (most frames are one or a few primitives), so
  // it does not copy itself over as it grows.
  auto target = [&](const Rect& clip, TextureId tex) -> Mesh& {
    if (out.empty() || out.back().clip_rect != clip || out.back().mesh.texture_id != tex) {
      out.push_back({clip, Mesh{}});
      out.back().mesh.texture_id = tex;
      if (out.size() == 1) {
        out.back().mesh.vertices.reserve(shapes.size() * 10 + glyphs.placed.size() * 4);
        out.back().mesh.indices.reserve(shapes.size() * 24 + glyphs.placed.size() * 6);
      }
    }
    return out.back().mesh;
  };
  // A primitive a shape opened but left empty is dropped, so it splits no run.
  auto drop_empty = [&](std::size_t before) {
    if (out.size() > before && out.back().mesh.indices.empty()) out.pop_back();
  };
  Mesh color_part;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const ClippedShape& cs = shapes[i];
    if (!cs.clip_rect.is_positive() || !finite_shape(cs.shape)) continue;
    Rect clip = Rect::from_min_max(scaled(cs.clip_rect.min, ppp), scaled(cs.clip_rect.max, ppp));
    const std::size_t before = out.size();
    if (const auto* m = cs.shape.as<MeshShape>()) {
      if (!m->mesh.is_valid() || m->mesh.indices.empty()) continue;
      Mesh& dst = target(clip, m->mesh.texture_id);
      auto base = static_cast<std::uint32_t>(dst.vertices.size());
      for (Vertex v : m->mesh.vertices) {
        v.pos = scaled(v.pos, ppp);
        dst.vertices.push_back(v);
      }
      for (std::uint32_t idx : m->mesh.indices) dst.indices.push_back(base + idx);
      continue;
    }
    if (const auto* t = cs.shape.as<TextShape>()) {
      if (!fonts || !t->galley) continue;
      color_part.vertices.clear();
      color_part.indices.clear();
      const AtlasGlyph* placed = glyphs.placed.data() + glyphs.first[i];
      // Unturned text cut on the CPU joins the primitive before it when that primitive's
      // clip holds its own: cell-clipped text costs no draw call per cell.
      const Rect cut = pixel_clip(clip);
      if (options.cut_text && t->angle == 0.0f && !out.empty() &&
          out.back().mesh.texture_id == TextureId{} &&
          contains_rect(pixel_clip(out.back().clip_rect), cut)) {
        tessellate_text(*t, ppp, *fonts, placed, out.back().mesh, color_part, &cut);
      } else {
        tessellate_text(*t, ppp, *fonts, placed, target(clip, TextureId{}), color_part, nullptr);
        drop_empty(before);
      }
      if (!color_part.indices.empty()) {
        Mesh& dst = target(clip, kColorGlyphTexture);
        auto base = static_cast<std::uint32_t>(dst.vertices.size());
        dst.vertices.insert(dst.vertices.end(), color_part.vertices.begin(),
                            color_part.vertices.end());
        for (std::uint32_t idx : color_part.indices) dst.indices.push_back(base + idx);
      }
      continue;
    }
    tessellate_one(cs.shape, ppp, feather, target(clip, TextureId{}));
    drop_empty(before);
  }
  return out;
}

}  // namespace vexil::ui
