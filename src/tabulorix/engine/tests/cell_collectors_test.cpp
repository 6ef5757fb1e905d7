#include "tabulorix/engine/cell_collectors.h"

#include <gtest/gtest.h>

#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

model::Sheet sheet_with(std::initializer_list<core::CellRef> cells) {
  model::Sheet s = model::new_sheet("S");
  for (core::CellRef at : cells) model::set_cell_value(s, at.row, at.col, core::Value::number(1));
  return s;
}

std::vector<CellPosition> positions(const std::vector<CellStyleItem>& items) {
  std::vector<CellPosition> out;
  for (const auto& i : items) out.push_back({i.row, i.col});
  return out;
}

TEST(CellCollectors, WalkIsRowMajorAcrossBandsAndInclusive) {
  model::Sheet s = sheet_with({{70, 2}, {60, 5}, {63, 2}, {64, 2}, {60, 1}, {59, 2}, {60, 6}});
  EXPECT_EQ(positions(collect_cell_styles(s, {{60, 2}, {70, 5}})),
            (std::vector<CellPosition>{{60, 5}, {63, 2}, {64, 2}, {70, 2}}));
  EXPECT_TRUE(collect_cell_styles(s, {{100, 0}, {200, 9}}).empty());
}

TEST(CellCollectors, SkipsAndTargets) {
  model::Sheet s = sheet_with({{0, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
  EXPECT_TRUE(collect_merge_followers(s, {{0, 0}, {0, 2}}, {0, 0}).empty());
  auto snap = snapshot_cells_for_clear(s, {{3, 0}, {5, 0}}, SkipRows{4});
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0].row, 3u);
  EXPECT_EQ(snap[1].row, 5u);

  s.cell_pictures[{3, 0}] = base::Arc<model::CellPicture>::make();
  s.cell_pictures[{4, 1}] = base::Arc<model::CellPicture>::make();
  EXPECT_EQ(collect_paste_targets(&s, {{3, 0}, {4, 0}}),
            (std::vector<CellPosition>{{3, 0}, {4, 0}, {3, 0}}));

  s.comments[{0, 0}] = model::Comment{};
  s.hyperlinks[{3, 0}] = model::Hyperlink{};
  EXPECT_EQ(collect_note_and_link_keys(&s.comments, nullptr, {{0, 0}, {9, 0}}, {}),
            (std::vector<CellPosition>{{0, 0}}));
  EXPECT_EQ(collect_note_and_link_keys(nullptr, &s.hyperlinks, {{0, 0}, {9, 0}}, {}),
            (std::vector<CellPosition>{{3, 0}}));
}

TEST(CellCollectors, SpillErrorsNeedAFormula) {
  model::Sheet s = model::new_sheet("S");
  model::set_cell_value(s, 0, 0, core::Value::error(core::ErrorKind::Spill));
  model::Cell f;
  f.value = core::Value::error(core::ErrorKind::Spill);
  f.formula = base::Arc<model::CellFormula>::make(model::CellFormula{"SEQUENCE(3)", {}, {}, true});
  model::set_cell(s, 1, 1, f);
  EXPECT_EQ(collect_spill_error_cells(s, 2, 5, 5), (std::vector<SheetCellItem>{{2, 1, 1}}));
}

TEST(CellCollectors, RangePositions) {
  EXPECT_EQ(collect_range_positions({core::RangeRef{{0, 0}, {1, 1}}}),
            (std::vector<CellPosition>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  auto column = collect_range_positions({core::RangeRef{{0, 3}, {core::kLastRow, 3}}});
  ASSERT_EQ(column.size(), 100'000u);
  EXPECT_EQ(column.back(), (CellPosition{99'999, 3}));
}

}  // namespace
}  // namespace tabulorix::engine

namespace tabulorix::engine {
namespace {

TEST(CellCollectors, FindMatcher) {
  struct Case {
    const char* text;
    const char* find;
    bool match_case;
    bool whole;
    bool expected;
  } cases[] = {
      {"Total sales", "SALES", false, false, true}, {"Total sales", "SALES", true, false, false},
      {"Total sales", "sales", false, true, false}, {"sales", "SALES", false, true, true},
      {"Total sales", "t*s", false, true, true},    {"Total sales", "t?tal", false, false, true},
      {"Total sales", "T?tal", true, true, false},  {"a*b", "a~*b", false, true, true},
      {"axb", "a~*b", false, true, false},          {"", "", false, true, true},
  };
  for (const Case& c : cases) {
    FindSettings s{c.find, c.match_case, c.whole, true, std::nullopt};
    EXPECT_EQ(find_text_matches(c.text, s), c.expected) << c.text << " / " << c.find;
  }
}

TEST(CellCollectors, FindTestsHiddenFormulasByValue) {
  model::Workbook wb = model::new_workbook();
  model::Style hidden;
  hidden.protection.hidden = true;
  std::uint32_t style = model::intern_style(wb.styles, hidden);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Cell f;
  f.value = core::Value::number(42);
  f.formula = base::Arc<model::CellFormula>::make(model::CellFormula{"SECRET()", {}, {}, false});
  model::set_cell(s, 0, 0, f);
  f.style = style;
  model::set_cell(s, 1, 0, f);
  s.protection = model::SheetProtection{};
  FindSettings by_formula{"SECRET", false, false, false, std::nullopt};
  auto found = collect_find_matches(wb, *wb.sheets[0], {{0, 0}, {5, 5}}, by_formula);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].row, 0u);
  EXPECT_EQ(found[0].text, "=SECRET()");
  FindSettings by_value{"42", false, true, false, std::vector<core::RangeRef>{{{1, 0}, {1, 0}}}};
  found = collect_find_matches(wb, *wb.sheets[0], {{0, 0}, {5, 5}}, by_value);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].row, 1u);
}

}  // namespace
}  // namespace tabulorix::engine
