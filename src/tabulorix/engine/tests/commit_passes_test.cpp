#include "tabulorix/engine/commit_passes.h"

#include <gtest/gtest.h>

#include "tabulorix/display/text_width.h"
#include "tabulorix/engine/commit_lists.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/engine/tests/engine_fixture.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

std::uint32_t add_style(model::Workbook& wb, std::string_view code, float size = 11,
                        bool wrap = false, bool locked = true) {
  model::Style s;
  s.num_fmt = base::SharedText(code);
  s.font.size = size;
  s.align.wrap = wrap;
  s.protection.locked = locked;
  return model::intern_style(wb.styles, s);
}

using command_testing::engine_with;

void put(EditContext& ctx, std::uint32_t row, std::uint32_t col, core::Value v,
         std::uint32_t style) {
  model::Cell c;
  c.value = std::move(v);
  c.style = style;
  model::set_cell(model::sheet_make_mut(ctx.workbook, 0), row, col, std::move(c));
  ctx.changed_cells.push_back(ChangedCell{0, row, col});
}

TEST(PrecisionAsDisplayed, RoundsChangedConstants) {
  struct Case {
    bool on;
    bool protect;
    bool locked;
    double expected;
  } cases[] = {
      {true, false, true, 1.23},
      {false, false, true, 1.23456},
      {true, true, true, 1.23456},
      {true, true, false, 1.23},
  };
  for (const Case& c : cases) {
    model::Workbook wb = model::new_workbook();
    wb.calc.precision_as_displayed = c.on;
    std::uint32_t style = add_style(wb, "0.00", 11, false, c.locked);
    std::uint32_t general = add_style(wb, "General", 11, false, c.locked);
    if (c.protect) model::sheet_make_mut(wb, 0).protection = model::SheetProtection{};
    model::set_cell_style(model::sheet_make_mut(wb, 0), 0, 0, style);
    model::set_cell_style(model::sheet_make_mut(wb, 0), 1, 0, general);
    EngineState e = engine_with(std::move(wb));
    ASSERT_TRUE(commit_edit(e, [&](EditContext& ctx) -> CommandResult {
      ctx.skip_protection = true;  // the pass alone decides about locked cells here
      put(ctx, 0, 0, core::Value::number(1.23456), style);
      put(ctx, 1, 0, core::Value::number(1.23456), general);
      return base::json::Value();
    }));
    EXPECT_EQ(number_at(active(e), 0, 0, 0), c.expected) << c.on << c.protect << c.locked;
    EXPECT_EQ(number_at(active(e), 0, 1, 0), 1.23456);
  }
}

TEST(PrecisionAsDisplayed, StructuralEditsRoundWithoutSeeds) {
  model::Workbook wb = model::new_workbook();
  wb.calc.precision_as_displayed = true;
  std::uint32_t style = add_style(wb, "0.0");
  EngineState e = engine_with(std::move(wb));
  std::size_t seeds = 0;
  ASSERT_TRUE(commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    put(ctx, 0, 0, core::Value::number(2.26), style);
    ctx.changed_cells.clear();
    ctx.structural = true;
    apply_precision_as_displayed(*active(e).workbook, ctx);
    seeds = ctx.changed_cells.size();
    return base::json::Value();
  }));
  EXPECT_EQ(seeds, 0u);
  EXPECT_EQ(number_at(active(e), 0, 0, 0), 2.3);
}

TEST(RowHeights, FitTheTallestCell) {
  struct Case {
    const char* name;
    float size;
    bool wrap;
    std::string text;
    std::optional<float> expected;
  } cases[] = {
      {"14 point", 14, false, "x", 14.0f * 20 / 11},
      {"three wrapped lines", 11, true, "aaaa bbbb cccc", 59.0f},
      {"huge text", 400, false, "x", 546.0f},
      {"11 point only", 11, false, "x", std::nullopt},
  };
  for (const Case& c : cases) {
    model::Workbook wb = model::new_workbook();
    std::uint32_t style = add_style(wb, "General", c.size, c.wrap);
    model::sheet_make_mut(wb, 0).rows.get_or_insert(0).size = 40.0f;
    EngineState e = engine_with(std::move(wb));
    ASSERT_TRUE(commit_edit(e, [&](EditContext& ctx) -> CommandResult {
      put(ctx, 0, 0, core::Value::text(c.text), style);
      return base::json::Value();
    }));
    const model::LineInfo* info = active(e).workbook->sheets[0]->rows.find(0);
    if (c.expected) {
      ASSERT_TRUE(info && info->size) << c.name;
      EXPECT_FLOAT_EQ(*info->size, *c.expected) << c.name;
    } else {
      EXPECT_EQ(info, nullptr) << c.name;
    }
  }
}

