// Text functions through the evaluator: TEXTJOIN over 100,000 cells and REGEXEXTRACT lifted
// over 100,000 texts with one (cached) pattern; compiling a pattern with Unicode classes.
#include <benchmark/benchmark.h>

#include <string>

#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/functions/text/text_regex.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix;

constexpr std::uint32_t kRows = 100'000;

// Column A of a new workbook filled by `fill(row)`; Empty values leave the cell unset.
template <typename Fill>
model::Workbook column_a(Fill&& fill) {
  model::Workbook wb = model::new_workbook();
  for (std::uint32_t r = 0; r < kRows; ++r) {
    core::Value v = fill(r);
    if (!v.is_empty()) model::set_cell_value(model::sheet_make_mut(wb, 0), r, 0, std::move(v));
  }
  return wb;
}

// Evaluates the formula once per iteration; `expect_error` says whether the result is an error.
void eval_over_cells(benchmark::State& state, model::Workbook wb, const std::string& text,
                     bool expect_error) {
  calc::ConstantHost host(std::move(wb));
  auto tree = formula::parse_formula(text);
  if (!tree) {
    state.SkipWithError("formula does not parse");
    return;
  }
  for (auto _ : state) {
    calc::EvalContext ctx(host, 0, 0, 2);
    core::Value v;
    calc::eval_to_value(v, ctx, *tree);
    if (v.is_error() != expect_error) {
      state.SkipWithError("unexpected result");
      return;
    }
    benchmark::DoNotOptimize(v);
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// One cell in ten holds a short text; the joined text stays within the cell limit.
void BM_TextJoinSparse(benchmark::State& state) {
  auto wb = column_a(
      [](std::uint32_t r) { return r % 10 == 0 ? core::Value::text("ab") : core::Value(); });
  eval_over_cells(state, std::move(wb), "=TEXTJOIN(\",\",TRUE,A1:A100000)", false);
}
BENCHMARK(BM_TextJoinSparse)->Unit(benchmark::kMillisecond);

// Every cell joined (numbers in General form); the result passes the cell limit and is refused
// only after the whole join.
void BM_TextJoinDenseNumbers(benchmark::State& state) {
  auto wb = column_a([](std::uint32_t r) { return core::Value::number(r % 10); });
  eval_over_cells(state, std::move(wb), "=TEXTJOIN(,FALSE,A1:A100000)", true);
}
BENCHMARK(BM_TextJoinDenseNumbers)->Unit(benchmark::kMillisecond);

void BM_RegexExtractCachedPattern(benchmark::State& state) {
  auto wb = column_a([](std::uint32_t r) {
    return core::Value::text("item-" + std::to_string(r * 7919 % 100'000) + "-" +
                             std::string(1 + r % 5, 'x'));
  });
  eval_over_cells(state, std::move(wb), "=REGEXEXTRACT(A1:A100000,\"[0-9]+\")", false);
}
BENCHMARK(BM_RegexExtractCachedPattern)->Unit(benchmark::kMillisecond);

// The floor under the lifted REGEX calls: reading the range and lifting a cheap function.
void BM_LenOverTexts(benchmark::State& state) {
  auto wb = column_a([](std::uint32_t r) {
    return core::Value::text("item-" + std::to_string(r * 7919 % 100'000) + "-" +
                             std::string(1 + r % 5, 'x'));
  });
  eval_over_cells(state, std::move(wb), "=LEN(A1:A100000)", false);
}
BENCHMARK(BM_LenOverTexts)->Unit(benchmark::kMillisecond);

void BM_RegexExtractUnicodeClass(benchmark::State& state) {
  auto wb = column_a(
      [](std::uint32_t r) { return core::Value::text("élan " + std::to_string(r) + " naïve"); });
  eval_over_cells(state, std::move(wb), "=REGEXEXTRACT(A1:A100000,\"\\w+$\")", false);
}
BENCHMARK(BM_RegexExtractUnicodeClass)->Unit(benchmark::kMillisecond);

// A cache miss: translating \w into its Unicode ranges and compiling.
void BM_RegexCompileWordClass(benchmark::State& state) {
  std::uint64_t n = 0;
  for (auto _ : state) {
    std::string pattern = "\\w+" + std::to_string(n++);
    benchmark::DoNotOptimize(functions::text::compile_text_regex(pattern, false));
  }
}
BENCHMARK(BM_RegexCompileWordClass)->Unit(benchmark::kMicrosecond);

}  // namespace
