#pragma once
// The record filter of the database functions (DSUM … DVARP): whether one record of a database
// range meets a criteria range. Criteria of one row are joined by AND, rows by OR. A criterion
// either tests one field of the record, or, when its header names no field, is a computed
// criterion answered by the call context from the formula in the criteria cell.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

struct DatabaseCriterion {
  // The database column whose header the criteria header names; none for a computed criterion.
  std::optional<std::uint64_t> field_column;
  std::uint64_t criteria_column = 0;  // 0 for the criteria range's first column
  Criteria condition;                 // consulted only with a field_column
};

struct CriteriaRow {
  std::uint64_t criteria_row = 0;           // the header row is 0, so the first criteria row is 1
  std::vector<DatabaseCriterion> criteria;  // left to right; empty when the row holds none
};

// Whether record `record` (a row of `database`, 1 for the first record below the header row)
// meets the criteria rows. `match_all` admits every record without consulting anything. The step
// budget of the context is read before each row and each criterion; once it is exhausted every
// remaining row fails, so this record and every later one are rejected. Allocates nothing; a field
// outside `database` reads as Empty.
bool record_meets_criteria(bool match_all, FunctionCallContext& context,
                           std::span<const CriteriaRow> criteria_rows, const core::Array& database,
                           std::uint64_t record);

}  // namespace tabulorix::functions
