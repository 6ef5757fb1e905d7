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

}  // namespace tabulorix::calc
