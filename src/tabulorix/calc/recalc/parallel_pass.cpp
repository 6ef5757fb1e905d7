#include "tabulorix/calc/recalc/parallel_pass.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/detail/stored_cells.h"
#include "tabulorix/functions/lookup/exact_index.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::calc {

using detail::sheet_at;
namespace {

constexpr std::uint32_t kLastRow = 0xFFFF'FFFFu;

// The host of a worker: answers from the snapshot, and gives up (`failed`) where the answer could
// depend on the order of the pass. Its caches are its own; the pass host is only read.
class AheadHost final : public EvalHost {
 public:
  AheadHost(const PassHost& pass, const ResultsAhead& ahead, std::uint32_t round,
            std::uint32_t worker, double now)
      : pass_(pass), ahead_(ahead), round_(round), worker_(worker), now_(now) {}

  void begin_cell() {
    failed = false;
    waiting = false;
    reads.box.sheet = ReadBox::kNoSheet;
    reads.pass.count = 0;
  }

  const model::Workbook& workbook() const override { return pass_.workbook(); }
  core::Value cell_value(std::uint64_t sheet, std::uint32_t row, std::uint32_t col) override {
    const CellKey key{sheet, row, col};
    note(sheet, {{row, col}, {row, col}});
    if (const auto slot = find_slot(pass_.slot_keys, key, hint_)) return pass_value(*slot);
    return read_stored_value(reader_, workbook(), key);
  }
  double now() override { return now_; }
  // Draws follow the serial order.
  double random() override {
    failed = true;
    return 0;
  }
  void volatile_call_notice(const VolatileCall&) override {}
  std::optional<core::RangeRef> spill_range(std::uint64_t sheet, std::uint32_t row,
                                            std::uint32_t col) override {
    if (find_slot(pass_.slot_keys, {sheet, row, col}, hint_)) {
      failed = true;
      return std::nullopt;
    }
    const model::Sheet* s = sheet_at(workbook(), sheet);
    if (!s) return std::nullopt;
    auto it = s->spill_areas.find(core::CellRef{row, col});
    if (it == s->spill_areas.end()) return std::nullopt;
    return it->second;
  }
  std::vector<core::Value> range_values(std::uint64_t sheet, const CellRect& rect) override {
    note(sheet, {{rect.start_row, rect.start_col}, {rect.end_row, rect.end_col}});
    return read_rect_values(
        sheet_at(workbook(), sheet), rect,
        [&](std::uint32_t r, std::uint32_t c) { return cell_value(sheet, r, c); });
  }
  std::optional<core::RangeRef> used_extent(std::uint64_t sheet) override {
    return cached_used_extent(caches_, workbook(), sheet);
  }
  bool for_each_cell(std::uint64_t sheet, const CellRect& rect, CellVisitor& visitor) override {
    const model::Sheet* s = sheet_at(workbook(), sheet);
    if (!s) return false;
    const core::RangeRef area{{rect.start_row, rect.start_col}, {rect.end_row, rect.end_col}};
    note(sheet, area);
    return visit_rect_cells(
        *s, area, [&](std::uint32_t r, std::uint32_t c) { return cell_value(sheet, r, c); },
        [](const core::RangeRef&) { return false; }, visitor);
  }
  // The pass host answers these from its caches only while no array spilled on the sheet, so a
  // cell using them is taken only when none did.
  std::optional<CachedAggregate> cached_aggregate(std::uint64_t sheet,
                                                  const CellRect& rect) override {
    const model::Sheet* s = sheet_at(workbook(), sheet);
    if (!s) return std::nullopt;
    note(sheet, {{0, 0}, {kLastRow, kLastRow}});
    return aggregate_of_constants(caches_, *s, sheet, rect);
  }
  std::optional<core::Value> shared_range(std::uint64_t sheet, const CellRect& rect) override {
    const model::Sheet* s = sheet_at(workbook(), sheet);
    if (!s) return std::nullopt;
    note(sheet, {{0, 0}, {kLastRow, kLastRow}});
    return shared_constant_range(caches_, *s, sheet, rect);
  }
  std::optional<std::uintptr_t> stack_base() override { return std::nullopt; }
  void note_stack_exhausted() override { failed = true; }

