#pragma once
// Table style formatting: a built-in table style name ("TableStyleMedium2") gives a palette of
// theme colours, the palette and a cell's place in the table give that cell's element (font
// colour, fill, bold, border lines), and the element is laid under the cell's own stored style.
// No table style is stored as data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "tabulorix/model/probes.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::display {

enum class TableStyleFamily : std::uint8_t { Light, Medium, Dark };

// (family, number): an optional "TableStyle" prefix, the family word and a number (0 counts as
// 1); anything unreadable gives (Medium, 2) or the family with 2.
std::pair<TableStyleFamily, std::uint32_t> parse_table_style_name(std::string_view name);

// Colours of a style's parts; none: the part is not drawn.
struct TableStylePalette {
  std::optional<model::Color> header_font, body_font, total_line, header_fill, band_fill, body_fill,
      top_line, header_line, row_line, col_line, edge_line, bottom_line;
};
TableStylePalette table_style_palette(std::string_view name);

// The parts of a table that a style draws.
struct TableParts {
  bool header_row = true;
  bool totals_row = false;
  bool banded_rows = false;
  bool banded_cols = false;
  bool first_col = false;
  bool last_col = false;
};
TableParts table_parts(const model::Table& table);

// What a style gives one cell; diagonal lines are always empty.
struct TableCellElement {
  model::Color font_color;
  model::Borders borders;
  std::optional<model::Color> fill;
  bool bold = false;
};
// r and c: offsets from the table's top-left cell; rows and cols: the range's size.
TableCellElement table_cell_element(const TableStylePalette& palette, const TableParts& parts,
                                    std::uint32_t r, std::uint32_t c, std::uint32_t rows,
                                    std::uint32_t cols);

// The stored style of a cell (its own, else its row's, else its column's), the default style for
// a sheet index out of range.
const model::Style& stored_cell_style(const model::Workbook& workbook, std::size_t sheet,
                                      std::uint32_t row, std::uint32_t col);

// The cell's stored style with the table's element laid under it: the cell's own fill, font
// colour and lines win.
model::Style apply_table_style(const model::Workbook& workbook, std::size_t sheet,
                               const model::Table& table, std::uint32_t row, std::uint32_t col);

// As apply_table_style, with the table's outer lines carried to the visible edge when edge rows
// or columns are hidden.
model::Style table_cell_style(const model::Workbook& workbook, std::size_t sheet,
                              const model::Table& table, const model::VisibleBounds& visible,
                              std::uint32_t row, std::uint32_t col);

}  // namespace tabulorix::display
