#include "tabulorix/engine/commands/fill/fill_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tabulorix/core/date.h"
#include "tabulorix/engine/commands/fill/fill_pattern.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/numfmt/format_value.h"
#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::engine {
namespace {

bool is_date_unit(FillMode m) {
  return m == FillMode::Days || m == FillMode::Weekdays || m == FillMode::Months ||
         m == FillMode::Years;
}

std::string_view format_of(const model::Workbook& wb, const std::optional<model::Cell>& cell) {
  return model::style_at(wb.styles, cell ? cell->style : 0).num_fmt.view();
}

bool plain_number(const std::optional<model::Cell>& c) {
  return c && !c->formula && !c->py && c->value.is_number();
}

std::optional<FillPattern> date_unit_pattern(const model::Workbook& wb, FillMode mode,
                                             const std::vector<std::optional<model::Cell>>& cells) {
  const bool d1904 = wb.date_system == model::DateSystem::D1904;
  for (const auto& c : cells)
    if (!plain_number(c)) return std::nullopt;
  const auto format = numfmt::parse_number_format(format_of(wb, cells.front()));
  if (numfmt::number_format_category(*format) != 4) return std::nullopt;
  const double x0 = cells.front()->value.as_number();
  const double xl = cells.back()->value.as_number();
  const bool one = cells.size() == 1;
  const double x1 = one ? x0 : cells[1]->value.as_number();
  auto d0 = core::serial_to_date_parts(d1904, x0);
  auto d1 = core::serial_to_date_parts(d1904, x1);
  if (!d0 || !d1) return std::nullopt;
  switch (mode) {
    case FillMode::Days: {
      double step = one ? 1 : std::floor(x1) - std::floor(x0);
      if (step == 0) step = 1;
      return FillLinear{xl, x0, step};
    }
    case FillMode::Weekdays: {
      std::int64_t step = 1;
      if (!one) {
        const std::int64_t lo = std::int64_t(std::floor(std::min(x0, x1)));
        const std::int64_t hi = std::int64_t(std::floor(std::max(x0, x1)));
        std::int64_t w = 0;
        for (std::int64_t d = lo + 1; d <= hi; ++d) {
          auto p = core::serial_to_date_parts(d1904, double(d));
          if (p && p->weekday != 0 && p->weekday != 6) ++w;
        }
        step = x0 <= x1 ? w : -w;
        if (step == 0) step = 1;
      }
      return FillWeekdays{xl, x0, step, d1904};
    }
    case FillMode::Months: {
      std::int64_t step = one ? 1
                              : (std::int64_t(d1->year) - d0->year) * 12 +
                                    (std::int64_t(d1->month) - std::int64_t(d0->month));
      if (step == 0) step = 1;
      return FillMonths{xl, x0, step, d1904};
    }
    case FillMode::Years: {
      std::int64_t step = one ? 12 : (std::int64_t(d1->year) - d0->year) * 12;
      if (step == 0) step = 12;
      return FillMonths{xl, x0, step, d1904};
    }
    default:
      return std::nullopt;
  }
}

struct Record {
  core::CellRef at;
  std::optional<model::Cell> cell;  // none: remove
  base::Arc<model::CellPicture> picture;
};

}  // namespace

FillMode fill_mode_from_name(std::optional<std::string_view> name) {
  static constexpr std::pair<std::string_view, FillMode> kNames[] = {
      {"days", FillMode::Days},     {"weekdays", FillMode::Weekdays},
      {"months", FillMode::Months}, {"years", FillMode::Years},
      {"series", FillMode::Series}, {"alternate", FillMode::Alternate},
      {"copy", FillMode::Copy},     {"formats", FillMode::Formats},
      {"values", FillMode::Values}, {"extend", FillMode::Extend}};
  if (name)
    for (auto [n, m] : kNames)
      if (n == *name) return m;
  return FillMode::Series;
}

