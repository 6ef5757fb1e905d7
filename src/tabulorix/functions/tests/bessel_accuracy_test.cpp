// BESSELJ, BESSELY, BESSELI and BESSELK against 50-digit references (bessel_reference.tsv, made
// by bessel_reference.py): a relative error of at most 1e-12 everywhere, small results included.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

constexpr double kMaxRelativeError = 1e-12;
constexpr double kSmallestNormal = std::numeric_limits<double>::min();

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == line.npos) return out;
    line.remove_prefix(tab + 1);
  }
}

double number(std::string_view s) {
  double x = 0;
  std::from_chars(s.data(), s.data() + s.size(), x);
  return x;
}

core::Value call(std::string_view name, double x, double n) {
  std::vector<FunctionArg> args{{core::Value::number(x), false, false},
                                {core::Value::number(n), false, false}};
  PlainCallContext context;
  core::Value out;
  invoke_with_count_check(out, *function_registry().find_exact(name), args, args.size(), context);
  return out;
}

TEST(BesselAccuracy, RelativeErrorAgainstReferences) {
  std::ifstream in(TBX_BESSEL_REFERENCE);
  ASSERT_TRUE(in) << TBX_BESSEL_REFERENCE;
  constexpr std::string_view kNames[] = {"BESSELJ", "BESSELY", "BESSELI", "BESSELK"};
  std::size_t rows = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    const auto f = fields(line);
    ASSERT_EQ(f.size(), 6u) << line;
    ++rows;
    const double x = number(f[0]);
    const double n = number(f[1]);
    for (std::size_t k = 0; k < 4; ++k) {
      const core::Value got = call(kNames[k], x, n);
      const std::string where =
          std::string(kNames[k]) + "(" + std::string(f[0]) + "," + std::string(f[1]) + ")";
      if (f[2 + k].empty()) {
        EXPECT_TRUE(got.is_error()) << where << " gives " << core::value_display_text(got);
        continue;
      }
      if (!got.is_number()) {
        ADD_FAILURE() << where << " gives " << core::value_display_text(got);
        continue;
      }
      const double want = number(f[2 + k]);
      const double value = got.as_number();
      if (std::fabs(want) < kSmallestNormal) {
        EXPECT_LT(std::fabs(value), kSmallestNormal) << where << " gives " << value;
        continue;
      }
      EXPECT_LE(std::fabs(value - want) / std::fabs(want), kMaxRelativeError)
          << where << " gives " << value << ", not " << f[2 + k];
    }
  }
  EXPECT_EQ(rows, 680u);
}

}  // namespace
}  // namespace tabulorix::functions
