// Evaluator throughput: nodes per second over arithmetic chains, nested operators and cell
// references, defined names referring to names until the step budget ends, lifted calls over a
// 1,000,000-cell array, and round_decimal.
#include <benchmark/benchmark.h>

#include <string>

#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix;

// `nodes`: the tree's nodes, operators included.
void eval_formula(benchmark::State& state, const std::string& text, std::int64_t nodes,
                  model::Workbook workbook = model::new_workbook()) {
  calc::ConstantHost host(std::move(workbook));
  auto tree = formula::parse_formula(text);
  if (!tree) {
    state.SkipWithError("formula does not parse");
    return;
  }
  for (auto _ : state) {
    calc::EvalContext ctx(host, 0, 0, 0);
    core::Value v;
    calc::eval_to_value(v, ctx, *tree);
    benchmark::DoNotOptimize(v);
  }
  state.counters["nodes/s"] =
      benchmark::Counter(double(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ArithmeticChain(benchmark::State& state) {
  // 1+2*3-4/5+... : a left chain of 1,000 operands, half of them products.
  std::string text = "1";
  for (int i = 2; i <= 1000; ++i) text += (i % 2 ? "+" : "*") + std::to_string(i % 7 + 1);
  eval_formula(state, text, 1999);
}
BENCHMARK(BM_ArithmeticChain);

void BM_NestedNegation(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "-(";
  text += "1";
  for (int i = 0; i < 100; ++i) text += ")";
  eval_formula(state, text, 201);
}
BENCHMARK(BM_NestedNegation);

void BM_CellReferenceChain(benchmark::State& state) {
  // A1*B1+A2*B2+... over 250 filled rows.
  model::Workbook wb = model::new_workbook();
  std::string text;
  for (std::uint32_t r = 0; r < 250; ++r) {
    model::set_cell_value(model::sheet_make_mut(wb, 0), r, 0, core::Value::number(r + 1));
    model::set_cell_value(model::sheet_make_mut(wb, 0), r, 1, core::Value::number(0.5));
    const std::string row = std::to_string(r + 1);
    text += (r ? "+A" : "A") + row + "*B" + row;
  }
  eval_formula(state, text, 999, std::move(wb));
}
BENCHMARK(BM_CellReferenceChain);

void BM_NamesDoublingUntilBudget(benchmark::State& state) {
  // Twice_1 = 1, Twice_k = Twice_(k-1) + Twice_(k-1): Twice_40 runs the whole step budget of one
  // cell (256,000,000) and ends in #CALC!. Each name is parsed once per evaluation. Goal: well
  // under a second (expanding every use took 5.35 s).
  model::Workbook wb = model::new_workbook();
  wb.names.push_back({"Twice_1", std::nullopt, "=1", {}, false});
  for (int k = 2; k <= 40; ++k) {
    const std::string prev = "Twice_" + std::to_string(k - 1);
    wb.names.push_back(
        {"Twice_" + std::to_string(k), std::nullopt, "=" + prev + "+" + prev, {}, false});
  }
  calc::ConstantHost host(std::move(wb));
  auto tree = formula::parse_formula("Twice_40");
  const bool reuse = state.range(0) != 0;
  for (auto _ : state) {
    calc::EvalContext ctx(host, 0, 0, 0);
    ctx.reuse_name_values = reuse;
    core::Value v;
    calc::eval_to_value(v, ctx, *tree);
    if (!v.is_error() || v.as_error() != core::ErrorKind::Calc) state.SkipWithError("no #CALC!");
    benchmark::DoNotOptimize(v);
  }
  state.counters["steps/s"] =
      benchmark::Counter(double(calc::kStepBudget), benchmark::Counter::kIsIterationInvariantRate);
}
// 1: a name's value is reused within the evaluation, charged as if expanded again; 0: every use
// is expanded, the simple road the reuse must match.
BENCHMARK(BM_NamesDoublingUntilBudget)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void add_one(core::Value& out, std::span<const functions::FunctionArg> args, std::size_t n,
             functions::FunctionCallContext&) {
  auto x = functions::arg_number(args, n, 0);
  functions::store_result(out, x ? functions::ScalarResult(core::Value::number(*x + 1))
                                 : functions::ScalarResult(functions::ErrorMarker{x.error()}));
}

void BM_LiftedCallOverMillionCells(benchmark::State& state) {
  functions::FunctionDef fn_spec;
  fn_spec.name = "ADDONE";
  fn_spec.arg_kinds = {functions::kScalar};
  fn_spec.implementation = add_one;
  std::vector<core::Value> cells(1'000'000);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = core::Value::number(double(i));
  core::Value array = core::Value::array(*core::array_from_values(1000, 1000, std::move(cells)));
  std::vector<functions::FunctionArg> args{{array}};
  functions::PlainCallContext ctx;
  for (auto _ : state) {
    core::Value out;
    functions::call_function_lifted(out, fn_spec, args, 1, ctx);
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells/s"] =
      benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LiftedCallOverMillionCells)->Unit(benchmark::kMillisecond);

void BM_RoundDecimal(benchmark::State& state) {
  double x = 2.675;
  for (auto _ : state) {
    benchmark::DoNotOptimize(functions::round_decimal(x, 2));
    x += 0.001;
  }
}
BENCHMARK(BM_RoundDecimal);

}  // namespace