std::expected<void, CommandError> fill_series(EditContext& ctx, std::size_t sheet,
                                              const core::RangeRef& source,
                                              const core::RangeRef& target, FillMode mode,
                                              const std::vector<std::uint32_t>& skip_rows) {
  if (sheet >= ctx.workbook.sheets.size()) return {};
  const model::Workbook& wb = ctx.workbook;
  const model::Sheet& s = *wb.sheets[sheet];
  const std::uint64_t src_rows = std::uint64_t(source.end.row) - source.start.row + 1;
  const std::uint64_t tgt_rows = std::uint64_t(target.end.row) - target.start.row + 1;
  const bool horizontal = src_rows == tgt_rows;
  bool forward;
  std::int64_t extension;
  std::uint64_t lanes;
  if (horizontal) {
    forward = target.start.col == source.start.col || target.end.col > source.end.col;
    extension = forward ? std::int64_t(target.end.col) - source.end.col
                        : std::int64_t(source.start.col) - target.start.col;
    lanes = tgt_rows;
  } else {
    forward = target.start.row == source.start.row || target.end.row > source.end.row;
    extension = forward ? std::int64_t(target.end.row) - source.end.row
                        : std::int64_t(source.start.row) - target.start.row;
    lanes = std::uint64_t(source.end.col) - source.start.col + 1;
  }
  extension = std::max<std::int64_t>(extension, 0);
  if (std::uint64_t(extension) * lanes > kMaxFillCells)
    return std::unexpected(CommandError::message("The fill is too large."));
  auto skipped = [&](std::uint32_t row) {
    return std::binary_search(skip_rows.begin(), skip_rows.end(), row);
  };
  const bool d1904 = wb.date_system == model::DateSystem::D1904;
  std::vector<Record> records;
  std::uint64_t new_text_bytes = 0;
  for (std::uint64_t lane = 0; lane < lanes; ++lane) {
    // Positions of the lane's source cells and its targets.
    std::vector<core::CellRef> src;
    std::vector<core::CellRef> tgt;
    if (horizontal) {
      const std::uint32_t row = std::uint32_t(target.start.row + lane);
      for (std::uint32_t c = source.start.col;; ++c) {
        src.push_back({row, c});
        if (c == source.end.col) break;
      }
      if (!skipped(row))
        for (std::int64_t i = 1; i <= extension; ++i)
          tgt.push_back({row, std::uint32_t(forward ? source.end.col + i : source.start.col - i)});
    } else {
      const std::uint32_t col = std::uint32_t(source.start.col + lane);
      for (std::uint32_t r = source.start.row;; ++r) {
        src.push_back({r, col});
        if (r == source.end.row) break;
      }
      for (std::int64_t i = 1; i <= extension; ++i) {
        const std::uint32_t r = std::uint32_t(forward ? source.end.row + i : source.start.row - i);
        if (!skipped(r)) tgt.push_back({r, col});
      }
    }
    if (tgt.empty()) continue;
    std::vector<std::optional<model::Cell>> cells;
    for (core::CellRef p : src) {
      const model::Cell* c = model::cell_store_get(s.cells, p.row, p.col);
      cells.push_back(c ? std::optional<model::Cell>(*c) : std::nullopt);
    }
    const std::size_t n = cells.size();
    FillPattern lane_pattern = FillCopy{};
    if (mode != FillMode::Copy && mode != FillMode::Formats) {
      std::optional<FillPattern> unit;
      if (is_date_unit(mode)) unit = date_unit_pattern(wb, mode, cells);
      lane_pattern =
          unit ? *unit
               : detect_fill_pattern(cells, wb.custom_lists, d1904, format_of(wb, cells.front()));
      const bool lone_number =
          n == 1 && std::holds_alternative<FillCopy>(lane_pattern) && plain_number(cells.front());
      if (mode == FillMode::Alternate) {
        lane_pattern = FillCopy{};
        if (lone_number) {
          const double x = cells.front()->value.as_number();
          lane_pattern = FillLinear{x, x, 1};
        }
      } else if (mode == FillMode::Extend && lone_number) {
        const double x = cells.front()->value.as_number();
        lane_pattern = FillLinear{x, x, 1};
      }
    }
    std::vector<FillPattern> cell_patterns;
    if (std::holds_alternative<FillCopy>(lane_pattern) && n >= 2 &&
        (mode == FillMode::Series || mode == FillMode::Values || mode == FillMode::Extend ||
         is_date_unit(mode))) {
      for (const auto& c : cells)
        cell_patterns.push_back(
            detect_fill_pattern(std::span(&c, 1), wb.custom_lists, d1904, format_of(wb, c)));
    }
    for (std::size_t g = 0; g < tgt.size(); ++g) {
      const core::CellRef t = tgt[g];
      const std::size_t j = forward ? g % n : n - 1 - (g % n);
      const std::optional<model::Cell>& tmpl = cells[j];
      const model::Cell* current = model::cell_store_get(s.cells, t.row, t.col);
      Record rec{t, std::nullopt, {}};
      if (mode == FillMode::Formats) {
        model::Cell c = current ? *current : model::Cell{};
        c.style = tmpl ? tmpl->style : 0;
        rec.cell = std::move(c);
        records.push_back(std::move(rec));
        continue;
      }
      model::Cell c;
      c.style =
          mode == FillMode::Values ? (current ? current->style : 0) : (tmpl ? tmpl->style : 0);
      if (tmpl && tmpl->formula) {
        c.value = tmpl->value;
        model::CellFormula f = *tmpl->formula;
        if (base::Arc<formula::FormulaExpr> tree = model::formula_tree(f)) {
          formula::FormulaExpr moved = formula::offset_formula_references(
              formula::clone_formula_tree(*tree), std::int64_t(t.row) - src[j].row,
              std::int64_t(t.col) - src[j].col);
          model::CellFormula nf = model::formula_from_tree(std::move(moved));
          f.text = std::move(nf.text);
          f.tree = std::move(nf.tree);
        }
        c.formula = model::share_formula(std::move(f));
      } else if (tmpl && tmpl->py) {
        c.value = tmpl->value;
        c.py = tmpl->py;
      } else {
        std::optional<core::Value> v;
        if (!cell_patterns.empty())
          v = fill_pattern_value(cell_patterns[j], std::int64_t(g / n) + 1, forward);
        else
          v = fill_pattern_value(lane_pattern, std::int64_t(g) + 1, forward);
        // Series of padded texts make new text for every cell; copies share the source's.
        if (v && v->is_text() && (new_text_bytes += v->as_text().size()) > kMaxFillNewTextBytes)
          return std::unexpected(CommandError::message("The fill is too large."));
        c.value = v ? std::move(*v) : (tmpl ? tmpl->value : core::Value());
      }
      if (auto pic = s.cell_pictures.find(src[j]); pic != s.cell_pictures.end())
        rec.picture = pic->second;
      if (!model::cell_is_blank(c)) rec.cell = std::move(c);
      records.push_back(std::move(rec));
    }
  }
  if (records.empty()) return {};
  model::Sheet& w = model::sheet_make_mut(ctx.workbook, sheet);
  for (Record& r : records) {
    if (!r.cell)
      model::remove_cell(w, r.at.row, r.at.col);
    else if (mode == FillMode::Formats)
      model::cell_store_set(w.cells, r.at.row, r.at.col, std::move(*r.cell));
    else
      model::set_cell(w, r.at.row, r.at.col, std::move(*r.cell));
    ctx.changed_cells.push_back(ChangedCell{sheet, r.at.row, r.at.col});
  }
  for (Record& r : records)
    if (r.picture) w.cell_pictures[r.at] = r.picture;
  return {};
}

}  // namespace tabulorix::engine

