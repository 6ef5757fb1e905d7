// FORECAST.ETS, FORECAST.ETS.CONFINT, FORECAST.ETS.SEASONALITY and FORECAST.ETS.STAT, and the
// forecast catalogue. Each call prepares the series and fits the model afresh.
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/catalogue_rows.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/forecast/ets_model.h"
#include "tabulorix/functions/forecast/ets_series.h"
#include "tabulorix/functions/special/special_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

using Args = std::span<const FunctionArg>;

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

void store(Value& out, std::expected<double, ErrorKind> r) {
  if (r)
    store_result(out, Value::number(*r));
  else
    store_result(out, ErrorMarker{r.error()});
}

bool present(Args args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() && !args[i].omitted();
}

// Argument i reduced to a scalar and read as a number (text in the 1900 system).
std::expected<double, ErrorKind> scalar_number(Args args, std::size_t i) {
  return core::value_to_number_1900(core::value_to_scalar(args[i].value));
}

// Steps from the last series point to x: 1 is the next grid point.
std::expected<double, ErrorKind> horizon(const EtsSeries& series, double x) {
  auto position = timeline_position(series.timeline, x);
  if (!position) return fail(ErrorKind::Num);
  const double h = *position - static_cast<double>(series.values.size() - 1);
  if (!std::isfinite(h) || h < -1e-9) return fail(ErrorKind::Num);
  return h;
}

// The forecast k whole steps after the last point.
double forecast_at(const EtsModel& model, double k) {
  double seasonal = 0;
  if (model.period > 0) {
    const double index =
        std::fmod(static_cast<double>(model.count - 1) + k, static_cast<double>(model.period));
    if (index < static_cast<double>(model.seasonal.size()))
      seasonal = model.seasonal[static_cast<std::size_t>(index)];
  }
  return model.level + k * model.trend + seasonal;
}

std::expected<double, ErrorKind> forecast_ets(Args args, std::size_t count,
                                              FunctionCallContext& context) {
  if (count == 0) return fail(ErrorKind::Value);
  auto x = scalar_number(args, 0);
  if (!x) return x;
  auto options = read_ets_options(args, count, true, 3, 4, 5);
  if (!options) return fail(options.error());
  auto series = prepare_ets_series(args, count, context, 1, 2, *options);
  if (!series) return fail(series.error());
  auto h = horizon(*series, *x);
  if (!h) return h;
  const EtsModel model = fit_ets_model(series->values, series->seasonality);
  const double o = std::max(*h, 0.0);
  const double r = std::floor(o);
  const double at = forecast_at(model, r);
  if (o == r) return at;
  return at + (o - r) * (forecast_at(model, r + 1) - at);
}

std::expected<double, ErrorKind> forecast_confint(Args args, std::size_t count,
                                                  FunctionCallContext& context) {
  if (count == 0) return fail(ErrorKind::Value);
  auto x = scalar_number(args, 0);
  if (!x) return x;
  double level = 0.95;
  if (count > 3 && present(args, count, 3)) {
    auto c = scalar_number(args, 3);
    if (!c) return c;
    level = *c;
  }
  if (!(level > 0 && level < 1)) return fail(ErrorKind::Num);
  auto options = read_ets_options(args, count, true, 4, 5, 6);
  if (!options) return fail(options.error());
  auto series = prepare_ets_series(args, count, context, 1, 2, *options);
  if (!series) return fail(series.error());
  auto h = horizon(*series, *x);
  if (!h) return h;
  const double z = norm_s_inv((level + 1) * 0.5);
  const EtsModel model = fit_ets_model(series->values, series->seasonality);
  const double b = std::max(std::ceil(std::max(*h, 0.0)), 1.0) - 1;
  const double a = model.alpha;
  const double d = model.alpha * model.beta;
  double e = b * a * a + a * d * b * (b + 1) + d * d * b * (b + 1) * (2 * b + 1) / 6;
  if (model.period > 0) {
    const double m = static_cast<double>(model.period);
    const double g = std::floor(b / m);
    e += model.gamma * model.gamma * g + 2 * model.gamma * (a * g + d * m * g * (g + 1) / 2);
  }
  const double sigma2 = model.sse / std::max(static_cast<double>(model.count), 1.0);
  const double v = (1 + e) * sigma2;
  return z * std::sqrt(std::max(v, 0.0));
}

std::expected<double, ErrorKind> forecast_seasonality(Args args, std::size_t count,
                                                      FunctionCallContext& context) {
  auto options = read_ets_options(args, count, false, 0, 2, 3);
  if (!options) return fail(options.error());
  auto series = prepare_ets_series(args, count, context, 0, 1, *options);
  if (!series) return fail(series.error());
  return static_cast<double>(series->seasonality);
}

