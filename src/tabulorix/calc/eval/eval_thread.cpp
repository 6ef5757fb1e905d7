#include "tabulorix/calc/eval/eval_thread.h"

#include <pthread.h>

#include <vector>

namespace tabulorix::calc {

namespace {
void* run_fn(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
struct Job {
  const std::function<void(unsigned)>* fn;
  unsigned index;
};

void* run_job(void* arg) {
  const Job& job = *static_cast<const Job*>(arg);
  (*job.fn)(job.index);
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

unsigned run_on_eval_threads(unsigned count, const std::function<void(unsigned)>& fn) {
  std::vector<Job> jobs;
  std::vector<pthread_t> threads;
  jobs.reserve(count);
  threads.reserve(count);
  pthread_attr_t attr;
  const bool attr_ok = count > 1 && pthread_attr_init(&attr) == 0;
  if (attr_ok && pthread_attr_setstacksize(&attr, kEvalStackBytes) == 0) {
    for (unsigned i = 1; i < count; ++i) {
      jobs.push_back({&fn, static_cast<unsigned>(threads.size() + 1)});
      pthread_t thread;
      if (pthread_create(&thread, &attr, run_job, &jobs.back()) != 0) {
        jobs.pop_back();
        break;
      }
      pthread_setname_np(thread, "tbx-calc");
      threads.push_back(thread);
    }
  }
  if (attr_ok) pthread_attr_destroy(&attr);
  fn(0);
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  return static_cast<unsigned>(threads.size() + 1);
}

}  // namespace tabulorix::calc
