#include "tabulorix/engine/edit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commit_passes.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/model/equation_cache.h"

namespace tabulorix::engine {

namespace {

using Clock = std::chrono::steady_clock;

class Profile {
 public:
  Profile() : on_(std::getenv("TABULORIX_PROFILE") != nullptr) {
    if (on_) start_ = Clock::now();
  }
  void line(const std::string& text_before, const std::string& text_after = {}) const {
    if (!on_) return;
    auto elapsed = Clock::now() - start_;
    std::uint64_t ns =
        elapsed.count() < 0
            ? 0
            : std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    std::string out = text_before + format_elapsed(ns) + text_after + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
  }

 private:
  bool on_;
  Clock::time_point start_;
};

#ifndef NDEBUG
// The bodies report the cells they set; in debug builds every cell whose content differs between
// the versions must be among them.
void check_reported_cells(const model::Workbook& old_wb, const EditContext& ctx) {
  if (ctx.structural) return;
  std::set<ChangedCell> reported(ctx.changed_cells.begin(), ctx.changed_cells.end());
  static const model::CellStore kEmpty;
  for (std::size_t i = 0; i < ctx.workbook.sheets.size(); ++i) {
    const auto& sheet = checked_at(ctx.workbook.sheets, i);
    const model::CellStore& before =
        i < old_wb.sheets.size() ? checked_at(old_wb.sheets, i)->cells : kEmpty;
    if (i < old_wb.sheets.size() && ptr_eq(checked_at(old_wb.sheets, i), sheet)) continue;
    for (const auto& pos : model::diff_cell_stores(before, sheet->cells)) {
      const model::Cell* a = model::cell_store_get(before, pos.row, pos.col);
      const model::Cell* b = model::cell_store_get(sheet->cells, pos.row, pos.col);
      bool content_same =
          (a && b) ? model::values_identical(a->value, b->value) &&
                         ptr_eq(a->formula, b->formula) && ptr_eq(a->py, b->py)
                   : (!a || !model::cell_has_content(*a)) && (!b || !model::cell_has_content(*b));
      if (content_same) continue;
      ENGINE_CHECK(reported.count(ChangedCell{i, pos.row, pos.col}) != 0);
    }
  }
}
#endif

}  // namespace

std::string format_elapsed(std::uint64_t ns) {
  struct Unit {
    std::uint64_t size;
    const char* name;
    int digits;
  };
  static constexpr Unit kUnits[] = {
      {1'000'000'000, "s", 9}, {1'000'000, "ms", 6}, {1'000, "\xC2\xB5s", 3}, {1, "ns", 0}};
  for (const Unit& u : kUnits) {
    std::uint64_t whole = ns / u.size;
    if (whole == 0 && u.size != 1) continue;
    std::string out = std::to_string(whole);
    std::uint64_t frac = ns % u.size;
    if (frac != 0) {
      std::string digits = std::to_string(frac);
      digits.insert(0, std::size_t(u.digits) - digits.size(), '0');
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
      out += "." + digits;
    }
    return out + u.name;
  }
  return "0ns";
}

model::Workbook begin_edit(const model::Workbook& workbook) { return workbook; }

CommandResult commit_edit(EngineState& engine, const EditBody& body) {
  Document* doc = active_document_or_null(engine);
  if (!doc) return std::unexpected(CommandError::no_workbook());
  std::uint64_t doc_id = doc->id;
  Profile profile;
  base::Arc<model::Workbook> old = doc->workbook;
  Selection selection = doc->selection;
  EditContext ctx{begin_edit(*old), {}, {}, {}, selection};

  CommandResult value = body(ctx);
  if (!value) return value;
  // The body may have run commands; find the document again.
  doc = find_document(engine, doc_id);
  ENGINE_CHECK(doc != nullptr);

  sync_table_headers(ctx);
  model::refresh_equation_layouts(ctx.workbook);
  if (!ctx.skip_protection)
    if (auto err = check_locked_cells(*old, ctx.workbook, doc->unlocked_edit_ranges))
      return std::unexpected(std::move(*err));
  if (!ctx.structural)
    if (auto err = check_array_parts(*old, ctx.workbook)) return std::unexpected(std::move(*err));
  if (ctx.workbook.calc.precision_as_displayed) apply_precision_as_displayed(*old, ctx);
#ifndef NDEBUG
  check_reported_cells(*old, ctx);
#endif

  // Change log and journal are collected here and spliced into the document at publication, so
  // a fault in recalculation leaves no trace of an edit that never happened.
  std::vector<ChangeLogEntry> log_entries;
  if (doc->change_log && doc->change_log->size() < kMaxChangeLog) {
    std::size_t start = doc->change_log->size();
    std::size_t looked = 0;
    for (const auto& c : ctx.changed_cells) {
      if (start + looked >= kMaxChangeLog) break;
      ++looked;
      if (c.sheet < ctx.workbook.sheets.size())
        log_entries.push_back(
            ChangeLogEntry{checked_at(ctx.workbook.sheets, c.sheet)->name, c.row, c.col});
    }
  }
  if (ctx.changed_cells.size() <= kMaxChangedRowsToFit)
    for (const auto& c : ctx.changed_cells) ctx.rows_to_fit.push_back(RowToFit{c.sheet, c.row});

  profile.line("commit: edit ", ", " + std::to_string(ctx.changed_cells.size()) + " changed");

  if (ctx.structural || ctx.full_recalc)
    calc::recalc_all(doc->calc, ctx.workbook);
  else if (!ctx.changed_cells.empty())
    calc::recalc_after_edit(doc->calc, ctx.workbook, ctx.changed_cells);
  sync_form_controls(ctx.workbook);
  profile.line("commit: + recalc ");

  auto& rows = ctx.rows_to_fit;
  if (rows.size() <= 20) {
    for (std::size_t i = 1; i < rows.size(); ++i)
      for (std::size_t j = i; j > 0 && rows[j] < rows[j - 1]; --j) std::swap(rows[j], rows[j - 1]);
  } else {
    std::sort(rows.begin(), rows.end());
  }
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  RowFitState fit{0, kRowFitBudget};
  bool started = false;
  for (const auto& r : rows) {
    if (!started || r.sheet != fit.sheet) {
      RowFitState next{r.sheet, fit.budget};
      next.widths = std::move(fit.widths);
      fit = std::move(next);
    }
    started = true;
    refresh_row_heights(ctx.workbook, r.sheet, r.row, fit);
  }
  profile.line("commit: + rows ");

  doc->workbook = base::Arc<model::Workbook>::make(std::move(ctx.workbook));
  doc->selection = std::move(selection);
  if (doc->change_log)
    doc->change_log->insert(doc->change_log->end(), std::make_move_iterator(log_entries.begin()),
                            std::make_move_iterator(log_entries.end()));
  if (doc->edit_journal)
    doc->edit_journal->insert(doc->edit_journal->end(),
                              std::make_move_iterator(ctx.journal.begin()),
                              std::make_move_iterator(ctx.journal.end()));
  return value;
}

}  // namespace tabulorix::engine
