#pragma once
// ConstantHost: an EvalHost over the stored values of a workbook, for tests and the developer
// tool. Cell values are read as stored (formula cells give their last value), now() is fixed,
// random numbers come from a seeded xorshift64* generator; counters record what the evaluator
// asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

class ConstantHost final : public EvalHost {
 public:
  explicit ConstantHost(model::Workbook workbook) : wb_(std::move(workbook)) {}

  model::Workbook& workbook_mut() noexcept { return wb_; }
  const model::Workbook& workbook() const override { return wb_; }
  core::Value cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) override;
  double now() override { return now_serial; }
  double random() override;
  void volatile_call_notice(const VolatileCall& call) override;
  std::optional<core::RangeRef> spill_range(std::uint64_t sheet, std::uint32_t row,
                                            std::uint32_t col) override;
  std::vector<core::Value> range_values(std::uint64_t sheet, const CellRect& rect) override;
  std::optional<core::RangeRef> used_extent(std::uint64_t sheet) override;
  bool for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) override;
  std::optional<CachedAggregate> cached_aggregate(std::uint64_t, const CellRect&) override {
    return std::nullopt;
  }
  std::optional<std::uintptr_t> stack_base() override { return fixed_stack_base; }
  void note_stack_exhausted() override { ++stack_exhausted_notes; }

  double now_serial = 45000.5;
  std::uint64_t rng_state = 0x123456789ABCDEF0ull;
  std::optional<std::uintptr_t> fixed_stack_base;
  // What the evaluator asked for.
  std::vector<std::string> volatile_notices;
  std::uint64_t cells_read = 0;        // cell_value calls
  std::uint64_t range_cells_read = 0;  // cells handed out by range_values
  std::uint64_t stack_exhausted_notes = 0;

 private:
  model::Workbook wb_;
};

}  // namespace tabulorix::calc

namespace tabulorix::calc {

// A value as a formula literal: 3, "a", TRUE, #N/A, {1,2;3,4}; Empty as nothing. Numbers as the
// General display text shows them.
std::string value_literal_text(const core::Value& value);

// The same literal with every number in its shortest round-trip form (0.30000000000000004,
// 1E+20; -0 as 0), so that two results compare equal exactly when their values are equal.
std::string canonical_value_text(const core::Value& value);

}  // namespace tabulorix::calc
