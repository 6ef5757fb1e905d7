#pragma once
// GETPIVOTDATA: one value cell of a pivot table's report, found by data field and items.
//
// The report's value cells are the pivot table's `data_index`. While it is unset (the report is
// stale) the process-wide pivot refresh service computes them. The workbook is an immutable
// snapshot during evaluation, so a refreshed report is never written into it: it is kept in a
// PivotReportMemo (EvalContext::pivot_reports) for the rest of the evaluation, and recalculation
// stores it in its working copy after the pass with store_refreshed_pivot_reports.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/arc.h"
#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/model/objects.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

using PivotDataCells = std::vector<model::PivotDataCell>;

// The pivot refresh service: the value cells of the pivot table's freshly computed report, or a
// message saying why it could not be computed.
using PivotRefreshFn = std::expected<PivotDataCells, std::string> (*)(
    const model::Workbook& workbook, std::uint64_t sheet, const model::PivotTable& pivot);

// Installs the service once per process (the document layer does, when the first document is
// created); false, and nothing changed, when one is already installed. Safe from any thread.
bool install_pivot_refresh_service(PivotRefreshFn service) noexcept;
// The installed service, or null.
PivotRefreshFn pivot_refresh_service() noexcept;

// What GETPIVOTDATA learnt about the pivot tables of one workbook snapshot during an evaluation:
// refreshed reports and the lookup indexes built over reports. Use one memo with one snapshot.
class PivotReportMemo {
 public:
  struct Refreshed {
    std::uint64_t sheet = 0;
    std::size_t pivot = 0;  // position in the sheet's `pivots`
    std::uint32_t pivot_id = 0;
    base::Arc<PivotDataCells> cells;  // shared, read-only
  };
  struct Report;

  PivotReportMemo();
  ~PivotReportMemo();
  PivotReportMemo(PivotReportMemo&&) noexcept;
  PivotReportMemo& operator=(PivotReportMemo&&) noexcept;

  // The reports the refresh service computed, in the order they were first needed.
  std::vector<Refreshed> refreshed() const;
  // No report was looked up yet.
  bool empty() const noexcept { return reports_.empty(); }

  // The report GETPIVOTDATA looks up for that pivot table: the stored one, or a refreshed one
  // when it is stale and the service succeeds; null when there is none.
  Report* report(const model::Workbook& workbook, std::uint64_t sheet, std::size_t pivot);

 private:
  std::vector<std::unique_ptr<Report>> reports_;
};

// Stores every refreshed report of the memo in the working copy: a pivot table that is still the
// same one (same position and id) and still stale gets the new value cells as its data_index.
void store_refreshed_pivot_reports(model::Workbook& working, const PivotReportMemo& memo);

// GETPIVOTDATA(data_field, pivot_table, [field, item]...): the table row takes any count.
void eval_getpivotdata(EvalResult& out, EvalContext& ctx, SpecialArgs args);

}  // namespace tabulorix::calc
