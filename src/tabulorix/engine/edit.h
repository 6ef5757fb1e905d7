#pragma once
// The edit transaction: every command that changes a workbook runs its body on a private copy of
// the active document's workbook (sheets and bands shared until written), then the commit passes
// run, recalculation brings values up to date and the copy is published by swapping the
// document's pointer. A failure before publication leaves the document as it was. The
// transaction makes no undo entry: the executor does.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/document.h"

namespace tabulorix::engine {

// (sheet index into the edited workbook, row, column): the seeds of incremental recalculation.
using ChangedCell = calc::CellKey;

struct RowToFit {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  friend constexpr auto operator<=>(const RowToFit&, const RowToFit&) = default;
};

struct EditContext {
  model::Workbook workbook;
  std::vector<ChangedCell> changed_cells;  // every cell whose value, formula or code was set
  std::vector<RowToFit> rows_to_fit;
  std::vector<JournalRecord> journal;
  Selection& selection;  // the transaction's copy; the document's on success
  bool structural = false;
  bool full_recalc = false;
  bool skip_protection = false;
};

using EditBody = std::function<CommandResult(EditContext&)>;

// The change log stops at this many entries; rows of changed cells join the row pass only for
// edits up to the second figure.
inline constexpr std::size_t kMaxChangeLog = 1'000'000;
inline constexpr std::size_t kMaxChangedRowsToFit = 200'000;
inline constexpr std::uint64_t kRowFitBudget = 50'000'000;

// The copy an edit starts from: a new sheet list holding the same shared sheets.
model::Workbook begin_edit(const model::Workbook& workbook);

// Runs `body` on the active document; "no workbook open" without one. The body's value passes
// through.
CommandResult commit_edit(EngineState& engine, const EditBody& body);

// "1.25ms", "830µs", "2s": the largest unit that keeps the whole part non-zero.
std::string format_elapsed(std::uint64_t nanoseconds);

}  // namespace tabulorix::engine
