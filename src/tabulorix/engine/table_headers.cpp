#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commit_lists.h"
#include "tabulorix/engine/commit_passes.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

struct TableNames {
  std::map<std::string, std::size_t> index;          // lowercased name -> column
  std::map<std::string, std::uint64_t> next_suffix;  // lowercased base -> next number to try
};

struct ColumnRename {
  std::string table;
  std::string old_name;
  std::string new_name;
  std::uint64_t sheet = 0;
  core::RangeRef range;
};

bool only_white_space(std::string_view text) { return base::trim_white_space(text).empty(); }

std::optional<std::size_t> header_table(const model::Sheet& sheet, std::uint32_t row,
                                        std::uint32_t col) {
  for (std::size_t i = 0; i < sheet.tables.size(); ++i) {
    const model::Table& t = sheet.tables[i];
    const std::uint32_t c0 = std::min(t.range.start.col, t.range.end.col);
    const std::uint32_t c1 = std::max(t.range.start.col, t.range.end.col);
    if (t.header_row && t.range.start.row == row && c0 <= col && col <= c1) return i;
  }
  return std::nullopt;
}

bool rename_applies(const ColumnRename& r, const formula::StructRefParts& parts,
                    std::uint64_t sheet, core::CellRef at) {
  if (!parts.table.empty()) return base::ascii_eq_ignore_case(parts.table, r.table);
  return sheet == r.sheet && r.range.start.row <= at.row && at.row <= r.range.end.row &&
         r.range.start.col <= at.col && at.col <= r.range.end.col;
}

void rewrite_structured_references(model::Workbook& wb, const std::vector<ColumnRename>& renames) {
  for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
    for (auto& [at, f] : formula_cells(*wb.sheets[s])) {
      auto rewrite = [&](formula::FormulaExpr tree) -> std::optional<formula::FormulaExpr> {
        bool changed = false;
        auto rule = [&](formula::FormulaExpr node) -> formula::FormulaExpr {
          const auto* ref = node.get_if<formula::StructRefNode>();
          if (!ref || !ref->parts) return node;
          formula::StructRefParts parts = *ref->parts;
          bool hit = false;
          for (const ColumnRename& r : renames) {
            if (!rename_applies(r, parts, s, at)) continue;
            for (auto* column : {&parts.first_column, &parts.last_column})
              if (*column && base::ascii_eq_ignore_case(**column, r.old_name)) {
                *column = r.new_name;
                hit = true;
              }
          }
          if (!hit) return node;
          changed = true;
          return formula::StructRefNode{base::make_arc<formula::StructRefParts>(std::move(parts))};
        };
        formula::FormulaExpr out = formula::rewrite_formula_tree(std::move(tree), rule);
        if (!changed) return std::nullopt;
        return out;
      };
      model::FormulaRewrite result = model::rewrite_cell_formula(*f, rewrite);
      auto* tree = std::get_if<formula::FormulaExpr>(&result);
      if (!tree) continue;
      model::CellFormula next = model::formula_from_tree(std::move(*tree));
      next.array = f->array;
      next.dynamic = f->dynamic;
      model::Sheet& sheet = model::sheet_make_mut(wb, s);
      if (model::Cell* cell = model::cell_store_get_mut(sheet.cells, at.row, at.col))
        cell->formula = model::share_formula(std::move(next));
    }
  }
}

}  // namespace

void sync_table_headers(EditContext& ctx) {
  model::Workbook& wb = ctx.workbook;
  if (std::none_of(wb.sheets.begin(), wb.sheets.end(),
                   [](const auto& s) { return !s->tables.empty(); }))
    return;
  const std::vector<HeaderRange> headers = table_header_ranges(wb.sheets, 0, wb.sheets.size());
  std::vector<ChangedCell> cells =
      ctx.structural ? all_header_cells(headers) : changed_header_cells(ctx.changed_cells, headers);
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

  std::map<std::pair<std::uint64_t, std::size_t>, TableNames> visited;
  std::vector<ColumnRename> renames;
  for (const ChangedCell& at : cells) {
    if (at.sheet >= wb.sheets.size()) continue;
    const model::Sheet& sheet = *wb.sheets[at.sheet];
    auto table_index = header_table(sheet, at.row, at.col);
    if (!table_index) continue;
    const model::Table& table = sheet.tables[*table_index];
    const std::size_t k = at.col - std::min(table.range.start.col, table.range.end.col);
    if (k >= table.columns.size()) continue;

    const model::Cell* cell = model::cell_store_get(sheet.cells, at.row, at.col);
    const core::Value shown = model::cell_value(sheet, at.row, at.col);
    const std::string header = shown.is_text()
                                   ? std::string(shown.as_text())
                                   : display::cell_display_text(wb, sheet, at.row, at.col);
    const bool plain_text = cell && cell->value.is_text() && !cell->formula;
    const std::string old_name = table.columns[k].name;
    if (plain_text && header == old_name) continue;

    auto [entry, first_visit] = visited.try_emplace({at.sheet, *table_index});
    TableNames& names = entry->second;
    if (first_visit)
      for (std::size_t j = 0; j < table.columns.size(); ++j)
        names.index.try_emplace(base::to_lower(table.columns[j].name), j);
    if (auto it = names.index.find(base::to_lower(old_name));
        it != names.index.end() && it->second == k)
      names.index.erase(it);

    const std::string base_name =
        only_white_space(header) ? "Column" + std::to_string(k + 1) : header;
    const std::string base_lower = base::to_lower(base_name);
    std::string name = base_name;
    while (names.index.contains(base::to_lower(name))) {
      auto [n, fresh] = names.next_suffix.try_emplace(base_lower, 2);
      (void)fresh;
      name = base_name + std::to_string(n->second);
      ++n->second;
    }
    names.index.emplace(base::to_lower(name), k);

    model::Sheet& out = model::sheet_make_mut(wb, at.sheet);
    out.tables[*table_index].columns[k].name = name;
    if (name != header || !plain_text) {
      model::Cell written;
      written.value = core::Value::text(name);
      written.style = model::cell_style_index(out, at.row, at.col);
      model::set_cell(out, at.row, at.col, std::move(written));
    }
    if (!base::ascii_eq_ignore_case(name, old_name))
      renames.push_back({table.name, old_name, name, at.sheet, table.range});
  }
  if (renames.empty()) return;
  rewrite_structured_references(wb, renames);
  ctx.structural = true;
}

}  // namespace tabulorix::engine
