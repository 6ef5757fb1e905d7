#include "tabulorix/engine/commands/clipboard/paste_options.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/input.h"
#include "tabulorix/engine/collections.h"
#include "tabulorix/engine/commands/clipboard/range_routines.h"
#include "tabulorix/engine/commands/clipboard/rule_carry.h"
#include "tabulorix/engine/commands/edit/filtered_rows.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/protection.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/rule_ranges.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

constexpr const char* kValidationAreasMessage =
    "Too many separate validation areas to paste at once.";

std::uint32_t span_count(std::uint32_t first, std::uint32_t last) {
  return last < first ? 1 : (last - first == 0xFFFF'FFFFu ? 0xFFFF'FFFFu : last - first + 1);
}
std::uint64_t cells_of(const core::RangeRef& r) {
  return std::uint64_t(span_count(r.start.row, r.end.row)) * span_count(r.start.col, r.end.col);
}

bool overlaps(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

std::optional<core::RangeRef> intersect(const core::RangeRef& a, const core::RangeRef& b) {
  if (!overlaps(a, b)) return std::nullopt;
  return core::RangeRef{{std::max(a.start.row, b.start.row), std::max(a.start.col, b.start.col)},
                        {std::min(a.end.row, b.end.row), std::min(a.end.col, b.end.col)}};
}

PasteOperation operation_from_text(std::string_view t) {
  if (t == "none") return PasteOperation::None;
  if (t == "add") return PasteOperation::Add;
  if (t == "subtract") return PasteOperation::Subtract;
  if (t == "multiply") return PasteOperation::Multiply;
  if (t == "divide") return PasteOperation::Divide;
  return PasteOperation::Other;
}

bool takes_operation(PasteWhat w) {
  return w == PasteWhat::All || w == PasteWhat::Formulas || w == PasteWhat::Values ||
         w == PasteWhat::ValuesAndNumberFormats;
}

// A value as a number for the paste operations: text is read as typed into a cell, in the
// workbook's own date system.
std::optional<double> operand_number(const core::Value& v, bool date1904) {
  if (v.is_empty()) return 0.0;
  if (v.is_number()) return v.as_number();
  if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
  if (v.is_text()) {
    auto parsed = core::parse_number_with_format(v.as_text(), date1904);
    if (parsed) return parsed->number;
    return std::nullopt;
  }
  if (v.is_array()) {
    const auto& a = v.as_array();
    if (a.data.empty()) return 0.0;
    if (a.data.front().is_array()) return std::nullopt;
    return operand_number(a.data.front(), date1904);
  }
  return std::nullopt;
}

const model::Style& style_or_default(const model::StyleTable& table, std::uint32_t index) {
  return model::style_at(table, index);
}

// One paste's source-to-target style translation (interned once per source index).
class StyleMapper {
 public:
  StyleMapper(const PastePlan& plan, model::Workbook& target) : plan_(plan), target_(target) {}

  std::uint32_t map(std::uint32_t source) {
    if (plan_.same_document) return source;
    auto it = map_.find(source);
    if (it != map_.end()) return it->second;
    const std::uint32_t mapped =
        model::intern_style(target_.styles, style_or_default(plan_.snapshot->styles, source));
    map_.emplace(source, mapped);
    return mapped;
  }
  std::uint32_t except_borders(std::uint32_t source, std::uint32_t dest_own) {
    model::Style s = model::style_at(target_.styles, map(source));
    s.borders = model::style_at(target_.styles, dest_own).borders;
    return model::intern_style(target_.styles, std::move(s));
  }
  std::uint32_t with_number_format(std::uint32_t source, std::uint32_t dest_own) {
    const auto code = style_or_default(plan_.snapshot->styles, source).num_fmt;
    return model::style_with_number_format(target_.styles, dest_own, code.view());
  }

 private:
  const PastePlan& plan_;
  model::Workbook& target_;
  absl::flat_hash_map<std::uint32_t, std::uint32_t> map_;
};

struct Offset {
  std::uint32_t r = 0, c = 0;
  friend constexpr auto operator<=>(const Offset&, const Offset&) = default;
};

class PasteBody {
 public:
  PasteBody(const PastePlan& plan, EditContext& ctx)
      : plan_(plan),
        ctx_(ctx),
        src_(*plan.snapshot->sheets[plan.source_sheet]),
        styles_(plan, ctx.workbook) {}

  CommandResult run() {
    if (plan_.target_sheet >= ctx_.workbook.sheets.size() ||
        plan_.source_sheet >= plan_.snapshot->sheets.size())
      return std::unexpected(no_such_sheet());
    if (plan_.move)
      if (auto ok = prepare_move(); !ok) return std::unexpected(ok.error());
    if (plan_.what != PasteWhat::Validation && plan_.what != PasteWhat::ColumnWidths)
      if (auto ok = visit_tiles(); !ok) return std::unexpected(ok.error());
    if (!plan_.link && !plan_.move &&
        (plan_.what == PasteWhat::All || plan_.what == PasteWhat::Validation ||
         plan_.what == PasteWhat::AllExceptBorders))
      if (auto ok = paste_validations(); !ok) return std::unexpected(ok.error());
    if (!plan_.link && !plan_.move && !plan_.transpose &&
        (plan_.what == PasteWhat::All || plan_.what == PasteWhat::Formats ||
         plan_.what == PasteWhat::AllExceptBorders))
      paste_cond_formats();
    if (plan_.what == PasteWhat::ColumnWidths) paste_column_records();
    if ((plan_.what == PasteWhat::All || plan_.what == PasteWhat::Formats) && !plan_.transpose)
      paste_merges();
    if (plan_.move)
      if (auto ok = complete_move(); !ok) return std::unexpected(ok.error());
    const core::RangeRef pasted = pasted_area();
    ctx_.selection = Selection{{pasted}, plan_.anchor, plan_.anchor};
    return base::json::Value();
  }

 private:
  core::RangeRef pasted_area() const {
    const std::uint64_t last_row =
        plan_.anchor.row + std::uint64_t(plan_.block_height) * plan_.tile_rows - 1;
    const std::uint64_t last_col =
        plan_.anchor.col + std::uint64_t(plan_.block_width) * plan_.tile_cols - 1;
    return {plan_.anchor,
            {static_cast<std::uint32_t>(std::min<std::uint64_t>(last_row, core::kLastRow)),
             static_cast<std::uint32_t>(std::min<std::uint64_t>(last_col, core::kLastCol))}};
  }

  // The destination of an offset of tile (i, j); none off the grid.
  std::optional<core::CellRef> destination(std::uint32_t i, std::uint32_t j, Offset o) const {
    const std::uint64_t row =
        plan_.anchor.row + std::uint64_t(plan_.block_height) * i + (plan_.transpose ? o.c : o.r);
    const std::uint64_t col =
        plan_.anchor.col + std::uint64_t(plan_.block_width) * j + (plan_.transpose ? o.r : o.c);
    if (row > core::kLastRow || col > core::kLastCol) return std::nullopt;
    return core::CellRef{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
  }

  std::expected<void, CommandError> prepare_move() {
    const core::RangeRef& area = plan_.source_area;
    const std::uint64_t h = std::uint64_t(area.end.row) - area.start.row;
    const std::uint64_t w = std::uint64_t(area.end.col) - area.start.col;
    const core::RangeRef dest{
        plan_.anchor,
        {static_cast<std::uint32_t>(std::min<std::uint64_t>(plan_.anchor.row + h, core::kLastRow)),
         static_cast<std::uint32_t>(
             std::min<std::uint64_t>(plan_.anchor.col + w, core::kLastCol))}};
    for (auto [sheet, range] : {std::pair{plan_.source_sheet, area}, {plan_.target_sheet, dest}}) {
      if (sheet >= ctx_.workbook.sheets.size()) return std::unexpected(no_such_sheet());
      const model::Sheet& s = *ctx_.workbook.sheets[sheet];
      if (!s.protection) continue;
      if (auto ok = check_locked(s, range); !ok) return ok;
    }
    source_before_ = ctx_.workbook.sheets[plan_.source_sheet];
    model::Sheet& s = model::sheet_make_mut(ctx_.workbook, plan_.source_sheet);
    for (const auto& [at, pic] : s.cell_pictures)
      if (model::range_contains(area, at.row, at.col)) moved_pictures_.emplace(at, pic);
    moved_cells_ = model::remove_cells_in_range(s, area);
    std::erase_if(s.comments, [&](const auto& e) {
      return model::range_contains(area, e.first.row, e.first.col);
    });
    std::erase_if(s.hyperlinks, [&](const auto& e) {
      return model::range_contains(area, e.first.row, e.first.col);
    });
    std::erase_if(s.merges, [&](const core::RangeRef& m) {
      return model::range_contains(area, m.start.row, m.start.col) &&
             model::range_contains(area, m.end.row, m.end.col);
    });
    for (const auto& t : moved_cells_)
      ctx_.changed_cells.push_back(ChangedCell{plan_.source_sheet, t.row, t.col});
    return {};
  }

  // Every position of `range` whose effective style is locked must be editable (the first one
  // that is not answers the refusal).
  std::expected<void, CommandError> check_locked(const model::Sheet& s,
                                                 const core::RangeRef& range) const {
    for (std::uint32_t r = range.start.row;; ++r) {
      for (std::uint32_t c = range.start.col;; ++c) {
        if (cell_locked(ctx_.workbook, s, r, c))
          if (auto ok = protected_cell_error(s, r, c, plan_.unlocked_edit_ranges); !ok) return ok;
        if (c == range.end.col) break;
      }
      if (r == range.end.row) break;
    }
    return {};
  }

  const model::Cell* source_cell(Offset o) const {
    const std::uint32_t r = plan_.source_area.start.row + o.r;
    const std::uint32_t c = plan_.source_area.start.col + o.c;
    if (!plan_.move) return model::cell_store_get(src_.cells, r, c);
    auto it = std::lower_bound(moved_cells_.begin(), moved_cells_.end(), core::CellRef{r, c},
                               [](const model::TakenCell& t, const core::CellRef& at) {
                                 return core::CellRef{t.row, t.col} < at;
                               });
    if (it == moved_cells_.end() || it->row != r || it->col != c) return nullptr;
    return &it->cell;
  }

  base::Arc<model::CellPicture> source_picture(Offset o) const {
    const core::CellRef at{plan_.source_area.start.row + o.r, plan_.source_area.start.col + o.c};
    const auto& map = plan_.move ? moved_pictures_ : src_.cell_pictures;
    auto it = map.find(at);
    return it == map.end() ? base::Arc<model::CellPicture>() : it->second;
  }

  std::vector<Offset> visit_list() const {
    std::vector<Offset> out;
    const core::RangeRef& area = plan_.source_area;
    auto add = [&](std::uint32_t r, std::uint32_t c) {
      if (model::range_contains(area, r, c))
        out.push_back({r - area.start.row, c - area.start.col});
    };
    if (plan_.link) {
      const core::RangeRef& copied = plan_.copied_range;
      for (std::uint32_t r = copied.start.row;; ++r) {
        for (std::uint32_t c = copied.start.col;; ++c) {
          add(r, c);
          if (c == copied.end.col) break;
        }
        if (r == copied.end.row) break;
      }
      return out;
    }
    if (plan_.move) {
      for (const auto& t : moved_cells_) add(t.row, t.col);
      for (const auto& [at, pic] : moved_pictures_) add(at.row, at.col);
    } else {
      model::walk_cells_in(src_.cells, area,
                           [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                             add(r, c);
                             return true;
                           });
      for (auto it = src_.cell_pictures.lower_bound(area.start);
           it != src_.cell_pictures.end() && it->first.row <= area.end.row; ++it)
        add(it->first.row, it->first.col);
    }
    model::spilled_values_in(src_.spill_values, area,
                             [&](const core::CellRef& at, const core::Value&) {
                               add(at.row, at.col);
                               return true;
                             });
    for (auto it = src_.comments.lower_bound(area.start);
         it != src_.comments.end() && it->first.row <= area.end.row; ++it)
      add(it->first.row, it->first.col);
    for (auto it = src_.hyperlinks.lower_bound(area.start);
         it != src_.hyperlinks.end() && it->first.row <= area.end.row; ++it)
      add(it->first.row, it->first.col);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  struct TileOffset {
    std::uint32_t i = 0, j = 0;
    Offset o;
    friend constexpr auto operator<=>(const TileOffset&, const TileOffset&) = default;
  };

  // The positions of the destination that already hold a cell or a picture, by tile.
  std::vector<TileOffset> destination_lists() const {
    const model::Sheet& t = *ctx_.workbook.sheets[plan_.target_sheet];
    const core::RangeRef dest = pasted_area();
    std::vector<TileOffset> out;
    auto add = [&](std::uint32_t row, std::uint32_t col) {
      const std::uint32_t dr = row - plan_.anchor.row, dc = col - plan_.anchor.col;
      const std::uint32_t a = dr % plan_.block_height, b = dc % plan_.block_width;
      out.push_back({dr / plan_.block_height, dc / plan_.block_width,
                     plan_.transpose ? Offset{b, a} : Offset{a, b}});
    };
    model::walk_cells_in(t.cells, dest, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
      add(r, c);
      return true;
    });
    for (auto it = t.cell_pictures.lower_bound(dest.start);
         it != t.cell_pictures.end() && it->first.row <= dest.end.row; ++it)
      if (model::range_contains(dest, it->first.row, it->first.col))
        add(it->first.row, it->first.col);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  // What the source holds at one offset, read once for every tile.
  struct Source {
    const model::Cell* cell = nullptr;
    base::Arc<model::CellPicture> picture;
    bool blank = false;
  };

  Source read_source(Offset o) const {
    Source out{source_cell(o), source_picture(o), false};
    out.blank = !out.picture && (!out.cell || (!out.cell->formula && !out.cell->py)) &&
                model::cell_value(src_, plan_.source_area.start.row + o.r,
                                  plan_.source_area.start.col + o.c)
                    .is_empty();
    return out;
  }

  std::expected<void, CommandError> visit_tiles() {
    const std::vector<Offset> visits = visit_list();
    std::vector<Source> sources;
    sources.reserve(visits.size());
    for (const Offset& o : visits) sources.push_back(read_source(o));
    const std::vector<TileOffset> dest = destination_lists();
    target_ = &model::sheet_make_mut(ctx_.workbook, plan_.target_sheet);
    // Tiling is capped, so the positions written are known up front.
    ctx_.changed_cells.reserve(ctx_.changed_cells.size() +
                               visits.size() * std::size_t(plan_.tile_rows) * plan_.tile_cols +
                               dest.size());
    std::size_t next = 0;
    std::vector<Offset> own;
    for (std::uint32_t i = 0; i < plan_.tile_rows; ++i) {
      for (std::uint32_t j = 0; j < plan_.tile_cols; ++j) {
        own.clear();
        while (next < dest.size() && dest[next].i == i && dest[next].j == j)
          own.push_back(dest[next++].o);
        // The union of the visit list and this tile's own positions, in offset order.
        std::size_t a = 0, b = 0;
        while (a < visits.size() || b < own.size()) {
          std::expected<void, CommandError> ok;
          if (b == own.size() || (a < visits.size() && visits[a] < own[b])) {
            ok = write_position(i, j, visits[a], sources[a]);
            ++a;
          } else if (a == visits.size() || own[b] < visits[a]) {
            ok = write_position(i, j, own[b], read_source(own[b]));
            ++b;
          } else {
            ok = write_position(i, j, visits[a], sources[a]);
            ++a;
            ++b;
          }
          if (!ok) return ok;
        }
      }
    }
    return {};
  }

  std::expected<void, CommandError> write_position(std::uint32_t i, std::uint32_t j, Offset o,
                                                   const Source& from) {
    const auto at = destination(i, j, o);
    if (!at) return {};
    if (std::binary_search(plan_.filtered_rows.begin(), plan_.filtered_rows.end(), at->row))
      return {};
    const std::uint32_t sr = plan_.source_area.start.row + o.r;
    const std::uint32_t sc = plan_.source_area.start.col + o.c;
    const model::Cell* source = from.cell;
    const base::Arc<model::CellPicture>& picture = from.picture;
    if (plan_.skip_blanks && from.blank) return {};

    model::Sheet& target = *target_;
    const model::Cell* present = model::cell_store_get(target.cells, at->row, at->col);
    model::Cell cell = present ? *present : model::Cell{};
    const std::uint32_t dest_own = cell.style;
    base::Arc<model::CellPicture> pic;
    if (!target.cell_pictures.empty())
      if (auto it = target.cell_pictures.find(*at); it != target.cell_pictures.end())
        pic = it->second;
    const bool dest_had_picture = static_cast<bool>(pic);
    const core::Value dest_value = cell.value;
    const base::Arc<model::CellFormula> dest_formula = cell.formula;
    const std::uint32_t source_style = source ? source->style : 0;

    if (plan_.what == PasteWhat::Comments) {
      copy_note(sr, sc, *at, true, false);
      return {};
    }
    if (plan_.link) {
      cell.value = core::Value();
      cell.py = {};
      pic = {};
      std::string text = "=";
      if (!(plan_.target_sheet == plan_.source_sheet && plan_.same_document))
        text += core::quote_sheet_name(plan_.source_sheet_name) + "!";
      text += core::column_letters(sc) + std::to_string(std::uint64_t(sr) + 1);
      cell.formula = model::share_formula(model::formula_from_text(text));
    } else {
      if (auto ok = apply_kind(cell, pic, source, picture, dest_own, source_style, sr, sc, *at);
          !ok)
        return ok;
      if (plan_.operation != PasteOperation::None && takes_operation(plan_.what) && !cell.formula &&
          !cell.py)
        apply_operation(cell, pic, dest_value, dest_formula, dest_had_picture);
    }
    if (plan_.what == PasteWhat::All) copy_note(sr, sc, *at, true, true);
    if (model::cell_is_blank(cell))
      model::cell_store_remove(target.cells, at->row, at->col);
    else
      model::cell_store_set(target.cells, at->row, at->col, std::move(cell));
    if (pic)
      target.cell_pictures[*at] = std::move(pic);
    else if (plan_.what != PasteWhat::Formats && !target.cell_pictures.empty())
      target.cell_pictures.erase(*at);
    ctx_.changed_cells.push_back(ChangedCell{plan_.target_sheet, at->row, at->col});
    return {};
  }

  // The source's comment (and hyperlink) replace the destination's; none leaves it.
  void copy_note(std::uint32_t sr, std::uint32_t sc, core::CellRef at, bool comment, bool link) {
    if (src_.comments.empty() && src_.hyperlinks.empty()) return;
    const core::CellRef from{sr, sc};
    if (comment)
      if (auto it = src_.comments.find(from); it != src_.comments.end())
        model::sheet_make_mut(ctx_.workbook, plan_.target_sheet).comments[at] = it->second;
    if (link)
      if (auto it = src_.hyperlinks.find(from); it != src_.hyperlinks.end())
        model::sheet_make_mut(ctx_.workbook, plan_.target_sheet).hyperlinks[at] = it->second;
  }

  std::expected<void, CommandError> apply_kind(
      model::Cell& cell, base::Arc<model::CellPicture>& pic, const model::Cell* source,
      const base::Arc<model::CellPicture>& picture, std::uint32_t dest_own,
      std::uint32_t source_style, std::uint32_t sr, std::uint32_t sc, core::CellRef at) {
    const PasteWhat w = plan_.what;
    if (w == PasteWhat::Formats) {
      cell.style = styles_.map(source_style);
      return {};
    }
    pic = picture;
    if (w == PasteWhat::Values || w == PasteWhat::ValuesAndNumberFormats) {
      cell.formula = {};
      cell.py = {};
      cell.value = model::cell_value(src_, sr, sc);
    } else {
      cell.formula = {};
      cell.py = {};
      cell.value = core::Value();
      if (source && source->formula)
        cell.formula = transform_formula(source->formula, sr, sc, at);
      else if (source)
        cell.value = source->value;
      if (source && source->py) {
        auto py = transform_python(source->py, at);
        if (!py) return std::unexpected(py.error());
        cell.py = std::move(*py);
      }
    }
    switch (w) {
      case PasteWhat::All:
        cell.style = styles_.map(source_style);
        break;
      case PasteWhat::AllExceptBorders:
        cell.style = styles_.except_borders(source_style, dest_own);
        break;
      case PasteWhat::FormulasAndNumberFormats:
      case PasteWhat::ValuesAndNumberFormats:
        cell.style = styles_.with_number_format(source_style, dest_own);
        break;
      default:
        break;
    }
    return {};
  }

  base::Arc<model::CellFormula> transform_formula(const base::Arc<model::CellFormula>& shared,
                                                  std::uint32_t sr, std::uint32_t sc,
                                                  core::CellRef at) const {
    const model::CellFormula& f = *shared;
    if (plan_.move) {
      // On the same sheet references into the moved block follow it in the workbook-wide rewrite.
      if (plan_.target_sheet == plan_.source_sheet && !f.array) return shared;
      model::CellFormula out = f;
      if (plan_.target_sheet != plan_.source_sheet) {
        auto tree = model::formula_tree(f);
        if (tree) {
          out = model::formula_from_tree(formula::rewrite_formula_tree(
              formula::clone_formula_tree(*tree), [&](formula::FormulaExpr node) {
                if (auto* r = node.get_if<formula::RefNode>();
                    r && r->sheet.kind() == formula::RefSheet::Kind::None)
                  r->sheet = formula::RefSheet::one(plan_.source_sheet_name);
                return node;
              }));
        }
      }
      out.dynamic = f.dynamic;
      out.array.reset();
      if (f.array) {
        const std::int64_t dr = std::int64_t(at.row) - sr, dc = std::int64_t(at.col) - sc;
        const std::int64_t r0 = f.array->start.row + dr, r1 = f.array->end.row + dr;
        const std::int64_t c0 = f.array->start.col + dc, c1 = f.array->end.col + dc;
        if (std::min(r0, r1) >= 0 && std::min(c0, c1) >= 0 && std::max(r0, r1) <= core::kLastRow &&
            std::max(c0, c1) <= core::kLastCol)
          out.array = core::RangeRef{{static_cast<std::uint32_t>(std::min(r0, r1)),
                                      static_cast<std::uint32_t>(std::min(c0, c1))},
                                     {static_cast<std::uint32_t>(std::max(r0, r1)),
                                      static_cast<std::uint32_t>(std::max(c0, c1))}};
      }
      return model::share_formula(std::move(out));
    }
    auto tree = model::formula_tree(f);
    if (!tree) return {};
    model::CellFormula out = model::formula_from_tree(formula::offset_formula_references(
        formula::clone_formula_tree(*tree), std::int64_t(at.row) - sr, std::int64_t(at.col) - sc));
    out.dynamic = f.dynamic;
    return model::share_formula(std::move(out));
  }

  std::expected<base::Arc<model::PyCode>, CommandError> transform_python(
      const base::Arc<model::PyCode>& py, core::CellRef at) const {
    if (!plan_.move || plan_.target_sheet == plan_.source_sheet) return py;
    const std::string& name = ctx_.workbook.sheets[plan_.target_sheet]->name;
    if (auto ok = model::check_python_code_length(*py, name, at.row, at.col); !ok)
      return std::unexpected(CommandError::message(ok.error().message));
    return py;
  }

  void apply_operation(model::Cell& cell, base::Arc<model::CellPicture>& pic, const core::Value& d,
                       const base::Arc<model::CellFormula>& dest_formula,
                       bool dest_had_picture) const {
    core::Value p = cell.value;
    if (pic || dest_had_picture) {
      pic = {};
      p = core::Value::error(core::ErrorKind::Value);
    }
    const bool date1904 = ctx_.workbook.date_system == model::DateSystem::D1904;
    const auto dn = operand_number(d, date1904);
    const auto pn = operand_number(p, date1904);
    const bool d_ok = d.is_empty() || d.is_number() || d.is_text();
    const bool p_plain = p.is_empty() || p.is_number();
    const PasteOperation op = plan_.operation;
    core::Value result = p;
    if (dn && pn && d_ok && p_plain && op != PasteOperation::Other) {
      double x = 0;
      bool div0 = false;
      switch (op) {
        case PasteOperation::Add:
          x = *dn + *pn;
          break;
        case PasteOperation::Subtract:
          x = *dn - *pn;
          break;
        case PasteOperation::Multiply:
          x = *dn * *pn;
          break;
        default:
          div0 = *pn == 0;
          if (!div0) x = *dn / *pn;
          break;
      }
      if (div0)
        result = core::Value::error(core::ErrorKind::Div0);
      else if (!std::isfinite(x))
        result = core::Value::error(core::ErrorKind::Num);
      else
        result = core::Value::number(x == 0 ? 0.0 : x);
    } else if ((d.is_text() || d.is_error()) && p_plain) {
      result = d;
    }
    cell.value = result;
    if (dest_formula && p_plain && op != PasteOperation::Other) {
      static constexpr const char* kOps[] = {"", "+", "-", "*", "/"};
      const std::string number = p.is_empty() ? "0" : core::number_to_general_text(p.as_number());
      cell.formula = model::share_formula(model::formula_from_text(
          "=(" + dest_formula->text + ")" + kOps[static_cast<int>(op)] + number));
      cell.value = core::Value();
    }
  }

  // Places `pieces` (source coordinates) into every tile; false past the area cap.
  bool place_in_tiles(const std::vector<core::RangeRef>& pieces, std::uint64_t& running,
                      std::uint32_t tile_rows, std::uint32_t tile_cols,
                      std::vector<core::RangeRef>& out) const {
    const std::uint64_t add = std::uint64_t(pieces.size()) * tile_rows * tile_cols;
    running = running > kMaxValidationAreas ? running : running + add;
    if (running > kMaxValidationAreas) return false;
    for (std::uint32_t i = 0; i < tile_rows; ++i)
      for (std::uint32_t j = 0; j < tile_cols; ++j)
        for (const auto& p : pieces) {
          const Offset a{p.start.row - plan_.source_area.start.row,
                         p.start.col - plan_.source_area.start.col};
          const Offset b{p.end.row - plan_.source_area.start.row,
                         p.end.col - plan_.source_area.start.col};
          auto first = destination(i, j, a);
          if (!first) continue;
          const std::uint64_t row = plan_.anchor.row + std::uint64_t(plan_.block_height) * i +
                                    (plan_.transpose ? b.c : b.r);
          const std::uint64_t col = plan_.anchor.col + std::uint64_t(plan_.block_width) * j +
                                    (plan_.transpose ? b.r : b.c);
          out.push_back(
              {*first,
               {static_cast<std::uint32_t>(std::min<std::uint64_t>(row, core::kLastRow)),
                static_cast<std::uint32_t>(std::min<std::uint64_t>(col, core::kLastCol))}});
        }
    return true;
  }

  std::vector<core::RangeRef> cut_around_filtered(const std::vector<core::RangeRef>& ranges) const {
    if (plan_.filtered_rows.empty()) return ranges;
    std::vector<core::RangeRef> out;
    for (const auto& r : ranges) {
      auto bands = split_range_skipping_rows(r, plan_.filtered_rows);
      out.insert(out.end(), bands.begin(), bands.end());
    }
    return out;
  }

  std::expected<void, CommandError> paste_validations() {
    const core::RangeRef dest = pasted_area();
    const std::uint32_t tile_rows = span_count(dest.start.row, dest.end.row) / plan_.block_height;
    const std::uint32_t tile_cols = span_count(dest.start.col, dest.end.col) / plan_.block_width;
    std::vector<model::Validation> copies;
    std::uint64_t running = 0;
    for (const model::Validation& v : src_.validations) {
      std::vector<core::RangeRef> pieces;
      for (const auto& r : v.ranges)
        if (auto part = intersect(r, plan_.source_area)) pieces.push_back(*part);
      if (pieces.empty()) continue;
      std::vector<core::RangeRef> placed;
      if (std::find(pieces.begin(), pieces.end(), plan_.source_area) != pieces.end()) {
        placed.push_back(dest);
      } else if (!place_in_tiles(pieces, running, std::max(1u, tile_rows), std::max(1u, tile_cols),
                                 placed)) {
        return std::unexpected(CommandError::message(kValidationAreasMessage));
      }
      placed = cut_around_filtered(placed);
      if (placed.empty()) continue;
      model::Validation copy = v;
      copy.ranges = std::move(placed);
      const auto from = model::ranges_top_left(std::span(&v.ranges.front(), 1));
      const auto to = model::ranges_top_left(std::span(&copy.ranges.front(), 1));
      model::each_validation_formula(
          copy, [&](std::string& t) { t = model::shift_formula_text(t, *from, *to); });
      copies.push_back(std::move(copy));
    }
    std::vector<core::RangeRef> cuts;
    if (!plan_.skip_blanks) {
      cuts = cut_around_filtered({dest});
    } else {
      std::vector<Offset> filled;
      model::walk_cells_in(
          src_.cells, plan_.source_area,
          [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
            if (cell.formula || cell.py || !cell.value.is_empty())
              filled.push_back({r - plan_.source_area.start.row, c - plan_.source_area.start.col});
            return true;
          });
      std::vector<core::CellRef> cells;
      for (std::uint32_t i = 0; i < plan_.tile_rows; ++i)
        for (std::uint32_t j = 0; j < plan_.tile_cols; ++j)
          for (const Offset& o : filled)
            if (auto at = destination(i, j, o)) cells.push_back(*at);
      std::sort(cells.begin(), cells.end());
      // Runs of consecutive columns, joined to the run right above when they span the same columns.
      std::vector<core::RangeRef> runs;
      for (std::size_t k = 0; k < cells.size();) {
        std::size_t e = k;
        while (e + 1 < cells.size() && cells[e + 1].row == cells[k].row &&
               cells[e + 1].col == cells[e].col + 1)
          ++e;
        const core::RangeRef run{cells[k], cells[e]};
        bool joined = false;
        for (auto it = runs.rbegin(); it != runs.rend() && it->end.row + 1 >= run.start.row; ++it)
          if (it->end.row + 1 == run.start.row && it->start.col == run.start.col &&
              it->end.col == run.end.col) {
            it->end.row = run.end.row;
            joined = true;
            break;
          }
        if (!joined) runs.push_back(run);
        if (runs.size() > kMaxValidationAreas)
          return std::unexpected(CommandError::message(kValidationAreasMessage));
        k = e + 1;
      }
      cuts = std::move(runs);
    }
    model::Sheet& target = model::sheet_make_mut(ctx_.workbook, plan_.target_sheet);
    model::update_validation_ranges(target.validations, cuts);
    for (auto& v : copies) target.validations.push_back(std::move(v));
    return {};
  }

  // Conditional formats travel with the formats of copied cells: each rule is carried to the
  // destination and its relative references offset like those of a copied formula.
  void paste_cond_formats() {
    auto carried = carry_cond_formats(src_.cond_formats, plan_.source_area, plan_.anchor);
    if (carried.empty()) return;
    const core::RangeRef dest = pasted_area();
    std::uint64_t running = 0;
    for (auto& cf : carried) {
      model::each_rule_formula(cf.rule, [&](std::string& t) {
        t = model::shift_formula_text(t, plan_.source_area.start, plan_.anchor);
      });
      if (plan_.tile_rows * std::uint64_t(plan_.tile_cols) == 1) continue;
      // The carried ranges are already at the first tile; map them back and place them in all.
      std::vector<core::RangeRef> pieces;
      for (const auto& r : cf.ranges) {
        const std::uint32_t dr = plan_.anchor.row - plan_.source_area.start.row;
        const std::uint32_t dc = plan_.anchor.col - plan_.source_area.start.col;
        pieces.push_back({{r.start.row - dr, r.start.col - dc}, {r.end.row - dr, r.end.col - dc}});
      }
      std::vector<core::RangeRef> placed;
      if (place_in_tiles(pieces, running, plan_.tile_rows, plan_.tile_cols, placed))
        cf.ranges = std::move(placed);
    }
    model::Sheet& target = model::sheet_make_mut(ctx_.workbook, plan_.target_sheet);
    model::update_cond_format_ranges(target.cond_formats, cut_around_filtered({dest}));
    for (auto& cf : carried) {
      cf.ranges = cut_around_filtered(cf.ranges);
      if (!cf.ranges.empty()) target.cond_formats.push_back(std::move(cf));
    }
  }

  void paste_column_records() {
    const core::RangeRef dest = pasted_area();
    const std::uint32_t width = span_count(dest.start.col, dest.end.col);
    std::optional<model::LineInfo> rightmost;
    if (plan_.transpose)
      for (std::uint32_t c = plan_.source_area.end.col;; --c) {
        if (const auto* info = src_.cols.find(c)) {
          rightmost = *info;
          break;
        }
        if (c == plan_.source_area.start.col) break;
      }
    model::Sheet& target = model::sheet_make_mut(ctx_.workbook, plan_.target_sheet);
    for (std::uint32_t k = 0; k < width; ++k) {
      const std::uint32_t col = dest.start.col + k;
      if (plan_.transpose) {
        if (rightmost) target.cols.set(col, *rightmost);
        continue;
      }
      const std::uint32_t source_col = plan_.source_area.start.col + k % plan_.block_width;
      if (const auto* info = src_.cols.find(source_col)) target.cols.set(col, *info);
    }
  }

  void paste_merges() {
    std::vector<core::RangeRef> moved;
    const std::int64_t dr = std::int64_t(plan_.anchor.row) - plan_.source_area.start.row;
    const std::int64_t dc = std::int64_t(plan_.anchor.col) - plan_.source_area.start.col;
    for (const auto& m : src_.merges) {
      if (!model::range_contains(plan_.source_area, m.start.row, m.start.col) ||
          !model::range_contains(plan_.source_area, m.end.row, m.end.col))
        continue;
      const std::int64_t r1 = m.end.row + dr, c1 = m.end.col + dc;
      if (m.start.row + dr < 0 || m.start.col + dc < 0 || r1 > core::kLastRow ||
          c1 > core::kLastCol)
        continue;
      moved.push_back({{static_cast<std::uint32_t>(m.start.row + dr),
                        static_cast<std::uint32_t>(m.start.col + dc)},
                       {static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1)}});
    }
    if (moved.empty()) return;
    model::Sheet& target = model::sheet_make_mut(ctx_.workbook, plan_.target_sheet);
    for (const auto& m : moved) {
      std::erase_if(target.merges, [&](const core::RangeRef& x) { return overlaps(x, m); });
      target.merges.push_back(m);
    }
  }

  std::expected<void, CommandError> complete_move() {
    if (auto ok = move_cut_area_rules(ctx_.workbook, *source_before_, plan_.source_sheet,
                                      plan_.target_sheet, plan_.source_area, plan_.anchor);
        !ok)
      return ok;
    const core::RangeRef& a = plan_.source_area;
    formula::RefEdit edit;
    if (plan_.target_sheet == plan_.source_sheet)
      edit = formula::MoveBlock{a.start.row, a.start.col,      a.end.row,
                                a.end.col,   plan_.anchor.row, plan_.anchor.col};
    else
      edit = formula::MoveBlockToSheet{ctx_.workbook.sheets[plan_.target_sheet]->name,
                                       a.start.row,
                                       a.start.col,
                                       a.end.row,
                                       a.end.col,
                                       plan_.anchor.row,
                                       plan_.anchor.col};
    if (auto ok = model::rewrite_workbook_refs(ctx_.workbook, plan_.source_sheet_name,
                                               std::span(&edit, 1));
        !ok)
      return std::unexpected(CommandError::message(ok.error().message));
    // Every formula pointing into the block may have been rewritten: recalculate in full, and
    // leave out the locked-cell comparison (the moved positions were checked before the move).
    ctx_.structural = true;
    ctx_.full_recalc = true;
    ctx_.skip_protection = true;
    return {};
  }

  const PastePlan& plan_;
  EditContext& ctx_;
  const model::Sheet& src_;
  StyleMapper styles_;
  base::Arc<model::Sheet> source_before_;
  model::Sheet* target_ = nullptr;
  std::vector<model::TakenCell> moved_cells_;
  model::CellMap moved_pictures_;
};

}  // namespace

std::optional<PasteWhat> paste_what_from_text(std::string_view text) {
  static constexpr std::pair<std::string_view, PasteWhat> kTexts[] = {
      {"all", PasteWhat::All},
      {"formulas", PasteWhat::Formulas},
      {"values", PasteWhat::Values},
      {"formats", PasteWhat::Formats},
      {"comments", PasteWhat::Comments},
      {"notes", PasteWhat::Comments},
      {"validation", PasteWhat::Validation},
      {"allExceptBorders", PasteWhat::AllExceptBorders},
      {"columnWidths", PasteWhat::ColumnWidths},
      {"formulasAndNumberFormats", PasteWhat::FormulasAndNumberFormats},
      {"valuesAndNumberFormats", PasteWhat::ValuesAndNumberFormats},
  };
  for (const auto& [t, w] : kTexts)
    if (t == text) return w;
  return std::nullopt;
}

CommandResult paste_special_edit(const PastePlan& plan, EditContext& ctx) {
  return PasteBody(plan, ctx).run();
}

CommandResult handle_paste_special(EngineState& engine, const base::json::Value& params) {
  if (!engine.clipboard) return std::unexpected(CommandError::message("Nothing to paste."));
  const ClipboardState clip = *engine.clipboard;
  PastePlan plan;
  if (auto what = param_str(params, "what")) {
    auto parsed = paste_what_from_text(*what);
    if (!parsed)
      return std::unexpected(CommandError::invalid_params("edit.pasteSpecial",
                                                          "unknown `what`: " + std::string(*what)));
    plan.what = *parsed;
  }
  plan.operation = operation_from_text(param_str(params, "operation").value_or("none"));
  plan.skip_blanks = param_bool(params, "skipBlanks").value_or(false);
  plan.transpose = param_bool(params, "transpose").value_or(false);
  plan.link = param_bool(params, "link").value_or(false);
  if (plan.link && !clip.parts.empty()) return std::unexpected(multi_selection_error());
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::RangeRef selection = d->selection.ranges.empty()
                                       ? core::RangeRef{d->selection.active, d->selection.active}
                                       : d->selection.ranges.back();
  auto at = param_cell(engine, params, "at", *sheet);
  if (!at) return std::unexpected(at.error());
  plan.target_sheet = *sheet;
  plan.anchor = at->value_or(selection.start);
  plan.copied_range = clip.range;
  plan.source_area = clip.range;
  if (clip.parts.empty() && is_whole_lines(clip.selected) &&
      model::range_contains(clip.selected, clip.range.start.row, clip.range.start.col) &&
      model::range_contains(clip.selected, clip.range.end.row, clip.range.end.col))
    plan.source_area = clip.selected;
  const std::uint32_t h = span_count(plan.source_area.start.row, plan.source_area.end.row);
  const std::uint32_t w = span_count(plan.source_area.start.col, plan.source_area.end.col);
  plan.block_height = plan.transpose ? w : h;
  plan.block_width = plan.transpose ? h : w;

  const std::uint32_t sh = span_count(selection.start.row, selection.end.row);
  const std::uint32_t sw = span_count(selection.start.col, selection.end.col);
  const std::uint64_t bh = plan.block_height, bw = plan.block_width;
  if (cells_of(selection) > 1 && !at->has_value() && !is_whole_lines(selection)) {
    std::optional<std::uint64_t> area;
    if (sh < bh && sw > bw && sw % bw == 0)
      area = bh * sw;
    else if (sh > bh && sh % bh == 0 && sw < bw)
      area = std::uint64_t(sh) * bw;
    else if (sh % bh == 0 && sw % bw == 0)
      area = std::uint64_t(sh) * sw;
    if (area && *area <= kMaxTiledCells) {
      plan.tile_rows = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(sh / bh));
      plan.tile_cols = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(sw / bw));
    }
  }
  if (plan.block_height == 1 && (plan.tile_rows > 1 || plan.tile_cols > 1) &&
      *sheet < d->workbook->sheets.size())
    plan.filtered_rows = filtered_rows_in_range(*d->workbook->sheets[*sheet], selection);
  if (plan.anchor.row + bh * plan.tile_rows - 1 > core::kLastRow ||
      plan.anchor.col + bw * plan.tile_cols - 1 > core::kLastCol)
    return std::unexpected(CommandError::message(
        "The copied cells don't fit here: paste them where the whole copied area fits on the "
        "sheet."));
  if (plan.link) {
    const std::uint64_t tiles = std::uint64_t(plan.tile_rows) * plan.tile_cols;
    const std::uint64_t cells = cells_of(clip.range);
    if (cells > kMaxLinkCells / tiles || cells * tiles > kMaxLinkCells)
      return std::unexpected(CommandError::message("Too many cells to paste as links at once."));
  }
  plan.same_document = clip.document_id == d->id;
  plan.move = clip.cut && plan.same_document && plan.what == PasteWhat::All;
  if (clip.sheet >= clip.snapshot->sheets.size())
    return std::unexpected(CommandError::message("The copied sheet no longer exists."));
  plan.source_sheet = static_cast<std::size_t>(clip.sheet);
  plan.source_sheet_name = clip.snapshot->sheets[plan.source_sheet]->name;
  if (clip.cut && plan.same_document && plan.source_sheet < d->workbook->sheets.size())
    plan.source_sheet_name = d->workbook->sheets[plan.source_sheet]->name;
  if (plan.move && (plan.transpose || plan.skip_blanks || plan.tile_rows > 1 || plan.tile_cols > 1))
    return std::unexpected(CommandError::message(
        "The cut area can only be pasted as it is: paste it without Transpose or Skip Blanks, "
        "into one cell."));
  plan.snapshot = clip.snapshot;
  plan.unlocked_edit_ranges = d->unlocked_edit_ranges;

  auto done = commit_edit(engine, [&](EditContext& ctx) { return paste_special_edit(plan, ctx); });
  if (!done) return done;
  d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const bool brings_formulas =
      plan.link || (plan.what != PasteWhat::Values && plan.what != PasteWhat::Formats &&
                    plan.what != PasteWhat::ValuesAndNumberFormats);
  if (plan.what != PasteWhat::Comments && plan.what != PasteWhat::ColumnWidths && brings_formulas &&
      !plan.same_document && clip.from_file)
    d->from_file = true;
  if (plan.move) engine.clipboard.reset();
  base::json::Object answer;
  answer.set("pasted", join_ranges_a1(d->selection.ranges));
  return base::json::Value(std::move(answer));
}

}  // namespace tabulorix::engine
