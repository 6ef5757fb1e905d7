// The application's start-up and idle frame on SDL's offscreen driver (set here when unset).
// Goals, printed beside the figures:
// - start-up to the first presented frame with the sales sample: ≤ 400 ms;
// - the same with a generated 200,000-row × 10-column workbook: ahead of the peer, which gets the
//   nearest job (LibreOffice headless converting the file to PNG: open, lay out, render the
//   first page) in the same run; the counter "peer_ratio" is peer time / ours (> 1 is ahead);
// - an idle frame with every region a stub: ≤ 0.5 ms CPU.
// "peak_rss_mib" is the process's peak resident memory after the benchmark.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop_app.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "vexil/window/shell.h"

namespace {

using namespace tabulorix;
using namespace vexil::ui;
namespace fs = std::filesystem;

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void offscreen() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  ::setenv("TABULORIX_NO_PREFS", "1", 1);
  interface::set_sample_folder(app::sample_folder());
}

const std::string& big_workbook_path() {
  static const std::string path = [] {
    model::Workbook wb = model::new_workbook();
    model::Sheet& sheet = model::sheet_make_mut(wb, 0);
    std::uint64_t x = 88172645463325252ull;
    for (std::uint32_t r = 0; r < 200'000; ++r)
      for (std::uint32_t c = 0; c < 10; ++c) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        model::Cell cell;
        if (c == 0)
          cell.value = core::Value::text(base::SharedText::from(fmt::format("Row {}", r + 1)));
        else
          cell.value = core::Value::number(static_cast<double>(x % 100'000) / 8);
        model::cell_store_set(sheet.cells, r, c, std::move(cell));
      }
    auto written =
        xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "big.xlsx");
    const std::string p = (fs::temp_directory_path() / "tbx_bench_200k.xlsx").string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(written->bytes.data()),
               static_cast<std::streamsize>(written->bytes.size()));
    return p;
  }();
  return path;
}

// Start-up as the program does it, up to the first frame drawn with the fonts installed.
double startup_ms(const std::optional<std::string>& sample,
                  const std::optional<std::string>& file) {
  const auto start = std::chrono::steady_clock::now();
  auto ui = interface::app_new(engine::new_engine_state(), {});
  if (sample) {
    base::json::Object p;
    p.set("sample", base::json::Value(*sample));
    (void)interface::ui_execute_command(*ui, "file.new", base::json::Value(std::move(p)));
  }
  if (!interface::active_doc(*ui)) engine::new_document(ui->engine);
  if (file) interface::open_workbook_file(*ui, *file);
  app::WindowOptions options;
  options.title = "bench";
  ViewportBuilder builder = app::window_builder(options);
  builder.visible = false;
  auto shell = vexil::window::Shell::create(builder);
  if (!shell) return -1;
  app::DesktopApp desktop(std::move(ui), builder);
  (*shell)->attach(desktop.context());
  while (true) {
    (*shell)->pump_events(0);
    const FullOutput out = desktop.frame((*shell)->take_raw_input(ViewportId::ROOT));
    (*shell)->present(ViewportId::ROOT, desktop.context(), out);
    if (desktop.ui().fonts_installed) break;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_StartupToFirstFrameSales(benchmark::State& state) {
  offscreen();
  double ms = 0;
  for (auto _ : state) {
    ms = startup_ms("sales", std::nullopt);
    if (ms < 0) state.SkipWithError("no offscreen window");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["ms"] = ms;
  state.counters["goal_ms"] = 400;
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_StartupToFirstFrameSales)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

double peer_png_ms(const std::string& file) {
  const fs::path out = fs::temp_directory_path() / "tbx_bench_peer";
  fs::create_directories(out);
  const std::string cmd = fmt::format(
      "soffice -env:UserInstallation=file://{}/profile --headless --convert-to png --outdir {} {} "
      ">/dev/null 2>&1",
      out.string(), out.string(), file);
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? ms : -1;
}

void BM_StartupToFirstFrame200k(benchmark::State& state) {
  offscreen();
  const std::string& path = big_workbook_path();
  double ms = 0;
  for (auto _ : state) {
    ms = startup_ms(std::nullopt, path);
    if (ms < 0) state.SkipWithError("no offscreen window");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["ms"] = ms;
  const double peer = peer_png_ms(path);
  state.counters["peer_ms"] = peer;
  state.counters["peer_ratio"] = peer > 0 && ms > 0 ? peer / ms : 0;
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_StartupToFirstFrame200k)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
  offscreen();
  auto ui = interface::app_new(engine::new_engine_state(), {});
  base::json::Object p;
  p.set("sample", base::json::Value("sales"));
  (void)interface::ui_execute_command(*ui, "file.new", base::json::Value(std::move(p)));
  app::DesktopApp desktop(std::move(ui));
  RawInput raw;
  raw.screen_rect = Rect::from_min_size({0, 0}, {1440, 900});
  for (int i = 0; i < 3; ++i) desktop.frame(raw);
  for (auto _ : state) {
    FullOutput out = desktop.frame(raw);
    benchmark::DoNotOptimize(out);
  }
  state.counters["goal_cpu_ms"] = 0.5;
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
