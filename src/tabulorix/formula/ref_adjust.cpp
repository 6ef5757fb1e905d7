#include "tabulorix/formula/ref_adjust.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/tree_walk.h"

namespace tabulorix::formula {
namespace {

using core::kLastCol;
using core::kLastRow;
using Kind = RefShape::Kind;

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

FormulaExpr ref_error() { return FormulaExpr::error(core::ErrorKind::Ref); }

// Calls f(value, absolute) for every row part and g for every column part the shape uses.
template <class RowFn, class ColFn>
bool for_each_part(RefShape& s, RowFn&& row, ColFn&& col) {
  switch (s.kind) {
    case Kind::Cell:
      return row(s.first.row, s.first.row_abs) && col(s.first.col, s.first.col_abs);
    case Kind::Area:
      return row(s.first.row, s.first.row_abs) && col(s.first.col, s.first.col_abs) &&
             row(s.second.row, s.second.row_abs) && col(s.second.col, s.second.col_abs);
    case Kind::Rows:
      return row(s.first.row, s.first.row_abs) && row(s.second.row, s.second.row_abs);
    case Kind::Columns:
      return col(s.first.col, s.first.col_abs) && col(s.second.col, s.second.col_abs);
  }
  return true;
}

FormulaExpr move_relative(FormulaExpr n, std::int64_t dr, std::int64_t dc, bool wrap) {
  auto* r = n.get_if<RefNode>();
  if (!r) return n;
  auto mover = [wrap](std::int64_t d, std::uint32_t last) {
    return [d, last, wrap](auto& v, bool abs) {
      using V = std::remove_reference_t<decltype(v)>;
      if (abs) return true;
      if (wrap) {
        // The grid sizes are powers of two: wrap on the low bits.
        v = static_cast<V>((std::uint64_t{v} + static_cast<std::uint64_t>(d)) & last);
        return true;
      }
      std::int64_t moved = std::int64_t{v} + d;  // |d| is clamped by the caller
      if (moved < 0 || moved > std::int64_t{last}) return false;
      v = static_cast<V>(moved);
      return true;
    };
  };
  if (!for_each_part(r->shape, mover(dr, kLastRow), mover(dc, kLastCol))) return ref_error();
  return n;
}

// Offsets beyond the grid move every relative part off it; clamping keeps the sums exact.
std::int64_t clamp_offset(std::int64_t d) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  return std::clamp(d, -kLimit, kLimit);
}

// ---- structural edits along one axis ----

std::uint32_t axis_get(const RefCorner& c, Axis a) { return a == Axis::Rows ? c.row : c.col; }
// `v` lies inside the grid.
void axis_set(RefCorner& c, Axis a, std::uint64_t v) {
  if (a == Axis::Rows)
    c.row = static_cast<std::uint32_t>(v);
  else
    c.col = static_cast<std::uint16_t>(v);
}

std::optional<std::uint32_t> insert_single(std::uint32_t v, std::uint64_t at, std::uint64_t count,
                                           std::uint64_t last) {
  if (v < at) return v;
  std::uint64_t moved = v + count;
  if (moved > last) return std::nullopt;
  return static_cast<std::uint32_t>(moved);
}

std::optional<std::uint32_t> delete_single(std::uint32_t v, std::uint64_t at, std::uint64_t count) {
  std::uint64_t end = std::min(at + count, kU32Max);
  if (v < at) return v;
  if (v < end) return std::nullopt;
  return static_cast<std::uint32_t>(v - count);
}

// Applies a line insert or delete to a shape. Returns false when the reference disappears.
bool edit_lines(RefShape& s, Axis axis, std::uint64_t at, std::uint64_t count, bool insert) {
  const std::uint64_t last = axis == Axis::Rows ? kLastRow : kLastCol;
  const Kind span = axis == Axis::Rows ? Kind::Rows : Kind::Columns;
  const Kind other = axis == Axis::Rows ? Kind::Columns : Kind::Rows;
  if (s.kind == other) return true;
  if (s.kind == Kind::Cell) {
    std::uint32_t v = axis_get(s.first, axis);
    auto moved = insert ? insert_single(v, at, count, last) : delete_single(v, at, count);
    if (!moved) return false;
    axis_set(s.first, axis, *moved);
    return true;
  }
  (void)span;
  const std::uint32_t a = axis_get(s.first, axis);
  const std::uint32_t b = axis_get(s.second, axis);
  std::uint64_t lo = std::min(a, b);
  std::uint64_t hi = std::max(a, b);
  std::uint64_t lo2 = 0;
  std::uint64_t hi2 = 0;
  if (insert) {
    lo2 = lo >= at ? lo + count : lo;
    hi2 = hi >= at ? std::min(hi + count, last) : hi;
    if (lo2 > hi2) return false;
  } else {
    std::uint64_t end = std::min(at + count, kU32Max);
    if (lo >= at && hi < end) return false;
    lo2 = lo < at ? lo : lo < end ? at : lo - count;
    hi2 = hi < at ? hi : hi < end ? at - 1 : hi - count;
    hi2 = std::max(hi2, lo2);
  }
  axis_set(s.first, axis, lo2);
  axis_set(s.second, axis, hi2);
  return true;
}

struct Rect {
  std::uint32_t top, left, bottom, right;
};

Rect rect_of(const RefShape& s) {
  switch (s.kind) {
    case Kind::Cell:
      return {s.first.row, s.first.col, s.first.row, s.first.col};
    case Kind::Area:
      return {std::min(s.first.row, s.second.row), std::min(s.first.col, s.second.col),
              std::max(s.first.row, s.second.row), std::max(s.first.col, s.second.col)};
    case Kind::Rows:
      return {std::min(s.first.row, s.second.row), 0, std::max(s.first.row, s.second.row),
              kLastCol};
    case Kind::Columns:
      return {0, std::min(s.first.col, s.second.col), kLastRow,
              std::max(s.first.col, s.second.col)};
  }
  return {};
}

bool inside(const Rect& r, std::uint32_t top, std::uint32_t left, std::uint32_t bottom,
            std::uint32_t right) {
  return r.top >= top && r.bottom <= bottom && r.left >= left && r.right <= right;
}

// Moves a reference lying inside the block; false when it would leave the grid.
bool move_inside_block(RefShape& s, std::uint32_t top, std::uint32_t left, std::uint32_t dest_row,
                       std::uint32_t dest_col) {
  const std::int64_t dr = std::int64_t{dest_row} - top;
  const std::int64_t dc = std::int64_t{dest_col} - left;
  auto mover = [](std::int64_t d, std::int64_t last) {
    return [d, last](auto& v, bool) {
      std::int64_t moved = std::int64_t{v} + d;
      if (moved < 0 || moved > last) return false;
      v = static_cast<std::remove_reference_t<decltype(v)>>(moved);
      return true;
    };
  };
  return for_each_part(s, mover(dr, kLastRow), mover(dc, kLastCol));
}

bool valid_block(std::uint32_t top, std::uint32_t left, std::uint32_t bottom, std::uint32_t right) {
  return top <= bottom && left <= right;
}

}  // namespace

