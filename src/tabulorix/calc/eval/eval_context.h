#pragma once
// The state of one evaluation (EvalContext) and what evaluating a node yields (EvalResult: a
// value, a reference of one or more areas, or a lambda). Created by whoever starts an evaluation,
// passed by reference through every evaluator operation, never shared between threads.
#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::functions {
class FunctionRegistry;
}

namespace tabulorix::calc {

class EvalHost;
class PivotReportMemo;

// Bounds that keep every evaluation finite.
inline constexpr std::uint64_t kMaxEvalDepth = 400;
inline constexpr std::uintptr_t kMaxEvalStackBytes = 917'504;  // below the host's stack base
inline constexpr std::uint64_t kStepBudget = 256'000'000;
inline constexpr std::uint64_t kLambdaBudget = 16'000'000;
inline constexpr std::uint64_t kMaxLambdaDepth = 140;         // nested invocations
inline constexpr std::uint64_t kMaxReadCells = 16'000'000;    // one range read
inline constexpr std::uint64_t kMaxResultCells = 16'000'000;  // one operator result

// One rectangle of a reference: zero-based, start <= end, on the sheet at that index.
struct Area {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  std::uint64_t sheet = 0;

  std::uint64_t rows() const noexcept { return std::uint64_t(end_row) - start_row + 1; }
  std::uint64_t cols() const noexcept { return std::uint64_t(end_col) - start_col + 1; }
  std::uint64_t cells() const noexcept { return rows() * cols(); }
  bool is_cell() const noexcept { return start_row == end_row && start_col == end_col; }
  friend bool operator==(const Area&, const Area&) = default;
};

// The areas of a reference, in order; one area needs no allocation.
using AreaList = absl::InlinedVector<Area, 1>;

struct LambdaValue;
using LambdaRef = base::Arc<LambdaValue>;

class EvalResult {
 public:
  EvalResult() noexcept = default;  // the Empty value
  EvalResult(core::Value v) noexcept : v_(std::move(v)) {}
  EvalResult(AreaList areas) : v_(std::move(areas)) {}
  EvalResult(Area area) : v_(AreaList{area}) {}
  EvalResult(LambdaRef lambda) noexcept : v_(std::move(lambda)) {}
  static EvalResult error(core::ErrorKind kind) noexcept { return core::Value::error(kind); }

  // Assigning a value reuses the held value in place (the common case on the hot path).
  EvalResult& operator=(core::Value v) noexcept {
    if (auto* held = std::get_if<0>(&v_))
      *held = std::move(v);
    else
      v_.emplace<0>(std::move(v));
    return *this;
  }
  EvalResult& operator=(const EvalResult&) = default;
  EvalResult& operator=(EvalResult&&) noexcept = default;
  EvalResult(const EvalResult&) = default;
  EvalResult(EvalResult&&) noexcept = default;

  bool is_value() const noexcept { return v_.index() == 0; }
  bool is_reference() const noexcept { return v_.index() == 1; }
  bool is_lambda() const noexcept { return v_.index() == 2; }
  // An Error value (not a reference or lambda).
  bool is_error() const noexcept { return is_value() && value().is_error(); }

  const core::Value& value() const noexcept { return *std::get_if<0>(&v_); }
  core::Value& value() noexcept { return *std::get_if<0>(&v_); }
  const AreaList& areas() const noexcept { return *std::get_if<1>(&v_); }
  AreaList& areas() noexcept { return *std::get_if<1>(&v_); }
  const LambdaRef& lambda() const noexcept { return *std::get_if<2>(&v_); }

 private:
  std::variant<core::Value, AreaList, LambdaRef> v_;
};

// A LET or LAMBDA binding: holds the unconverted result, so a reference stays a reference.
struct LocalBinding {
  std::string name;
  EvalResult value;
};

struct LambdaValue {
  std::vector<std::string> params;
  std::vector<LocalBinding> captured;  // the locals in scope where the lambda was made
  formula::FormulaExpr body;
};

struct CriteriaCell {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const CriteriaCell&, const CriteriaCell&) = default;
};

// Per-call working storage of registry calls, reused from call to call (function_call.cpp).
struct CallScratch;
struct CallScratchDeleter {
  void operator()(CallScratch* p) const noexcept;
};

struct EvalContext {
  EvalContext(EvalHost& h, std::uint64_t sheet_index, std::uint32_t r, std::uint32_t c) noexcept
      : host(&h), sheet(sheet_index), row(r), col(c) {}

  std::vector<LocalBinding> locals;          // innermost last
  std::vector<CriteriaCell> criteria_stack;  // criteria cells being evaluated
  EvalHost* host;
  std::uint64_t sheet;
  std::uint32_t row;
  std::uint32_t col;
  std::uint64_t depth = 0;
  std::uint64_t lambda_depth = 0;
  std::uintptr_t stack_base = 0;
  std::uint64_t lambda_budget = kLambdaBudget;
  std::uint64_t step_budget = kStepBudget;
  bool budget_exhausted = false;
  // The function registry calls are resolved against; null means the process-wide registry.
  // Tests point it at a registry of their own catalogue.
  const functions::FunctionRegistry* registry = nullptr;
  // Pivot reports GETPIVOTDATA refreshed, kept for the rest of the evaluation and handed back to
  // the caller (getpivotdata.h); owned by the caller. Null: each call refreshes on its own.
  PivotReportMemo* pivot_reports = nullptr;
  // One scratch per registry call in progress, kept for reuse; keeps evaluator frames small.
  std::vector<std::unique_ptr<CallScratch, CallScratchDeleter>> call_scratch;
  std::size_t call_scratch_used = 0;

  const functions::FunctionRegistry& functions() const;
};

}  // namespace tabulorix::calc
