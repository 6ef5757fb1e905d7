#pragma once
// PassHost: the evaluation host of one recalculation pass (or of one ad-hoc evaluation, created
// with no formula cells). It owns what the pass learns: results so far, cells still waiting or in
// evaluation, the arrays spilled in this pass, and caches for repeated range reads. Reading a
// formula cell of the pass that has no value yet evaluates it on the spot (demand.h).
//
// One host serves one pass and is then dropped; it lives on one thread. The workbook, the formula
// map and the random state belong to the creator and must outlive the host; the workbook is not
// changed while the host lives.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "tabulorix/calc/eval/displayed_precision.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/calc/eval/getpivotdata.h"
#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/detail/sheet_walk.h"
#include "tabulorix/calc/recalc/merge_index.h"
#include "tabulorix/calc/recalc/spill_area_index.h"
#include "tabulorix/calc/recalc/spill_conflict.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

using FormulaCells = base::FlatMap<CellKey, base::Arc<formula::FormulaExpr>, WordHash>;
using CellValues = base::FlatMap<CellKey, core::Value, WordHash>;
using CellSet = base::FlatSet<CellKey, WordHash>;
// Anchor → its array, ascending by anchor: where two spills of a pass could supply one cell the
// smallest anchor does, so results never depend on hash order.
using PassSpills = std::map<CellKey, base::Arc<core::Array>>;

struct AggregateKey {
  std::uint64_t sheet = 0;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const AggregateKey&, const AggregateKey&) = default;
  // Only so that base::FlatMap's default hasher parameter can be named; the map uses the word hash.
  template <class H>
  friend H AbslHashValue(H h, const AggregateKey& k) {
    return H::combine(std::move(h), k.sheet, k.start_row, k.start_col, k.end_col);
  }
};
struct AggregateKeyHash {
  std::size_t operator()(const AggregateKey& k) const noexcept {
    std::uint64_t h = WordHash::fold(0, k.sheet);
    h = WordHash::fold(h, k.start_row);
    h = WordHash::fold(h, k.start_col);
    return static_cast<std::size_t>(WordHash::fold(h, k.end_col));
  }
};
struct RangeKey {
  std::uint64_t sheet = 0;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const RangeKey&, const RangeKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const RangeKey& k) {
    return H::combine(std::move(h), k.sheet, k.start_row, k.start_col, k.end_row, k.end_col);
  }
};
struct RangeKeyHash {
  std::size_t operator()(const RangeKey& k) const noexcept {
    std::uint64_t h = WordHash::fold(0, k.sheet);
    h = WordHash::fold(h, k.start_row);
    h = WordHash::fold(h, k.start_col);
    h = WordHash::fold(h, k.end_row);
    return static_cast<std::size_t>(WordHash::fold(h, k.end_col));
  }
};
// A rectangle read more than once in the pass: its values as one shared Array once it has been
// read twice and found to hold constants only.
struct SharedRange {
  std::uint32_t reads = 0;
  bool constant = true;
  core::Value array;  // Empty until shared
};
// Cells the shared reads of one pass may hold together.
inline constexpr std::uint64_t kMaxSharedRangeCells = 16'000'000;
// end row → answer; an absent answer (nullopt) means "not answerable from constants".
using AggregateAnswers = std::map<std::uint32_t, std::optional<CachedAggregate>>;

// Where a cell of the pass stands; a cell in evaluation has no result yet either.
enum class SlotState : std::uint8_t { Unevaluated, InProgress, Done };

// Caches for reads of the snapshot's constants, which cannot change while a host lives.
struct RangeReadCaches {
  base::FlatMap<std::uint64_t, std::optional<core::RangeRef>, WordHash> extent_cache;
  base::FlatMap<AggregateKey, AggregateAnswers, AggregateKeyHash> aggregate_cache;
  base::FlatMap<RangeKey, SharedRange, RangeKeyHash> shared_ranges;
  std::uint64_t shared_range_cells = 0;  // cells held by shared_ranges
};