std::optional<RefNode> adjust_reference_for_edit(const RefNode& ref, const RefEdit& edit) {
  RefNode out = ref;
  RefShape& s = out.shape;
  bool alive = std::visit(
      [&](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, InsertLines>) {
          return e.count == 0 || edit_lines(s, e.axis, e.at, e.count, true);
        } else if constexpr (std::is_same_v<E, DeleteLines>) {
          return e.count == 0 || edit_lines(s, e.axis, e.at, e.count, false);
        } else if constexpr (std::is_same_v<E, MoveBlock> || std::is_same_v<E, MoveBlockToSheet>) {
          if (!valid_block(e.top, e.left, e.bottom, e.right)) return true;
          if (!inside(rect_of(s), e.top, e.left, e.bottom, e.right)) return true;
          if (!move_inside_block(s, e.top, e.left, e.dest_row, e.dest_col)) return false;
          if constexpr (std::is_same_v<E, MoveBlockToSheet>) out.sheet = RefSheet::one(e.sheet);
          return true;
        } else {
          if (!valid_block(e.top, e.left, e.bottom, e.right)) return true;
          constexpr bool kInsert = std::is_same_v<E, InsertCells>;
          bool vertical;
          if constexpr (kInsert) {
            vertical = e.direction == InsertDirection::Down;
          } else {
            vertical = e.direction == DeleteDirection::Up;
          }
          Rect r = rect_of(s);
          if (vertical) {
            if (r.left < e.left || r.right > e.right) return true;
            return edit_lines(s, Axis::Rows, e.top, std::uint64_t{e.bottom} - e.top + 1, kInsert);
          }
          if (r.top < e.top || r.bottom > e.bottom) return true;
          return edit_lines(s, Axis::Columns, e.left, std::uint64_t{e.right} - e.left + 1, kInsert);
        }
      },
      edit);
  if (!alive) return std::nullopt;
  return out;
}