std::expected<double, ErrorKind> forecast_stat(Args args, std::size_t count,
                                               FunctionCallContext& context) {
  if (count < 3) return fail(ErrorKind::Value);
  auto read = scalar_number(args, 2);
  if (!read) return read;
  if (!std::isfinite(*read)) return fail(ErrorKind::Num);
  const double type = std::trunc(*read);
  if (!(type >= 1 && type < 9)) return fail(ErrorKind::Num);
  auto options = read_ets_options(args, count, true, 3, 4, 5);
  if (!options) return fail(options.error());
  auto series = prepare_ets_series(args, count, context, 0, 1, *options);
  if (!series) return fail(series.error());
  if (type == 8) return series->step_size;
  const EtsModel model = fit_ets_model(series->values, series->seasonality);
  const auto& ys = series->values;
  const auto& es = model.residuals;
  const double j = static_cast<double>(ys.size());
  double abs_sum = 0;
  double sq_sum = 0;
  for (double e : es) {
    abs_sum += std::fabs(e);
    sq_sum += e * e;
  }
  const double mae = abs_sum / std::max(j, 1.0);
  switch (static_cast<int>(type)) {
    case 1:
      return model.alpha;
    case 2:
      return model.beta;
    case 3:
      return model.gamma;
    case 4: {
      double changes = 0;
      for (std::size_t t = 1; t < ys.size(); ++t) changes += std::fabs(ys[t] - ys[t - 1]);
      const double q = changes / std::max(j - 1, 1.0);
      if (q == 0) return fail(ErrorKind::Div0);
      return mae / q;
    }
    case 5: {
      double sum = 0;
      double points = 0;
      for (std::size_t t = 0; t < ys.size(); ++t) {
        const double q = (std::fabs(ys[t] - es[t]) + std::fabs(ys[t])) * 0.5;
        if (q > 0) {
          sum += std::fabs(es[t]) / q;
          points += 1;
        }
      }
      return points > 0 ? sum / points : 0.0;
    }
    case 6:
      return mae;
    default:
      return std::sqrt(sq_sum / std::max(j, 1.0));
  }
}

void fn_forecast_ets(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, forecast_ets(args, count, context));
}
void fn_forecast_ets_confint(Value& out, Args args, std::size_t count,
                             FunctionCallContext& context) {
  store(out, forecast_confint(args, count, context));
}
void fn_forecast_ets_seasonality(Value& out, Args args, std::size_t count,
                                 FunctionCallContext& context) {
  store(out, forecast_seasonality(args, count, context));
}
void fn_forecast_ets_stat(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, forecast_stat(args, count, context));
}

}  // namespace

std::vector<FunctionDef> forecast_function_specs() {
  constexpr auto kStat = FunctionCategory::Statistical;
  return {
      FunctionDef{"FORECAST.ETS",
                   arg_kinds_from_letters("saassss"),
                   {},
                   "FORECAST.ETS(target_date, values, timeline, [seasonality], [data_completion], "
                   "[aggregation])",
                   "Forecasts a value by additive (AAA) exponential smoothing.",
                   3,
                   6,
                   fn_forecast_ets,
                   kStat,
                   false},
      FunctionDef{"FORECAST.ETS.CONFINT",
                   arg_kinds_from_letters("saassss"),
                   {},
                   "FORECAST.ETS.CONFINT(target_date, values, timeline, [confidence_level], "
                   "[seasonality], [data_completion], [aggregation])",
                   "Half-width of the confidence interval around a FORECAST.ETS value.",
                   3,
                   7,
                   fn_forecast_ets_confint,
                   kStat,
                   false},
      FunctionDef{"FORECAST.ETS.SEASONALITY",
                   arg_kinds_from_letters("aass"),
                   {},
                   "FORECAST.ETS.SEASONALITY(values, timeline, [data_completion], [aggregation])",
                   "Length of the repeating pattern detected in a time series.",
                   2,
                   4,
                   fn_forecast_ets_seasonality,
                   kStat,
                   false},
      FunctionDef{"FORECAST.ETS.STAT",
                   arg_kinds_from_letters("aassss"),
                   {},
                   "FORECAST.ETS.STAT(values, timeline, statistic_type, [seasonality], "
                   "[data_completion], [aggregation])",
                   "A statistic of the FORECAST.ETS model: 1 alpha, 2 beta, 3 gamma, 4 MASE, 5 "
                   "SMAPE, 6 MAE, 7 RMSE, 8 step size.",
                   3,
                   6,
                   fn_forecast_ets_stat,
                   kStat,
                   false},
  };
}

}  // namespace tabulorix::functions
