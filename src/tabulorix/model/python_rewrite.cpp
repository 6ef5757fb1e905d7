#include "tabulorix/model/python_rewrite.h"

#include <algorithm>
#include <limits>

#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/formula_text.h"
#include "tabulorix/model/python_formula.h"
#include "tabulorix/model/rewrite.h"

namespace tabulorix::model {

namespace {

using formula::FormulaExpr;

struct Shape {
  std::uint32_t rows = 0, cols = 0;
  bool operator==(const Shape&) const = default;
};

std::uint32_t span_length(std::uint32_t first, std::uint32_t last) {
  const std::uint64_t n = last > first ? std::uint64_t(last - first) + 1 : 1;
  return std::uint32_t(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The size of the range after the text's last "!", or none when that part is no range.
std::optional<Shape> reference_shape(std::string_view text) {
  if (auto bang = text.rfind('!'); bang != std::string_view::npos) text = text.substr(bang + 1);
  auto range = core::parse_range_a1(text);
  if (!range) return std::nullopt;
  return Shape{span_length(range->start.row, range->end.row),
               span_length(range->start.col, range->end.col)};
}

FormulaExpr give_unqualified_sheet(FormulaExpr tree, const std::string& sheet) {
  return formula::rewrite_formula_tree(std::move(tree), [&](FormulaExpr node) {
    if (auto* ref = node.get_if<formula::RefNode>();
        ref && ref->sheet.kind() == formula::RefSheet::Kind::None)
      ref->sheet = formula::RefSheet::one(sheet);
    return node;
  });
}

FormulaExpr apply_edit(FormulaExpr tree, const PythonRefEdit& edit, std::string_view cell_sheet) {
  struct Visitor {
    FormulaExpr tree;
    std::string_view cell_sheet;
    FormulaExpr operator()(const PySheetDeleted& e) {
      return formula::remove_sheet_references(std::move(tree), e.name, e.sheet_names);
    }
    FormulaExpr operator()(const PySheetRenamed& e) {
      return formula::rename_sheet_references(std::move(tree), e.old_name, e.new_name);
    }
    FormulaExpr operator()(const PyTableRenamed& e) {
      return e.rule ? e.rule(std::move(tree), cell_sheet) : std::move(tree);
    }
    FormulaExpr operator()(const PyNameRenamed& e) {
      return e.rule ? e.rule(std::move(tree), cell_sheet) : std::move(tree);
    }
    FormulaExpr operator()(const PyCellsMoved& e) {
      for (const formula::RefEdit& step : e.steps)
        tree = formula::adjust_formula_references(std::move(tree), cell_sheet, e.sheet, step);
      return std::move(tree);
    }
    FormulaExpr operator()(const PyPasted& e) {
      return give_unqualified_sheet(std::move(tree), e.source);
    }
  };
  return std::visit(Visitor{std::move(tree), cell_sheet}, edit);
}

// Control characters end a one-line Python literal or change what it says: such a text is never
// written into code (C1 controls count too).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

void note_shape_change(std::string_view before, std::string_view after, bool& shape_changed) {
  if (after.find("#REF!") != std::string_view::npos &&
      before.find("#REF!") == std::string_view::npos) {
    shape_changed = true;
    return;
  }
  auto a = reference_shape(before), b = reference_shape(after);
  if (a.has_value() != b.has_value() || (a && b && *a != *b)) shape_changed = true;
}

}  // namespace

std::optional<std::string> rewrite_python_references(std::string_view code,
                                                     const PythonRefEdit& edit,
                                                     std::string_view cell_sheet_name,
                                                     bool& shape_changed) {
  const bool pasted = std::holds_alternative<PyPasted>(edit);
  std::string out;
  std::size_t read = 0;
  bool changed = false;
  for (const XlReferenceLiteral& lit : find_xl_reference_literals(code)) {
    if (!lit.valid || !lit.content) continue;
    auto tree = formula::parse_formula(*lit.content);
    if (!tree) continue;
    const std::string before = pasted ? std::string() : formula::formula_to_text(*tree);
    const std::string after =
        formula::formula_to_text(apply_edit(std::move(*tree), edit, cell_sheet_name));
    if (!pasted) note_shape_change(before, after, shape_changed);
    if (after == (pasted ? *lit.content : before) || after == *lit.content) continue;
    if (has_control_character(after)) continue;
    const char open = code[lit.content_start - 1];
    auto quoted = quote_text_literal(after, open);
    if (!quoted) continue;
    if (!changed) out.reserve(code.size() + 16);
    out.append(code.substr(read, lit.content_start - 1 - read));
    out += quoted->first;
    out += quoted->second;
    out += quoted->first;
    read = lit.close_quote + 1;
    changed = true;
  }
  if (!changed) return std::nullopt;
  out.append(code.substr(read));
  return out;
}

std::optional<std::string> rewrite_python_cells_in_workbook(Workbook& workbook,
                                                            const PythonRefEdit& edit) {
  struct Pending {
    std::string code;
    std::uint32_t row, col;
    bool shape_changed;
  };
  std::vector<std::pair<std::size_t, std::vector<Pending>>> sheets;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const Sheet& sheet = *workbook.sheets[s];
    std::vector<Pending> pending;
    std::optional<std::string> refusal;
    cell_store_for_each(sheet.cells, [&](std::uint32_t row, std::uint32_t col, const Cell& cell) {
      if (refusal || !cell.py) return;
      bool shape = false;
      auto code = rewrite_python_references(cell.py->code, edit, sheet.name, shape);
      if (!code) return;
      PyCode candidate{*code, cell.py->object, std::nullopt, false};
      if (auto fits = check_python_code_length(candidate, sheet.name, row, col); !fits) {
        refusal = std::move(fits.error().message);
        return;
      }
      pending.push_back({std::move(*code), row, col, shape});
    });
    if (refusal) return refusal;
    if (!pending.empty()) sheets.emplace_back(s, std::move(pending));
  }
  for (auto& [s, pending] : sheets) {
    Sheet& sheet = sheet_make_mut(workbook, s);
    for (Pending& p : pending) {
      Cell* cell = cell_store_get_mut(sheet.cells, p.row, p.col);
      if (!cell || !cell->py) continue;
      PyCode& py = cell->py.make_mut();
      py.code = std::move(p.code);
      if (p.shape_changed) {
        py.output.reset();
        cell->value = core::Value::error(core::ErrorKind::Blocked);
      }
    }
  }
  return std::nullopt;
}

}  // namespace tabulorix::model