namespace tabulorix::engine {

std::expected<void, CommandError> fill_series_values(EditContext& ctx, std::size_t sheet,
                                                     const SeriesRequest& request) {
  if (sheet >= ctx.workbook.sheets.size()) return {};
  const model::Sheet& s = *ctx.workbook.sheets[sheet];
  const bool d1904 = ctx.workbook.date_system == model::DateSystem::D1904;
  const core::RangeRef& r = request.range;
  const std::uint32_t lanes =
      request.by_rows ? r.end.row - r.start.row + 1 : r.end.col - r.start.col + 1;
  const std::uint64_t length = request.by_rows ? std::uint64_t(r.end.col) - r.start.col + 1
                                               : std::uint64_t(r.end.row) - r.start.row + 1;
  const double istep = std::trunc(request.step);
  std::vector<std::pair<core::CellRef, model::Cell>> writes;
  for (std::uint32_t lane = 0; lane < lanes; ++lane) {
    const core::CellRef first = request.by_rows ? core::CellRef{r.start.row + lane, r.start.col}
                                                : core::CellRef{r.start.row, r.start.col + lane};
    const core::Value start = model::cell_value(s, first.row, first.col);
    if (!start.is_number()) continue;
    const std::uint32_t style = model::cell_style_index(s, first.row, first.col);
    const double sv = start.as_number();
    double t = sv;
    for (std::uint64_t i = 1; i < length; ++i) {
      double u = t + request.step;
      if (request.type == "growth") {
        u = t * request.step;
      } else if (request.type == "date" && core::serial_to_date_parts(d1904, t)) {
        if (request.date_unit == "year" || request.date_unit == "month") {
          const double months = double(i) * (request.date_unit == "year" ? 12 * istep : istep);
          u = t;
          if (std::fabs(months) < 1e15) {
            FillMonths m{sv, sv, std::int64_t(months), d1904};
            if (auto v = fill_pattern_value(m, 1, true); v && v->is_number()) u = v->as_number();
          }
        } else if (request.date_unit == "weekday") {
          auto v =
              std::fabs(istep) < 1e15 ? add_weekdays(d1904, t, std::int64_t(istep)) : std::nullopt;
          if (!v)
            return std::unexpected(
                CommandError::message("The weekday series runs past the supported date range."));
          u = *v;
        }
      }
      const double rounded = round_fill_value(u);
      if (request.stop) {
        if (u >= t && rounded > *request.stop) break;
        if (u < t && rounded < *request.stop) break;
      }
      const core::CellRef at = request.by_rows
                                   ? core::CellRef{first.row, std::uint32_t(first.col + i)}
                                   : core::CellRef{std::uint32_t(first.row + i), first.col};
      model::Cell c;
      c.value = std::isfinite(u) ? core::Value::number(rounded == 0 ? 0 : rounded)
                                 : core::Value::error(core::ErrorKind::Num);
      c.style = style;
      writes.emplace_back(at, std::move(c));
      t = u;
    }
  }
  if (writes.empty()) return {};
  model::Sheet& w = model::sheet_make_mut(ctx.workbook, sheet);
  for (auto& [at, cell] : writes) {
    model::set_cell(w, at.row, at.col, std::move(cell));
    ctx.changed_cells.push_back(ChangedCell{sheet, at.row, at.col});
  }
  return {};
}

}  // namespace tabulorix::engine
