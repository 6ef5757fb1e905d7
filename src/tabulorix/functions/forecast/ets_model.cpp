#include "tabulorix/functions/forecast/ets_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tabulorix::functions {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kGrid[5] = {0.05, 0.25, 0.5, 0.75, 0.95};

struct Vertex {
  std::array<double, 3> p{};  // alpha, beta, gamma
  double sum = kInf;
};

// Least-squares line of ys against t = offset, offset + 1, ...: (slope, intercept).
std::pair<double, double> line_fit(std::span<const double> ys, double offset) {
  const std::size_t n = ys.size();
  if (n == 0) return {0, 0};
  double st = 0, sy = 0;
  for (std::size_t t = 0; t < n; ++t) {
    st += static_cast<double>(t) + offset;
    sy += ys[t];
  }
  const double mt = st / static_cast<double>(n);
  const double my = sy / static_cast<double>(n);
  double sxy = 0, sxx = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double dt = static_cast<double>(t) + offset - mt;
    sxy += dt * (ys[t] - my);
    sxx += dt * dt;
  }
  const double slope = sxx > 0 ? sxy / sxx : 0;
  return {slope, my - mt * slope};
}

std::vector<double> initial_seasonal(std::span<const double> ys, std::size_t m) {
  const std::size_t n = ys.size();
  std::vector<double> sum(m, 0.0);
  std::vector<double> count(m, 0.0);
  if (n < 2 * m) {
    const auto [slope, intercept] = line_fit(ys, 0);
    for (std::size_t t = 0; t < n; ++t) {
      sum[t % m] += ys[t] - (static_cast<double>(t) * slope + intercept);
      count[t % m] += 1;
    }
  } else {
    const std::size_t p = std::min(n, 4 * m);
    const std::size_t h = m / 2;
    std::vector<double> prefix(p + 1, 0.0);
    for (std::size_t t = 0; t < p; ++t) prefix[t + 1] = prefix[t] + ys[t];
    const double md = static_cast<double>(m);
    for (std::size_t t = h; t + h < p; ++t) {
      double average;
      if (m % 2 == 1) {
        average = (prefix[t + h + 1] - prefix[t - h]) / md;
      } else {
        average = (0.5 * ys[t - h] + (prefix[t + h] - prefix[t - h + 1]) + 0.5 * ys[t + h]) / md;
      }
      sum[t % m] += ys[t] - average;
      count[t % m] += 1;
    }
  }
  std::vector<double> s(m, 0.0);
  for (std::size_t j = 0; j < m; ++j) s[j] = count[j] > 0 ? sum[j] / count[j] : 0;
  double total = 0;
  for (double v : s) total += v;
  const double mean = total / static_cast<double>(m);
  for (double& v : s) v -= mean;
  return s;
}

// One pass of the recursion; with `residuals` every error is recorded.
double run(std::span<const double> ys, EtsState& state, double alpha, double beta, double gamma,
           std::vector<double>* residuals) {
  const std::size_t m = state.seasonal.size();
  double level = state.level;
  double trend = state.trend;
  double sse = 0;
  std::size_t j = 0;
  for (std::size_t t = 0; t < ys.size(); ++t) {
    const double s = m > 0 ? state.seasonal[j] : 0;
    const double e = ys[t] - (level + trend + s);
    if (m > 0) {
      state.seasonal[j] = s + gamma * e;
      if (++j == m) j = 0;
    }
    level = level + trend + alpha * e;
    trend = trend + alpha * beta * e;
    sse += e * e;
    if (residuals) residuals->push_back(e);
  }
  state.level = level;
  state.trend = trend;
  return sse;
}

}  // namespace

double ets_sse(std::span<const double> ys, const EtsState& initial, double alpha, double beta,
               double gamma, std::vector<double>& scratch) {
  scratch.assign(initial.seasonal.begin(), initial.seasonal.end());
  EtsState state{initial.level, initial.trend, {}};
  state.seasonal.swap(scratch);
  const double sse = run(ys, state, alpha, beta, gamma, nullptr);
  state.seasonal.swap(scratch);
  return std::isfinite(sse) ? sse : kInf;
}

