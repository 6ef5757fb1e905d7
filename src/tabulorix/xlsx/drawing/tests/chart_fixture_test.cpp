// Workbooks with charts and pictures written by peers (read/tests/data/make_chart_fixture.py).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::xlsx {
namespace {

std::vector<std::uint8_t> load(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ChartFixtures, PeersChartsAndPictures) {
  using K = model::ChartKind;
  const std::vector<K> expected = {K::ColumnClustered, K::Line,         K::Area,  K::Pie,
                                   K::Doughnut,        K::ScatterLines, K::Bubble};
  for (const char* name : {"charts_openpyxl.xlsx", "charts_libreoffice.xlsx"}) {
    auto r = read_workbook_package(load(name));
    ASSERT_TRUE(r) << name << ": " << r.error().text;
    const model::Sheet& sheet = *r->workbook.sheets[0];
    std::vector<K> kinds;
    for (const auto& c : sheet.charts) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, expected) << name;
    ASSERT_EQ(sheet.charts.size(), 7u) << name;
    EXPECT_EQ(sheet.charts[0].series.size(), 2u) << name;
    // Sheet names come as each peer quoted them.
    EXPECT_TRUE(sheet.charts[0].series[0].values.ends_with("!$B$2:$B$5")) << name;
    EXPECT_TRUE(sheet.charts[6].series[0].bubble_sizes.value_or("").ends_with("!$D$2:$D$5"))
        << name;
    ASSERT_EQ(sheet.images.size(), 2u) << name;
    EXPECT_EQ(sheet.images[0].mime, "image/png") << name;
    EXPECT_EQ(sheet.images[1].anchor.cell, (core::CellRef{11, 2})) << name;
  }
}

}  // namespace
}  // namespace tabulorix::xlsx
