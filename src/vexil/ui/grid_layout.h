#pragma once
// Grid: cells in rows of a fixed number of columns. A column is as wide as its widest cell of
// the previous frame (cells of the first frame start where the widest cell so far ends), a row
// as tall as its tallest cell.

#include <functional>
#include <vector>

#include "vexil/ui/ui.h"

namespace vexil::ui {

class GridCells;

struct Grid {
  Id id;
  std::size_t columns = 2;
  Vec2 spacing{8.0f, 4.0f};

  Response show(Ui& ui, const std::function<void(GridCells&)>& body) const;
};

class GridCells {
 public:
  // The next cell, row by row; its contents run in a region of their own.
  Response cell(const std::function<void(Ui&)>& contents);
  // Ends the row early (the remaining cells of the row stay empty).
  void end_row();

 private:
  friend struct Grid;
  GridCells(Ui& parent, const Grid& grid, std::vector<float> widths);
  void finish_row();

  Ui* parent_;
  const Grid* grid_;
  std::vector<float> prev_widths_;
  std::vector<float> widths_;
  Pos2 origin_;
  float row_top_ = 0.0f;
  float row_height_ = 0.0f;
  std::size_t row_ = 0, col_ = 0;
  float right_ = 0.0f;
};

}  // namespace vexil::ui
