// tabulorix-dev convert IN OUT [--password P] [--times]: the application's open path (content
// first, decryption, the finishing passes, the row fit and a full recalculation) and its save path
// (the format of OUT's extension, written through the replacing writer). --times prints each
// stage's wall time on standard error.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "base/fs.h"
#include "dev_command.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/engine/commands/file/file_commands.h"
#include "tabulorix/files/open.h"
#include "tabulorix/files/save.h"

namespace tabulorix::dev {
namespace {

constexpr const char* kUsage = "usage: tabulorix-dev convert IN OUT [--password P] [--times]\n";

// The process ends with the command; a global keeps the workbook reachable for leak checkers
// without freeing it cell by cell.
files::OpenedWorkbook* g_converted = nullptr;

class Stopwatch {
 public:
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

int run_convert(std::span<const std::string_view> args) {
  std::vector<std::string> paths;
  std::optional<vexil::decrypt::SecretBytes> password;
  bool times = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size()) {
      password = vexil::decrypt::secret_from_text(args[++i]);
    } else if (args[i] == "--times") {
      times = true;
    } else if (!args[i].starts_with("--") && paths.size() < 2) {
      paths.emplace_back(args[i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (paths.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Stopwatch clock;
  auto bytes = base::read_file_limited(paths[0]);
  if (!bytes) {
    std::fprintf(stderr, "convert: %s\n", bytes.error().c_str());
    return 1;
  }
  const double t_read = clock.lap();
  double t_reader = 0, t_finish = 0;
  files::OpenResult opened;
  if (password) {
    opened = files::open_workbook_file_bytes(paths[0], *bytes, &*password, false);
    t_reader = clock.lap();
  } else {
    opened = files::read_workbook_bytes(paths[0], *bytes, false);
    t_reader = clock.lap();
    if (opened) files::finish_opened_workbook(*opened);
    t_finish = clock.lap();
  }
  password.reset();
  bytes->clear();
  bytes->shrink_to_fit();
  if (!opened) {
    std::fprintf(stderr, "convert: %s\n", opened.error().c_str());
    return 1;
  }
  g_converted = new files::OpenedWorkbook(std::move(*opened));
  model::Workbook& wb = g_converted->workbook;
  engine::fit_row_heights_after_open(wb);
  const double t_fit = clock.lap();
  const bool ran = calc::run_with_eval_stack([&] {
    calc::RecalcState state;
    calc::recalc_all(state, wb);
  });
  if (!ran) {
    std::fputs("convert: could not start the evaluation thread\n", stderr);
    return 1;
  }
  const double t_recalc = clock.lap();
  auto out = files::encode_workbook_for_path(wb, paths[1]);
  if (!out) {
    std::fprintf(stderr, "convert: %s\n", out.error().c_str());
    return 1;
  }
  const double t_encode = clock.lap();
  if (auto written = base::write_file_replacing(paths[1], *out); !written) {
    std::fprintf(stderr, "convert: %s\n", written.error().c_str());
    return 1;
  }
  const double t_write = clock.lap();
  for (const auto& n : g_converted->notices) std::fprintf(stderr, "notice: %s\n", n.c_str());
  if (times)
    std::fprintf(stderr,
                 "times: read %.3f s, reader %.3f s, finishing %.3f s, row fit %.3f s, recalc "
                 "%.3f s, encode %.3f s, write %.3f s, total %.3f s\n",
                 t_read, t_reader, t_finish, t_fit, t_recalc, t_encode, t_write,
                 t_read + t_reader + t_finish + t_fit + t_recalc + t_encode + t_write);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND("convert",
                "IN OUT [--password P] [--times]  open IN as the application does and save OUT",
                run_convert);
}  // namespace tabulorix::dev
