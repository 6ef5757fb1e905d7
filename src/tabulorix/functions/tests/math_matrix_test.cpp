// The matrix functions update rows two doubles at a time; generated matrices of odd and even
// sizes (both loop tails) must give exactly what the plain element-by-element steps give.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::functions {
namespace {

using core::Value;
using Grid = std::vector<std::vector<double>>;

Grid random_grid(std::mt19937_64& rng, std::size_t rows, std::size_t cols) {
  std::uniform_real_distribution<double> unit(-10.0, 10.0);
  std::uniform_int_distribution<int> zero(0, 5);
  Grid g(rows, std::vector<double>(cols));
  for (auto& row : g)
    for (double& x : row) x = zero(rng) == 0 ? 0.0 : unit(rng);
  return g;
}

Value as_value(const Grid& g) {
  std::vector<Value> v;
  for (const auto& row : g)
    for (double x : row) v.push_back(Value::number(x));
  return Value::array(*core::array_from_values(g.size(), g.front().size(), std::move(v)));
}

Value call(std::string_view name, std::vector<Value> values) {
  std::vector<FunctionArg> args;
  for (auto& v : values) args.push_back(FunctionArg{std::move(v), false, false});
  PlainCallContext context;
  Value out;
  call_function_lifted(out, *lookup_function(name), args, args.size(), context);
  return out;
}

// C[i][k] = B[j][k] * x + C[i][k], j increasing, zero entries of A skipped.
Grid plain_product(const Grid& a, const Grid& b) {
  Grid c(a.size(), std::vector<double>(b.front().size(), 0.0));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) {
      const double x = a[i][j];
      if (x == 0) continue;
      for (std::size_t k = 0; k < b.front().size(); ++k) c[i][k] = b[j][k] * x + c[i][k];
    }
  return c;
}

double plain_determinant(Grid a) {
  const std::size_t n = a.size();
  double d = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t p = i;
    for (std::size_t r = i + 1; r < n; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[p][i])) p = r;
    if (a[p][i] == 0) return 0;
    if (p != i) {
      std::swap(a[p], a[i]);
      d = -d;
    }
    for (std::size_t k = i + 1; k < n; ++k) {
      const double f = a[k][i] / a[i][i];
      if (f == 0) continue;
      for (std::size_t j = i; j < n; ++j) a[k][j] = a[k][j] - a[i][j] * f;
    }
    d *= a[i][i];
  }
  return d;
}

TEST(MathMatrix, ProductEqualsPlainSteps) {
  std::mt19937_64 rng(20261217);
  for (std::size_t rows : {1, 2, 5}) {
    for (std::size_t inner : {1, 3, 4}) {
      for (std::size_t cols : {1, 2, 7, 8}) {
        const Grid a = random_grid(rng, rows, inner);
        const Grid b = random_grid(rng, inner, cols);
        const Value got = call("MMULT", {as_value(a), as_value(b)});
        ASSERT_TRUE(got.is_array());
        const Grid want = plain_product(a, b);
        for (std::size_t i = 0; i < rows; ++i)
          for (std::size_t k = 0; k < cols; ++k)
            EXPECT_EQ(got.as_array().at(i, k)->as_number(), want[i][k] == 0 ? 0.0 : want[i][k])
                << rows << "x" << inner << "x" << cols;
      }
    }
  }
}

TEST(MathMatrix, DeterminantEqualsPlainSteps) {
  std::mt19937_64 rng(7);
  for (std::size_t n = 1; n <= 9; ++n) {
    const Grid a = random_grid(rng, n, n);
    const Value got = call("MDETERM", {as_value(a)});
    ASSERT_TRUE(got.is_number()) << n;
    double want = plain_determinant(a);
    if (std::fabs(want) > 1e-300) want = round_significant(want, 15);
    EXPECT_EQ(got.as_number(), want == 0 ? 0.0 : want) << n;
  }
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
  std::mt19937_64 rng(11);
  for (std::size_t n : {1, 2, 3, 6, 9}) {
    const Grid a = random_grid(rng, n, n);
    const Value inv = call("MINVERSE", {as_value(a)});
    if (!inv.is_array()) continue;  // a singular draw
    const Value product = call("MMULT", {inv, as_value(a)});
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(product.as_array().at(i, j)->as_number(), i == j ? 1.0 : 0.0, 1e-9) << n;
  }
}

}  // namespace
}  // namespace tabulorix::functions
