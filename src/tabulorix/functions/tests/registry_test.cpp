#include "tabulorix/functions/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tabulorix/functions/error_type.h"

namespace tabulorix::functions {
namespace {

void noop(core::Value& out, std::span<const FunctionArg>, std::size_t, FunctionCallContext&) {
  out = core::Value();
}

FunctionDef named(std::string_view name) {
  FunctionDef s;
  s.name = name;
  s.arg_kinds = {1};
  s.implementation = noop;
  return s;
}

FunctionRegistry small_registry() {
  return FunctionRegistry::from_catalogues({{named("SUM"), named("FORECAST.ETS")},
                                            {named("NETWORKDAYS"), named("IMSUM")},
                                            {named("SERIESSUM"), named("EDATE")}},
                                           {});
}

TEST(Registry, LookupNormalisesNames) {
  FunctionRegistry reg = small_registry();
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"sum", "SUM"},
      {" Sum ", "SUM"},
      {"_xlfn.SUM", "SUM"},
      {"_XLWS.SUM", "SUM"},
      {"_XLFN._XLFN.SUM", "SUM"},
      {"_xlfn._xlws.sum", "SUM"},
      {"_XLFN.", ""},
      {"_XLFNSUM", ""},
      {"SUM(", ""},
      {"SUM1", ""},
      {"forecast.ets", "FORECAST.ETS"},
      {"\xE2\x80\x83sum\xC2\xA0", "SUM"},  // Unicode white space is trimmed
      {"SU\xC5\x8C", ""},                  // a non-ASCII letter is not case-mapped
  };
  for (const auto& c : cases) {
    const FunctionDef* s = reg.lookup(c.name);
    EXPECT_EQ(s ? s->name : std::string_view(), c.found) << c.name;
  }
  EXPECT_EQ(reg.find_exact("sum"), nullptr);
}

TEST(Registry, KeepsCatalogueOrderAndMarksAddInPackNames) {
  FunctionRegistry reg = small_registry();
  ASSERT_EQ(reg.specs().size(), 6u);
  EXPECT_EQ(reg.specs().front().name, "SUM");
  EXPECT_EQ(reg.specs().back().name, "EDATE");
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(reg.lookup("NETWORKDAYS")->range_refused, (Bytes{1, 1, 0}));
  EXPECT_EQ(reg.lookup("SERIESSUM")->range_refused, (Bytes{1, 1, 1, 0}));
  EXPECT_EQ(reg.lookup("EDATE")->range_refused, (Bytes{1}));
  EXPECT_TRUE(reg.lookup("IMSUM")->range_refused.empty());
  EXPECT_TRUE(reg.lookup("SUM")->range_refused.empty());

  // The nine lists name 100 functions, none twice.
  std::vector<std::string_view> all;
  for (const auto& list : range_refused_lists()) {
    std::string_view names = list.names;
    while (!names.empty()) {
      auto sp = names.find(' ');
      all.push_back(names.substr(0, sp));
      names = sp == names.npos ? std::string_view() : names.substr(sp + 1);
    }
  }
  EXPECT_EQ(all.size(), 100u);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(Registry, RepeatingEntries) {
  std::vector<std::uint8_t> sumifs(256);
  for (std::size_t i = 0; i < sumifs.size(); ++i) sumifs[i] = i == 0 ? 0 : (i % 2 == 0 ? 1 : 0);
  EXPECT_EQ(repeating_entry(sumifs, 7), kWhole);
  EXPECT_EQ(repeating_entry(sumifs, 8), kScalar);
  EXPECT_EQ(repeating_entry({1}, 39), kScalar);
  EXPECT_EQ(repeating_entry({}, 3), 0);
}

TEST(Registry, ProcessRegistryHoldsEveryFamily) {
  const FunctionRegistry& reg = function_registry();
  EXPECT_EQ(&reg, &function_registry());
  ASSERT_EQ(reg.specs().size(), kRegistryRecordCount);
  EXPECT_EQ(reg.specs().front().name, "SUM");
  EXPECT_EQ(reg.specs().back().name, "DVARP");
  std::vector<std::string_view> volatile_names;
  for (const auto& s : reg.specs())
    if (s.is_volatile) volatile_names.push_back(s.name);
  std::sort(volatile_names.begin(), volatile_names.end());
  EXPECT_EQ(volatile_names,
            (std::vector<std::string_view>{"NOW", "RAND", "RANDARRAY", "RANDBETWEEN", "TODAY"}));
  for (const auto& s : reg.specs()) EXPECT_FALSE(s.arg_kinds.empty()) << s.name;
}

TEST(Registry, EveryRecordAsCatalogued) {
  std::ifstream in(TBX_REGISTRY_RECORDS);
  ASSERT_TRUE(in) << TBX_REGISTRY_RECORDS;
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  const auto& specs = function_registry().specs();
  ASSERT_EQ(specs.size(), expected.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const FunctionDef& r = specs[i];
    std::string kinds;
    for (std::uint8_t k : r.arg_kinds) kinds += k == kScalar ? 's' : 'a';
    const std::string max = r.max_args == kUnboundedArgs ? "U" : std::to_string(r.max_args);
    const std::string line =
        std::string(r.name) + '\t' + std::string(r.syntax) + '\t' + std::string(r.description) +
        '\t' + std::to_string(r.min_args) + '\t' + max + '\t' + kinds + '\t' +
        std::string(function_category_label(r.category)) + '\t' + (r.is_volatile ? "1" : "0");
    EXPECT_EQ(line, expected[i]) << "record " << i;
  }
}

TEST(ErrorTypeNumbers, FollowTheSharedTable) {
  using core::ErrorKind;
  const std::pair<ErrorKind, int> cases[] = {{ErrorKind::Null, 1},    {ErrorKind::NA, 7},
                                             {ErrorKind::Spill, 9},   {ErrorKind::Blocked, 11},
                                             {ErrorKind::Calc, 14},   {ErrorKind::Circ, 15},
                                             {ErrorKind::Timeout, 21}};
  for (auto [kind, n] : cases) EXPECT_EQ(error_type_number(kind), n) << int(kind);
}

}  // namespace
}  // namespace tabulorix::functions
