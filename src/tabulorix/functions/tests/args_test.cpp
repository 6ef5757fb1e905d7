#include "tabulorix/functions/args.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tabulorix::functions {
namespace {

using core::ErrorKind;
using core::Value;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view t) { return Value::text(t); }
Value row(std::vector<Value> v) { return Value::array(core::array_row(std::move(v))); }

template <class T>
std::string show(const std::expected<T, ErrorKind>& r) {
  if (!r) return std::string(core::error_literal(r.error()));
  if constexpr (std::is_same_v<T, std::string>)
    return *r;
  else if constexpr (std::is_same_v<T, bool>)
    return *r ? "TRUE" : "FALSE";
  else if constexpr (std::is_same_v<T, std::vector<double>>) {
    std::string s;
    for (double x : *r) s += (s.empty() ? "" : ",") + core::value_display_text(num(x));
    return s;
  } else
    return core::value_display_text(num(static_cast<double>(*r)));
}

TEST(ArgHelpers, SingleArguments) {
  const struct {
    Value value;
    const char* number;
    const char* integer;
    const char* boolean;
    const char* text;
  } cases[] = {
      {Value(), "0", "0", "FALSE", ""},
      {num(-3.9), "-3.9", "-3", "TRUE", "-3.9"},
      {num(0.5), "0.5", "0", "TRUE", "0.5"},
      {txt(" 12 "), "12", "12", "#VALUE!", " 12 "},
      {txt("12abc"), "#VALUE!", "#VALUE!", "#VALUE!", "12abc"},
      {txt("true"), "#VALUE!", "#VALUE!", "TRUE", "true"},
      {txt("1"), "1", "1", "#VALUE!", "1"},
      {Value::boolean(true), "1", "1", "TRUE", "TRUE"},
      {Value::error(ErrorKind::NA), "#N/A", "#N/A", "#N/A", "#N/A"},
      {row({txt("5")}), "5", "5", "#VALUE!", "5"},
      {Value::array(core::Array{0, 0, {}}), "0", "0", "FALSE", ""},
      {num(9007199254740992.0), "9.00719925474099E+15", "9.00719925474099E+15", "TRUE",
       "9.00719925474099E+15"},
      {num(9007199254740994.0), "9.00719925474099E+15", "#NUM!", "TRUE", "9.00719925474099E+15"},
  };
  for (const auto& c : cases) {
    std::vector<FunctionArg> args{{c.value}};
    std::string label = core::value_display_text(c.value);
    EXPECT_EQ(show(arg_number(args, 1, 0)), c.number) << label;
    EXPECT_EQ(show(arg_integer(args, 1, 0)), c.integer) << label;
    EXPECT_EQ(show(arg_bool(args, 1, 0)), c.boolean) << label;
    EXPECT_EQ(show(arg_text(args, 1, 0)), c.text) << label;
  }
  std::vector<FunctionArg> one{{num(1)}};
  EXPECT_EQ(show(arg_number(one, 1, 1)), "#VALUE!");
  EXPECT_EQ(show(arg_number_or(one, 1, 1, 2)), "2");
  EXPECT_EQ(show(arg_bool_or(one, 1, 1, true)), "TRUE");
  std::vector<FunctionArg> omitted{{num(1)}, {Value()}};
  EXPECT_EQ(show(arg_number_or(omitted, 2, 1, 2)), "0");
  EXPECT_EQ(show(arg_bool_or(omitted, 2, 1, true)), "FALSE");
  EXPECT_EQ(*arg_integer(std::vector<FunctionArg>{{num(9007199254740992.0)}}, 1, 0),
            9007199254740992);
}

