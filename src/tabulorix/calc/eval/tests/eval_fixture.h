#pragma once
// Shared by the evaluator tests: a small workbook behind a ConstantHost, a test catalogue (SUM,
// COUNT, CHOOSE, XMATCH, LEN and probes that show what the calling convention delivered), and
// helpers that evaluate formula text and show results as literals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tabulorix/calc/eval/constant_host.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::calc::testing {

using core::Value;
using functions::FunctionArg;
using functions::FunctionCallContext;
using functions::FunctionDef;

inline void impl_sum(Value& out, std::span<const FunctionArg> args, std::size_t n,
                     FunctionCallContext&) {
  auto nums = functions::arg_numbers(args, n);
  if (!nums) return functions::store_result(out, functions::ErrorMarker{nums.error()});
  double s = 0;
  for (double x : *nums) s += x;
  functions::store_result(out, Value::number(s));
}

inline void impl_count(Value& out, std::span<const FunctionArg> args, std::size_t n,
                       FunctionCallContext&) {
  double c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = args[i].value;
    if (v.is_array()) {
      for (const Value& e : v.as_array().data) c += e.is_number();
    } else {
      c += v.is_number();
    }
  }
  out = Value::number(c);
}

inline void impl_rand(Value& out, std::span<const FunctionArg>, std::size_t,
                      FunctionCallContext& ctx) {
  out = Value::number(ctx.random());
}

// CHOOSE with an array index: one result per index element (lifted at parameter 0).
inline void impl_choose(Value& out, std::span<const FunctionArg> args, std::size_t n,
                        FunctionCallContext&) {
  auto i = functions::arg_integer(args, n, 0);
  if (!i) return functions::store_result(out, functions::ErrorMarker{i.error()});
  if (*i < 1 || static_cast<std::size_t>(*i) >= n)
    return out = Value::error(core::ErrorKind::Value), void();
  out = args[static_cast<std::size_t>(*i)].value;
}

// XMATCH(value, array): exact match, 1-based position.
inline void impl_xmatch(Value& out, std::span<const FunctionArg> args, std::size_t,
                        FunctionCallContext&) {
  const Value& key = args[0].value;
  if (key.is_error()) return out = key, void();
  if (!args[1].value.is_array()) {
    out = core::compare_values(key, args[1].value) == core::Ordering::Equal
              ? Value::number(1)
              : Value::error(core::ErrorKind::NA);
    return;
  }
  const auto& data = args[1].value.as_array().data;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (core::compare_values(key, data[i]) == core::Ordering::Equal) {
      out = Value::number(double(i + 1));
      return;
    }
  }
  out = Value::error(core::ErrorKind::NA);
}

inline void impl_len(Value& out, std::span<const FunctionArg> args, std::size_t n,
                     FunctionCallContext&) {
  auto t = functions::arg_text(args, n, 0);
  if (!t) return functions::store_result(out, functions::ErrorMarker{t.error()});
  out = Value::number(double(t->size()));
}

// Shows what reached the implementation: "rows x cols" of each argument, flags as r/e.
inline void impl_probe(Value& out, std::span<const FunctionArg> args, std::size_t n,
                       FunctionCallContext&) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    const Value& v = args[i].value;
    if (v.is_array()) {
      s += std::to_string(v.as_array().rows) + "x" + std::to_string(v.as_array().cols);
    } else {
      s += value_literal_text(v);
    }
    if (args[i].from_reference) s += "r";
    if (args[i].explicit_empty) s += "e";
    if (args[i].omitted()) s += "o";
  }
  out = Value::text(s);
}

// A database-category probe: the computed criterion of the criteria cell (0, 0) for record 3.
inline void impl_dprobe(Value& out, std::span<const FunctionArg> args, std::size_t,
                        FunctionCallContext& ctx) {
  static const core::Array kDb = [] {
    std::vector<Value> v = {Value::text("Qty"), Value::number(1), Value::number(2),
                            Value::number(30)};
    return *core::array_from_values(4, 1, std::move(v));
  }();
  out = Value::number(ctx.eval_criteria_cell(0, 0, kDb, args.size() > 3 ? 1 : 3));
}

inline void impl_lambda_probe(Value& out, std::span<const FunctionArg>, std::size_t,
                              FunctionCallContext& ctx) {
  auto r = ctx.apply_attached_lambda(Value::number(5));
  out = r ? *r : Value::text("no lambda");
}

inline Value test_subtotal(std::uint32_t fn, std::span<const Value> values) {
  if (fn != 9 && fn != 109) return Value::error(core::ErrorKind::Value);
  double s = 0;
  for (const Value& v : values) {
    if (v.is_error()) return v;
    if (v.is_number()) s += v.as_number();
  }
  return Value::number(s);
}

inline FunctionDef fn_spec(
    std::string_view name, std::vector<std::uint8_t> kinds, std::uint32_t min_args,
    std::uint32_t max_args, functions::FunctionImpl impl,
    functions::FunctionCategory cat = functions::FunctionCategory::MathTrig) {
  FunctionDef s;
  s.name = name;
  s.arg_kinds = std::move(kinds);
  s.min_args = min_args;
  s.max_args = max_args;
  s.implementation = impl;
  s.category = cat;
  return s;
}

