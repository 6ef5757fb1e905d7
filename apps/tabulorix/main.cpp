// The tabulorix program: start-up, the window, and the exit status.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "base/log.h"
#include "desktop_app.h"
#include "startup.h"
#include "tabulorix/interface/frame/file_bridge.h"

namespace {

constexpr int kInternalErrorStatus = 101;

void on_abort(int) {
  static const char msg[] = "internal error: assertion failed\n";
  (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
  ::_exit(kInternalErrorStatus);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGABRT, on_abort);
  std::set_terminate([] {
    base::log_error("tabulorix", "internal error: uncaught exception");
    std::_Exit(kInternalErrorStatus);
  });
  try {
    base::set_thread_name("main");
    std::vector<std::string> args(argv + 1, argv + argc);
    tabulorix::interface::set_sample_folder(tabulorix::app::sample_folder());
    return tabulorix::app::run_main(args, tabulorix::app::run_desktop,
                                    tabulorix::app::process_env());
  } catch (const std::exception& e) {
    base::log_error("tabulorix", std::string("internal error: ") + e.what());
    return kInternalErrorStatus;
  }
}
