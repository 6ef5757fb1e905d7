#include "tabulorix/model/rule_ranges.h"

#include <algorithm>
#include <utility>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"

namespace tabulorix::model {
namespace {

using core::CellRef;
using core::RangeRef;
using formula::FormulaExpr;

RangeRef ordered(const RangeRef& r) {
  return {{std::min(r.start.row, r.end.row), std::min(r.start.col, r.end.col)},
          {std::max(r.start.row, r.end.row), std::max(r.start.col, r.end.col)}};
}

// Parses the text without its leading "=" characters, applies `change` and reprints; the text is
// kept exactly when it does not parse or prints as before.
template <class Change>
std::string rewrite_text(std::string_view text, Change&& change) {
  std::string_view body = text;
  while (!body.empty() && body.front() == '=') body.remove_prefix(1);
  auto parsed = formula::parse_formula_plain(body);
  if (!parsed) return std::string(text);
  std::string before;
  formula::print_formula(before, *parsed);
  std::string after;
  formula::print_formula(after, change(std::move(*parsed)));
  if (after == before) return std::string(text);
  return body.size() != text.size() ? "=" + after : after;
}

template <class Record, class Each>
void update_ranges(std::vector<Record>& records, std::span<const RangeRef> cuts, Each&& each) {
  for (Record& record : records) {
    const auto old_corner = ranges_top_left(record.ranges);
    bool touched = false;
    for (const RangeRef& r : record.ranges)
      for (const RangeRef& c : cuts) {
        const RangeRef a = ordered(r), b = ordered(c);
        if (a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
            b.start.col <= a.end.col)
          touched = true;
      }
    if (!touched) continue;
    std::vector<RangeRef> pieces;
    for (const RangeRef& r : record.ranges) {
      auto left = subtract_ranges(r, cuts);
      pieces.insert(pieces.end(), left.begin(), left.end());
    }
    record.ranges = std::move(pieces);
    const auto new_corner = ranges_top_left(record.ranges);
    if (old_corner && new_corner && *old_corner != *new_corner)
      each(record,
           [&](std::string& text) { text = shift_formula_text(text, *old_corner, *new_corner); });
  }
  std::erase_if(records, [](const Record& r) { return r.ranges.empty(); });
}

}  // namespace

std::vector<RangeRef> subtract_ranges(const RangeRef& range, std::span<const RangeRef> cuts) {
  std::vector<RangeRef> pieces{ordered(range)};
  for (const RangeRef& raw_cut : cuts) {
    const RangeRef cut = ordered(raw_cut);
    std::vector<RangeRef> next;
    for (const RangeRef& p : pieces) {
      if (cut.end.row < p.start.row || p.end.row < cut.start.row || cut.end.col < p.start.col ||
          p.end.col < cut.start.col) {
        next.push_back(p);
        continue;
      }
      const std::uint32_t top = std::max(p.start.row, cut.start.row);
      const std::uint32_t bottom = std::min(p.end.row, cut.end.row);
      if (p.start.row < cut.start.row) next.push_back({p.start, {cut.start.row - 1, p.end.col}});
      if (p.start.col < cut.start.col)
        next.push_back({{top, p.start.col}, {bottom, cut.start.col - 1}});
      if (cut.end.col < p.end.col) next.push_back({{top, cut.end.col + 1}, {bottom, p.end.col}});
      if (cut.end.row < p.end.row) next.push_back({{cut.end.row + 1, p.start.col}, p.end});
    }
    pieces = std::move(next);
  }
  return pieces;
}

std::string shift_formula_text(std::string_view text, CellRef from, CellRef to) {
  const auto dr = static_cast<std::int64_t>(to.row) - static_cast<std::int64_t>(from.row);
  const auto dc = static_cast<std::int64_t>(to.col) - static_cast<std::int64_t>(from.col);
  if (dr == 0 && dc == 0) return std::string(text);
  return rewrite_text(text, [&](FormulaExpr tree) {
    return formula::shift_formula_references(std::move(tree), dr, dc);
  });
}

std::string qualify_formula_sheet(std::string_view text, std::string_view sheet) {
  return rewrite_text(text, [&](FormulaExpr tree) {
    return formula::rewrite_formula_tree(std::move(tree), [&](FormulaExpr node) {
      if (auto* r = node.get_if<formula::RefNode>();
          r && r->sheet.kind() == formula::RefSheet::Kind::None)
        r->sheet = formula::RefSheet::one(std::string(sheet));
      return node;
    });
  });
}

std::optional<CellRef> ranges_top_left(std::span<const RangeRef> ranges) {
  if (ranges.empty()) return std::nullopt;
  CellRef corner{0xFFFF'FFFFu, 0xFFFF'FFFFu};
  for (const RangeRef& r : ranges) {
    corner.row = std::min({corner.row, r.start.row, r.end.row});
    corner.col = std::min({corner.col, r.start.col, r.end.col});
  }
  return corner;
}

void update_validation_ranges(std::vector<Validation>& validations,
                              std::span<const RangeRef> cuts) {
  update_ranges(validations, cuts,
                [](Validation& v, auto&& fn) { each_validation_formula(v, fn); });
}

void update_cond_format_ranges(std::vector<CondFormat>& cond_formats,
                               std::span<const RangeRef> cuts) {
  update_ranges(cond_formats, cuts,
                [](CondFormat& cf, auto&& fn) { each_rule_formula(cf.rule, fn); });
}

void qualify_validation_formulas(std::vector<Validation>& validations,
                                 std::string_view source_sheet) {
  for (Validation& v : validations)
    each_validation_formula(v, [&](std::string& t) { t = qualify_formula_sheet(t, source_sheet); });
}

void qualify_cond_format_formulas(std::vector<CondFormat>& cond_formats,
                                  std::string_view source_sheet) {
  for (CondFormat& cf : cond_formats)
    each_rule_formula(cf.rule, [&](std::string& t) { t = qualify_formula_sheet(t, source_sheet); });
}

std::vector<ArrayFormulaCell> legacy_array_formula_cells(const CellStore& cells) {
  std::vector<ArrayFormulaCell> out;
  cell_store_for_each(cells, [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
    if (cell.formula && cell.formula->array) out.push_back({r, c, cell.formula});
  });
  return out;
}

}  // namespace tabulorix::model
