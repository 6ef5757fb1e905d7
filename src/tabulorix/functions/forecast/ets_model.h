#pragma once
// Additive exponential smoothing with additive trend and additive seasonality (AAA, error-
// correction form), fitted by minimising the one-step squared errors: a fixed grid of parameters,
// then a bounded Nelder-Mead search. Pure functions of their inputs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tabulorix::functions {

// A smoothing state: level, trend (per step) and the seasonal indices by position modulo m.
struct EtsState {
  double level = 0;
  double trend = 0;
  std::vector<double> seasonal;  // empty without seasonality
};

struct EtsModel {
  std::vector<double> seasonal;  // the m indices after the last point
  double level = 0;
  double trend = 0;
  double sse = 0;
  std::vector<double> residuals;  // the one-step errors of the final pass
  double alpha = 0;
  double beta = 0;  // relative to alpha: the trend's gain is alpha * beta
  double gamma = 0;
  std::uint64_t period = 0;  // season length, 0 without seasonality
  std::uint64_t count = 0;
};

inline constexpr int kEtsMaxIterations = 400;

// Sum of squared one-step errors from a copy of `initial`; +infinity when not finite. `scratch`
// holds the working copy of the seasonal indices so repeated evaluations allocate nothing.
double ets_sse(std::span<const double> ys, const EtsState& initial, double alpha, double beta,
               double gamma, std::vector<double>& scratch);
// m below 2 means no seasonality.
EtsModel fit_ets_model(std::span<const double> ys, std::size_t m);

}  // namespace tabulorix::functions
