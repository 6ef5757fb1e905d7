#pragma once
// What a sheet's conditional formats add to the way one cell is shown: a differential style, a
// colour-scale colour, a data bar, an icon and whether the value text is hidden. A pure function
// of the workbook snapshot, the cell and a statistics cache the caller owns (one per sheet of one
// snapshot).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/model/workbook.h"

namespace tabulorix::display {

// Positions visited for one rule's statistics, across all its ranges.
inline constexpr std::size_t kMaxCfStatsPositions = 2'000'000;

struct CfRangeStats {
  std::vector<double> numbers;                       // ascending
  std::map<std::string, std::uint32_t> text_counts;  // lower-cased display text → count
  double mean = 0;
  double std_deviation = 0;  // population form
};

// Statistics by rule index, filled on first need. `now` pins the clock of the date-period rules
// (a serial in the 1900 system, UTC); without it the system clock is read.
struct CfStatsCache {
  std::map<std::size_t, CfRangeStats> rules;
  std::optional<double> now;
};

struct CfIcon {
  std::string set;
  std::uint32_t index = 0;  // 0: the icon of the lowest values
};

struct CfBar {
  float fraction = 0;  // 0..1 of the full bar
  std::uint32_t color = 0;
  bool gradient = false;
};

// Colours here are 0xRRGGBB.
struct CfDisplay {
  std::optional<model::Style> style;
  std::optional<CfIcon> icon;
  std::optional<CfBar> bar;
  std::optional<std::uint32_t> scale_color;
  bool hide_value = false;
};

// A colour as 0xRRGGBB (theme colours with their tint applied); `when_auto` for Auto.
std::uint32_t color_rgb(const model::Color& color, const model::Theme& theme,
                        std::uint32_t when_auto);

// None when the sheet has no rule over the cell or none applied.
std::optional<CfDisplay> evaluate_conditional_formats(CfStatsCache& cache,
                                                      const model::Workbook& workbook,
                                                      std::size_t sheet, std::uint32_t row,
                                                      std::uint32_t col);

// The number a colour-scale, data-bar or icon threshold stands for at this cell.
double cf_threshold_value(const model::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                          std::uint32_t col, const CfRangeStats& stats,
                          const model::CfValueKind& threshold);

// n icons (from the set name's first digit, 3 to 5): Percent 0, 100/n, … rounded.
std::vector<model::CfValueKind> icon_set_default_thresholds(std::string_view set);

}  // namespace tabulorix::display
