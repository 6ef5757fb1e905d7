#include "tabulorix/engine/edit_walks.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

template <class Rule>
std::string rewritten(std::string_view text, Rule rule) {
  auto tree = model::formula_tree(model::formula_from_text(text));
  EXPECT_TRUE(tree) << text;
  formula::FormulaExpr copy = formula::clone_formula_tree(*tree);
  auto fn = [&](formula::FormulaExpr leaf) { return rule(std::move(leaf)); };
  return model::formula_from_tree(formula::rewrite_formula_tree(std::move(copy), fn)).text;
}

TEST(EditWalks, LeafRewrites) {
  EXPECT_EQ(rewritten("A1+Sheet2!B1",
                      [](formula::FormulaExpr l) {
                        return qualify_unqualified_refs("Data", std::move(l));
                      }),
            "Data!A1+Sheet2!B1");
  EXPECT_EQ(rewritten("SUM(Sales[Amount])+COUNT(Sales)",
                      [](formula::FormulaExpr l) {
                        return rename_table_refs("sales", "Revenue", false, std::move(l));
                      }),
            "SUM(Revenue[Amount])+COUNT(Revenue)");
  EXPECT_EQ(rewritten("SUM(Sales[Amount])+COUNT(Sales)",
                      [](formula::FormulaExpr l) {
                        return rename_table_refs("Sales", "Revenue", true, std::move(l));
                      }),
            "SUM(Revenue[Amount])+COUNT(Sales)");
  auto tree = model::formula_tree(model::formula_from_text("A1+A5"));
  const FormulaMove moves[] = {
      {"Sheet1", "Sheet1", formula::InsertLines{2, 3, formula::Axis::Rows}},
      {"Sheet1", "Sheet1", formula::DeleteLines{0, 1, formula::Axis::Rows}}};
  EXPECT_EQ(
      model::formula_from_tree(apply_moves_to_formula(moves, formula::clone_formula_tree(*tree)))
          .text,
      "#REF!+A7");
  EXPECT_EQ(
      model::formula_from_tree(apply_moves_to_formula({}, formula::clone_formula_tree(*tree))).text,
      "A1+A5");
}

TEST(EditWalks, PositionsAndObjects) {
  std::map<core::CellRef, core::Value> values;
  model::CellMap pictures;
  std::map<core::CellRef, model::Comment> comments{{{2, 2}, {}}, {{9, 9}, {}}};
  std::map<core::CellRef, model::Hyperlink> links{{{1, 1}, {}}};
  auto offsets =
      paste_attachment_offsets({{1, 1}, {2, 2}}, {1, 1}, values, pictures, comments, links);
  EXPECT_EQ(offsets, (std::set<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 1}}));

  model::Workbook wb = model::new_workbook();
  model::Style fill;
  fill.fill.fg = model::Color::from_rgb(0xFFFF00);
  std::uint32_t styled = model::intern_style(wb.styles, fill);
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.rows.get_or_insert(3).style = styled;
  model::set_cell_value(s, 0, 0, core::Value::text("Name"));
  const core::CellRef page[] = {{0, 0}, {3, 5}, {4, 5}};
  auto cells = [](const std::vector<PageCell>& drawn) {
    std::vector<core::CellRef> out;
    for (const PageCell& c : drawn) out.push_back(c.cell);
    return out;
  };
  display::DisplayStyleCache cache;
  auto drawn = page_cells_to_draw(wb, 0, page, cache, {});
  EXPECT_EQ(cells(drawn), (std::vector<core::CellRef>{{0, 0}, {3, 5}}));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].style.style.fill.fg, model::Color::from_rgb(0xFFFF00));
  s.cond_formats.emplace_back();
  display::DisplayStyleCache fresh;
  EXPECT_EQ(
      page_cells_to_draw(wb, 0, page, fresh,
                         [](core::CellRef at, const display::DisplayStyle&) { return at.col == 5; })
          .size(),
      2u);

  model::Chart chart;
  chart.anchor.cell = {1, 1};
  chart.anchor.dx = 10;
  chart.anchor.width = 64 * 2;
  chart.anchor.height = -5;
  s.charts.push_back(chart);
  auto ends = object_end_cells(s);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].cell, (core::CellRef{1, 3}));
  EXPECT_DOUBLE_EQ(ends[0].dx, 10);
  EXPECT_DOUBLE_EQ(ends[0].dy, 0);

  std::uint64_t count = 0;
  EXPECT_FALSE(header_text_matches(wb, *wb.sheets[0], 0, true, "x", 1, count));
  EXPECT_TRUE(header_text_matches(wb, *wb.sheets[0], 0, true, " NAME ", 0, count));
  EXPECT_EQ(count, 1u);
}

TEST(EditWalks, NamesSchemesAndUndoMarks) {
  const std::vector<std::vector<std::string>> names = {{"Input", "In"}};
  EXPECT_EQ(longest_name_prefix("Input.cell", names), 5u);
  EXPECT_EQ(longest_name_prefix("Inputs.cell", names), 0u);
  EXPECT_EQ(longest_name_prefix("in", names), 2u);
  EXPECT_FALSE(has_non_scheme_char("svn+ssh-1.0"));
  EXPECT_TRUE(has_non_scheme_char("a b"));

  EngineState e = new_engine_state();
  new_document(e);
  const std::uint64_t doc = active_document_or_null(e)->id;
  e.running_commands.push_back({doc, 3});
  e.running_commands.push_back({doc + 1, 9});
  EXPECT_EQ(protected_undo_depth(e, doc, std::nullopt), 3u);
  EXPECT_EQ(protected_undo_depth(e, doc, 5), 5u);
  EXPECT_EQ(protected_undo_depth(e, doc, 2), 3u);
}

}  // namespace
}  // namespace tabulorix::engine
