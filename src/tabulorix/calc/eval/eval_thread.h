#pragma once
// Evaluation needs a deep stack: the guard allows 896 KiB below the base, and the thread must
// hold that with room to spare. Runs `fn` on a thread with a stack of at least kEvalStackBytes
// and waits for it.
#include <cstddef>
#include <functional>

namespace tabulorix::calc {

inline constexpr std::size_t kEvalStackBytes = std::size_t{8} << 20;

// Returns false when the thread could not be started (fn did not run).
bool run_with_eval_stack(const std::function<void()>& fn);

// Runs fn(0) on the calling thread and fn(1) … fn(count - 1) on threads of their own with the
// same stack room, and waits for all. Answers how many ran: a thread that could not be started
// is left out, so a caller sharing work out must not count on a particular worker.
unsigned run_on_eval_threads(unsigned count, const std::function<void(unsigned)>& fn);

}  // namespace tabulorix::calc
