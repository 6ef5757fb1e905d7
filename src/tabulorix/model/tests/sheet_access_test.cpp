#include "tabulorix/model/sheet_access.h"

#include <gtest/gtest.h>

#include <map>

#include "object_helpers.h"

namespace {

using namespace tabulorix::model;
using tabulorix::core::CellRef;
using tabulorix::core::RangeRef;
using tabulorix::core::Value;

using test_objects::object_with_id;
using test_objects::shape_with_id;

Cell formula_cell() {
  auto f = base::make_arc<CellFormula>();
  f.make_mut().text = "SEQUENCE(3)";
  return Cell{Value(), f, 0, {}};
}

TEST(SheetAccess, SpilledValuesYieldToOwnContent) {
  Sheet s = new_sheet("S");
  s.spill_values[{1, 0}] = Value::number(5);
  s.spill_values[{2, 0}] = Value::number(6);
  s.spill_values[{3, 0}] = Value::number(7);
  EXPECT_EQ(cell_value(s, 1, 0).as_number(), 5);
  set_cell(s, 2, 0, formula_cell());  // an Empty formula cell reads Empty
  EXPECT_TRUE(cell_value(s, 2, 0).is_empty());
  auto py = base::make_arc<PyCode>();
  set_cell(s, 3, 0, Cell{Value(), {}, 0, py});  // Python-only: the spill shows
  EXPECT_EQ(cell_value(s, 3, 0).as_number(), 7);
  set_cell_value(s, 1, 0, Value::number(1));
  EXPECT_EQ(cell_value(s, 1, 0).as_number(), 1);
  EXPECT_EQ(cell_value_ref(s, 9, 9), nullptr);
  EXPECT_TRUE(cell_value(s, 9, 9).is_empty());
}

TEST(SheetAccess, EffectiveStylesAndPictures) {
  Sheet s = new_sheet("S");
  s.rows.get_or_insert(4).style = 7;
  set_cell_value(s, 4, 0, Value::number(1));
  EXPECT_EQ(cell_store_get(s.cells, 4, 0)->style, 7u);
  set_cell_style(s, 4, 1, 0);  // no content, style 0: nothing stored
  EXPECT_EQ(cell_store_get(s.cells, 4, 1), nullptr);
  cell_store_set(s.cells, 4, 2, Cell{Value::number(2), {}, 0, {}});
  set_cell_value(s, 4, 2, Value::number(3));
  EXPECT_EQ(cell_store_get(s.cells, 4, 2)->style, 0u);  // an existing cell keeps its own

  set_cell(s, 0, 0, formula_cell());
  auto pic = base::make_arc<CellPicture>();
  place_cell_picture(s, 0, 0, pic);
  EXPECT_EQ(cell_value(s, 0, 0).as_error(), tabulorix::core::ErrorKind::Value);
  EXPECT_FALSE(cell_store_get(s.cells, 0, 0)->formula);
  place_cell_picture(s, 0, 0, base::make_arc<CellPicture>());
  EXPECT_EQ(s.cell_pictures.size(), 1u);
  set_cell(s, 0, 0, Cell{});
  EXPECT_TRUE(s.cell_pictures.empty());
  EXPECT_EQ(cell_store_get(s.cells, 0, 0), nullptr);
}

TEST(SheetAccess, ClearSpillTurnsSpilledValuesIntoStoredOnes) {
  Sheet s = new_sheet("S");
  s.rows.get_or_insert(2).style = 3;
  set_cell(s, 0, 0, formula_cell());
  s.spill_areas[{0, 0}] = RangeRef{{0, 0}, {2, 0}};
  s.spill_values[{0, 0}] = Value::number(10);
  s.spill_values[{1, 0}] = Value::number(11);
  s.spill_values[{2, 0}] = Value::number(12);
  cell_store_set(s.cells, 1, 0, Cell{Value::text("typed"), {}, 0, {}});
  EXPECT_EQ(spill_anchor_at(s, 2, 0), (CellRef{0, 0}));
  clear_spill_at(s, 0, 0);
  EXPECT_EQ(cell_value(s, 1, 0).as_text(), "typed");
  EXPECT_EQ(cell_value(s, 2, 0).as_number(), 12);
  EXPECT_EQ(cell_store_get(s.cells, 2, 0)->style, 3u);
  EXPECT_TRUE(cell_value(s, 0, 0).is_empty());  // the anchor is untouched
  EXPECT_FALSE(spill_anchor_at(s, 2, 0));
  EXPECT_TRUE(s.spill_values.empty());
}

TEST(SheetAccess, UsedRangeBlocksAndSpillClearing) {
  Sheet s = new_sheet("S");
  s.spill_areas[{2, 2}] = RangeRef{{2, 2}, {9, 4}};
  EXPECT_EQ(sheet_used_range(s), (RangeRef{{2, 2}, {9, 4}}));
  s.spill_values[{0, 0}] = Value::number(1);
  s.spill_values[{5, 0}] = Value::number(1);
  s.spill_values[{5, 1}] = Value::number(1);
  clear_spill_values_in_range(s, RangeRef{{0, 0}, {1'048'575, 0}});
  EXPECT_EQ(s.spill_values.size(), 1u);

  Sheet d = new_sheet("D");
  for (std::uint32_t r = 0; r < 100; ++r) set_cell_value(d, r, 0, Value::number(r));
  EXPECT_EQ(data_block_end_row(d, 0, 0, 1000), 99u);
  EXPECT_EQ(data_block_end_row(d, 0, 10, 50), 50u);
  EXPECT_EQ(data_block_end_row(d, 1, 5, 50), 4u);
  EXPECT_EQ(data_block_end_row(d, 1, 0, 50), 0u);
  d.spill_values[{100, 0}] = Value::number(1);  // a spilled value fills its cell
  EXPECT_EQ(data_block_end_row(d, 0, 0, 1000), 100u);
}

TEST(SheetAccess, FiltersAndTables) {
  Sheet s = new_sheet("S");
  s.autofilter = AutoFilter{RangeRef{{0, 0}, {10, 3}}, {}};
  s.rows.get_or_insert(0).hidden = true;
  s.rows.get_or_insert(5).hidden = true;
  EXPECT_FALSE(row_filtered_out(s, 5));  // no criteria
  s.autofilter->criteria.push_back({0, {}});
  EXPECT_TRUE(row_filtered_out(s, 5));
  EXPECT_FALSE(row_filtered_out(s, 0));  // header row
  EXPECT_TRUE(has_filter_button(s, 0, 3));
  EXPECT_FALSE(has_filter_button(s, 0, 4));
  Table t;
  t.range = RangeRef{{20, 0}, {30, 2}};
  s.tables.push_back(t);
  EXPECT_TRUE(has_filter_button(s, 20, 1));
  s.tables[0].header_row = false;
  EXPECT_FALSE(has_filter_button(s, 20, 1));
  EXPECT_EQ(table_at_cell(s, 25, 2), &s.tables[0]);
}

TEST(SheetAccess, ObjectsById) {
  Sheet s = new_sheet("S");
  s.charts.push_back(object_with_id<Chart>(5));
  s.images.push_back(object_with_id<Image>(5));
  s.shapes.push_back(shape_with_id(6, ShapeKind::Equation));
  s.shapes.push_back(shape_with_id(7, ShapeKind::Ellipse));
  EXPECT_EQ(object_kind_by_id(s, 5), ObjectKind::Chart);
  EXPECT_EQ(object_kind_by_id(s, 6), ObjectKind::Equation);
  EXPECT_EQ(object_kind_by_id(s, 9), ObjectKind::None);
  object_anchor_mut(s, 7, ObjectKind::Shape)->dx = 3;
  EXPECT_EQ(object_anchor(s, 7, ObjectKind::Shape)->dx, 3);
  EXPECT_FALSE(remove_object(s, 7, ObjectKind::Equation));
  EXPECT_TRUE(remove_object(s, 6, ObjectKind::Shape));
  EXPECT_EQ(s.shapes.size(), 1u);
  EXPECT_EQ(object_kind_from_name("Equation"), ObjectKind::Equation);
  EXPECT_FALSE(object_kind_from_name("picture"));
}

}  // namespace

