#pragma once
// Shared by the pass tests: a small catalogue (SUM, SEQUENCE, COUNT, RAND, NOW and array probes), a
// one-sheet workbook typed in A1 terms, and runs of the evaluation passes over it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "graph_fixture.h"
#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/passes.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::calc::testing {

using core::Value;
using functions::FunctionArg;
using functions::FunctionCallContext;

inline void impl_sum(Value& out, std::span<const FunctionArg> args, std::size_t n,
                     FunctionCallContext&) {
  auto nums = functions::arg_numbers(args, n);
  if (!nums) return functions::store_result(out, functions::ErrorMarker{nums.error()});
  double s = 0;
  for (double x : *nums) s += x;
  out = Value::number(s);
}

// SEQUENCE(rows, [cols]): 1, 2, … row by row.
inline void impl_sequence(Value& out, std::span<const FunctionArg> args, std::size_t n,
                          FunctionCallContext&) {
  const auto rows = static_cast<std::size_t>(args[0].value.as_number());
  const auto cols = n > 1 ? static_cast<std::size_t>(args[1].value.as_number()) : 1;
  std::vector<Value> data;
  for (std::size_t i = 0; i < rows * cols; ++i) data.push_back(Value::number(double(i + 1)));
  auto a = core::array_from_values(rows, cols, std::move(data));
  out = a ? Value::array(std::move(*a)) : Value::error(core::ErrorKind::Value);
}

// COUNT(...): the numbers among the arguments' values; errors are skipped.
inline void impl_count(Value& out, std::span<const FunctionArg> args, std::size_t n,
                       FunctionCallContext&) {
  double count = 0;
  for (const Value& v : functions::flatten_args(args, n)) count += v.is_number() ? 1 : 0;
  out = Value::number(count);
}

inline void impl_rand(Value& out, std::span<const FunctionArg>, std::size_t,
                      FunctionCallContext& ctx) {
  out = Value::number(ctx.random());
}

inline void impl_now(Value& out, std::span<const FunctionArg>, std::size_t,
                     FunctionCallContext& ctx) {
  out = Value::number(ctx.now());
}

// {1, blank}: shows whether blanks of an array result survive.
inline void impl_blanks(Value& out, std::span<const FunctionArg>, std::size_t,
                        FunctionCallContext&) {
  out = Value::array(*core::array_from_values(1, 2, {Value::number(1), Value()}));
}

inline functions::FunctionDef test_spec(std::string_view name, std::uint32_t min_args,
                                         std::uint32_t max_args, functions::FunctionImpl impl,
                                         bool is_volatile = false) {
  functions::FunctionDef s;
  s.name = name;
  s.arg_kinds = {0};
  s.min_args = min_args;
  s.max_args = max_args;
  s.implementation = impl;
  s.is_volatile = is_volatile;
  return s;
}

inline const functions::FunctionRegistry& pass_registry() {
  static const functions::FunctionRegistry reg = [] {
    std::vector<functions::FunctionDef> fns = {
        test_spec("SUM", 1, functions::kUnboundedArgs, impl_sum),
        test_spec("SEQUENCE", 1, 2, impl_sequence),
        test_spec("COUNT", 1, functions::kUnboundedArgs, impl_count),
        test_spec("RAND", 0, 0, impl_rand, true),
        test_spec("NOW", 0, 0, impl_now, true),
        test_spec("BLANKS", 0, 0, impl_blanks),
        test_spec("GROUPBY", 0, 0, impl_blanks)};
    return functions::FunctionRegistry::from_catalogues({std::move(fns)}, {});
  }();
  return reg;
}

inline bool pass_registry_knows(std::string_view name) {
  return pass_registry().lookup(name) != nullptr;
}

class PassFixture : public ::testing::Test {
 protected:
  model::Workbook wb = workbook_with_sheets({"Sheet1"});
  RecalcState state;

  model::Sheet& sheet() { return model::sheet_make_mut(wb, 0); }

  // "=..." stores a formula (value unset), anything else a typed value; "" removes the cell.
  void set(std::string_view a1, std::string_view input) {
    const CellKey k = key(a1);
    if (input.empty()) {
      model::remove_cell(sheet(), k.row, k.col);
    } else if (input.front() == '=') {
      put_formula(wb, 0, a1, input.substr(1));
    } else {
      model::set_cell_value(sheet(), k.row, k.col, core::value_from_input_text(input, false).value);
    }
  }

  // Registers every formula cell of the workbook, as the entry points keep the graph.
  void register_formulas() {
    state.graph = {};
    for (std::size_t s = 0; s < wb.sheets.size(); ++s)
      model::cell_store_for_each(
          wb.sheets[s]->cells, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
            if (!cell.formula) return;
            if (auto deps = formula_dependencies(*cell.formula, wb, s, pass_registry_knows))
              add_formula_to_graph(state.graph, {s, r, c}, std::move(*deps));
          });
    compact_range_indexes(state.graph);
  }

  void run(std::initializer_list<std::string_view> cells) {
    std::vector<CellKey> keys;
    for (std::string_view c : cells) keys.push_back(key(c));
    register_formulas();
    run_recalc_passes(state, wb, std::move(keys), PassMode::Incremental, &pass_registry());
  }

  // Every formula cell of the workbook.
  void run_all() {
    register_formulas();
    std::vector<CellKey> keys;
    for (const auto& [k, deps] : state.graph.precedents) keys.push_back(k);
    run_recalc_passes(state, wb, std::move(keys), PassMode::Incremental, &pass_registry());
  }

  std::string text(std::string_view a1) {
    const CellKey k = key(a1);
    return value_literal_text(model::cell_value(*wb.sheets[0], k.row, k.col));
  }

  // The recorded spill area of an anchor ("A1:A3"), or "" when none.
  std::string area(std::string_view a1) {
    const CellKey k = key(a1);
    const auto& areas = wb.sheets[0]->spill_areas;
    auto it = areas.find(core::CellRef{k.row, k.col});
    return it == areas.end() ? "" : core::range_to_a1(it->second);
  }

  std::vector<CellKey> spill_error_list() const {
    std::vector<CellKey> out;
    for (const auto& [pos, cols] : state.spill_error_cells)
      for (std::uint32_t c : cols) out.push_back({pos.first, pos.second, c});
    return out;
  }
};

}  // namespace tabulorix::calc::testing
