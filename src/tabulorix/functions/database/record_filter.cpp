#include "tabulorix/functions/database/record_filter.h"

#include <limits>

namespace tabulorix::functions {

namespace {

// The record's field, read in place; Empty outside the database.
const core::Value& field_value(const core::Array& database, std::uint64_t record,
                               std::uint64_t column) noexcept {
  static const core::Value kEmpty;
  if (record >= database.rows || column >= database.cols) return kEmpty;
  std::uint64_t index = 0;
  if (__builtin_mul_overflow(record, std::uint64_t(database.cols), &index) ||
      __builtin_add_overflow(index, column, &index) || index >= database.data.size()) {
    return kEmpty;
  }
  return database.data[index];
}

bool computed_criterion_holds(FunctionCallContext& context, std::uint64_t criteria_row,
                              std::uint64_t criteria_column, const core::Array& database,
                              std::uint64_t record) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // No criteria range reaches that far; the context could not name the cell.
  if (criteria_row > kMax || criteria_column > kMax) return false;
  return context.eval_criteria_cell(static_cast<std::uint32_t>(criteria_row),
                                    static_cast<std::uint32_t>(criteria_column), database,
                                    record) == 1;
}

}  // namespace

bool record_meets_criteria(bool match_all, FunctionCallContext& context,
                           std::span<const CriteriaRow> criteria_rows, const core::Array& database,
                           std::uint64_t record) {
  if (match_all) return true;
  if (context.budget_exhausted()) return false;
  for (const CriteriaRow& row : criteria_rows) {
    if (context.budget_exhausted()) continue;
    if (row.criteria.empty()) return true;
    bool holds = true;
    for (const DatabaseCriterion& criterion : row.criteria) {
      if (context.budget_exhausted()) {
        holds = false;
        break;
      }
      const bool met =
          criterion.field_column
              ? criteria_matches(criterion.condition,
                                 field_value(database, record, *criterion.field_column))
              : computed_criterion_holds(context, row.criteria_row, criterion.criteria_column,
                                         database, record);
      if (!met) {
        holds = false;
        break;
      }
    }
    if (holds) return true;
  }
  return false;
}

}  // namespace tabulorix::functions
