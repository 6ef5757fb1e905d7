#include "tabulorix/engine/commands/format/merge.h"

#include <algorithm>
#include <string>

#include "base/hash.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

enum class MergeMode { Cells, Across, Center, Unmerge };

bool meet(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

bool same_range(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start == b.start && a.end == b.end;
}

constexpr std::uint32_t kBandRows = 64;

// Empties every stored cell of `r` but its top-left one: values, formulas, Python code and in-cell
// pictures go, styles stay. Walked band by band, so a merge of any size leaves nothing hidden
// under it while memory follows one band's cells.
void clear_covered(EditContext& ctx, std::size_t sheet_index, model::Sheet& sheet,
                   const core::RangeRef& r) {
  std::vector<core::CellRef> hit;
  for (std::uint64_t top = r.start.row; top <= r.end.row; top += kBandRows) {
    const std::uint32_t bottom =
        std::uint32_t(std::min<std::uint64_t>(r.end.row, top + kBandRows - 1));
    const core::RangeRef slice{{std::uint32_t(top), r.start.col}, {bottom, r.end.col}};
    hit.clear();
    model::walk_cells_in(
        sheet.cells, slice, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if ((row != r.start.row || col != r.start.col) && model::cell_has_content(cell))
            hit.push_back({row, col});
          return true;
        });
    for (const core::CellRef& at : hit) {
      model::Cell* cell = model::cell_store_get_mut(sheet.cells, at.row, at.col);
      if (!cell) continue;
      model::cell_clear_content(*cell);
      sheet.cell_pictures.erase(at);
      if (model::cell_is_blank(*cell)) model::cell_store_remove(sheet.cells, at.row, at.col);
      ctx.changed_cells.push_back(ChangedCell{sheet_index, at.row, at.col});
    }
  }
}

// Dynamic arrays whose spill meets a new or dissolved merge, and formulas showing #SPILL! above or
// to the left of it, are evaluated again.
void requeue_spills(EditContext& ctx, std::size_t sheet_index, const model::Sheet& sheet,
                    const std::vector<core::RangeRef>& ranges) {
  for (const core::RangeRef& r : ranges) {
    for (const auto& [anchor, area] : sheet.spill_areas)
      if (meet(area, r))
        ctx.changed_cells.push_back(ChangedCell{sheet_index, anchor.row, anchor.col});
    model::walk_cells_in(sheet.cells, core::RangeRef{{0, 0}, r.end},
                         [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
                           if ((cell.formula || cell.py) && cell.value.is_error() &&
                               cell.value.as_error() == core::ErrorKind::Spill)
                             ctx.changed_cells.push_back(ChangedCell{sheet_index, row, col});
                           return true;
                         });
  }
}

CommandResult commit_merge(EditContext& ctx, std::size_t sheet_index,
                           const std::vector<core::RangeRef>& ranges, MergeMode mode) {
  auto s = sheet_by_index(ctx.workbook, sheet_index);
  if (!s) return std::unexpected(s.error());
  model::Sheet& sheet = **s;
  std::vector<core::RangeRef> touched = ranges;
  for (const core::RangeRef& r : ranges) {
    std::vector<core::RangeRef> kept;
    for (const core::RangeRef& m : sheet.merges) (meet(m, r) ? touched : kept).push_back(m);
    sheet.merges = std::move(kept);
    switch (mode) {
      case MergeMode::Across:
        if (r.end.col > r.start.col)
          for (std::uint32_t row = r.start.row;; ++row) {
            const core::RangeRef line{{row, r.start.col}, {row, r.end.col}};
            sheet.merges.push_back(line);
            clear_covered(ctx, sheet_index, sheet, line);
            if (row >= r.end.row) break;
          }
        break;
      case MergeMode::Cells:
      case MergeMode::Center:
        if (r.end.row > r.start.row || r.end.col > r.start.col) {
          sheet.merges.push_back(r);
          clear_covered(ctx, sheet_index, sheet, r);
        }
        break;
      case MergeMode::Unmerge:
        break;
    }
  }
  requeue_spills(ctx, sheet_index, sheet, touched);
  return json::Value();
}