// The rectangle a formula evaluated ahead of its turn read from (parallel_pass.h): the bounding
// box of its reads (rows and columns, corners included) when they all lie on one sheet.
struct ReadBox {
  static constexpr std::uint64_t kNoSheet = ~std::uint64_t{0};         // read no cell
  static constexpr std::uint64_t kManySheets = ~std::uint64_t{0} - 1;  // read several sheets
  std::uint64_t sheet;
  std::uint32_t row0, col0, row1, col1;
};
// Cells of the pass a result computed ahead read, with the values it read.
inline constexpr std::size_t kMaxAheadReadsOfPass = 4;
struct AheadPassReads {
  std::array<std::uint32_t, kMaxAheadReadsOfPass> slots;
  std::uint8_t count;
};
// What a result computed ahead read, kept per slot. Trivial, so that the slots are not written
// before their results are: the memory is touched by the worker that fills it.
struct AheadReads {
  ReadBox box;
  AheadPassReads pass;
};
// Results computed ahead on worker threads: slot i's waits in slot_values[i] while made[i] is not
// 0; made[i] holds the round that computed it (high 16 bits) and the worker (low 16 bits).
struct ResultsAhead {
  std::unique_ptr<std::atomic<std::uint32_t>[]> made;
  std::unique_ptr<AheadReads[]> reads;
  // Set when the slot's result was taken and its final value is the one computed ahead, which
  // results computed ahead from it then read.
  std::vector<std::uint8_t> exact;
};

class PassHost final : public EvalHost {
 public:
  // `formula_cells` are the cells this host computes (all start unevaluated); `rng_state` is the
  // generator state it draws from and advances. The precision memo exists exactly when the
  // workbook stores numbers as displayed.
  PassHost(const model::Workbook& workbook, const FormulaCells& formula_cells,
           std::uint64_t& rng_state, double now);
  // The same from parallel lists (keys[i] has the tree exprs[i]), which become the slot vectors
  // without a copy; keys ascending without repeats (put right here if not). The trees are
  // borrowed: whoever builds the lists keeps them alive (the workbook's cells, or trees parsed for
  // the pass) until the host is dropped, so a pass over a million formulas touches no reference
  // counts.
  PassHost(const model::Workbook& workbook, std::vector<CellKey> keys,
           std::vector<const formula::FormulaExpr*> exprs, std::uint64_t& rng_state, double now);
  PassHost(const PassHost&) = delete;
  PassHost& operator=(const PassHost&) = delete;
  // Drops this thread's lookup indexes, which hold arrays read in this pass.
  ~PassHost();

  // Cells answered from these values instead of being evaluated (saved Python results).
  void attach_precomputed(CellValues values);

  // The position of a cell of the pass (a formula cell or one with a saved value) in slot_keys.
  std::optional<std::size_t> slot_of(const CellKey& key);
  // What the snapshot stores for a cell (as stored_cell_value), found through a cache of the
  // last band and row read.
  core::Value stored_value(const CellKey& key);
  // The result of a cell, or null while it has none.
  const core::Value* result_of(const CellKey& key);
  std::size_t result_count() const;
  std::size_t unevaluated_count() const;

