// The lookup and information catalogues as the registry receives them, and the registry's own
// definitions of the names the evaluator answers itself (IF … CHOOSE, INDEX, ROWS, COLUMNS), which
// formulas reach only in rare forms, called here directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/logical/logical_functions.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

using core::ErrorKind;
using core::Value;

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    const auto space = s.find(' ');
    out.push_back(s.substr(0, space));
    s = space == s.npos ? std::string_view{} : s.substr(space + 1);
  }
  return out;
}

std::string kind_letters(const FunctionDef& s) {
  std::string out;
  for (auto k : s.arg_kinds) out += k == kScalar ? 's' : 'a';
  return out;
}

std::vector<std::string_view> names_of(const std::vector<FunctionDef>& specs) {
  std::vector<std::string_view> names;
  for (const auto& s : specs) names.push_back(s.name);
  return names;
}

TEST(LookupCatalogue, RecordsInOrder) {
  const auto specs = lookup_function_specs();
  EXPECT_EQ(names_of(specs), words("VLOOKUP HLOOKUP LOOKUP MATCH XLOOKUP XMATCH INDEX ROWS "
                                   "COLUMNS TRANSPOSE ADDRESS"));
  const std::string_view kinds[] = {"sass", "sass", "saa", "sas", "saaaaa", "sass",
                                    "asss", "a",    "a",   "a",   "s"};
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(kind_letters(specs[i]), kinds[i]) << specs[i].name;
    EXPECT_EQ(specs[i].category, FunctionCategory::Lookup) << specs[i].name;
    EXPECT_FALSE(specs[i].is_volatile);
    EXPECT_TRUE(specs[i].syntax.starts_with(std::string(specs[i].name) + "("));
  }
  EXPECT_EQ(specs[4].min_args, 3u);
  EXPECT_EQ(specs[4].max_args, 6u);
  EXPECT_EQ(specs[10].max_args, 5u);
}

TEST(InformationCatalogue, RecordsInOrderWithSharedImplementations) {
  const auto specs = information_function_specs();
  ASSERT_EQ(specs.size(), 38u);
  EXPECT_EQ(names_of(specs),
            words("ISBLANK ISERR ISERROR ISNA ISNUMBER ISTEXT ISNONTEXT ISLOGICAL ISEVEN ISODD "
                  "TYPE ERROR.TYPE NA N INFO AND OR XOR NOT TRUE FALSE IF IFS IFERROR IFNA SWITCH "
                  "CHOOSE HYPERLINK ENCODEURL WEBSERVICE FILTERXML CUBEKPIMEMBER CUBEMEMBER "
                  "CUBEMEMBERPROPERTY CUBERANKEDMEMBER CUBESET CUBESETCOUNT CUBEVALUE"));
  const FunctionDef* na = nullptr;
  for (const auto& s : specs) {
    if (s.name == "NA") na = &s;
    FunctionCategory want = FunctionCategory::Information;
    if (s.name.starts_with("CUBE")) want = FunctionCategory::Cube;
    if (s.name == "ENCODEURL" || s.name == "WEBSERVICE" || s.name == "FILTERXML")
      want = FunctionCategory::Web;
    if (s.name == "CHOOSE") want = FunctionCategory::Lookup;
    const auto logical = words("AND OR XOR NOT TRUE FALSE IF IFS IFERROR IFNA SWITCH");
    if (std::find(logical.begin(), logical.end(), s.name) != logical.end())
      want = FunctionCategory::Logical;
    EXPECT_EQ(s.category, want) << s.name;
    EXPECT_TRUE(s.range_refused.empty()) << s.name;
    EXPECT_TRUE(s.syntax.starts_with(std::string(s.name) + "(")) << s.name;
  }
  for (const auto& s : specs) {
    if (s.name.starts_with("CUBE")) {
      EXPECT_EQ(s.implementation, na->implementation) << s.name;
    }
  }
  EXPECT_EQ(specs[29].implementation, specs[30].implementation);  // WEBSERVICE, FILTERXML
  EXPECT_EQ(kind_letters(specs[10]), "a");                        // TYPE
  EXPECT_EQ(specs[25].min_args, 3u);                              // SWITCH
  EXPECT_EQ(specs[25].max_args, kUnboundedArgs);
  EXPECT_EQ(specs[21].max_args, 3u);  // IF

  // The registry refuses ranges at ISEVEN and ISODD only.
  const FunctionRegistry& reg = function_registry();
  EXPECT_EQ(reg.find_exact("ISEVEN")->range_refused, std::vector<std::uint8_t>{1});
  EXPECT_TRUE(reg.find_exact("ISNUMBER")->range_refused.empty());
}