TEST(ArgHelpers, NumberLists) {
  Value cells = row({num(1), txt("2"), Value::boolean(true)});
  std::vector<FunctionArg> sum_args{{cells, true}, {txt("4")}, {Value::boolean(true)}};
  EXPECT_EQ(show(arg_numbers(sum_args, 3)), "1,4,1");
  EXPECT_EQ(show(arg_numbers(std::vector<FunctionArg>{{txt("abc")}}, 1)), "#VALUE!");
  EXPECT_EQ(show(arg_numbers(std::vector<FunctionArg>{{txt("2"), true}}, 1)), "");
  std::vector<FunctionArg> a_args{
      {num(2), true}, {txt("x"), true}, {Value::boolean(true), true}, {Value(), true}};
  EXPECT_EQ(show(arg_numbers_a(a_args, 4)), "2,0,1");
  EXPECT_EQ(show(arg_numbers_a(
                std::vector<FunctionArg>{{row({num(1), txt("x"), Value::boolean(false)})}}, 1)),
            "1,0,0");
  EXPECT_EQ(
      show(arg_numbers(
          std::vector<FunctionArg>{{num(1)}, {row({num(2), Value::error(ErrorKind::Div0)})}}, 2)),
      "#DIV/0!");
  EXPECT_EQ(show(value_numbers(row({num(3), txt("4"), Value::boolean(true), num(5)}))), "3,5");
  EXPECT_EQ(show(value_numbers(txt("4"))), "4");
  EXPECT_EQ(flatten_args(std::vector<FunctionArg>{{row({num(1), num(2)})}, {Value()}}, 2).size(),
            3u);
  Value shared = row({num(1), num(2)});
  EXPECT_TRUE(ptr_eq(arg_array(FunctionArg{shared}), shared.shared_array()));
  EXPECT_EQ(arg_array(FunctionArg{num(4)})->data.size(), 1u);
}

TEST(ResultHelpers, StoreAndArrays) {
  auto stored = [](ScalarResult r) {
    Value out;
    store_result(out, std::move(r));
    return out;
  };
  EXPECT_FALSE(std::signbit(stored(num(-0.0)).as_number()));
  EXPECT_EQ(stored(num(INFINITY)).as_error(), ErrorKind::Num);
  EXPECT_EQ(stored(num(NAN)).as_error(), ErrorKind::Num);
  EXPECT_TRUE(stored(txt(std::string(32767, 'a'))).is_text());
  EXPECT_EQ(stored(txt(std::string(32768, 'a'))).as_error(), ErrorKind::Value);
  std::string wide;
  for (int i = 0; i < 20000; ++i) wide += "\xC3\xA9";  // 40,000 bytes, 20,000 characters
  EXPECT_TRUE(stored(txt(wide)).is_text());
  EXPECT_EQ(stored(ErrorMarker{ErrorKind::Ref}).as_error(), ErrorKind::Ref);

  EXPECT_EQ(std::get<ErrorMarker>(array_result(5'000'000, 3, {})).kind, ErrorKind::Num);
  EXPECT_EQ(std::get<ErrorMarker>(array_result(SIZE_MAX, 2, {})).kind, ErrorKind::Num);
  EXPECT_EQ(std::get<ErrorMarker>(array_result(2, 2, {num(1), num(2), num(3)})).kind,
            ErrorKind::Calc);
  EXPECT_EQ(std::get<Value>(array_result(1, 2, {num(1), num(2)})).as_array().cols, 2u);
}

TEST(Rounding, DecimalPlacesOnTheShortestForm) {
  const struct {
    double x;
    std::int64_t n;
    double expected;
  } cases[] = {
      {2.675, 2, 2.68},  {1.005, 2, 1.01}, {-2.5, 0, -3},    {1234.5, -2, 1200},
      {999.96, 1, 1000}, {0.004, 2, 0},    {0.005, 2, 0.01}, {0.1 + 0.2, 17, 0.1 + 0.2},
      {5, -1, 10},       {4, -1, 0},       {123.456, -5, 0}, {1e300, 1000, 1e300},
      {-0.0004, 3, 0},   {0.5, 0, 1},      {-1.45, 1, -1.5},
  };
  for (const auto& c : cases) {
    double r = round_decimal(c.x, c.n);
    EXPECT_EQ(r, c.expected) << c.x << " " << c.n;
    if (r == 0) {
      EXPECT_FALSE(std::signbit(r)) << c.x;
    }
  }
  EXPECT_TRUE(std::isnan(round_decimal(NAN, 2)));

  EXPECT_EQ(round_significant(123456, 2), 120000);
  EXPECT_EQ(round_significant(123456, 0), 100000);
  EXPECT_EQ(round_significant(0.000123456, 3), 0.000123);
  EXPECT_EQ(round_significant(0, 3), 0);
}

}  // namespace
}  // namespace tabulorix::functions
