#include "tabulorix/engine/commands/table_chart/object_routines.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

TEST(ObjectRoutines, LinkCells) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("My Sheet")));
  using Found = std::optional<std::pair<std::size_t, core::CellRef>>;
  const std::pair<std::string_view, Found> cases[] = {
      {" ==$b$2 ", Found({0, {1, 1}})},
      {"'My Sheet'!C3", Found({1, {2, 2}})},
      {"my sheet!c3", Found({1, {2, 2}})},
      {"B2:B3", std::nullopt},
      {"Sheet9!B2", std::nullopt},
      {"B0", std::nullopt},
      {"Name", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(resolve_link_cell(wb, 0, text), expected) << text;
  EXPECT_EQ(resolve_link_cell(wb, 2, "B2"), std::nullopt);
}

TEST(ObjectRoutines, SliderFollowsItsLinkedCell) {
  model::Workbook wb = model::new_workbook();
  model::FormControl slider;
  slider.kind = model::ControlKind::slider;
  slider.link = "Sheet1!$B$2";
  slider.min = 0;
  slider.max = 100;
  slider.step = 10;
  slider.value = 40;
  struct Case {
    core::Value linked;
    std::uint32_t max;
    std::uint32_t step;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {core::Value::number(37), 100, 10, std::nullopt},  // already 40
      {core::Value::number(34), 100, 10, 30},
      {core::Value::number(250), 100, 10, 100},
      {core::Value::number(-5), 100, 10, 0},
      {core::Value::text("x"), 100, 10, std::nullopt},
      {core::Value::number(45'000), 50'000, 10, 30'000},
      {core::Value::number(12.4), 100, 0, 12},
  };
  for (const Case& c : cases) {
    model::set_cell_value(model::sheet_make_mut(wb, 0), 1, 1, c.linked);
    slider.max = c.max;
    slider.step = c.step;
    auto got = control_value_from_link(wb, 0, slider);
    EXPECT_EQ(got ? std::optional(got->second) : std::nullopt, c.expected);
  }
  model::set_cell_value(model::sheet_make_mut(wb, 0), 1, 1, core::Value::number(1));
  EXPECT_TRUE(linked_cell_holds_number(false, slider, wb, 0));
  slider.link = "Nowhere!A1";
  EXPECT_FALSE(linked_cell_holds_number(false, slider, wb, 0));
  EXPECT_TRUE(linked_cell_holds_number(true, slider, wb, 0));
}

TEST(ObjectRoutines, InkPointsAndTexts) {
  using P = std::optional<std::pair<float, float>>;
  EXPECT_EQ(parse_ink_point("12.5,7"), P({12.5f, 7.0f}));
  EXPECT_EQ(parse_ink_point("-1e2,+3"), P({-100.0f, 3.0f}));
  EXPECT_EQ(parse_ink_point("12.5, 7"), std::nullopt);
  EXPECT_EQ(parse_ink_point("12.5"), std::nullopt);
  EXPECT_EQ(parse_ink_point("a,1"), std::nullopt);
  EXPECT_EQ(shape_kind_name(model::ShapeKind::RoundedRectangle), "RoundedRectangle");
  EXPECT_EQ(shape_kind_name(model::ShapeKind::Equation), "Equation");
  EXPECT_EQ(format_command_error(slicer_missing_column_error("Region")),
            "invalid parameters for `insert.slicer`: table has no column `Region`");
  EXPECT_EQ(default_axis_title(), "Axis Title");
}

TEST(ObjectRoutines, Shims) {
  EngineState e = new_engine_state();
  new_document(e);
  new_document(e);
  auto list = handle_window_list(e, base::json::Value());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->as_array()->size(), 2u);
  base::json::Object p;
  p.set("range", base::json::Value("A1:A3"));
  const base::json::Value params(std::move(p));
  auto direct = execute_command(e, "edit.flashFill", params);
  auto forwarded = handle_data_flash_fill(e, params);
  EXPECT_EQ(direct.has_value(), forwarded.has_value());
  if (!direct) {
    EXPECT_EQ(direct.error(), forwarded.error());
  }
}

}  // namespace
}  // namespace tabulorix::engine
