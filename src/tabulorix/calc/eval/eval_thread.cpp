#include "tabulorix/calc/eval/eval_thread.h"

#include <pthread.h>

namespace tabulorix::calc {

namespace {
void* run_fn(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

bool run_with_eval_stack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, kEvalStackBytes) == 0;
  pthread_t thread;
  ok = ok && pthread_create(&thread, &attr, run_fn, const_cast<std::function<void()>*>(&fn)) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  pthread_setname_np(thread, "tbx-eval");
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace tabulorix::calc
