#include "tabulorix/functions/calling.h"

#include <gtest/gtest.h>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

using core::Value;

int g_calls = 0;

// Text of the arguments it saw: their scalar display, "N" for #N/A.
void show_args(Value& out, std::span<const FunctionArg> args, std::size_t n, FunctionCallContext&) {
  ++g_calls;
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = args[i].value;
    if (v.is_array())
      s += "[" + std::to_string(v.as_array().data.size()) + "]";
    else if (v.is_error())
      s += core::error_literal(v.as_error());
    else
      s += core::value_display_text(v);
    if (args[i].explicit_empty) s += "e";
  }
  out = Value::text(s);
}

void pair_result(Value& out, std::span<const FunctionArg> args, std::size_t, FunctionCallContext&) {
  ++g_calls;
  out = Value::array(core::array_row({args[0].value, Value::number(99)}));
}

Value row(std::vector<Value> v) { return Value::array(core::array_row(std::move(v))); }
Value col(std::vector<Value> v) { return Value::array(core::array_column(std::move(v))); }
Value num(double x) { return Value::number(x); }
Value txt(const char* t) { return Value::text(t); }

FunctionDef make(std::string_view name, std::vector<std::uint8_t> kinds, FunctionImpl impl,
                  std::uint32_t max_args = kUnboundedArgs) {
  FunctionDef s;
  s.name = name;
  s.arg_kinds = std::move(kinds);
  s.implementation = impl;
  s.min_args = 1;
  s.max_args = max_args;
  return s;
}

std::string shown(const Value& v) {
  if (!v.is_array()) return core::value_display_text(v);
  std::string s = "{";
  const auto& a = v.as_array();
  for (std::size_t r = 0; r < a.rows; ++r) {
    if (r) s += ';';
    for (std::size_t c = 0; c < a.cols; ++c) {
      if (c) s += ',';
      s += core::value_display_text(*a.at(r, c));
    }
  }
  return s + "}";
}

std::string call(const FunctionDef& fn_spec, std::vector<FunctionArg> args) {
  PlainCallContext ctx;
  Value out;
  invoke_with_count_check(out, fn_spec, args, args.size(), ctx);
  return shown(out);
}

TEST(CallFunctionLifted, LiftsScalarParameters) {
  FunctionDef f = make("F", {1}, show_args);
  FunctionDef g = make("G", {1, 0}, show_args);
  const struct {
    const FunctionDef* fn_spec;
    std::vector<FunctionArg> args;
    const char* expected;
  } cases[] = {
      {&f, {{col({txt("a"), txt("b")})}, {row({num(1), num(2), num(3)})}}, "{a1,a2,a3;b1,b2,b3}"},
      {&f, {{row({num(7)})}}, "7"},
      {&f,
       {{Value::array(*core::array_from_values(2, 2, {num(1), num(2), num(3), num(4)}))},
        {Value::array(*core::array_from_values(3, 3, std::vector<Value>(9, num(0))))}},
       "{10,20,#N/A0;30,40,#N/A0;#N/A0,#N/A0,#N/A0}"},
      {&g, {{num(5)}, {row({num(1), num(2)})}}, "5[2]"},  // whole parameters keep arrays
      {&f, {{row({Value()})}, {Value()}}, "e"},           // lifted Empty is never omitted
      {&f, {{row({row({num(8), num(9)})})}}, "8"},        // nested arrays give their first
  };
  for (const auto& c : cases) EXPECT_EQ(call(*c.fn_spec, c.args), c.expected) << c.expected;

  g_calls = 0;
  FunctionArg empty{Value::array(core::Array{0, 0, {}})};
  EXPECT_EQ(call(f, {empty}), "{}");
  EXPECT_EQ(g_calls, 0);

  FunctionDef p = make("P", {1}, pair_result);
  EXPECT_EQ(call(p, {{row({num(1), num(2)})}}), "{1,2}");  // inner arrays give their first
  EXPECT_EQ(call(p, {{num(3)}}), "{3,99}");                // unlifted results stay whole
}

TEST(CallFunctionLifted, RefusesRangesAtAddInPackParameters) {
  FunctionRegistry reg = FunctionRegistry::from_catalogues(
      {{make("EDATE", {1}, show_args), make("WORKDAY", {1}, show_args)}}, {});
  const FunctionDef& edate = *reg.lookup("EDATE");
  const FunctionDef& workday = *reg.lookup("WORKDAY");
  Value two = col({num(1), num(2)});
  EXPECT_EQ(call(edate, {{two, true}, {num(1)}}), "#VALUE!1");
  EXPECT_EQ(call(edate, {{two, false}, {num(1)}}), "{11;21}");
  EXPECT_EQ(call(edate, {{row({num(4)}), true}, {num(1)}}), "41");
  // The holidays of WORKDAY may be a range; they are lifted like any scalar parameter.
  EXPECT_EQ(call(workday, {{num(1), true}, {num(2), true}, {two, true}}), "{121;122}");
}

TEST(CallFunctionLifted, CountsAndLimits) {
  FunctionDef f = make("F", {1}, show_args);
  EXPECT_EQ(call(f, std::vector<FunctionArg>(255, FunctionArg{num(1)})).size(), 255u);
  EXPECT_EQ(call(f, std::vector<FunctionArg>(256, FunctionArg{num(1)})), "#VALUE!");
  FunctionDef two_max = make("T", {1}, show_args, 2);
  EXPECT_EQ(call(two_max, {{num(1)}, {num(2)}, {num(3)}}), "#VALUE!");

  g_calls = 0;
  Value tall = Value::array(core::Array{10'000'001, 1, {}});
  EXPECT_EQ(call(f, {{tall}}), "#NUM!");
  EXPECT_EQ(g_calls, 0);

  // 10,000 lookups, each scanning 100,000 rows: 10^9 work units.
  FunctionDef vlookup = make("VLOOKUP", {1, 0}, show_args);
  Value keys = Value::array(core::Array{10'000, 1, std::vector<Value>(10'000, num(1))});
  Value table = Value::array(core::Array{100'000, 1, std::vector<Value>(100'000, num(1))});
  EXPECT_EQ(call(vlookup, {{keys}, {table}}), "#NUM!");
  EXPECT_EQ(g_calls, 0);
}

TEST(CallFunctionLifted, CumulativePaymentsEstimateTheirPeriods) {
  FunctionRegistry reg = FunctionRegistry::from_catalogues({{make("CUMIPMT", {1}, show_args)}}, {});
  const FunctionDef& cumipmt = *reg.lookup("CUMIPMT");
  auto args = [](double end) {
    return std::vector<FunctionArg>{
        {num(0.1)}, {num(4e7)}, {num(1)}, {num(1)}, {row({num(end), num(2)})}, {num(0)}};
  };
  // Four spans of 10,000,001 periods: 4 × 16 × 1e7 work units, over the cap before any call.
  const std::vector<FunctionArg> wide{
      {num(0.1)},
      {num(4e7)},
      {num(1)},
      {num(1)},
      {row({num(1e7 + 1), num(1e7 + 1), num(1e7 + 1), num(1e7 + 1)})},
      {num(0)}};
  g_calls = 0;
  EXPECT_EQ(call(cumipmt, wide), "#NUM!");
  EXPECT_EQ(g_calls, 0);
  // A span over 10,000,000 periods is refused by the reader and so adds no weight.
  EXPECT_EQ(call(cumipmt, args(3.2e7)), "{0.14000000011320000000,0.1400000001120}");
  EXPECT_EQ(call(cumipmt, args(3)), "{0.1400000001130,0.1400000001120}");
}

}  // namespace
}  // namespace tabulorix::functions
