#include "tabulorix/model/objects.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

using namespace tabulorix::model;
using tabulorix::core::Value;

PivotDataCell data_cell(std::uint32_t row, Value item) {
  return PivotDataCell{
      "Sum of Sales", "Sales", {PivotItemRef{"Region", "East", std::move(item)}}, row, 1};
}

TEST(Objects, PivotDataIndexIsSetOnceAndSharedByCopies) {
  PivotTable pt;
  EXPECT_FALSE(pt.data_index.is_set());
  const PivotTable copy = pt;
  EXPECT_FALSE(copy.data_index.set({}));  // an empty list leaves the index unset
  EXPECT_TRUE(copy.data_index.set({data_cell(2, Value::number(1))}));
  EXPECT_FALSE(pt.data_index.set({data_cell(3, Value::number(1))}));  // already set via the copy
  ASSERT_TRUE(pt.data_index.is_set());
  EXPECT_EQ(pt.data_index.cells()->front().row, 2u);

  // A report written again gets a holder of its own; the old versions keep theirs.
  PivotTable rewritten = pt;
  rewritten.data_index = PivotDataIndex({data_cell(2, Value::number(1))});
  EXPECT_FALSE(rewritten.data_index.shares_holder(pt.data_index));
  EXPECT_EQ(rewritten, pt);  // equal contents
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(PivotDataIndex({data_cell(2, Value::number(nan))}),
            PivotDataIndex({data_cell(2, Value::number(nan))}));  // item values as values_identical
  rewritten.data_index = PivotDataIndex({data_cell(4, Value::number(1))});
  EXPECT_NE(rewritten, pt);

  // Two threads filling one unset holder: exactly one wins.
  PivotTable racing;
  bool first = false, second = false;
  std::thread a([&] { first = racing.data_index.set({data_cell(1, Value::number(1))}); });
  std::thread b([&] { second = racing.data_index.set({data_cell(2, Value::number(2))}); });
  a.join();
  b.join();
  EXPECT_NE(first, second);
}

TEST(Objects, VariantRecordsCompareByVariantAndContent) {
  Style bold;
  bold.font.bold = true;
  const CfRule blanks{CfRule::Blanks{bold}};
  EXPECT_EQ(blanks.kind(), CfRule::Kind::Blanks);
  EXPECT_NE(blanks, CfRule{CfRule::NoBlanks{bold}});  // same record shape, other variant
  EXPECT_NE(blanks, CfRule{CfRule::Blanks{}});
  Style nan_size = bold;
  nan_size.font.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(CfRule{CfRule::Blanks{nan_size}}, CfRule{CfRule::Blanks{nan_size}});

  EXPECT_EQ(FilterCriterion{}.kind(), FilterCriterion::Kind::Values);
  const FilterCriterion above{FilterCriterion::AboveAverage{false}};
  EXPECT_EQ(above.kind(), FilterCriterion::Kind::AboveAverage);
  EXPECT_FALSE(above.get_if<FilterCriterion::AboveAverage>()->above);
  EXPECT_EQ(above.get_if<FilterCriterion::Values>(), nullptr);

  const TrendlineKind cubic{TrendlineKind::Polynomial{3}};
  EXPECT_EQ(cubic, TrendlineKind{TrendlineKind::Polynomial{3}});
  EXPECT_NE(cubic, TrendlineKind{TrendlineKind::Polynomial{2}});

  // Pictures compare by bytes, whether or not they share the buffer.
  Image a;
  a.data = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  Image b = a;
  EXPECT_EQ(a, b);
  b.data = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(a, b);
  b.data = base::make_arc<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
  EXPECT_NE(a, b);
  Image empty;
  empty.data = base::make_arc<std::vector<std::uint8_t>>();
  EXPECT_EQ(Image{}, empty);
}

}  // namespace
