#pragma once
// The state of one evaluation (EvalContext) and what evaluating a node yields (EvalResult: a
// value, a reference of one or more areas, or a lambda). Created by whoever starts an evaluation,
// passed by reference through every evaluator operation, never shared between threads.
#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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
// Range reads of at least this many cells may share one Array across the reads of a pass.
inline constexpr std::uint64_t kSharedReadCells = 4'096;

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

// A tagged union rather than std::variant: the value case (nearly every result) is created,
// moved and destroyed inline, with no visitor call.
class EvalResult {
 public:
  EvalResult() noexcept : value_() {}  // the Empty value
  EvalResult(core::Value v) noexcept : value_(std::move(v)) {}
  EvalResult(AreaList areas) : kind_(Kind::Areas) { new (&areas_) AreaList(std::move(areas)); }
  EvalResult(Area area) : EvalResult(AreaList{area}) {}
  EvalResult(LambdaRef lambda) noexcept : kind_(Kind::Lambda) {
    new (&lambda_) LambdaRef(std::move(lambda));
  }
  static EvalResult error(core::ErrorKind kind) noexcept { return core::Value::error(kind); }

  EvalResult(const EvalResult& o) : kind_(o.kind_) {
    if (kind_ == Kind::Value) [[likely]]
      new (&value_) core::Value(o.value_);
    else
      construct_other(o);
  }
  EvalResult(EvalResult&& o) noexcept : kind_(o.kind_) {
    if (kind_ == Kind::Value) [[likely]]
      new (&value_) core::Value(std::move(o.value_));
    else
      construct_other(std::move(o));
  }
  ~EvalResult() {
    if (kind_ == Kind::Value) [[likely]]
      value_.~Value();
    else
      destroy_other();
  }

  // Assigning a value reuses the held value in place (the common case on the hot path).
  EvalResult& operator=(core::Value v) noexcept {
    if (kind_ == Kind::Value) [[likely]] {
      value_ = std::move(v);
    } else {
      destroy_other();
      new (&value_) core::Value(std::move(v));
      kind_ = Kind::Value;
    }
    return *this;
  }
  EvalResult& operator=(const EvalResult& o) {
    if (kind_ == Kind::Value && o.kind_ == Kind::Value) [[likely]] {
      value_ = o.value_;
    } else if (this != &o) {
      EvalResult copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  EvalResult& operator=(EvalResult&& o) noexcept {
    if (kind_ == Kind::Value && o.kind_ == Kind::Value) [[likely]] {
      value_ = std::move(o.value_);
    } else if (this != &o) {
      // Taken out first: `o` may live inside what this result holds.
      EvalResult taken(std::move(o));
      if (kind_ == Kind::Value)
        value_.~Value();
      else
        destroy_other();
      kind_ = taken.kind_;
      if (kind_ == Kind::Value)
        new (&value_) core::Value(std::move(taken.value_));
      else
        construct_other(std::move(taken));
    }
    return *this;
  }

  bool is_value() const noexcept { return kind_ == Kind::Value; }
  bool is_reference() const noexcept { return kind_ == Kind::Areas; }
  bool is_lambda() const noexcept { return kind_ == Kind::Lambda; }
  // An Error value (not a reference or lambda).
  bool is_error() const noexcept { return is_value() && value_.is_error(); }

  // Accessors: the caller checks the kind first.
  const core::Value& value() const noexcept { return value_; }
  core::Value& value() noexcept { return value_; }
  const AreaList& areas() const noexcept { return areas_; }
  AreaList& areas() noexcept { return areas_; }
  const LambdaRef& lambda() const noexcept { return lambda_; }

 private:
  enum class Kind : std::uint8_t { Value, Areas, Lambda };

  // The reference and lambda cases, with kind_ already set to o's kind.
  void construct_other(const EvalResult& o) {
    if (kind_ == Kind::Areas)
      new (&areas_) AreaList(o.areas_);
    else
      new (&lambda_) LambdaRef(o.lambda_);
  }
  void construct_other(EvalResult&& o) noexcept {
    if (kind_ == Kind::Areas)
      new (&areas_) AreaList(std::move(o.areas_));
    else
      new (&lambda_) LambdaRef(std::move(o.lambda_));
  }
  void destroy_other() noexcept {
    if (kind_ == Kind::Areas)
      areas_.~AreaList();
    else
      lambda_.~LambdaRef();
  }

  union {
    core::Value value_;
    AreaList areas_;
    LambdaRef lambda_;
  };
  Kind kind_ = Kind::Value;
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

// The defined names found and their trees parsed during one evaluation (eval.cpp).
struct NameTreeCache;
struct NameTreeCacheDeleter {
  void operator()(NameTreeCache* p) const noexcept;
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
  // Each defined name used is looked up, parsed and placed for this cell once per evaluation, not
  // at every use (names referring to names many times over would otherwise parse the same text
  // again and again); created on the first use. Holds pointers into the host's workbook, which
  // must not change while the context lives.
  std::unique_ptr<NameTreeCache, NameTreeCacheDeleter> name_trees;
  // A defined name used again at the same sheet and cell, outside LET and LAMBDA scopes, gives the
  // value of its first expansion, charged the steps and lambda calls that expansion took, rather
  // than being expanded again (names that use a name twice, nested, would otherwise cost 2^depth
  // expansions). False expands every use, as the differential test does.
  bool reuse_name_values = true;
  // Random draws and nesting or stack limits met so far, counted because after one of them a
  // name's expansion may not give the same value again.
  std::uint64_t unrepeatable_events = 0;

  const functions::FunctionRegistry& functions() const;
};

}  // namespace tabulorix::calc
