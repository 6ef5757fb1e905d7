#include "tabulorix/interface/grid/quadrant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "tabulorix/core/input.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/interface/grid/graphics.h"
#include "tabulorix/interface/looks/fonts.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::interface::grid {

using vexil::ui::Color32;
using vexil::ui::CornerRadius;
using vexil::ui::Pos2;
using vexil::ui::Rect;
using vexil::ui::Stroke;

namespace {

constexpr Color32 kGridline = Color32::from_rgb(225, 225, 225);
constexpr Color32 kActiveRowBand = Color32::from_rgba_premultiplied(3, 21, 11, 44);
constexpr Color32 kNumberAsText = Color32::from_rgb(30, 142, 62);
constexpr std::size_t kMaxRepeat = 8192;

Color32 rgb32(std::uint32_t v) {
  return Color32::from_rgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

bool cell_occupied(const model::Sheet& s, std::uint32_t row, std::uint32_t col) {
  if (const model::Cell* c = model::cell_store_get(s.cells, row, col)) {
    if (!c->value.is_empty()) return true;
    if (c->formula) return false;
  }
  if (auto it = s.spill_values.find(core::CellRef{row, col}); it != s.spill_values.end())
    return !it->second.is_empty();
  return false;
}

const core::RangeRef* merge_at(const std::vector<const core::RangeRef*>& merges, std::uint32_t row,
                               std::uint32_t col) {
  for (const core::RangeRef* m : merges)
    if (row >= m->start.row && row <= m->end.row && col >= m->start.col && col <= m->end.col)
      return m;
  return nullptr;
}

core::Value cell_value(const model::Sheet& s, std::uint32_t row, std::uint32_t col) {
  if (const model::Cell* c = model::cell_store_get(s.cells, row, col))
    if (!c->value.is_empty() || c->formula) return c->value;
  if (auto it = s.spill_values.find(core::CellRef{row, col}); it != s.spill_values.end())
    return it->second;
  return {};
}

struct CellPaint {
  std::uint32_t row = 0, col = 0;
  Rect rect;
  display::DisplayStyle look;
  bool merged = false;
};

CellPaint resolve_cell_paint(const QuadrantJob& job, std::uint32_t row, std::uint32_t col,
                             Rect rect) {
  CellPaint cp{row, col, rect,
               display::cell_display_style(*job.workbook, job.sheet_index, row, col, *job.styles)};
  return cp;
}

float text_pad(float scale) { return std::max(1.0f, 2.0f * scale / 0.8f); }

// The galley of a cell's text at the geometry's scale.
base::Arc<vexil::ui::Galley> layout_text(const QuadrantJob& job, const model::Style& st,
                                         std::string text, Color32 color, float wrap) {
  const float size = std::max(1.0f, st.font.size) * (4.0f / 3.0f) * job.geometry->scale;
  vexil::ui::FontId font{size, {cell_font_family(st.font.name, st.font.bold, st.font.italic)}};
  return job.ctx->layout(vexil::ui::LayoutJob::simple(std::move(text), font, color, wrap));
}

void paint_text(const QuadrantJob& job, const CellPaint& cp,
                const std::vector<const core::RangeRef*>& merges, float left_inset) {
  if (!job.ctx) return;
  const model::Sheet& s = *job.sheet;
  const core::Value v = cell_value(s, cp.row, cp.col);
  if (v.is_empty()) return;
  if (cp.look.cf && cp.look.cf->hide_value) return;
  const model::Style& st = cp.look.style;
  std::string text = display::cell_display_text(*job.workbook, s, cp.row, cp.col);
  if (text.empty()) return;
  const float scale = job.geometry->scale;
  const float pad = text_pad(scale);
  const Color32 color = screen_color(*job.workbook, st.font.color, 0);
  Rect cell = cp.rect;
  cell.min.x = std::min(cell.max.x, cell.min.x + left_inset);
  const float avail = cell.width() - 2 * pad;
  model::HAlign h = st.align.h;
  if (h == model::HAlign::General) {
    if (v.is_number())
      h = model::HAlign::Right;
    else if (v.is_bool() || v.is_error())
      h = model::HAlign::Center;
    else
      h = model::HAlign::Left;
  }
  if (h == model::HAlign::Justify || h == model::HAlign::Distributed) h = model::HAlign::Left;
  if (s.right_to_left) {
    if (h == model::HAlign::Left)
      h = model::HAlign::Right;
    else if (h == model::HAlign::Right)
      h = model::HAlign::Left;
  }
  const bool wrap = st.align.wrap && !v.is_number();
  auto galley = layout_text(job, st, text, color,
                            wrap ? std::max(1.0f, avail) : std::numeric_limits<float>::infinity());
  float w = galley->size().x;
  // Numbers never overflow: General ones lose digits, others show "#".
  if (v.is_number() && w > avail && !st.align.shrink) {
    const bool general = std::string_view(st.num_fmt.view()) == "General";
    auto hash = layout_text(job, st, "#", color, std::numeric_limits<float>::infinity());
    const float hw = std::max(0.5f, hash->size().x);
    if (general) {
      const std::size_t chars = static_cast<std::size_t>(std::max(0.0f, avail) / hw);
      text = fit_general_number(v.as_number(), chars);
    } else {
      const std::size_t n = static_cast<std::size_t>(std::max(0.0f, avail) / hw);
      text.assign(std::min(n, kMaxRepeat), '#');
    }
    galley = layout_text(job, st, text, color, std::numeric_limits<float>::infinity());
    w = galley->size().x;
  }
  if (h == model::HAlign::Fill && !text.empty()) {
    auto one = layout_text(job, st, text, color, std::numeric_limits<float>::infinity());
    const float uw = std::max(0.5f, one->size().x);
    const std::size_t times =
        std::min<std::size_t>(kMaxRepeat, static_cast<std::size_t>(std::max(0.0f, avail) / uw));
    std::string rep;
    for (std::size_t i = 0; i < times && rep.size() < kMaxRepeat; ++i) rep += text;
    if (rep.size() > kMaxRepeat) rep.resize(kMaxRepeat);
    galley = layout_text(job, st, std::move(rep), color, std::numeric_limits<float>::infinity());
    w = galley->size().x;
    h = model::HAlign::Left;
  }
  // Text that does not fit runs into empty neighbours on the side it grows to.
  Rect clip = cell;
  if (!wrap && !v.is_number() && !cp.merged && w > avail && h != model::HAlign::Fill) {
    const bool grow_right = h == model::HAlign::Left || h == model::HAlign::Center;
    const bool grow_left = h == model::HAlign::Right || h == model::HAlign::Center;
    const GridGeometry& g = *job.geometry;
    const bool frozen_side = cp.col < g.frozen_cols;
    auto same_side = [&](std::uint32_t c) { return (c < g.frozen_cols) == frozen_side; };
    if (grow_right) {
      float right = cell.max.x;
      for (std::uint32_t c = cp.col + 1, n = 0;
           c < kGridCols && n < kOverflowColumns && right < cell.min.x + w + 2 * pad; ++c, ++n) {
        if (!same_side(c) || cell_occupied(s, cp.row, c) || merge_at(merges, cp.row, c)) break;
        right = grid_column_right(g, s, c);
      }
      clip.max.x = right;
    }
    if (grow_left) {
      float left = cell.min.x;
      for (std::uint32_t c = cp.col, n = 0;
           c > 0 && n < kOverflowColumns && left > cell.max.x - w - 2 * pad; --c, ++n) {
        if (!same_side(c - 1) || cell_occupied(s, cp.row, c - 1) || merge_at(merges, cp.row, c - 1))
          break;
        left = grid_column_x(g, c - 1);
      }
      clip.min.x = left;
    }
    // The neighbours' gridlines stay hidden under the text.
    if (clip.min.x < cell.min.x || clip.max.x > cell.max.x) {
      Rect bg{Pos2{clip.min.x + 0.5f, cell.min.y + 0.5f},
              Pos2{clip.max.x - 0.5f, cell.max.y - 0.5f}};
      if (cp.look.fill) bg = Rect{Pos2{clip.min.x, cell.min.y}, cell.max};
      job.painter->with_clip_rect(job.painter->clip_rect().intersect(bg))
          .rect_filled(bg, CornerRadius::ZERO(), Color32::WHITE);
      if (cp.look.fill) job.painter->rect_filled(cell, CornerRadius::ZERO(), rgb32(*cp.look.fill));
    }
  }
  const float indent = static_cast<float>(st.align.indent) * 9.0f * scale;
  float x = 0;
  switch (h) {
    case model::HAlign::Right:
      x = cell.max.x - pad - indent - w;
      break;
    case model::HAlign::Center:
    case model::HAlign::CenterAcross:
      x = cell.center().x - w / 2;
      break;
    default:
      x = cell.min.x + pad + indent;
      break;
  }
  const float th = galley->size().y;
  float y = 0;
  switch (st.align.v) {
    case model::VAlign::Top:
      y = cell.min.y + 1;
      break;
    case model::VAlign::Center:
    case model::VAlign::Justify:
    case model::VAlign::Distributed:
      y = cell.center().y - th / 2;
      break;
    default:
      y = cell.max.y - 1 - th;
      break;
  }
  vexil::ui::Painter p = job.painter->with_clip_rect(job.painter->clip_rect().intersect(clip));
  p.galley(Pos2{x, y}, galley, color);
  const float base = y + th - th * 0.18f;
  if (st.font.underline != model::Underline::None)
    p.hline(x, x + w, base + scale, Stroke{std::max(0.5f, scale), color});
  if (st.font.strike) p.hline(x, x + w, y + th * 0.55f, Stroke{std::max(0.5f, scale), color});
}

void paint_content(const QuadrantJob& job, const CellPaint& cp,
                   const std::vector<const core::RangeRef*>& merges) {
  const model::Sheet& s = *job.sheet;
  const float scale = job.geometry->scale;
  float inset = 0;
  if (cp.look.cf) {
    if (const auto& bar = cp.look.cf->bar)
      paint_data_bar(*job.painter, cp.rect, bar->fraction, bar->color, bar->gradient);
    if (const auto& icon = cp.look.cf->icon) {
      paint_icon_set_icon(*job.painter, icon_box(cp.rect, scale), icon->set, icon->index);
      inset = 15 * scale;
    }
  }
  if (std::string_view(cp.look.style.num_fmt.view()) == "checkbox") {
    const core::Value v = cell_value(s, cp.row, cp.col);
    if (v.is_empty() || v.is_bool()) {
      paint_cell_check_box(*job.painter, cp.rect, v.is_bool() && v.as_bool(), scale);
      return;
    }
  }
  paint_text(job, cp, merges, inset);
}

}  // namespace

Color32 screen_color(const model::Workbook& wb, const model::Color& c, std::uint32_t when_auto) {
  return rgb32(display::color_rgb(c, wb.theme, when_auto));
}

std::optional<Color32> pattern_fill_color(const model::Workbook& wb, const model::Fill& fill) {
  using P = model::PatternType;
  if (fill.pattern == P::None) return std::nullopt;
  const std::uint32_t fg = display::color_rgb(fill.fg, wb.theme, 0x000000);
  if (fill.pattern == P::Solid) return rgb32(fg);
  const std::uint32_t bg = display::color_rgb(fill.bg, wb.theme, 0xFFFFFF);
  float cover = 0.5f;
  switch (fill.pattern) {
    case P::Gray75:
      cover = 0.75f;
      break;
    case P::Gray25:
      cover = 0.25f;
      break;
    case P::Gray125:
      cover = 0.25f;
      break;
    case P::Gray0625:
      cover = 0.0625f;
      break;
    default:
      break;
  }
  auto mix = [&](int shift) {
    const float a = float((fg >> shift) & 0xFF);
    const float b = float((bg >> shift) & 0xFF);
    return std::uint8_t(std::lround(a * cover + b * (1 - cover)));
  };
  return Color32::from_rgb(mix(16), mix(8), mix(0));
}

std::string fit_general_number(double v, std::size_t chars) {
  char buf[64];
  for (int prec = static_cast<int>(std::min<std::size_t>(chars, 11)); prec >= 1; --prec) {
    std::snprintf(buf, sizeof buf, "%.*G", prec, v);
    std::string t = buf;
    if (const auto e = t.find('E'); e != std::string::npos) {
      // Two-digit exponents as the cell shows them: 1E+06.
      std::string mant = t.substr(0, e);
      const char sign = t[e + 1];
      std::string digits = t.substr(e + 2);
      while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
      t = mant + "E" + sign + digits;
    }
    if (t.size() <= chars) return t;
  }
  return std::string(std::min(chars, kMaxRepeat), '#');
}

void paint_border_segment(vexil::ui::Painter& p, Pos2 a, Pos2 b, model::BorderStyle style,
                          Color32 color) {
  using B = model::BorderStyle;
  const bool horizontal = a.y == b.y;
  auto dashed = [&](float width, float dash, float gap) {
    vexil::ui::DashedShape d;
    d.points = {a, b};
    d.stroke = Stroke{width, color};
    d.dash_length = dash;
    d.gap_length = gap;
    p.add(vexil::ui::Shape{std::move(d)});
  };
  switch (style) {
    case B::None:
      return;
    case B::Thin:
      p.line_segment(a, b, Stroke{1, color});
      return;
    case B::Medium:
      p.line_segment(a, b, Stroke{2, color});
      return;
    case B::Thick:
      p.line_segment(a, b, Stroke{3, color});
      return;
    case B::Hair:
      dashed(1, 1, 1);
      return;
    case B::Dotted:
      dashed(1, 1, 1);
      return;
    case B::Dashed:
      dashed(1, 3, 1);
      return;
    case B::MediumDashed:
      dashed(2, 9, 3);
      return;
    case B::DashDot:
    case B::DashDotDot:
      dashed(1, 4, 2);
      return;
    case B::MediumDashDot:
    case B::MediumDashDotDot:
    case B::SlantDashDot:
      dashed(2, 9, 3);
      return;
    case B::Double: {
      const vexil::ui::Vec2 off = horizontal ? vexil::ui::Vec2{0, 1.5f} : vexil::ui::Vec2{1.5f, 0};
      p.line_segment(Pos2{a.x - off.x, a.y - off.y}, Pos2{b.x - off.x, b.y - off.y},
                     Stroke{1, color});
      p.line_segment(Pos2{a.x + off.x, a.y + off.y}, Pos2{b.x + off.x, b.y + off.y},
                     Stroke{1, color});
      return;
    }
  }
}

void paint_quadrant(const QuadrantJob& job) {
  const GridGeometry& g = *job.geometry;
  const model::Sheet& s = *job.sheet;
  vexil::ui::Painter& p = *job.painter;
  if (job.first_row > job.last_row || job.first_col > job.last_col) return;

  std::vector<std::uint32_t> cols;
  for (std::uint32_t c = job.first_col; c <= job.last_col; ++c)
    if (grid_column_right(g, s, c) > grid_column_x(g, c)) cols.push_back(c);
  std::vector<std::uint32_t> rows;
  for (std::uint32_t r = job.first_row; r <= job.last_row; ++r)
    if (grid_row_bottom(g, s, r) > grid_row_y(g, r)) rows.push_back(r);

  const float top = grid_row_y(g, job.first_row);
  const float bottom = grid_row_bottom(g, s, job.last_row);
  const float left = grid_column_x(g, job.first_col);
  const float right = grid_column_right(g, s, job.last_col);
  if (s.show_gridlines) {
    const Stroke line{1, kGridline};
    for (std::uint32_t c : cols) {
      const float x = std::round(grid_column_x(g, c)) - 0.5f;
      p.vline(x, top, bottom, line);
    }
    p.vline(std::round(right) - 0.5f, top, bottom, line);
    for (std::uint32_t r : rows) {
      const float y = std::round(grid_row_y(g, r)) - 0.5f;
      p.hline(left, right, y, line);
    }
    p.hline(left, right, std::round(bottom) - 0.5f, line);
  }

  const std::uint32_t mc0 = job.first_col > kOverflowColumns ? job.first_col - kOverflowColumns : 0;
  const std::uint32_t mc1 = std::min(job.last_col + kOverflowColumns, kGridCols - 1);
  std::vector<const core::RangeRef*> merges;
  for (const core::RangeRef& m : s.merges)
    if (m.end.row >= job.first_row && m.start.row <= job.last_row && m.end.col >= mc0 &&
        m.start.col <= mc1)
      merges.push_back(&m);

  // Only cells something could paint are resolved: a stored cell, a styled row or column, or
  // one under a conditional format or a table. The rest of the view is plain gridlines.
  std::vector<char> col_styled(cols.size(), 0);
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (const model::LineInfo* info = s.cols.find(cols[i])) col_styled[i] = info->style.has_value();
  std::vector<core::RangeRef> areas;
  auto add_area = [&](const core::RangeRef& r) {
    if (r.end.row >= job.first_row && r.start.row <= job.last_row && r.end.col >= job.first_col &&
        r.start.col <= job.last_col)
      areas.push_back(r);
  };
  for (const model::CondFormat& cf : s.cond_formats)
    for (const core::RangeRef& r : cf.ranges) add_area(r);
  for (const model::Table& t : s.tables) add_area(t.range);
  auto in_area = [&](std::uint32_t r, std::uint32_t c) {
    for (const core::RangeRef& a : areas)
      if (r >= a.start.row && r <= a.end.row && c >= a.start.col && c <= a.end.col) return true;
    return false;
  };

  std::vector<CellPaint> cells;
  cells.reserve(std::min<std::size_t>(rows.size() * cols.size(), 20'000));
  for (std::uint32_t r : rows) {
    const model::LineInfo* row_info = s.rows.find(r);
    const bool row_styled = row_info && row_info->style.has_value();
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
      const std::uint32_t c = cols[ci];
      Rect rect;
      const core::RangeRef* m = merges.empty() ? nullptr : merge_at(merges, r, c);
      std::uint32_t pr = r, pc = c;
      if (m) {
        const bool first = (r == m->start.row && c == m->start.col) ||
                           (r == std::max(m->start.row, job.first_row) &&
                            c == std::max(m->start.col, job.first_col));
        if (!first) continue;
        pr = m->start.row;
        pc = m->start.col;
        rect = grid_range_rect(g, s, *m);
      } else {
        if (!row_styled && !col_styled[ci] && !model::cell_store_get(s.cells, r, c) &&
            !cell_occupied(s, r, c) && !s.comments.contains(core::CellRef{r, c}) &&
            (areas.empty() || !in_area(r, c)))
          continue;
        rect = grid_cell_rect(g, s, r, c);
      }
      CellPaint cp = resolve_cell_paint(job, pr, pc, rect);
      cp.merged = m != nullptr;
      if (cp.look.fill)
        p.rect_filled(rect, CornerRadius::ZERO(), rgb32(*cp.look.fill));
      else if (m)
        p.rect_filled(rect.shrink(0.5f), CornerRadius::ZERO(), Color32::WHITE);
      cells.push_back(std::move(cp));
    }
  }

  if (job.highlight_row && job.active_row >= job.first_row && job.active_row <= job.last_row) {
    const float y0 = grid_row_y(g, job.active_row);
    const float y1 = grid_row_bottom(g, s, job.active_row);
    if (y1 > y0)
      p.rect_filled(Rect{Pos2{left, y0}, Pos2{right, y1}}, CornerRadius::ZERO(), kActiveRowBand);
  }

  // Cells beside the quadrant whose text may run into it.
  std::vector<CellPaint> sources;
  for (std::uint32_t r : rows) {
    for (std::uint32_t c = job.first_col, n = 0; c > 0 && n < kOverflowColumns; --c, ++n) {
      if (!cell_occupied(s, r, c - 1) && !merge_at(merges, r, c - 1)) continue;
      const std::uint32_t col = c - 1;
      if ((col < g.frozen_cols) == (job.first_col < g.frozen_cols) && !merge_at(merges, r, col) &&
          grid_column_right(g, s, col) > grid_column_x(g, col))
        sources.push_back(resolve_cell_paint(job, r, col, grid_cell_rect(g, s, r, col)));
      break;
    }
    for (std::uint32_t c = job.last_col + 1, n = 0; c < kGridCols && n < kOverflowColumns;
         ++c, ++n) {
      if (!cell_occupied(s, r, c) && !merge_at(merges, r, c)) continue;
      if ((c < g.frozen_cols) == (job.first_col < g.frozen_cols) && !merge_at(merges, r, c) &&
          grid_column_right(g, s, c) > grid_column_x(g, c))
        sources.push_back(resolve_cell_paint(job, r, c, grid_cell_rect(g, s, r, c)));
      break;
    }
  }

  for (const auto* list : {&cells, &sources})
    for (const CellPaint& cp : *list) paint_content(job, cp, merges);

  const float t = std::max(g.scale, 0.7f) * 6.0f;
  for (const CellPaint& cp : cells) {
    const model::Borders& b = cp.look.style.borders;
    const Rect r = cp.rect;
    auto seg = [&](const model::BorderLine& line, Pos2 a, Pos2 z) {
      if (line.style != model::BorderStyle::None)
        paint_border_segment(p, a, z, line.style, screen_color(*job.workbook, line.color, 0));
    };
    if (cp.merged) {
      // A merge shows each edge's border where its own edge cells carry one.
      const core::RangeRef* m = merge_at(merges, cp.row, cp.col);
      for (std::uint32_t c = m->start.col; c <= m->end.col; ++c) {
        const float x0 = grid_column_x(g, c);
        const float x1 = grid_column_right(g, s, c);
        const auto& top_st = display::effective_cell_style(*job.workbook, s, m->start.row, c);
        const auto& bot_st = display::effective_cell_style(*job.workbook, s, m->end.row, c);
        seg(top_st.borders.top, Pos2{x0, r.min.y}, Pos2{x1, r.min.y});
        seg(bot_st.borders.bottom, Pos2{x0, r.max.y}, Pos2{x1, r.max.y});
      }
      for (std::uint32_t rr = m->start.row; rr <= m->end.row; ++rr) {
        const float y0 = grid_row_y(g, rr);
        const float y1 = grid_row_bottom(g, s, rr);
        const auto& l_st = display::effective_cell_style(*job.workbook, s, rr, m->start.col);
        const auto& r_st = display::effective_cell_style(*job.workbook, s, rr, m->end.col);
        seg(l_st.borders.left, Pos2{r.min.x, y0}, Pos2{r.min.x, y1});
        seg(r_st.borders.right, Pos2{r.max.x, y0}, Pos2{r.max.x, y1});
      }
    } else {
      seg(b.top, r.min, Pos2{r.max.x, r.min.y});
      seg(b.bottom, Pos2{r.min.x, r.max.y}, r.max);
      seg(b.left, r.min, Pos2{r.min.x, r.max.y});
      seg(b.right, Pos2{r.max.x, r.min.y}, r.max);
    }
    seg(b.diag_down, r.min, r.max);
    seg(b.diag_up, Pos2{r.min.x, r.max.y}, Pos2{r.max.x, r.min.y});
    if (auto it = s.comments.find(core::CellRef{cp.row, cp.col}); it != s.comments.end()) {
      const Color32 c =
          it->second.threaded ? Color32::from_rgb(136, 85, 200) : Color32::from_rgb(208, 46, 46);
      vexil::ui::PathShape tri;
      tri.points = {Pos2{r.max.x, r.min.y}, Pos2{r.max.x, r.min.y + t}, Pos2{r.max.x - t, r.min.y}};
      tri.closed = true;
      tri.fill = c;
      p.add(vexil::ui::Shape{std::move(tri)});
    }
    if (!s.show_formulas) {
      const model::Cell* cell = model::cell_store_get(s.cells, cp.row, cp.col);
      if (cell && cell->value.is_text() && !cell->formula &&
          core::parse_plain_number(cell->value.as_text())) {
        vexil::ui::PathShape tri;
        tri.points = {r.min, Pos2{r.min.x + t, r.min.y}, Pos2{r.min.x, r.min.y + t}};
        tri.closed = true;
        tri.fill = kNumberAsText;
        p.add(vexil::ui::Shape{std::move(tri)});
      }
    }
  }
}

}  // namespace tabulorix::interface::grid
