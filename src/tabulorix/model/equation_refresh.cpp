// The equation pass after each committed edit, with one source budget for the whole workbook.

#include "tabulorix/model/equation_cache.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::model {
namespace {

constexpr const char* kBudgetMessage =
    "This workbook has more equations than are laid out at once; edit this equation to lay it out.";

bool sheet_needs_layout(const Sheet& sheet) {
  for (const auto& shape : sheet.shapes)
    if (shape.kind == ShapeKind::Equation && shape.text.size() <= kMaxEquationSourceBytes &&
        !equation_cache_matches(shape.layout_cache, shape.text))
      return true;
  return false;
}

}  // namespace

void refresh_equation_layouts(Workbook& workbook) {
  std::size_t budget = kEquationPassBudget;
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    if (!sheet_needs_layout(*workbook.sheets[i])) continue;  // stays shared
    Sheet& sheet = sheet_make_mut(workbook, i);
    for (auto& shape : sheet.shapes) {
      if (shape.kind != ShapeKind::Equation) continue;
      if (!std::holds_alternative<EquationStale>(equation_layout_lookup(shape.layout_cache, shape.text)))
        continue;
      const std::size_t cost = shape.text.empty() ? 1 : shape.text.size();
      if (cost <= budget) {
        layout_equation_cached(shape.layout_cache, shape.text);
        budget -= cost;
      } else {
        store_equation_layout(shape.layout_cache, shape.text, EquationError{kBudgetMessage, {}});
      }
    }
  }
}

}  // namespace tabulorix::model
