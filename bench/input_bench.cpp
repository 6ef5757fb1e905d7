// Typed input over CSV-like fields: plain and grouped numbers, currency, percent, dates, times,
// dates with times, truth values and plain text. Prints fields per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "tabulorix/core/input.h"

namespace {

constexpr std::size_t kFields = 1'000'000;

std::string pad3(std::uint32_t v) {
  std::string s = base::format_unsigned(v);
  return std::string(3 - s.size(), '0') + s;
}

// A fixed mix, generated with a small linear congruential sequence so every run sees the same.
std::vector<std::string> make_fields() {
  std::vector<std::string> out;
  out.reserve(kFields);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  static const char* const kWords[] = {"North", "apple pie", "Q3 total", "n/a", "TRUE", "#N/A"};
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::uint32_t r = next();
    const std::string n = base::format_unsigned(r % 100000);
    switch (r % 10) {
      case 0:
        out.push_back(n);
        break;
      case 1:
        out.push_back(n + "." + base::format_unsigned(r % 100));
        break;
      case 2:
        out.push_back(base::format_unsigned(r % 999 + 1) + "," + pad3(r % 1000) + ".45");
        break;
      case 3:
        out.push_back("$" + n + ".50");
        break;
      case 4:
        out.push_back("(" + n + ")");
        break;
      case 5:
        out.push_back(base::format_unsigned(r % 100) + "%");
        break;
      case 6:
        out.push_back(base::format_unsigned(r % 12 + 1) + "/" + base::format_unsigned(r % 28 + 1) +
                      "/2024");
        break;
      case 7:
        out.push_back(base::format_unsigned(r % 24) + ":" + base::format_unsigned(r % 50 + 10));
        break;
      case 8:
        out.push_back("2024-03-15 " + base::format_unsigned(r % 12 + 1) + ":30 PM");
        break;
      default:
        out.push_back(kWords[r % 6]);
        break;
    }
  }
  return out;
}

void BM_ValueFromInputText(benchmark::State& state) {
  static const std::vector<std::string> fields = make_fields();
  for (auto _ : state) {
    for (const std::string& f : fields) {
      auto got = tabulorix::core::value_from_input_text(f, false, 2025);
      benchmark::DoNotOptimize(got);
    }
  }
  state.counters["fields/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * fields.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ValueFromInputText)->Unit(benchmark::kMillisecond);

}  // namespace