EtsModel fit_ets_model(std::span<const double> ys, std::size_t m) {
  const std::size_t n = ys.size();
  const bool seasonal = m >= 2;
  EtsState initial;
  if (seasonal) initial.seasonal = initial_seasonal(ys, m);

  // Level and trend from a line through the first (up to) ten deseasonalised points, the level
  // taken one step before the first point.
  const std::size_t k = std::min<std::size_t>(n, 10);
  std::vector<double> d(k);
  for (std::size_t t = 0; t < k; ++t) d[t] = ys[t] - (seasonal ? initial.seasonal[t % m] : 0);
  const auto [b0, l0] = line_fit(d, 1);
  initial.level = l0;
  initial.trend = b0;

  std::vector<double> scratch;
  auto evaluate = [&](Vertex& v) {
    for (double& x : v.p) x = std::clamp(x, 0.0, 1.0);
    if (!seasonal) v.p[2] = 0;
    v.sum = ets_sse(ys, initial, v.p[0], v.p[1], v.p[2], scratch);
  };

  Vertex best{{0.5, 0.1, 0.1}, kInf};
  for (double a : kGrid) {
    for (double b : kGrid) {
      for (double g : kGrid) {
        const double gamma = seasonal ? g : 0;
        const double sum = ets_sse(ys, initial, a, b, gamma, scratch);
        if (sum < best.sum) best = Vertex{{a, b, gamma}, sum};
        if (!seasonal) break;
      }
    }
  }

  // Nelder-Mead over (alpha, beta) or (alpha, beta, gamma).
  const std::size_t params = seasonal ? 3 : 2;
  std::vector<Vertex> simplex{best};
  for (std::size_t i = 0; i < params; ++i) {
    Vertex v = best;
    v.p[i] += v.p[i] > 0.5 ? -0.1 : 0.1;
    evaluate(v);
    simplex.push_back(v);
  }
  auto by_sum = [](const Vertex& a, const Vertex& b) { return a.sum < b.sum; };
  for (int iteration = 0; iteration < kEtsMaxIterations; ++iteration) {
    std::stable_sort(simplex.begin(), simplex.end(), by_sum);
    const Vertex& low = simplex.front();
    Vertex& worst = simplex.back();
    const Vertex& second = simplex[simplex.size() - 2];
    double spread = 0;
    for (const Vertex& v : simplex)
      for (std::size_t i = 0; i < params; ++i)
        spread = std::max(spread, std::fabs(v.p[i] - low.p[i]));
    if (std::fabs(worst.sum - low.sum) <= std::fabs(low.sum) * 1e-12 + 1e-300 || !(spread >= 1e-7))
      break;
    Vertex c{{0, 0, 0}, kInf};
    for (std::size_t v = 0; v + 1 < simplex.size(); ++v)
      for (std::size_t i = 0; i < 3; ++i) c.p[i] += simplex[v].p[i];
    for (double& x : c.p) x /= static_cast<double>(simplex.size() - 1);
    auto along = [&](double factor) {
      Vertex v;
      for (std::size_t i = 0; i < 3; ++i) v.p[i] = c.p[i] + factor * (c.p[i] - worst.p[i]);
      evaluate(v);
      return v;
    };
    const Vertex r = along(1);
    if (r.sum < low.sum) {
      const Vertex x = along(2);
      worst = x.sum < r.sum ? x : r;
    } else if (r.sum < second.sum) {
      worst = r;
    } else {
      const Vertex contracted = along(-0.5);
      if (contracted.sum < worst.sum) {
        worst = contracted;
      } else {
        const Vertex anchor = simplex.front();
        for (std::size_t v = 1; v < simplex.size(); ++v) {
          for (std::size_t i = 0; i < 3; ++i)
            simplex[v].p[i] = anchor.p[i] + 0.5 * (simplex[v].p[i] - anchor.p[i]);
          evaluate(simplex[v]);
        }
      }
    }
  }
  std::stable_sort(simplex.begin(), simplex.end(), by_sum);
  Vertex chosen = simplex.front();
  for (double& x : chosen.p) x = std::clamp(x, 0.0, 1.0);
  if (!seasonal) chosen.p[2] = 0;

  EtsModel model;
  EtsState state = initial;
  model.residuals.reserve(n);
  double sse = -0.0;
  run(ys, state, chosen.p[0], chosen.p[1], chosen.p[2], &model.residuals);
  for (double e : model.residuals) sse += e * e;
  model.sse = sse;
  model.level = state.level;
  model.trend = state.trend;
  model.seasonal = std::move(state.seasonal);
  model.alpha = chosen.p[0];
  model.beta = chosen.p[1];
  model.gamma = chosen.p[2];
  model.period = seasonal ? m : 0;
  model.count = n;
  return model;
}

}  // namespace tabulorix::functions
