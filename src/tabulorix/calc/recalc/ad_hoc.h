#pragma once
// Ad-hoc evaluation: the value of a formula that no cell holds (conditional formats, validation,
// chart series, filters, the interface), evaluated as if it stood in a given cell. Every cell read
// answers the value stored by the last recalculation; nothing is recalculated or written. Each
// call uses its own host, clock reading and random state (RAND starts from the same state every
// call), dropped before returning.
//
// Runs on the caller's thread, which needs the evaluator's stack room (eval_thread.h). Sheets are
// positions in the workbook's `sheets`; rows and columns are 0-based. None of these can fail:
// failures are Error values.

#include <cstdint>
#include <string_view>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::functions {
class FunctionRegistry;
}

namespace tabulorix::calc {

// Where every ad-hoc evaluation starts its random generator.
inline constexpr std::uint64_t kAdHocRngState = 0x123456789ABCDEF0ULL;

// A reference result is read into a value. `registry`: null means the process-wide one.
core::Value eval_formula(const model::Workbook& workbook, std::uint64_t sheet, std::uint32_t row,
                         std::uint32_t col, const formula::FormulaExpr& expr,
                         const functions::FunctionRegistry* registry = nullptr);

// One leading "=" is dropped before parsing; text that does not parse gives #NAME?.
core::Value eval_formula_text(const model::Workbook& workbook, std::uint64_t sheet,
                              std::uint32_t row, std::uint32_t col, std::string_view text,
                              const functions::FunctionRegistry* registry = nullptr);

struct IsolatedResult {
  enum class Kind : std::uint8_t { Reference, Value, Exhausted };
  Kind kind = Kind::Value;
  AreaList areas;     // Reference
  core::Value value;  // Value
};

// As eval_formula_text, but a reference result stays a reference, the evaluation may take at most
// `max_steps` steps (capped at the evaluator's own budget) and running out of them answers
// Exhausted, whatever the result. A lambda result is #CALC!.
IsolatedResult eval_formula_isolated(const model::Workbook& workbook, std::uint64_t sheet,
                                     std::uint32_t row, std::uint32_t col, std::string_view text,
                                     std::uint64_t max_steps,
                                     const functions::FunctionRegistry* registry = nullptr);

}  // namespace tabulorix::calc
