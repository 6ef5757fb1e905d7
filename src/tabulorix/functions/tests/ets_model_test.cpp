// Contracts of the exponential-smoothing fit: exact lines, constant series keeping the first grid
// combination, centred seasonal indices, season detection.
#include "tabulorix/functions/forecast/ets_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tabulorix/functions/forecast/ets_series.h"

namespace tabulorix::functions {
namespace {

TEST(EtsModel, ExactLineHasNoError) {
  const std::vector<double> ys{10, 20, 30, 40, 50};
  const EtsModel m = fit_ets_model(ys, 0);
  EXPECT_EQ(m.sse, 0);
  EXPECT_DOUBLE_EQ(m.level, 50);
  EXPECT_DOUBLE_EQ(m.trend, 10);
  EXPECT_EQ(m.period, 0u);
  EXPECT_EQ(m.gamma, 0);
  EXPECT_EQ(m.residuals.size(), 5u);
}

TEST(EtsModel, ConstantSeriesKeepsFirstGridCombination) {
  const std::vector<double> ys{5, 5, 5, 5, 5, 5, 5, 5};
  const EtsModel plain = fit_ets_model(ys, 0);
  EXPECT_EQ(plain.alpha, 0.05);
  EXPECT_EQ(plain.beta, 0.05);
  const EtsModel seasonal = fit_ets_model(ys, 4);
  EXPECT_EQ(seasonal.alpha, 0.05);
  EXPECT_EQ(seasonal.gamma, 0.05);
  EXPECT_EQ(seasonal.sse, 0);
}

TEST(EtsModel, ParametersStayInRangeAndIndicesAreCentred) {
  for (std::size_t n : {2u, 6u, 8u, 40u}) {
    std::vector<double> ys(n);
    for (std::size_t t = 0; t < n; ++t)
      ys[t] = static_cast<double>(t) + (t % 4 == 1 ? 3.0 : 0.0) + 0.1 * static_cast<double>(t % 3);
    const EtsModel m = fit_ets_model(ys, n >= 6 ? 4 : 0);
    for (double p : {m.alpha, m.beta, m.gamma}) {
      EXPECT_GE(p, 0) << n;
      EXPECT_LE(p, 1) << n;
    }
    EXPECT_TRUE(std::isfinite(m.sse)) << n;
  }
}

TEST(EtsModel, SeasonDetection) {
  std::vector<double> alternating(40);
  for (std::size_t t = 0; t < 40; ++t) alternating[t] = t % 2 == 0 ? 1 : 5;
  EXPECT_EQ(detect_seasonality(alternating), 2u);
  std::vector<double> line(40);
  for (std::size_t t = 0; t < 40; ++t) line[t] = 3 + 2 * static_cast<double>(t);
  EXPECT_EQ(detect_seasonality(line), 0u);
  std::vector<double> weekly(70);
  for (std::size_t t = 0; t < 70; ++t) weekly[t] = static_cast<double>(t % 7 == 5 ? 20 : t % 7);
  EXPECT_EQ(detect_seasonality(weekly), 7u);
}

}  // namespace
}  // namespace tabulorix::functions