  // EvalHost
  const model::Workbook& workbook() const override { return workbook_; }
  core::Value cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) override;
  double now() override { return now_; }
  double random() override;
  void volatile_call_notice(const VolatileCall&) override {}
  std::optional<core::RangeRef> spill_range(std::uint64_t sheet, std::uint32_t row,
                                            std::uint32_t col) override;
  std::vector<core::Value> range_values(std::uint64_t sheet, const CellRect& rect) override;
  std::optional<core::RangeRef> used_extent(std::uint64_t sheet) override;
  bool for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) override;
  std::optional<CachedAggregate> cached_aggregate(std::uint64_t sheet,
                                                  const CellRect& rect) override;
  std::optional<core::Value> shared_range(std::uint64_t sheet, const CellRect& rect) override;
  std::optional<std::uintptr_t> stack_base() override;
  void note_stack_exhausted() override { stack_exhausted = true; }

  // ---- State of the pass, read and changed by the on-demand evaluation and the recalculation ----
  std::optional<CellKey> restart;      // chain to be resumed from this cell
  std::vector<CellKey> circular_list;  // cells where a cycle closed, in order found, no repeats
  std::vector<CellKey> cut_short;      // cells whose evaluation returned while `restart` was set
  std::vector<CellKey> deep_requests;  // pass cells asked for past depth 63 while restarting
  std::vector<CellKey> eval_stack;     // cells in evaluation, outermost first (iterative only)
  // The cells this host computes, ascending; the slot_ vectors are indexed by position here, so
  // a pass over a million formulas needs no per-cell hash lookups. A null expression marks a cell
  // answered only from `precomputed`; the trees are borrowed (see the constructors).
  std::vector<CellKey> slot_keys;
  std::vector<const formula::FormulaExpr*> slot_exprs;
  std::vector<core::Value> slot_values;  // the result where the state is Done
  std::vector<SlotState> slot_states;
  PassSpills pass_spills;
  SpillAreaIndex spill_index;       // the areas of pass_spills
  SheetMergeIndexes merge_indexes;  // the snapshot's merged areas, indexed on first use
  CellSet suspended;                // cut-off cells waiting lower on the restart driver's stack
  // Anchors settled as #SPILL! at the pass cap: an array result shows #SPILL! and places nothing.
  CellSet no_spill;
  CellSet circular_set;
  CellValues previous_values;  // iterative: values of the previous iteration
  CellSet cycle_members;       // iterative: cells found on a cycle
  CellSet tainted;             // iterative: last value depends on a value read through a cycle
  RangeReadCaches range_caches;
  // Filled before the serial sweep when the pass runs on several threads; none otherwise.
  std::optional<ResultsAhead> ahead;
  CellValues precomputed;
  // When `array_ranges_known`, the legacy array formulas among `formula_cells` with their ranges,
  // gathered by the creator; otherwise each evaluated cell is looked up in the workbook.
  base::FlatMap<CellKey, core::RangeRef, WordHash> array_ranges;
  bool array_ranges_known = false;
  std::optional<SpillConflictContext> spill_priority;  // none for ad-hoc evaluation
  std::uint64_t depth = 0;                             // cells InProgress
  std::optional<FormatMemo> precision_cache;
  std::uintptr_t stack_base_address = 0;
  bool iterative = false;
  bool taint = false;
  bool stack_exhausted = false;
  // The registry calls resolve against; null means the process-wide one.
  const functions::FunctionRegistry* registry = nullptr;
  // Pivot reports GETPIVOTDATA refreshed in this pass; stored in the working copy afterwards.
  PivotReportMemo pivot_reports;

 private:
  // The sheet whose constants the range caches may answer for: none while iterating or once an
  // array spilled on it in this pass.
  const model::Sheet* constants_sheet(std::uint64_t sheet) const;
  // Takes the lists as the slot vectors (sorted and made unique first if needed).
  void set_slots(std::vector<CellKey> keys, std::vector<const formula::FormulaExpr*> exprs);

  const model::Workbook& workbook_;
  std::size_t slot_hint_ = 0;  // the last slot found: most lookups land beside it
  detail::StoredCellReader stored_reader_;
  std::uint64_t& rng_state_;
  double now_;
};

// The slot of a key among ascending `keys`, galloping out from `hint` (moved to the slot found).
std::optional<std::size_t> find_slot(std::span<const CellKey> keys, const CellKey& key,
                                     std::size_t& hint);
// What the snapshot stores for a cell (as stored_cell_value), found through the reader's cache.
core::Value read_stored_value(detail::StoredCellReader& reader, const model::Workbook& workbook,
                              const CellKey& key);
