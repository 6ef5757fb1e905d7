#include "vexil/ui/grid_layout.h"

#include <algorithm>

namespace vexil::ui {

GridCells::GridCells(Ui& parent, const Grid& grid, std::vector<float> widths)
    : parent_(&parent),
      grid_(&grid),
      prev_widths_(std::move(widths)),
      widths_(std::max<std::size_t>(grid.columns, 1), 0.0f),
      origin_(parent.cursor()),
      row_top_(parent.cursor().y),
      right_(parent.cursor().x) {
  prev_widths_.resize(widths_.size(), 0.0f);
  if (parent.layout().main_dir != Direction::TopDown) origin_ = parent.available_rect().min;
  row_top_ = origin_.y;
}

Response GridCells::cell(const std::function<void(Ui&)>& contents) {
  float x = origin_.x;
  for (std::size_t c = 0; c < col_; ++c)
    x += std::max(prev_widths_[c], widths_[c]) + grid_->spacing.x;
  Ui c = parent_->child_at(Rect::from_min_size({x, row_top_}, {Rect::kInf, Rect::kInf}),
                           Layout::left_to_right(Align::Min), grid_->id.with(row_).with(col_));
  if (contents) contents(c);
  const Rect used =
      c.min_rect().is_negative() ? Rect::from_min_size({x, row_top_}, {0, 0}) : c.min_rect();
  widths_[col_] = std::max(widths_[col_], used.max.x - x);
  row_height_ = std::max(row_height_, used.max.y - row_top_);
  right_ = std::max(right_, used.max.x);
  Response r =
      parent_->interact(used, grid_->id.with(row_).with(col_).with("cell"), Sense::hover());
  if (++col_ >= widths_.size()) finish_row();
  return r;
}

void GridCells::end_row() {
  if (col_ > 0) finish_row();
}

void GridCells::finish_row() {
  row_top_ += row_height_ + grid_->spacing.y;
  row_height_ = 0.0f;
  col_ = 0;
  ++row_;
}

Response Grid::show(Ui& ui, const std::function<void(GridCells&)>& body) const {
  const Id key = id.with("grid.widths");
  GridCells cells(ui, *this, ui.ctx().data().get_or<std::vector<float>>(key));
  if (body) body(cells);
  cells.end_row();
  ui.ctx().data().insert<std::vector<float>>(key, cells.widths_);
  float width = 0.0f;
  for (float w : cells.widths_) width += w;
  if (cells.widths_.size() > 1) width += spacing.x * static_cast<float>(cells.widths_.size() - 1);
  const float height = std::max(cells.row_top_ - cells.origin_.y - spacing.y, 0.0f);
  Rect r = ui.allocate_space({width, height});
  return ui.interact(r, id, Sense::hover());
}

}  // namespace vexil::ui