inline const functions::FunctionRegistry& test_registry() {
  static const functions::FunctionRegistry reg = [] {
    using functions::kUnboundedArgs;
    std::vector<FunctionDef> math = {fn_spec("SUM", {0}, 1, kUnboundedArgs, impl_sum),
                                      fn_spec("COUNT", {0}, 1, kUnboundedArgs, impl_count),
                                      fn_spec("SUMIF", {0}, 2, 3, impl_probe),
                                      fn_spec("PROBE", {0}, 0, kUnboundedArgs, impl_probe),
                                      fn_spec("RAND", {0}, 0, 0, impl_rand)};
    std::vector<FunctionDef> text = {fn_spec("LEN", {1}, 1, 1, impl_len)};
    std::vector<FunctionDef> lookup = {fn_spec("XMATCH", {1, 0}, 2, 4, impl_xmatch)};
    std::vector<FunctionDef> dynamic = {fn_spec("GROUPBY", {0}, 3, 3, impl_lambda_probe)};
    std::vector<FunctionDef> info = {fn_spec("CHOOSE", {1, 0}, 2, kUnboundedArgs, impl_choose)};
    std::vector<FunctionDef> db = {
        fn_spec("DPROBE", {0}, 3, 4, impl_dprobe, functions::FunctionCategory::Database)};
    return functions::FunctionRegistry::from_catalogues(
        {std::move(math), std::move(text), std::move(lookup), std::move(dynamic), std::move(info),
         std::move(db)},
        functions::FamilyServices{&test_subtotal, nullptr});
  }();
  return reg;
}

// A workbook of sheets "Sheet1".."SheetN" with cells typed as input text; "=..." stores a formula
// whose value is the text after "=>" when given ("=SUM(A1:A4)=>10").
class EvalFixture : public ::testing::Test {
 protected:
  void SetUp() override { add_sheets(3); }

  void add_sheets(std::size_t n) {
    model::Workbook& wb = host.workbook_mut();
    wb.sheets.clear();
    for (std::size_t i = 0; i < n; ++i) {
      model::Sheet s;
      s.name = "Sheet" + std::to_string(i + 1);
      wb.sheets.push_back(base::make_arc<model::Sheet>(std::move(s)));
    }
  }

  model::Sheet& sheet(std::size_t i = 0) { return model::sheet_make_mut(host.workbook_mut(), i); }

  void set(std::string_view a1, std::string_view input, std::size_t sheet_index = 0) {
    auto cell = core::parse_cell_a1(a1);
    ASSERT_TRUE(cell) << a1;
    model::Cell c;
    if (!input.empty() && input.front() == '=') {
      auto arrow = input.find("=>");
      std::string_view text =
          input.substr(1, arrow == std::string_view::npos ? input.npos : arrow - 1);
      c.formula = base::make_arc<model::CellFormula>(model::formula_from_text(text));
      if (arrow != std::string_view::npos)
        c.value = core::value_from_input_text(input.substr(arrow + 2), false).value;
    } else {
      c.value = core::value_from_input_text(input, false).value;
    }
    model::set_cell(sheet(sheet_index), cell->row, cell->col, std::move(c));
  }

  EvalContext context(std::string_view at = "A1", std::uint64_t sheet_index = 0) {
    auto cell = core::parse_cell_a1(at);
    EvalContext ctx(host, sheet_index, cell->row, cell->col);
    ctx.registry = &test_registry();
    return ctx;
  }

  static formula::FormulaExpr parse(std::string_view text) {
    auto tree = formula::parse_formula(text);
    EXPECT_TRUE(tree) << text;
    return tree ? std::move(*tree) : formula::FormulaExpr::error(core::ErrorKind::Name);
  }

  EvalResult result_of(std::string_view text, std::string_view at = "A1") {
    EvalContext ctx = context(at);
    EvalResult r;
    eval_expr(r, ctx, parse(text));
    return r;
  }

  Value value_of(std::string_view text, std::string_view at = "A1") {
    EvalContext ctx = context(at);
    Value v;
    eval_to_value(v, ctx, parse(text));
    return v;
  }

  Value value_of_tree(const formula::FormulaExpr& tree, std::string_view at = "A1") {
    EvalContext ctx = context(at);
    Value v;
    eval_to_value(v, ctx, tree);
    return v;
  }

  // The result as a literal; references as "Sheet!A1:B2" joined by ",".
  std::string eval(std::string_view text, std::string_view at = "A1") {
    EvalResult r = result_of(text, at);
    if (r.is_lambda()) return "<lambda>";
    if (r.is_value()) return value_literal_text(r.value());
    std::string s;
    for (const Area& a : r.areas()) {
      if (!s.empty()) s += ',';
      s += std::to_string(a.sheet) + "!" +
           core::range_to_a1({{a.start_row, a.start_col}, {a.end_row, a.end_col}});
    }
    return s;
  }

  ConstantHost host{model::new_workbook()};
};

}  // namespace tabulorix::calc::testing