  // What made[] holds for a result of this worker in this round.
  std::uint32_t mark() const { return round_ << 16 | worker_; }

  bool failed = false;
  bool waiting = false;  // failed for want of a result of the pass that a later round may have
  AheadReads reads;

 private:
  // A cell of the pass has a value here only when an earlier round or this worker computed it and
  // it shows as computed (a scalar); the sweep takes this result only if that cell's final value
  // is the same.
  core::Value pass_value(std::size_t slot) {
    const std::uint32_t made = ahead_.made[slot].load(std::memory_order_relaxed);
    const bool visible = made != 0 && ((made >> 16) < round_ || made == mark());
    AheadPassReads& pass_reads = reads.pass;
    if (!visible || pass_reads.count == kMaxAheadReadsOfPass) {
      waiting = !visible;
      failed = true;
      return {};
    }
    const core::Value& v = pass_.slot_values[slot];
    if (v.is_array()) {
      failed = true;
      return {};
    }
    pass_reads.slots[pass_reads.count++] = static_cast<std::uint32_t>(slot);
    return v.is_empty() ? core::Value::number(0) : v;
  }
  void note(std::uint64_t sheet, const core::RangeRef& area) {
    ReadBox& box = reads.box;
    if (box.sheet == ReadBox::kNoSheet) {
      box = {sheet, area.start.row, area.start.col, area.end.row, area.end.col};
    } else if (box.sheet != sheet) {
      box.sheet = ReadBox::kManySheets;
    } else {
      box.row0 = std::min(box.row0, area.start.row);
      box.col0 = std::min(box.col0, area.start.col);
      box.row1 = std::max(box.row1, area.end.row);
      box.col1 = std::max(box.col1, area.end.col);
    }
  }

  const PassHost& pass_;
  const ResultsAhead& ahead_;
  std::uint32_t round_;
  std::uint32_t worker_;
  double now_;
  std::size_t hint_ = 0;
  detail::StoredCellReader reader_;
  RangeReadCaches caches_;
};

}  // namespace

unsigned recalc_thread_count(std::uint32_t option) {
  if (option > 0) return option;
  return std::max(1u, std::thread::hardware_concurrency());
}