namespace {

// Many small spills side by side in the same rows and columns: clearing one leaves every other
// spill's values where they are, and clearing a range takes exactly the values inside it.
TEST(SheetAccess, ClearingSpillsTouchesOnlyTheirAreas) {
  Sheet s = new_sheet("S");
  std::map<CellRef, double> ref;
  for (std::uint32_t a = 0; a < 30; ++a) {
    const std::uint32_t row = 2 * (a % 5), col = 3 * (a / 5);  // 2 x 3 areas, tiled
    s.spill_areas[CellRef{row, col}] = RangeRef{{row, col}, {row + 1, col + 2}};
    for (std::uint32_t r = row; r <= row + 1; ++r)
      for (std::uint32_t c = col; c <= col + 2; ++c) {
        s.spill_values.insert_or_assign(CellRef{r, c}, Value::number(r * 100 + c));
        ref[CellRef{r, c}] = r * 100 + c;
      }
  }
  const Sheet before = s;
  clear_spill_at(s, 4, 6);  // anchored at G5: rows 4-5, columns 6-8
  for (std::uint32_t r = 4; r <= 5; ++r)
    for (std::uint32_t c = 6; c <= 8; ++c) {
      ref.erase(CellRef{r, c});
      if (r == 4 && c == 6) continue;  // the anchor itself gets nothing
      EXPECT_EQ(cell_value(s, r, c).as_number(), r * 100 + c);
    }
  EXPECT_EQ(cell_store_get(s.cells, 4, 6), nullptr);
  clear_spill_values_in_range(s, RangeRef{{1, 4}, {7, 10}});
  std::erase_if(ref, [](const auto& e) {
    return e.first.row >= 1 && e.first.row <= 7 && e.first.col >= 4 && e.first.col <= 10;
  });
  std::map<CellRef, double> left;
  for (const auto& [at, v] : s.spill_values) left[at] = v.as_number();
  EXPECT_EQ(left, ref);
  EXPECT_EQ(before.spill_values.size(), 180u);  // the earlier version keeps its maps
  EXPECT_EQ(before.spill_areas.size(), 30u);
  EXPECT_FALSE(same_storage(before.spill_values, s.spill_values));
  clear_spill_values_in_range(s, RangeRef{{0, 0}, {1'048'575, 1}});  // whole columns A:B
  for (const auto& [at, v] : s.spill_values) EXPECT_GE(at.col, 2u);
}

}  // namespace
