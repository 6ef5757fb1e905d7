// Package formulas on read over the 800,000 formulas of the workbook of xlsx_open_peers.sh (four
// per row, 200,000 rows): the parse alone, the package text conversion (parse and print), and the
// array walk. Goal: the walk adds at most 100 ns per formula beyond the parse.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tabulorix/formula/parser.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/formula/array_walk.h"
#include "tabulorix/xlsx/formula/package_formula.h"

namespace {

using namespace tabulorix;

const std::vector<std::string>& formula_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    constexpr int kRows = 200'000;
    out.reserve(4 * kRows);
    for (int k = 2; k < kRows + 2; ++k) {
      const std::string r = std::to_string(k);
      out.push_back("A" + r + "*B" + r);
      out.push_back("A" + r + "-B" + r);
      out.push_back(k == 2 ? "D2" : "F" + std::to_string(k - 1) + "+D" + r);
      out.push_back("IF(E" + r + ">0,\"up\",\"down\")");
    }
    return out;
  }();
  return texts;
}

const xlsx::ArrayFunctionRegistry& registry() {
  static const xlsx::ArrayFunctionRegistry r = [] {
    xlsx::ArrayFunctionRegistry out;
    out.function_is_registered = [](std::string_view name) { return name == "IF"; };
    out.registry_argument_is_scalar = [](std::string_view, std::size_t) { return false; };
    return out;
  }();
  return r;
}

void per_formula(benchmark::State& state, double goal_ns) {
  const double n = static_cast<double>(formula_texts().size());
  state.counters["ns/formula"] =
      benchmark::Counter(n * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (goal_ns > 0) state.counters["goal_ns/formula"] = goal_ns;
}

// The parse alone, for reference.
void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& t : formula_texts())
      benchmark::DoNotOptimize(formula::parse_formula(t));
  per_formula(state, 0);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The array walk of the read path over formulas already parsed and printed (it reuses the tree
// the package text conversion parsed). Goal: at most 100 ns per formula.
void BM_ArrayWalkOnRead(benchmark::State& state) {
  const model::Workbook wb = model::new_workbook();
  std::vector<model::CellFormula> formulas;
  formulas.reserve(formula_texts().size());
  for (const std::string& t : formula_texts()) formulas.push_back(xlsx::cell_formula_from_ooxml(t));
  for (auto _ : state) {
    xlsx::NameShapeCache cache;
    std::uint32_t row = 0;
    for (const model::CellFormula& f : formulas)
      benchmark::DoNotOptimize(
          xlsx::convert_formula_on_read(wb, 0, row++ / 4, 3, f, registry(), cache));
  }
  per_formula(state, 100);
}
BENCHMARK(BM_ArrayWalkOnRead)->Unit(benchmark::kMillisecond);

// The whole package text conversion, parse included.
void BM_FormulaFromOoxml(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& t : formula_texts())
      benchmark::DoNotOptimize(xlsx::cell_formula_from_ooxml(t));
  per_formula(state, 0);
}
BENCHMARK(BM_FormulaFromOoxml)->Unit(benchmark::kMillisecond);

}  // namespace
