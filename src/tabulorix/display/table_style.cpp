#include "tabulorix/display/table_style.h"

#include <algorithm>
#include <charconv>

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::display {

namespace {

using model::Color;

Color theme(std::uint8_t index, std::int16_t tint = 0) { return Color::from_theme(index, tint); }

model::BorderLine line(const std::optional<Color>& color,
                       model::BorderStyle style = model::BorderStyle::Thin) {
  if (!color) return {};
  return {style, *color};
}

}  // namespace

std::pair<TableStyleFamily, std::uint32_t> parse_table_style_name(std::string_view name) {
  if (name.starts_with("TableStyle")) name.remove_prefix(10);
  TableStyleFamily family;
  if (name.starts_with("Light")) {
    family = TableStyleFamily::Light;
    name.remove_prefix(5);
  } else if (name.starts_with("Medium")) {
    family = TableStyleFamily::Medium;
    name.remove_prefix(6);
  } else if (name.starts_with("Dark")) {
    family = TableStyleFamily::Dark;
    name.remove_prefix(4);
  } else {
    return {TableStyleFamily::Medium, 2};
  }
  if (name.starts_with('+')) name.remove_prefix(1);
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (name.empty() || ec != std::errc() || end != name.data() + name.size()) return {family, 2};
  return {family, std::max(n, 1u)};
}

TableStylePalette table_style_palette(std::string_view name) {
  const auto [family, n] = parse_table_style_name(name);
  const std::uint32_t a = (n - 1) % 7, g = (n - 1) / 7;
  const std::uint8_t accent = std::uint8_t(a + 3);
  // The accent colour, and the accent with a tint (`neutral` standing in when a is 0).
  const Color plain_a = a == 0 ? theme(1) : theme(accent);
  auto tinted = [&](std::int16_t tint, Color neutral) {
    return a == 0 ? neutral : theme(accent, tint);
  };
  TableStylePalette p;
  switch (family) {
    case TableStyleFamily::Light:
      if (g == 0) {
        p.header_font = p.body_font = tinted(-250, theme(1));
        p.band_fill = tinted(800, theme(0, -150));
        p.top_line = p.header_line = p.bottom_line = p.total_line = plain_a;
      } else if (g == 1) {
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = plain_a;
        p.top_line = p.row_line = p.edge_line = p.bottom_line = p.total_line = plain_a;
      } else {
        p.header_font = p.body_font = theme(1);
        p.band_fill = tinted(800, theme(0, -150));
        p.top_line = p.header_line = p.col_line = p.edge_line = p.bottom_line = p.total_line =
            plain_a;
      }
      break;
    case TableStyleFamily::Medium:
      if (g == 0) {
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = plain_a;
        p.band_fill = tinted(800, theme(0, -150));
        p.top_line = p.edge_line = p.bottom_line = tinted(400, theme(1));
        p.total_line = plain_a;
      } else if (g == 1) {
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = plain_a;
        p.band_fill = tinted(600, theme(0, -350));
        p.body_fill = tinted(800, theme(0, -150));
        p.header_line = p.col_line = theme(0);
        p.total_line = plain_a;
      } else if (g == 2) {
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = plain_a;
        p.band_fill = theme(0, -150);
        p.top_line = p.header_line = p.bottom_line = p.total_line = theme(1);
        if (a == 0) p.col_line = p.edge_line = theme(1);
      } else {
        p.header_font = p.body_font = theme(1);
        p.header_fill = p.body_fill = tinted(800, theme(0, -150));
        p.band_fill = tinted(600, theme(0, -350));
        p.top_line = p.col_line = p.edge_line = p.bottom_line = tinted(400, theme(1));
        p.total_line = plain_a;
      }
      break;
    case TableStyleFamily::Dark:
      if (n <= 7) {
        p.header_font = p.body_font = theme(0);
        p.header_fill = theme(1);
        p.band_fill = tinted(-250, theme(1, 250));
        p.body_fill = tinted(0, theme(1, 450));
        p.header_line = p.total_line = theme(0);
      } else if (n == 8) {
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = theme(1);
        p.band_fill = theme(0, -350);
        p.body_fill = theme(0, -150);
        p.total_line = theme(1);
      } else {
        const std::uint8_t k = std::uint8_t(std::min(n, 11u));
        p.header_font = theme(0);
        p.body_font = theme(1);
        p.header_fill = p.total_line = theme(std::uint8_t(2 * k - 13));
        p.band_fill = theme(std::uint8_t(2 * k - 14), 600);
        p.body_fill = theme(std::uint8_t(2 * k - 14), 800);
      }
      break;
  }
  return p;
}

TableParts table_parts(const model::Table& t) {
  return {t.header_row, t.totals_row, t.banded_rows, t.banded_cols, t.first_col, t.last_col};
}

TableCellElement table_cell_element(const TableStylePalette& p, const TableParts& parts,
                                    std::uint32_t r, std::uint32_t c, std::uint32_t rows,
                                    std::uint32_t cols) {
  const std::uint32_t last_row = rows == 0 ? 0 : rows - 1;
  const std::uint32_t last_col = cols == 0 ? 0 : cols - 1;
  TableCellElement e;
  e.font_color = p.body_font.value_or(Color());
  if (r == 0) e.borders.top = line(p.top_line);
  if (r == last_row)
    e.borders.bottom = line(p.bottom_line);
  else if (r == 0 && parts.header_row)
    e.borders.bottom = line(p.header_line);
  else if (!(parts.totals_row && r + 1 == last_row))
    e.borders.bottom = line(p.row_line);
  if (c == 0) e.borders.left = line(p.edge_line);
  e.borders.right = line(c == last_col ? p.edge_line : p.col_line);
  if (parts.header_row && r == 0) {
    e.fill = p.header_fill;
    e.font_color = p.header_font.value_or(Color());
    e.bold = true;
  } else if (parts.totals_row && r == last_row) {
    e.fill = p.body_fill;
    e.bold = true;
    e.borders.top = line(p.total_line, model::BorderStyle::Double);
  } else {
    const std::uint32_t d = parts.header_row && r > 0 ? r - 1 : r;
    if (parts.banded_rows && d % 2 == 0)
      e.fill = p.band_fill;
    else if (parts.banded_cols && c % 2 == 0)
      e.fill = p.band_fill;
    else
      e.fill = p.body_fill;
  }
  if ((parts.first_col && c == 0) || (parts.last_col && c == last_col)) e.bold = true;
  return e;
}

const model::Style& stored_cell_style(const model::Workbook& workbook, std::size_t sheet,
                                      std::uint32_t row, std::uint32_t col) {
  if (sheet >= workbook.sheets.size()) return model::default_style();
  return model::style_at(workbook.styles,
                         model::cell_style_index(*workbook.sheets[sheet], row, col));
}

model::Style apply_table_style(const model::Workbook& workbook, std::size_t sheet,
                               const model::Table& table, std::uint32_t row, std::uint32_t col) {
  model::Style s = stored_cell_style(workbook, sheet, row, col);
  const core::RangeRef& r = table.range;
  const TableCellElement e = table_cell_element(
      table_style_palette(table.style), table_parts(table), row - r.start.row, col - r.start.col,
      r.end.row - r.start.row + 1, r.end.col - r.start.col + 1);
  if (e.fill && s.fill.pattern == model::PatternType::None)
    s.fill = model::Fill{model::PatternType::Solid, *e.fill, Color()};
  if (s.font.color.is_auto()) s.font.color = e.font_color;
  s.font.bold = s.font.bold || e.bold;
  for (auto side : {&model::Borders::top, &model::Borders::bottom, &model::Borders::left,
                    &model::Borders::right})
    if ((s.borders.*side).style == model::BorderStyle::None) s.borders.*side = e.borders.*side;
  return s;
}

model::Style table_cell_style(const model::Workbook& workbook, std::size_t sheet,
                              const model::Table& table, const model::VisibleBounds& visible,
                              std::uint32_t row, std::uint32_t col) {
  model::Style s = apply_table_style(workbook, sheet, table, row, col);
  if (sheet >= workbook.sheets.size()) return s;
  const model::Borders& own = stored_cell_style(workbook, sheet, row, col).borders;
  const core::RangeRef& r = table.range;
  auto unset = [](const model::BorderLine& l) { return l.style == model::BorderStyle::None; };
  // Rows or columns hidden at an edge: the table's outer line moves to the last one shown.
  if (row < r.end.row && row >= visible.last_row && unset(own.bottom))
    s.borders.bottom = apply_table_style(workbook, sheet, table, r.end.row, col).borders.bottom;
  if (row > r.start.row && row <= visible.first_row && unset(own.top))
    s.borders.top = apply_table_style(workbook, sheet, table, r.start.row, col).borders.top;
  if (col < r.end.col && col >= visible.last_col && unset(own.right))
    s.borders.right = apply_table_style(workbook, sheet, table, row, r.end.col).borders.right;
  if (col > r.start.col && col <= visible.first_col && unset(own.left))
    s.borders.left = apply_table_style(workbook, sheet, table, row, r.start.col).borders.left;
  return s;
}

}  // namespace tabulorix::display