CommandResult merge_command(EngineState& engine, const json::Value& params, MergeMode mode) {
  auto target = resolve_format_target(engine, params);
  if (!target) return std::unexpected(target.error());
  if (mode == MergeMode::Center) {
    const Document* d = active_document_or_null(engine);
    if (target->sheet < d->workbook->sheets.size()) {
      const auto& merges = d->workbook->sheets[target->sheet]->merges;
      const bool all_exact =
          !merges.empty() &&
          std::all_of(target->ranges.begin(), target->ranges.end(), [&](const core::RangeRef& r) {
            return std::any_of(merges.begin(), merges.end(),
                               [&](const core::RangeRef& m) { return same_range(m, r); });
          });
      if (target->ranges.empty() || all_exact) mode = MergeMode::Unmerge;
    }
  }
  const FormatTarget& t = *target;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto merged = commit_merge(ctx, t.sheet, t.ranges, mode);
    if (!merged || mode != MergeMode::Center) return merged;
    return restyle_in_edit(ctx, t, [](model::Style& s) { s.align.h = model::HAlign::Center; });
  });
}

// ---- Borders ----

constexpr std::uint64_t kMaxBorderCells = 2'000'000;

model::BorderStyle border_style_param(const json::Value& params) {
  using B = model::BorderStyle;
  const json::Object* o = params.as_object();
  const json::Value* v = o ? o->find("style") : nullptr;
  const std::string* t = v ? v->as_string() : nullptr;
  if (!t) return B::Thin;
  static constexpr std::pair<std::string_view, B> kStyles[] = {
      {"none", B::None},
      {"thin", B::Thin},
      {"medium", B::Medium},
      {"thick", B::Thick},
      {"dashed", B::Dashed},
      {"dotted", B::Dotted},
      {"double", B::Double},
      {"hair", B::Hair},
      {"mediumDashed", B::MediumDashed},
      {"dashDot", B::DashDot},
      {"mediumDashDot", B::MediumDashDot},
      {"dashDotDot", B::DashDotDot},
      {"slantDashDot", B::SlantDashDot},
  };
  for (const auto& [name, style] : kStyles)
    if (name == *t) return style;
  return B::Thin;
}

struct Position {
  bool first_row, last_row, first_col, last_col;
};

void apply_border_preset(model::Borders& b, std::string_view preset, model::Color c,
                         model::BorderStyle s, Position p) {
  using B = model::BorderStyle;
  const model::BorderLine line{s, c};
  const model::BorderLine thick{B::Thick, c};
  const model::BorderLine dbl{B::Double, c};
  auto outside = [&](const model::BorderLine& l) {
    if (p.first_row) b.top = l;
    if (p.last_row) b.bottom = l;
    if (p.first_col) b.left = l;
    if (p.last_col) b.right = l;
  };
  auto inside_h = [&] {
    if (!p.first_row) b.top = line;
    if (!p.last_row) b.bottom = line;
  };
  auto inside_v = [&] {
    if (!p.first_col) b.left = line;
    if (!p.last_col) b.right = line;
  };
  if (preset == "all") {
    b.left = b.right = b.top = b.bottom = line;
  } else if (preset == "outside") {
    outside(line);
  } else if (preset == "thickOutside") {
    outside(thick);
  } else if (preset == "top") {
    if (p.first_row) b.top = line;
  } else if (preset == "bottom") {
    if (p.last_row) b.bottom = line;
  } else if (preset == "left") {
    if (p.first_col) b.left = line;
  } else if (preset == "right") {
    if (p.last_col) b.right = line;
  } else if (preset == "thickBottom") {
    if (p.last_row) b.bottom = thick;
  } else if (preset == "doubleBottom") {
    if (p.last_row) b.bottom = dbl;
  } else if (preset == "topBottom" || preset == "topThickBottom" || preset == "topDoubleBottom") {
    if (p.first_row) b.top = line;
    if (p.last_row)
      b.bottom = preset == "topBottom" ? line : preset == "topThickBottom" ? thick : dbl;
  } else if (preset == "insideHorizontal") {
    inside_h();
  } else if (preset == "insideVertical") {
    inside_v();
  } else if (preset == "inside") {
    inside_h();
    inside_v();
  } else if (preset == "diagonalDown") {
    b.diag_down = line;
  } else if (preset == "diagonalUp") {
    b.diag_up = line;
  } else if (preset == "none") {
    b = model::Borders{};
  }
}

enum class Edge { Top, Bottom, Left, Right };

void clear_neighbour_edge(model::Workbook& wb, model::Sheet& sheet, std::uint32_t row,
                          std::uint32_t col, Edge edge) {
  const std::uint32_t old = model::cell_style_index(sheet, row, col);
  model::Style copy = model::style_at(wb.styles, old);
  model::BorderLine& l = edge == Edge::Top      ? copy.borders.top
                         : edge == Edge::Bottom ? copy.borders.bottom
                         : edge == Edge::Left   ? copy.borders.left
                                                : copy.borders.right;
  l = model::BorderLine{};
  const std::uint32_t fresh = model::intern_style(wb.styles, std::move(copy));
  if (fresh != old) model::set_cell_style(sheet, row, col, fresh);
}

}  // namespace

