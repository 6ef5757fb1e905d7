#include "tabulorix/model/chart_kinds.h"

#include <gtest/gtest.h>

namespace tabulorix::model {
namespace {

Chart chart_of(ChartKind kind, std::vector<std::optional<ChartKind>> own) {
  Chart c;
  c.kind = kind;
  for (const auto& k : own) {
    Series s;
    s.kind = k;
    c.series.push_back(s);
  }
  return c;
}

TEST(ChartKinds, ComboSeriesWithoutKindsDrawAsColumnsThenLines) {
  const Chart combo = chart_of(ChartKind::Combo, {std::nullopt, std::nullopt, ChartKind::Area});
  EXPECT_EQ(chart_series_kind_list(combo),
            (std::vector<ChartKind>{ChartKind::ColumnClustered, ChartKind::Line, ChartKind::Area}));
  const Chart line =
      chart_of(ChartKind::Line, {std::nullopt, ChartKind::LineMarkers, ChartKind::Pie});
  EXPECT_EQ(chart_series_kind_list(line),
            (std::vector<ChartKind>{ChartKind::Line, ChartKind::LineMarkers, ChartKind::Line}));
}

TEST(ChartKinds, ApplySeriesKinds) {
  Chart c = chart_of(ChartKind::ColumnClustered, {std::nullopt, std::nullopt});
  apply_series_kinds(c, {ChartKind::Line, ChartKind::LineMarkers}, ChartKind::ColumnClustered);
  EXPECT_EQ(c.kind, ChartKind::Line);
  EXPECT_EQ(c.series[0].kind, std::nullopt);
  EXPECT_EQ(c.series[1].kind, ChartKind::LineMarkers);
  apply_series_kinds(c, {ChartKind::BarStacked, ChartKind::Line}, ChartKind::ColumnClustered);
  EXPECT_EQ(c.kind, ChartKind::Combo);
  EXPECT_EQ(c.series[0].kind, ChartKind::ColumnStacked);
  EXPECT_EQ(c.series[1].kind, ChartKind::Line);
  apply_series_kinds(c, {}, ChartKind::Pie);
  EXPECT_EQ(c.kind, ChartKind::Pie);
}

}  // namespace
}  // namespace tabulorix::model
