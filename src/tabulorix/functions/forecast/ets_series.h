#pragma once
// Turns the arguments of the FORECAST.ETS functions into a regular series: the three options,
// the pairing of values with timeline entries, the grid behind the timeline, aggregation of
// values sharing a grid point, completion of missing points and the season length.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/forecast/timeline.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

enum class EtsSeasonality : std::uint8_t { Automatic, None, Fixed };
enum class EtsAggregation : std::uint8_t { Average, Count, CountValues, Max, Median, Min, Sum };

inline constexpr std::uint64_t kMaxSeasonLength = 8'760;
inline constexpr std::size_t kMaxEtsEntries = 200'000;

struct EtsOptions {
  EtsSeasonality seasonality = EtsSeasonality::Automatic;
  std::uint64_t season_length = 0;  // for Fixed: 2 .. 8,760
  bool complete_missing = true;
  EtsAggregation aggregation = EtsAggregation::Average;
};

struct EtsSeries {
  std::vector<double> values;  // one per grid point from the first to the last timeline value
  Timeline timeline;
  double step_size = 0;           // the numeric step, or the mean days per step of a monthly grid
  std::uint64_t seasonality = 0;  // 0 for none
};

// Argument positions are 0-based; has_seasonality false reads no seasonality argument.
std::expected<EtsOptions, core::ErrorKind> read_ets_options(std::span<const FunctionArg> args,
                                                            std::size_t count, bool has_seasonality,
                                                            std::size_t seasonality_at,
                                                            std::size_t completion_at,
                                                            std::size_t aggregation_at);
std::expected<EtsSeries, core::ErrorKind> prepare_ets_series(
    std::span<const FunctionArg> args, std::size_t count, FunctionCallContext& context,
    std::size_t values_at, std::size_t timeline_at, const EtsOptions& options);
// The season length of a regular series (the highest autocorrelation peak of the detrended
// series above 2 / sqrt(n)), 0 for none.
std::uint64_t detect_seasonality(std::span<const double> ys);

}  // namespace tabulorix::functions
