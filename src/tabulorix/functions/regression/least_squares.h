#pragma once
// Multiple linear regression for LINEST, LOGEST, TREND and GROWTH: reading known_ys/known_xs
// into observations, and a least-squares fit by Householder QR on centred, unit-norm columns that
// drops constant, empty and collinear columns (coefficient and standard error 0).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "tabulorix/core/value.h"

namespace tabulorix::functions {

inline constexpr std::size_t kMaxRegressors = 255;
// n * k * k bounds the decomposition's work.
inline constexpr double kMaxRegressionWork = 1e9;

struct RegressionData {
  std::vector<double> ys;  // n observations, known_ys in row-major order
  std::vector<double> xs;  // n rows of k values, row-major
  std::size_t k = 1;
  std::size_t ys_rows = 1;
  std::size_t ys_cols = 1;
  bool ys_is_row = false;  // one row of more than one column
};

// Statistics that cannot be formed are NaN (stored as #NUM! per cell).
struct RegressionFit {
  bool has_const = true;
  double se_intercept = 0;
  std::vector<double> coefficients;  // m_1 .. m_k, 0 for a dropped variable
  std::vector<double> std_errors;    // 0 for a dropped variable
  double r_squared = 0;
  double se_y = 0;
  double f_stat = 0;
  double intercept = 0;
  double df = 0;
  double ss_reg = 0;
  double ss_resid = 0;
};

// known_xs may be null (absent): then x is 1, 2, ..., n.
std::expected<RegressionData, core::ErrorKind> regression_data(const core::Value& known_ys,
                                                               const core::Value* known_xs);
// xs holds `rows` rows of k values.
std::expected<RegressionFit, core::ErrorKind> least_squares_fit(const std::vector<double>& ys,
                                                                std::size_t n,
                                                                const std::vector<double>& xs,
                                                                std::size_t rows, std::size_t k,
                                                                bool has_const);

}  // namespace tabulorix::functions
