#pragma once
// One open workbook: the current snapshot and the one last opened or saved (the document is
// modified while they differ), the selection, the undo and redo stacks, the calculation state and
// the lists kept for macro runs. Documents live in the engine state (engine_state.h) and are found
// again by id; nobody holds a Document& across a nested command or commit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct ChangeLogEntry {
  std::string sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const ChangeLogEntry&) const = default;
};

// A record of the reference rewriting of structural edits; opaque to the transaction.
using JournalRecord = base::json::Value;

struct Document {
  calc::RecalcState calc;
  Selection selection;
  std::vector<HistoryEntry> undo;
  std::vector<HistoryEntry> redo;
  std::string untitled_name;
  std::vector<Selection> sheet_selections;
  std::optional<std::string> path;
  base::Arc<model::Workbook> workbook;
  base::Arc<model::Workbook> saved;
  std::uint64_t change_counter = 1;
  std::uint64_t id = 0;
  bool scripts_trusted = true;
  bool from_file = false;
  std::optional<std::vector<ChangeLogEntry>> change_log;
  std::optional<std::vector<JournalRecord>> edit_journal;
  std::vector<std::pair<std::string, std::string>> unlocked_edit_ranges;  // (sheet, range title)
  std::vector<std::string> goto_recent;  // recent Go To references, most recent first, at most 10
  // The format a save to the document's own path uses when the path names none (files::FileKind).
  std::optional<std::uint8_t> save_format;
  // (sheet, PivotTable, value field) of the Distinct Count fields at the last .xlsx save.
  std::vector<std::array<std::uint32_t, 3>> distinct_count_fields;
};

// The single cell A1, active and anchor.
Selection default_selection();
Selection single_cell_selection(core::CellRef cell);

bool document_modified(const Document& document);
// The file name of the path when there is one, else the untitled name.
std::string document_name(const Document& document);

// A new document: a fresh calculation state, a full recalculation, then `init_document`.
Document make_document(model::Workbook workbook, std::optional<std::string> path,
                       std::string untitled_name, bool from_file);
// Fills the record around an already recalculated workbook and its state.
Document init_document(model::Workbook workbook, calc::RecalcState state,
                       std::optional<std::string> path, std::string untitled_name, bool from_file);

// Appends, gives it a window and activates that window; the document's index.
std::size_t add_document(EngineState& engine, Document document);
// A blank workbook "Book{n}" with the options' number of sheets (1 to 255); its index.
std::size_t new_document(EngineState& engine);
// Closes the document with its undo groups, debugging session and windows; bad index: nothing.
void remove_document(EngineState& engine, std::size_t index);

// Switches the active sheet in place (no copy, no undo entry), keeping per-sheet selections.
void set_active_sheet(Document& document, std::size_t index);
struct ViewPosition {
  std::size_t sheet = 0;
  core::CellRef top_left;
};
void store_view_positions(Document& document, const std::vector<ViewPosition>& positions);

// The active-sheet index of a published snapshot is the one field written in place; these go
// through relaxed atomic access so readers on other threads stay defined.
std::uint32_t snapshot_active_sheet(const model::Workbook& workbook);
void set_snapshot_active_sheet(const base::Arc<model::Workbook>& workbook, std::uint32_t index);

}  // namespace tabulorix::engine