// Calls the registry's definition of a name on plain values.
Value call(std::string_view name, std::vector<Value> values) {
  std::vector<FunctionArg> args;
  for (Value& v : values) args.push_back(FunctionArg{std::move(v), false, false});
  PlainCallContext context;
  Value out;
  invoke_with_count_check(out, *function_registry().find_exact(name), args, args.size(), context);
  return out;
}

Value arr(std::size_t rows, std::size_t cols, std::vector<Value> values) {
  return Value::array(*core::array_from_values(rows, cols, std::move(values)));
}
Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }
Value err(ErrorKind k) { return Value::error(k); }
Value boolean(bool b) { return Value::boolean(b); }

std::string show(const Value& v) {
  if (!v.is_array()) return core::value_display_text(v) + (v.is_empty() ? "<empty>" : "");
  std::string out = "{";
  const auto& a = v.as_array();
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    if (i) out += (i % a.cols == 0) ? ";" : ",";
    out += show(a.data[i]);
  }
  return out + "}";
}

TEST(LogicalRegistryForms, EagerRulesAndLifting) {
  const struct {
    std::string_view name;
    std::vector<Value> args;
    std::string want;
  } cases[] = {
      {"IF", {boolean(false), num(1)}, "FALSE"},
      {"IF", {boolean(true), Value()}, "0"},  // an Empty result of one run is 0
      {"IF",
       {arr(1, 2, {boolean(true), boolean(false)}), arr(1, 2, {num(1), num(2)}),
        arr(1, 2, {num(3), num(4)})},
       "{1,4}"},
      // Every Array argument shapes the result, lifted position or not.
      {"IF",
       {arr(1, 2, {boolean(true), boolean(false)}), arr(3, 1, {num(1), num(2), num(3)})},
       "{1,FALSE;2,FALSE;3,FALSE}"},
      {"IF",
       {arr(1, 2, {boolean(true), boolean(true)}), arr(1, 3, {num(1), Value(), num(3)})},
       "{1,<empty>,#N/A}"},
      {"IF", {txt("x"), num(1)}, "#VALUE!"},
      {"IFS", {boolean(false), num(1), boolean(true), num(2)}, "2"},
      {"IFS", {boolean(false), num(1), boolean(true)}, "#N/A"},  // an odd count
      {"IFS", {boolean(false), num(1)}, "#N/A"},
      {"IFS", {arr(2, 1, {boolean(false), boolean(true)}), num(1), boolean(true), num(2)}, "{2;1}"},
      {"IFERROR", {err(ErrorKind::Div0), num(0)}, "0"},
      {"IFERROR", {arr(1, 2, {err(ErrorKind::NA), num(5)}), txt("e")}, "{e,5}"},
      {"IFNA", {err(ErrorKind::Div0), num(0)}, "#DIV/0!"},
      {"IFNA", {err(ErrorKind::NA), num(0)}, "0"},
      {"SWITCH", {num(2), num(1), txt("a"), num(2), txt("b")}, "b"},
      {"SWITCH", {num(3), num(1), txt("a"), txt("none")}, "none"},
      {"SWITCH", {txt("A"), txt("a"), num(1)}, "1"},
      {"SWITCH", {boolean(true), num(1), txt("x")}, "#N/A"},
      {"SWITCH", {num(1), err(ErrorKind::Div0), txt("x"), num(1), txt("y")}, "#DIV/0!"},
      {"SWITCH", {num(0), Value(), txt("empty")}, "empty"},
      {"SWITCH", {Value(), boolean(false), txt("f"), txt(""), txt("t")}, "t"},
      {"SWITCH", {num(1), arr(1, 1, {num(1)}), txt("x")}, "#N/A"},
      {"SWITCH", {err(ErrorKind::Ref), num(1), num(2)}, "#REF!"},
      {"CHOOSE", {num(2.9), txt("a"), txt("b"), txt("c")}, "b"},
      {"CHOOSE", {txt("2"), txt("a"), txt("b")}, "b"},
      {"CHOOSE", {num(0), txt("a")}, "#VALUE!"},
      {"CHOOSE", {arr(1, 2, {num(1), num(2)}), txt("a"), txt("b")}, "{a,b}"},
      {"AND", {num(1), err(ErrorKind::Div0), boolean(false)}, "#DIV/0!"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(call(c.name, c.args)), c.want) << c.name;
}

TEST(LogicalRegistryForms, LiftedShapeOverTheCapIsNum) {
  std::vector<Value> index(4000, num(1));
  std::vector<Value> wide(3000, num(1));
  EXPECT_EQ(show(call("CHOOSE", {arr(4000, 1, index), arr(1, 3000, wide)})), "#NUM!");
  std::vector<FunctionArg> args{{arr(4000, 1, index), false, false}};
  auto r =
      lifted_call(args, 1, LiftedPositions::First,
                  [](std::span<const Value>) -> std::expected<Value, ErrorKind> { return num(1); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as_array().rows, 4000u);
}

TEST(ReferenceRegistryForms, IndexRowsColumnsOnValues) {
  const Value grid = arr(2, 2, {num(1), num(2), num(3), num(4)});
  const struct {
    std::string_view name;
    std::vector<Value> args;
    std::string want;
  } cases[] = {
      {"INDEX", {grid, num(2), num(1)}, "3"},
      {"INDEX", {grid, num(0), num(2)}, "{2;4}"},
      {"INDEX", {grid, num(2)}, "{3,4}"},
      {"INDEX", {grid, num(0), num(0)}, "{1,2;3,4}"},
      {"INDEX", {arr(1, 3, {num(1), num(2), num(3)}), num(2)}, "2"},
      {"INDEX", {arr(3, 1, {num(1), num(2), num(3)}), num(2)}, "2"},
      {"INDEX", {grid, num(3), num(1)}, "#REF!"},
      {"INDEX", {grid, num(-1), num(1)}, "#VALUE!"},
      {"INDEX", {arr(1, 2, {num(1), num(2)}), num(1), num(1), num(2)}, "#REF!"},
      {"INDEX", {arr(1, 2, {num(1), num(2)}), num(1.9), num(2.2)}, "2"},
      {"INDEX", {arr(1, 2, {num(1), num(2)}), num(1), num(1), num(1.5)}, "1"},
      {"INDEX", {err(ErrorKind::Null), num(1)}, "#NULL!"},
      {"INDEX", {num(7), num(1), num(1)}, "7"},
      {"INDEX", {grid, arr(1, 2, {num(1), num(2)}), num(2)}, "{2,4}"},
      {"ROWS", {arr(3, 2, {num(1), num(2), num(3), num(4), num(5), num(6)})}, "3"},
      {"COLUMNS", {arr(3, 2, {num(1), num(2), num(3), num(4), num(5), num(6)})}, "2"},
      {"ROWS", {num(5)}, "1"},
      {"COLUMNS", {err(ErrorKind::NA)}, "#N/A"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(call(c.name, c.args)), c.want) << c.name;
}

}  // namespace
}  // namespace tabulorix::functions