CommandResult merge_center_command(EngineState& e, const json::Value& p) {
  return merge_command(e, p, MergeMode::Center);
}
CommandResult merge_across_command(EngineState& e, const json::Value& p) {
  return merge_command(e, p, MergeMode::Across);
}
CommandResult merge_cells_command(EngineState& e, const json::Value& p) {
  return merge_command(e, p, MergeMode::Cells);
}
CommandResult unmerge_cells_command(EngineState& e, const json::Value& p) {
  return merge_command(e, p, MergeMode::Unmerge);
}

CommandResult borders_command(EngineState& engine, const json::Value& params) {
  const json::Object* o = params.as_object();
  const json::Value* preset_value = o ? o->find("preset") : nullptr;
  const std::string preset = preset_value && preset_value->as_string() ? *preset_value->as_string()
                                                                       : std::string("bottom");
  const model::Color color =
      param_color(o ? o->find("color") : nullptr).value_or(model::Color::automatic());
  const model::BorderStyle line = border_style_param(params);
  auto target = resolve_format_target(engine, params);
  if (!target) return std::unexpected(target.error());
  const FormatTarget& t = *target;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    base::FlatMap<std::uint64_t, std::uint32_t> memo;
    for (const core::RangeRef& r : t.ranges) {
      const std::uint64_t rows = r.end.row >= r.start.row ? r.end.row - r.start.row + 1ull : 1;
      const std::uint64_t cols = r.end.col >= r.start.col ? r.end.col - r.start.col + 1ull : 1;
      if (rows * cols > kMaxBorderCells)
        return std::unexpected(CommandError::invalid_params("home.borders", "selection too large"));
      auto s = sheet_by_index(ctx.workbook, t.sheet);
      if (!s) return std::unexpected(s.error());
      model::Sheet& sheet = **s;
      if (r.end.row < r.start.row || r.end.col < r.start.col) continue;
      for (std::uint32_t row = r.start.row;; ++row) {
        for (std::uint32_t col = r.start.col;; ++col) {
          const Position p{row == r.start.row, row == r.end.row, col == r.start.col,
                           col == r.end.col};
          const std::uint32_t old = model::cell_style_index(sheet, row, col);
          // A cell's new style depends only on its old style and where it lies in the range.
          const std::uint64_t key = std::uint64_t(old) << 4 | std::uint64_t(p.first_row) << 3 |
                                    std::uint64_t(p.last_row) << 2 |
                                    std::uint64_t(p.first_col) << 1 | std::uint64_t(p.last_col);
          auto known = memo.find(key);
          std::uint32_t fresh;
          if (known != memo.end()) {
            fresh = known->second;
          } else {
            model::Style copy = model::style_at(ctx.workbook.styles, old);
            apply_border_preset(copy.borders, preset, color, line, p);
            fresh = model::intern_style(ctx.workbook.styles, std::move(copy));
            memo.emplace(key, fresh);
          }
          model::set_cell_style(sheet, row, col, fresh);
          if (preset == "none") {
            if (p.first_row && row > 0)
              clear_neighbour_edge(ctx.workbook, sheet, row - 1, col, Edge::Bottom);
            if (p.last_row && row < core::kLastRow)
              clear_neighbour_edge(ctx.workbook, sheet, row + 1, col, Edge::Top);
            if (p.first_col && col > 0)
              clear_neighbour_edge(ctx.workbook, sheet, row, col - 1, Edge::Right);
            if (p.last_col && col < core::kLastCol)
              clear_neighbour_edge(ctx.workbook, sheet, row, col + 1, Edge::Left);
          }
          if (col == r.end.col) break;
        }
        if (row == r.end.row) break;
      }
    }
    return json::Value();
  });
}

CommandResult draw_border_command(EngineState& engine, const json::Value& params) {
  const json::Object* o = params.as_object();
  const json::Value* edge = o ? o->find("edge") : nullptr;
  const std::string* t = edge ? edge->as_string() : nullptr;
  std::string preset = "all";
  if (t && (*t == "top" || *t == "bottom" || *t == "left" || *t == "right")) preset = *t;
  if (t && *t == "outline") preset = "outside";
  json::Object copy = o ? *o : json::Object();
  copy.set("preset", preset);
  return execute_command(engine, "home.borders", json::Value(std::move(copy)));
}

}  // namespace tabulorix::engine
