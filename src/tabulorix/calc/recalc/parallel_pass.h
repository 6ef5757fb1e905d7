#pragma once
// A pass on several cores. Before the serial sweep, worker threads evaluate the pass's formula
// cells ahead, each against the snapshot, the results of earlier rounds and those its own worker
// computed before it (a block of cells goes to one worker, in order): a cell that reads a
// cell of the pass with no such result, draws a random number, runs short of stack or touches a
// pivot report gives up, and is left to the next round or the sweep. The sweep then takes a result
// computed ahead exactly where it would have evaluated the cell (so spills, #SPILL! decisions,
// cycles and the random sequence keep their serial order), and only when no array spilled so far in
// the pass meets what the cell read and every cell of the pass it read is final with the value it
// read; otherwise it evaluates the cell itself. The values written are therefore those of the
// serial run.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tabulorix/calc/recalc/pass_host.h"
#include "tabulorix/core/value.h"

namespace tabulorix::calc {

// Formula cells handed to a worker at a time: large enough that sharing out costs nothing beside
// the evaluations, small enough that workers finish together.
inline constexpr std::size_t kParallelBlockCells = 512;

// Rounds of evaluation ahead: each evaluates the cells that waited for results of the one before.
inline constexpr std::uint32_t kMaxAheadRounds = 16;
// Another round runs only while at least one cell in this many tried got its result; a round
// stops once this many blocks were tried with fewer results.
inline constexpr std::size_t kMinAheadRoundShare = 8;
inline constexpr std::size_t kAheadProbeBlocks = 8;

// The worker count of an option (0: one per core, at least 1).
unsigned recalc_thread_count(std::uint32_t option);

// Evaluates the host's formula cells ahead on `threads` threads (the caller's among them) and
// fills host.ahead. Must run before any cell of the pass is evaluated; the host must not be
// iterative.
void evaluate_ahead(PassHost& host, unsigned threads);

// The result computed ahead for the slot, if there is one and it still holds now; consumed.
std::optional<core::Value> take_result_ahead(PassHost& host, std::size_t slot);
// After the result taken for the slot became its final value: whether results computed ahead
// from it may be taken too.
void note_result_taken(PassHost& host, std::size_t slot, const core::Value& ahead_value);

}  // namespace tabulorix::calc