std::optional<core::RangeRef> cached_used_extent(RangeReadCaches& caches,
                                                 const model::Workbook& workbook,
                                                 std::uint64_t sheet);
// Sum and count of the numbers in the rectangle when it holds constants only (no formula, no
// error, no spilled value); answers for growing end rows build on each other.
std::optional<CachedAggregate> aggregate_of_constants(RangeReadCaches& caches,
                                                      const model::Sheet& s, std::uint64_t sheet,
                                                      const CellRect& rect);
// The rectangle's values as one Array once read twice and found to hold constants only.
std::optional<core::Value> shared_constant_range(RangeReadCaches& caches, const model::Sheet& s,
                                                 std::uint64_t sheet, const CellRect& rect);

// The values of the rectangle row by row as the snapshot holds them (its own values, then spilled
// ones), with `formula_value(row, col)` for each formula cell, asked after the rest is read.
template <class FormulaValue>
std::vector<core::Value> read_rect_values(const model::Sheet* s, const CellRect& rect,
                                          FormulaValue&& formula_value) {
  const std::uint64_t rows =
      rect.end_row >= rect.start_row ? std::uint64_t{rect.end_row} - rect.start_row + 1 : 1;
  const std::uint64_t cols =
      rect.end_col >= rect.start_col ? std::uint64_t{rect.end_col} - rect.start_col + 1 : 1;
  std::vector<core::Value> out(rows * cols);
  if (!s) return out;
  const core::RangeRef area{{rect.start_row, rect.start_col}, {rect.end_row, rect.end_col}};
  auto slot = [&](std::uint32_t r, std::uint32_t c) {
    return std::uint64_t{r - rect.start_row} * cols + (c - rect.start_col);
  };
  struct Pending {
    std::uint64_t slot;
    std::uint32_t row;
    std::uint32_t col;
  };
  std::vector<Pending> formulas;
  detail::walk_stored_cells(s->cells, area,
                            [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                              if (cell.formula || cell.py)
                                formulas.push_back({slot(r, c), r, c});
                              else
                                out[slot(r, c)] = cell.value;
                              return true;
                            });
  detail::walk_spilled_values(*s, area, [&](const core::CellRef& at, const core::Value& v) {
    core::Value& dst = out[slot(at.row, at.col)];
    if (dst.is_empty()) dst = v;
    return true;
  });
  for (const Pending& f : formulas) out[f.slot] = formula_value(f.row, f.col);
  return out;
}

// Visits the rectangle's cells for EvalHost::for_each_cell: formula cells are valued first
// (`formula_value(row, col)`), then nothing is visited (false) when `spilled_in(area)` or the
// snapshot holds a spilled value inside.
template <class FormulaValue, class SpilledIn>
bool visit_rect_cells(const model::Sheet& s, const core::RangeRef& area,
                      FormulaValue&& formula_value, SpilledIn&& spilled_in, CellVisitor& visitor) {
  std::vector<core::CellRef> formulas;
  detail::walk_stored_cells(s.cells, area,
                            [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                              if (cell.formula || cell.py) formulas.push_back({r, c});
                              return true;
                            });
  for (const core::CellRef& f : formulas) formula_value(f.row, f.col);
  if (spilled_in(area) || detail::has_spilled_value_in(s, area)) return false;
  // Formula cells were valued above, so valuing them again is a lookup.
  detail::walk_stored_cells(s.cells, area,
                            [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                              if (cell.formula || cell.py)
                                return visitor.visit(formula_value(r, c));
                              return visitor.visit(cell.value);
                            });
  return true;
}

// The xorshift64* step behind RAND: advances the state, answers a 53-bit fraction in [0, 1).
double next_random(std::uint64_t& state) noexcept;

// The value a cell of the snapshot holds (its own, else a spilled one, else Empty; Empty for a
// sheet index past the end).
core::Value stored_cell_value(const model::Workbook& workbook, const CellKey& key);

}  // namespace tabulorix::calc