TEST(RowHeights, CustomRowsAndMergesStay) {
  model::Workbook wb = model::new_workbook();
  std::uint32_t big = add_style(wb, "General", 20);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.rows.get_or_insert(0).custom = true;
  s.merges = {core::RangeRef{{1, 0}, {2, 0}}, core::RangeRef{{3, 0}, {3, 0}}};
  EngineState e = engine_with(std::move(wb));
  ASSERT_TRUE(commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    put(ctx, 0, 0, core::Value::text("x"), big);
    put(ctx, 1, 0, core::Value::text("x"), big);
    put(ctx, 3, 0, core::Value::text("x"), big);
    return base::json::Value();
  }));
  const model::Sheet& out = *active(e).workbook->sheets[0];
  EXPECT_FALSE(out.rows.find(0)->size);
  EXPECT_EQ(out.rows.find(1), nullptr);  // inside a merge of two rows
  ASSERT_NE(out.rows.find(3), nullptr);  // a one-cell merge hides nothing
  EXPECT_FLOAT_EQ(*out.rows.find(3)->size, 20.0f * 20 / 11);
}

TEST(RowHeights, WrappedLineCount) {
  const float w = 58;
  EXPECT_EQ(wrapped_line_count("", w, 11, false), 1u);
  EXPECT_EQ(wrapped_line_count("a\r\nb\nc", w, 11, false), 3u);
  const float word = display::estimate_text_width("mmmmmmmmmmmmmmmmmm", 11, false);
  EXPECT_EQ(wrapped_line_count("mmmmmmmmmmmmmmmmmm", w, 11, false),
            std::uint32_t(std::ceil(word / w)));
  EXPECT_EQ(wrapped_line_count("a mmmmmmmmmmmmmmmmmm", w, 11, false),
            std::uint32_t(std::ceil(word / w)) + 1);
}

TEST(TextWidth, Factors) {
  EXPECT_FLOAT_EQ(display::estimate_text_width("il", 12, false), 12 * 0.56f * 96 / 72);
  EXPECT_FLOAT_EQ(display::estimate_text_width("Mx", 10, true),
                  10 * (0.85f + 0.52f) * 1.07f * 96 / 72);
  EXPECT_FLOAT_EQ(display::estimate_text_width("A7\xE2\x80\x8B\xE4\xB8\xAD", 10, false),
                  10 * (0.65f + 0.56f + 0.0f + 1.0f) * 96 / 72);
}

TEST(CommitLists, MergesAndPositions) {
  std::vector<core::RangeRef> merges = {{{0, 0}, {0, 0}}, {{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}};
  auto covering = merges_covering_row(merges, 1);
  ASSERT_EQ(covering.size(), 1u);
  EXPECT_EQ(covering[0], merges[1]);
  model::Sheet s = model::new_sheet("S");
  model::set_cell_value(s, 1, 0, core::Value::number(1));
  model::set_cell_value(s, 0, 1, core::Value::number(1));
  EXPECT_EQ(all_cell_positions(s), (std::vector<core::CellRef>{{0, 1}, {1, 0}}));
  EXPECT_EQ(rows_with_cells(s), (std::vector<std::uint32_t>{0, 1}));
}

}  // namespace
}  // namespace tabulorix::engine

namespace tabulorix::engine {
namespace {

using namespace testing;

TEST(PrecisionAsDisplayed, SeedsReformattedFormulasAndTouchedSpills) {
  model::Workbook wb = model::new_workbook();
  wb.calc.precision_as_displayed = true;
  std::uint32_t three = add_style(wb, "0.000");
  std::uint32_t one = add_style(wb, "0.0");
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Cell f;
  f.formula = model::share_formula(model::formula_from_text("1/3"));
  f.style = three;
  model::set_cell(s, 0, 0, f);
  model::Cell spill;
  spill.formula = model::share_formula(model::formula_from_text("SEQUENCE(3)"));
  model::set_cell(s, 0, 2, spill);
  EngineState e = engine_with(std::move(wb));
  ASSERT_FALSE(active(e).workbook->sheets[0]->spill_areas.empty());

  Selection selection;
  EditContext ctx{begin_edit(*active(e).workbook), {}, {}, {}, selection};
  model::set_cell_style(model::sheet_make_mut(ctx.workbook, 0), 0, 0, one);
  model::sheet_make_mut(ctx.workbook, 0).rows.get_or_insert(1).style = one;
  apply_precision_as_displayed(*active(e).workbook, ctx);
  EXPECT_EQ(ctx.changed_cells, (std::vector<ChangedCell>{{0, 0, 0}, {0, 0, 2}}));
}

}  // namespace
}  // namespace tabulorix::engine
