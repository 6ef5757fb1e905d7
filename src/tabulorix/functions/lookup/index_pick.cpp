#include "tabulorix/functions/lookup/index_pick.h"

#include <cmath>

namespace tabulorix::functions {

std::expected<IndexPick, core::ErrorKind> index_pick(std::size_t rows, std::size_t cols, double row,
                                                     double column, std::int64_t area,
                                                     bool two_argument_form) {
  // A source of values has one area only.
  if (area != 1) return std::unexpected(core::ErrorKind::Ref);
  if (!(row >= 0) || !(column >= 0)) return std::unexpected(core::ErrorKind::Value);
  double r = std::trunc(row);
  double c = std::trunc(column);
  if (two_argument_form && rows == 1) {
    c = r;
    r = 1;
  }
  if (r > double(rows) || c > double(cols)) return std::unexpected(core::ErrorKind::Ref);
  return IndexPick{static_cast<std::size_t>(r), static_cast<std::size_t>(c)};
}

}  // namespace tabulorix::functions
