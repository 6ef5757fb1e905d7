#pragma once
// EvalHost: the evaluator's only access to the workbook. The recalculation's pass host and the
// ad-hoc host implement it; ConstantHost (constant_host.h) serves tests and the developer tool.
// Operations never fail; the evaluator never passes coordinates outside the grid.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

// Inclusive rectangle handed to the host.
struct CellRect {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
};

class CellVisitor {
 public:
  // Answers whether to go on.
  virtual bool visit(const core::Value& value) = 0;

 protected:
  ~CellVisitor() = default;
};

// What a volatile call notice names: the function (NOW, RAND, INDIRECT...) or OFFSET's arguments.
struct VolatileCall {
  std::string_view name;
  std::span<const formula::ExprBox> args;
};

struct CachedAggregate {
  double sum = 0;
  std::uint64_t count = 0;
};

class EvalHost {
 public:
  // The same workbook for the whole evaluation.
  virtual const model::Workbook& workbook() const = 0;
  virtual core::Value cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) = 0;
  // The same serial every time within one evaluation.
  virtual double now() = 0;
  // In [0, 1).
  virtual double random() = 0;
  virtual void volatile_call_notice(const VolatileCall& call) = 0;
  // The rectangle spilled from an anchor cell; none when the cell is not an anchor.
  virtual std::optional<core::RangeRef> spill_range(std::uint64_t sheet, std::uint32_t row,
                                                    std::uint32_t col) = 0;
  // Exactly rows × columns values, row by row; called for at most 16,000,000 cells.
  virtual std::vector<core::Value> range_values(std::uint64_t sheet, const CellRect& rect) = 0;
  virtual std::optional<core::RangeRef> used_extent(std::uint64_t sheet) = 0;
  // Visits the cells of the rectangle that hold values until the visitor answers false; false
  // when the host did not visit (the caller reads the rectangle instead).
  virtual bool for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) = 0;
  virtual std::optional<CachedAggregate> cached_aggregate(std::uint64_t sheet,
                                                          const CellRect& rect) = 0;
  // The values of a rectangle as one Array shared by every read of it in this evaluation, or
  // none (the caller reads the rectangle). Hosts answer only for rectangles whose values cannot
  // change while they live, so a shared read equals a fresh one.
  virtual std::optional<core::Value> shared_range(std::uint64_t /*sheet*/,
                                                  const CellRect& /*rect*/) {
    return std::nullopt;
  }
  // The stack address the guard measures from; none lets the evaluator use its own position.
  virtual std::optional<std::uintptr_t> stack_base() = 0;
  virtual void note_stack_exhausted() = 0;

 protected:
  ~EvalHost() = default;
};

inline CellRect area_rect(const Area& a) noexcept {
  return {a.start_row, a.start_col, a.end_row, a.end_col};
}

}  // namespace tabulorix::calc
