#pragma once
// A registry for the aggregating forms' tests: the fixture's SUM and COUNT, an AVERAGE record
// (only its name matters: the evaluator adds it up itself), and aggregate services that sum
// (9, 109) and pick the k-th largest (AGGREGATE 14).
#include <algorithm>
#include <vector>

#include "eval_fixture.h"

namespace tabulorix::calc::testing {

inline Value test_aggregate(std::uint32_t fn, std::span<const Value> values, const Value& k) {
  if (fn != 14) return test_subtotal(fn, values);
  if (!k.is_number() || k.as_number() < 1) return Value::error(core::ErrorKind::Num);
  std::vector<double> numbers;
  for (const Value& v : values) {
    if (v.is_error()) return v;
    if (v.is_number()) numbers.push_back(v.as_number());
  }
  const auto i = static_cast<std::size_t>(k.as_number());
  if (i > numbers.size()) return Value::error(core::ErrorKind::Num);
  std::sort(numbers.begin(), numbers.end(), std::greater<>());
  return Value::number(numbers[i - 1]);
}

inline const functions::FunctionRegistry& aggregate_registry() {
  static const functions::FunctionRegistry reg = [] {
    using functions::kUnboundedArgs;
    std::vector<FunctionDef> math = {fn_spec("SUM", {0}, 1, kUnboundedArgs, impl_sum),
                                      fn_spec("COUNT", {0}, 1, kUnboundedArgs, impl_count),
                                      fn_spec("AVERAGE", {0}, 1, kUnboundedArgs, impl_sum)};
    return functions::FunctionRegistry::from_catalogues(
        {std::move(math)}, functions::FamilyServices{&test_subtotal, &test_aggregate});
  }();
  return reg;
}

// The fixture with the registry above and a helper that evaluates on any sheet.
class AggregateFixture : public EvalFixture {
 protected:
  EvalContext context_on(EvalHost& h, std::string_view at = "A1", std::uint64_t sheet = 0) {
    auto cell = core::parse_cell_a1(at);
    EvalContext ctx(h, sheet, cell->row, cell->col);
    ctx.registry = &aggregate_registry();
    return ctx;
  }

  std::string run(std::string_view text, std::string_view at = "A1", std::uint64_t sheet = 0) {
    EvalContext ctx = context_on(host, at, sheet);
    Value v;
    eval_to_value(v, ctx, parse(text));
    return value_literal_text(v);
  }
};

}  // namespace tabulorix::calc::testing