FormulaExpr shift_formula_references(FormulaExpr tree, std::int64_t row_offset,
                                     std::int64_t col_offset) {
  return rewrite_formula_tree(std::move(tree), [&](FormulaExpr n) {
    return move_relative(std::move(n), row_offset, col_offset, true);
  });
}

FormulaExpr offset_formula_references(FormulaExpr tree, std::int64_t row_offset,
                                      std::int64_t col_offset) {
  const std::int64_t dr = clamp_offset(row_offset);
  const std::int64_t dc = clamp_offset(col_offset);
  return rewrite_formula_tree(
      std::move(tree), [&](FormulaExpr n) { return move_relative(std::move(n), dr, dc, false); });
}

FormulaExpr rename_sheet_references(FormulaExpr tree, std::string_view old_name,
                                    std::string_view new_name) {
  auto same = [&](std::string_view s) { return base::ascii_eq_ignore_case(s, old_name); };
  return rewrite_formula_tree(std::move(tree), [&](FormulaExpr n) {
    if (auto* r = n.get_if<RefNode>()) {
      const RefSheet& s = r->sheet;
      if (s.kind() == RefSheet::Kind::One && same(s.first())) {
        r->sheet = RefSheet::one(std::string(new_name));
      } else if (s.kind() == RefSheet::Kind::Range && (same(s.first()) || same(s.last()))) {
        r->sheet = RefSheet::range(same(s.first()) ? std::string(new_name) : s.first(),
                                   same(s.last()) ? std::string(new_name) : s.last());
      }
    } else if (auto* nm = n.get_if<NameNode>()) {
      std::size_t bang = nm->name.rfind('!');
      if (bang != std::string::npos && same(std::string_view(nm->name).substr(0, bang)))
        nm->name = std::string(new_name) + nm->name.substr(bang);
    }
    return n;
  });
}

FormulaExpr remove_sheet_references(FormulaExpr tree, std::string_view deleted,
                                    std::span<const std::string> names) {
  auto same = [](std::string_view a, std::string_view b) {
    return base::ascii_eq_ignore_case(a, b);
  };
  auto index_of = [&](std::string_view s) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (same(names[i], s)) return i;
    return std::nullopt;
  };
  return rewrite_formula_tree(std::move(tree), [&](FormulaExpr n) -> FormulaExpr {
    auto* r = n.get_if<RefNode>();
    if (!r) return n;
    if (r->sheet.kind() == RefSheet::Kind::One)
      return same(r->sheet.first(), deleted) ? ref_error() : std::move(n);
    if (r->sheet.kind() != RefSheet::Kind::Range) return n;
    bool first_deleted = same(r->sheet.first(), deleted);
    bool last_deleted = same(r->sheet.last(), deleted);
    if (!first_deleted && !last_deleted) return n;
    auto j0 = index_of(r->sheet.first());
    auto k0 = index_of(r->sheet.last());
    if (!j0 || !k0) return n;
    std::int64_t j = static_cast<std::int64_t>(*j0);
    std::int64_t k = static_cast<std::int64_t>(*k0);
    if (j == k) return ref_error();
    if (first_deleted)
      j = j < k ? j + 1 : j - 1;
    else
      k = k > j ? k - 1 : k + 1;
    const auto size = static_cast<std::int64_t>(names.size());
    if (j < 0 || j >= size || k < 0 || k >= size) return ref_error();
    const std::string& a = names[static_cast<std::size_t>(j)];
    const std::string& b = names[static_cast<std::size_t>(k)];
    r->sheet = same(a, b) ? RefSheet::one(a) : RefSheet::range(a, b);
    return n;
  });
}

FormulaExpr adjust_formula_references(FormulaExpr tree, std::string_view host_sheet,
                                      std::string_view edited_sheet, const RefEdit& edit) {
  const bool host_is_edited = base::ascii_eq_ignore_case(host_sheet, edited_sheet);
  return rewrite_formula_tree(std::move(tree), [&](FormulaExpr n) -> FormulaExpr {
    auto* r = n.get_if<RefNode>();
    if (!r) return n;
    bool touched = (r->sheet.kind() == RefSheet::Kind::None && host_is_edited) ||
                   (r->sheet.kind() == RefSheet::Kind::One &&
                    base::ascii_eq_ignore_case(r->sheet.first(), edited_sheet));
    if (!touched) return n;
    auto moved = adjust_reference_for_edit(*r, edit);
    if (!moved) return ref_error();
    *r = std::move(*moved);
    return n;
  });
}

}  // namespace tabulorix::formula
