#include "tabulorix/display/display_style.h"

#include "tabulorix/display/table_style.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::display {

namespace {

void overlay(model::Style& s, const model::Style& cf) {
  if (!cf.font.color.is_auto()) s.font.color = cf.font.color;
  s.font.bold = s.font.bold || cf.font.bold;
  s.font.italic = s.font.italic || cf.font.italic;
  s.font.strike = s.font.strike || cf.font.strike;
  if (cf.font.underline != model::Underline::None) s.font.underline = cf.font.underline;
  if (cf.align.reading_order) s.align.reading_order = cf.align.reading_order;
  if (cf.num_fmt.view() != "General") s.num_fmt = cf.num_fmt;
  if (cf.fill.pattern != model::PatternType::None) s.fill = cf.fill;
  // Diagonal lines are never replaced.
  for (auto side : {&model::Borders::left, &model::Borders::right, &model::Borders::top,
                    &model::Borders::bottom})
    if ((cf.borders.*side).style != model::BorderStyle::None) s.borders.*side = cf.borders.*side;
}

std::optional<std::uint32_t> painted_fill(const model::Fill& fill, const model::Theme& theme) {
  if (fill.pattern == model::PatternType::None) return std::nullopt;
  if (fill.pattern == model::PatternType::Solid) {
    if (fill.fg.is_auto()) return std::nullopt;
    return color_rgb(fill.fg, theme, 0);
  }
  // A pattern paints as a quarter of its foreground over three quarters of its background.
  const std::uint32_t fg = color_rgb(fill.fg, theme, 0x000000);
  const std::uint32_t bg = color_rgb(fill.bg, theme, 0xFFFFFF);
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0})
    out |= ((((fg >> shift) & 0xFF) + 3 * ((bg >> shift) & 0xFF)) / 4) << shift;
  return out;
}

}  // namespace

DisplayStyle cell_display_style(const model::Workbook& workbook, std::size_t sheet,
                                std::uint32_t row, std::uint32_t col, DisplayStyleCache& cache) {
  DisplayStyle out;
  const model::Table* table = nullptr;
  if (sheet < workbook.sheets.size())
    table = model::table_at_cell(*workbook.sheets[sheet], row, col);
  if (table) {
    const auto key = std::make_pair(table->range.start, table->range.end);
    auto it = cache.table_bounds.find(key);
    if (it == cache.table_bounds.end())
      it = cache.table_bounds
               .emplace(key, model::visible_range_bounds(*workbook.sheets[sheet], table->range))
               .first;
    out.style = table_cell_style(workbook, sheet, *table, it->second, row, col);
  } else {
    out.style = stored_cell_style(workbook, sheet, row, col);
  }
  out.cf = evaluate_conditional_formats(cache.cf, workbook, sheet, row, col);
  if (out.cf && out.cf->style) overlay(out.style, *out.cf->style);
  if (out.cf && out.cf->scale_color)
    out.fill = out.cf->scale_color;
  else
    out.fill = painted_fill(out.style.fill, workbook.theme);
  return out;
}

}  // namespace tabulorix::display