void evaluate_ahead(PassHost& host, unsigned threads) {
  const std::size_t n = host.slot_keys.size();
  if (n >= std::size_t{0xFFFF'FFFFu}) return;
  ResultsAhead ahead;
  ahead.made = std::make_unique<std::atomic<std::uint32_t>[]>(n);
  ahead.reads = std::make_unique_for_overwrite<AheadReads[]>(n);
  ahead.exact.assign(n, 0);
  std::vector<std::uint32_t> todo;
  todo.reserve(n);
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!host.slot_exprs[slot]) continue;
    if (!host.precomputed.empty() && host.precomputed.contains(host.slot_keys[slot])) continue;
    todo.push_back(static_cast<std::uint32_t>(slot));
  }
  const double now = host.now();
  std::vector<std::vector<std::uint32_t>> waiting(threads);
  for (std::uint32_t round = 1; round <= kMaxAheadRounds && !todo.empty(); ++round) {
    const std::size_t blocks = (todo.size() + kParallelBlockCells - 1) / kParallelBlockCells;
    std::atomic<std::size_t> next_block{0};
    std::atomic<std::size_t> computed{0};
    std::atomic<std::size_t> attempted{0};
    std::atomic<bool> stop{false};
    run_on_eval_threads(
        static_cast<unsigned>(std::min<std::size_t>(threads, blocks)), [&](unsigned worker) {
          AheadHost wh(host, ahead, round, worker + 1, now);
          std::vector<std::uint32_t>& wait = waiting[worker];
          std::size_t done = 0;
          for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            const std::size_t block = next_block.fetch_add(1, std::memory_order_relaxed);
            if (block >= blocks) break;
            const std::size_t end = std::min(todo.size(), (block + 1) * kParallelBlockCells);
            for (std::size_t i = block * kParallelBlockCells; i < end; ++i) {
              const std::uint32_t slot = todo[i];
              const CellKey& key = host.slot_keys[slot];
              wh.begin_cell();
              PivotReportMemo memo;
              core::Value v;
              {
                EvalContext ctx(wh, key.sheet, key.row, key.col);
                ctx.pivot_reports = &memo;
                ctx.registry = host.registry;
                eval_to_value(v, ctx, *host.slot_exprs[slot]);
              }
              if (wh.failed || !memo.empty()) {
                if (wh.waiting && memo.empty()) wait.push_back(slot);
                continue;
              }
              // Each slot is written by one worker only; others read it in later rounds, after
              // the join.
              host.slot_values[slot] = std::move(v);
              ahead.reads[slot] = wh.reads;
              ahead.made[slot].store(wh.mark(), std::memory_order_relaxed);
              ++done;
            }
            // Chains and running sums fail nearly every cell: give up early rather than
            // evaluate the whole pass twice.
            const std::size_t tried =
                attempted.fetch_add(end - block * kParallelBlockCells, std::memory_order_relaxed) +
                (end - block * kParallelBlockCells);
            const std::size_t made = computed.fetch_add(done, std::memory_order_relaxed) + done;
            done = 0;
            if (tried >= kAheadProbeBlocks * kParallelBlockCells &&
                made * kMinAheadRoundShare < tried)
              stop.store(true, std::memory_order_relaxed);
          }
          // The calling thread's lookup indexes go with the pass host; a worker's with its thread.
          if (worker != 0) functions::clear_lookup_indexes();
        });
    todo.clear();
    for (auto& wait : waiting) {
      todo.insert(todo.end(), wait.begin(), wait.end());
      wait.clear();
    }
    // Chains make one step per round: leave them to the sweep.
    if (stop.load() || computed.load() * kMinAheadRoundShare < attempted.load()) break;
    std::sort(todo.begin(), todo.end());
  }
  host.ahead = std::move(ahead);
}

std::optional<core::Value> take_result_ahead(PassHost& host, std::size_t slot) {
  ResultsAhead& ahead = *host.ahead;
  if (ahead.made[slot].load(std::memory_order_relaxed) == 0) return std::nullopt;
  ahead.made[slot].store(0, std::memory_order_relaxed);
  core::Value v = std::move(host.slot_values[slot]);
  host.slot_values[slot] = core::Value();
  // The cells of the pass it read must be final already, with the values it read: then the
  // sweep would only look them up.
  const AheadPassReads& read = ahead.reads[slot].pass;
  for (std::uint8_t i = 0; i < read.count; ++i) {
    const std::uint32_t d = read.slots[i];
    if (host.slot_states[d] != SlotState::Done || !ahead.exact[d]) return std::nullopt;
  }
  if (host.pass_spills.empty()) return v;
  const ReadBox& reads = ahead.reads[slot].box;
  if (reads.sheet == ReadBox::kNoSheet) return v;
  if (reads.sheet == ReadBox::kManySheets) return std::nullopt;
  // A spill of this pass inside what the cell read would change what it saw.
  std::vector<core::CellRef> anchors;
  spill_anchors_in_rect(host.spill_index, reads.sheet,
                        {{reads.row0, reads.col0}, {reads.row1, reads.col1}}, anchors);
  if (!anchors.empty()) return std::nullopt;
  return v;
}

void note_result_taken(PassHost& host, std::size_t slot, const core::Value& ahead_value) {
  host.ahead->exact[slot] = host.slot_states[slot] == SlotState::Done &&
                            model::values_identical(host.slot_values[slot], ahead_value);
}

}  // namespace tabulorix::calc
