// The forecast timeline as the forecast sheet uses it: detection with its 30 % gap rule, numeric
// and monthly grids, positions inside months, points beyond the last known value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tabulorix/core/date.h"
#include "tabulorix/functions/forecast/timeline.h"

namespace tabulorix::functions {
namespace {

double serial(std::int64_t y, std::int64_t m, std::int64_t d, bool date_1904 = false) {
  return static_cast<double>(*core::date_serial(date_1904, y, m, d));
}

TEST(ForecastTimeline, NumericGridAndGapRule) {
  const std::vector<double> xs{1, 2, 4, 7};
  auto built = build_timeline(xs, false);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->kind, TimelineKind::Numeric);
  EXPECT_EQ(built->start, 1);
  EXPECT_EQ(built->step, 1);
  EXPECT_FALSE(detect_timeline(xs, false));  // 3 of 7 grid points missing

  const std::vector<double> mostly{7, 1, 2, 3, 5, 6, 7};
  auto detected = detect_timeline(mostly, false);
  ASSERT_TRUE(detected);
  EXPECT_EQ(detected->step, 1);
  EXPECT_EQ(detected->last_index, 6);

  auto half = build_timeline(std::vector<double>{0, 0.5, 1.5}, false);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->step, 0.5);
  EXPECT_FALSE(build_timeline(std::vector<double>{0, 0.5, 1.25}, false));
  EXPECT_FALSE(build_timeline(std::vector<double>{3}, false));
  EXPECT_FALSE(
      detect_timeline(std::vector<double>{1, 2, std::numeric_limits<double>::infinity()}, false));
  // 200,000 grid points are too many; one fewer is allowed.
  std::vector<double> long_grid(200'001);
  for (std::size_t i = 0; i < long_grid.size(); ++i) long_grid[i] = static_cast<double>(i);
  EXPECT_FALSE(detect_timeline(long_grid, false));
  long_grid.pop_back();
  EXPECT_TRUE(detect_timeline(long_grid, false));
}

TEST(ForecastTimeline, NumericPointsAndStepsBeyond) {
  Timeline t;
  t.kind = TimelineKind::Numeric;
  t.start = 10;
  t.step = 5;
  t.last_index = 3;
  EXPECT_EQ(*timeline_point(t, 1), 30);
  EXPECT_EQ(*timeline_steps_beyond(t, 30), 1);
  EXPECT_EQ(*timeline_steps_beyond(t, 25), 0);
  EXPECT_EQ(*timeline_steps_beyond(t, 12.5), -2.5);
}

TEST(ForecastTimeline, MonthlyKinds) {
  // Two dates 31 days apart are a numeric grid; three firsts of the month a monthly one.
  auto two = build_timeline(std::vector<double>{serial(2023, 1, 1), serial(2023, 2, 1)}, false);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->kind, TimelineKind::Numeric);
  EXPECT_EQ(two->step, 31);

  auto ends = build_timeline(
      std::vector<double>{serial(2023, 1, 31), serial(2023, 2, 28), serial(2023, 3, 31)}, false);
  ASSERT_TRUE(ends);
  EXPECT_EQ(ends->kind, TimelineKind::MonthEnd);
  EXPECT_EQ(ends->step_months, 1);

  auto fifteenths = build_timeline(
      std::vector<double>{serial(2023, 1, 15), serial(2023, 3, 15), serial(2023, 7, 15)}, false);
  ASSERT_TRUE(fifteenths);
  EXPECT_EQ(fifteenths->kind, TimelineKind::DayOfMonth);
  EXPECT_EQ(fifteenths->step_months, 2);

  const std::vector<double> odd{serial(2023, 1, 31), serial(2023, 3, 31), serial(2023, 5, 31)};
  auto t = detect_timeline(odd, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, TimelineKind::DayOfMonth);
  EXPECT_EQ(t->day_of_month, 31u);
  EXPECT_EQ(t->step_months, 2);
  EXPECT_EQ(t->last_index, 2);
  EXPECT_EQ(*timeline_point(*t, 2), serial(2023, 9, 30));
  EXPECT_EQ(*timeline_position(*t, serial(2023, 9, 30)), 4);
  EXPECT_EQ(*timeline_steps_beyond(*t, serial(2023, 7, 31)), 1);
}

TEST(ForecastTimeline, PositionsWithinMonths) {
  const std::vector<double> firsts{serial(2023, 1, 1), serial(2023, 2, 1), serial(2023, 3, 1)};
  auto t = build_timeline(firsts, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, TimelineKind::DayOfMonth);
  EXPECT_DOUBLE_EQ(*timeline_position(*t, serial(2023, 1, 16)), 15.0 / 31);
  EXPECT_DOUBLE_EQ(*timeline_position(*t, serial(2023, 2, 15)), 1.5);
  EXPECT_DOUBLE_EQ(*timeline_position(*t, serial(2023, 1, 1) + 0.5), 0.5 / 31);
}

TEST(ForecastTimeline, DateSystemEdges) {
  // Serial 0 of the 1900 system has day 0: never a monthly point.
  EXPECT_FALSE(build_timeline(std::vector<double>{0, 31, 91}, false) &&
               build_timeline(std::vector<double>{0, 31, 91}, false)->kind !=
                   TimelineKind::Numeric);
  // February 1900 has 29 days in the 1900 system: 31 Jan, 29 Feb, 31 Mar are month ends.
  auto ends = build_timeline(std::vector<double>{31, 60, 91}, false);
  ASSERT_TRUE(ends);
  EXPECT_EQ(ends->kind, TimelineKind::MonthEnd);
  // The same month ends in the 1904 system.
  const std::vector<double> e1904{serial(1904, 1, 31, true), serial(1904, 2, 29, true),
                                  serial(1904, 3, 31, true)};
  auto t = build_timeline(e1904, true);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, TimelineKind::MonthEnd);
  t->last_index = 2;
  EXPECT_EQ(*timeline_point(*t, 1), serial(1904, 4, 30, true));
  // Beyond the calendar there is no point.
  t->last_index = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(timeline_point(*t, 1));
}

}  // namespace
}  // namespace tabulorix::functions
