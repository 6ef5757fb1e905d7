#include "tabulorix/engine/commands/data/grouping.h"

#include <gtest/gtest.h>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/tests/command_test_support.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

const model::Sheet& sheet_of(EngineState& e, std::size_t index = 0) {
  return *active_document_or_null(e)->workbook->sheets.at(index);
}

void select(EngineState& e, std::string_view range, std::string_view active) {
  Document& d = *active_document_or_null(e);
  d.selection.ranges = range.empty() ? std::vector<core::RangeRef>{}
                                     : std::vector<core::RangeRef>{*core::parse_range_a1(range)};
  d.selection.active = *core::parse_cell_a1(active);
}

// "first-last:level" per group (1-based lines), with "*" for collapsed ones.
std::string groups_text(const model::LineMap& lines) {
  std::string out;
  for (const OutlineGroup& g : outline_groups(lines, 0)) {
    if (!out.empty()) out += " ";
    out += std::to_string(g.first + 1) + "-" + std::to_string(g.last + 1) + ":" +
           std::to_string(g.level) + (g.collapsed ? "*" : "");
  }
  return out;
}

// Levels (and h for hidden, c for collapsed) of lines first..last, 1-based.
std::string lines_text(const model::LineMap& lines, std::uint32_t first, std::uint32_t last) {
  std::string out;
  for (std::uint32_t i = first - 1; i < last; ++i) {
    const model::LineInfo* info = lines.find(i);
    if (!out.empty()) out += ",";
    out += info ? std::to_string(info->outline) + (info->hidden ? "h" : "") +
                      (info->collapsed ? "c" : "")
                : "-";
  }
  return out;
}

TEST(OutlineGroups, DerivedFromLevels) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> levels;  // 1-based line, level
    std::vector<std::uint32_t> hidden;
    const char* expected;
    std::uint8_t max_level;
  } cases[] = {
      {{{2, 1}, {3, 2}, {4, 1}}, {}, "3-3:2 2-4:1", 2},
      {{{2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}}, {}, "2-4:1 6-7:1", 1},
      {{{2, 1}, {3, 1}, {4, 0}, {5, 1}}, {}, "2-3:1 5-5:1", 1},
      {{{2, 1}, {3, 1}}, {2, 3}, "2-3:1*", 1},
      {{{2, 1}, {3, 1}}, {2}, "2-3:1", 1},
      {{{2, 9}}, {}, "2-2:7 2-2:6 2-2:5 2-2:4 2-2:3 2-2:2 2-2:1", 7},
      {{}, {}, "", 0},
  };
  for (const Case& c : cases) {
    model::LineMap lines;
    for (auto [line, level] : c.levels) lines.get_or_insert(line - 1).outline = level;
    for (auto line : c.hidden) lines.get_or_insert(line - 1).hidden = true;
    EXPECT_EQ(groups_text(lines), c.expected);
    EXPECT_EQ(max_outline_level(lines), c.max_level);
  }
}

TEST(DataGroup, GroupAndUngroupRowsAndColumns) {
  EngineState e = engine_with(model::new_workbook());
  EXPECT_EQ(run(e, "data.group", R"({"rows":"2:5"})"), "null");
  EXPECT_EQ(run(e, "data.group", R"({"rows":"2:5"})"), "null");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 1, 6), "-,2,2,2,2,-");
  for (int i = 0; i < 8; ++i) run(e, "data.group", R"({"rows":"2:5"})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 2), "7");
  EXPECT_EQ(run(e, "history.list").substr(0, 47),
            R"({"grouping":false,"redo":[],"undo":["Group","Gr)");

  EngineState f = engine_with(model::new_workbook());
  run(f, "data.group", R"({"rows":"2:5"})");
  run(f, "data.group", R"({"rows":"4:8"})");
  EXPECT_EQ(groups_text(sheet_of(f).rows), "4-5:2 2-8:1");
  run(f, "data.ungroup", R"({"rows":"4:5"})");
  EXPECT_EQ(groups_text(sheet_of(f).rows), "2-8:1");
  EXPECT_EQ(run(f, "data.group", R"({"cols":"B:C"})"), "null");
  EXPECT_EQ(groups_text(sheet_of(f).cols), "2-3:1");

  // Without rows or cols the selection decides.
  struct Case {
    const char* selection;
    const char* active;
    const char* params;
    bool rows;
    const char* expected;  // groups of that direction afterwards
  } cases[] = {
      {"", "C4", "{}", true, "4-4:1"},
      {"C:D", "C1", "{}", false, "3-4:1"},
      {"A1:XFD1048576", "A1", "{}", true, "1-1048576:1"},
      {"B2:C3", "B2", "{}", true, "2-3:1"},
      {"B2:C3", "B2", R"({"by":"columns"})", false, "2-3:1"},
      {"B:C", "B1", R"({"by":"rows"})", true, "1-1048576:1"},
  };
  for (const Case& c : cases) {
    EngineState g = engine_with(model::new_workbook());
    select(g, c.selection, c.active);
    EXPECT_EQ(run(g, "data.group", c.params), "null");
    EXPECT_EQ(groups_text(c.rows ? sheet_of(g).rows : sheet_of(g).cols), c.expected)
        << c.selection << " " << c.params;
  }
}

TEST(DataGroup, UngroupShowsLinesAndClearsMarkers) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 1; r <= 3; ++r) s.rows.get_or_insert(r).hidden = true;  // rows 2-4
  EngineState e = engine_with(std::move(wb));
  // Hidden rows that are not grouped become visible.
  run(e, "data.ungroup", R"({"rows":"2:3"})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 4), "0,0,0h");

  EngineState f = engine_with(model::new_workbook());
  run(f, "data.group", R"({"rows":"2:4"})");
  run(f, "data.group", R"({"rows":"2:4"})");
  select(f, "", "C3");
  run(f, "data.hideDetail");
  EXPECT_EQ(lines_text(sheet_of(f).rows, 2, 5), "2h,2h,2h,0c");
  // One level off: a level-1 group still ends on row 4, so the marker stays.
  run(f, "data.ungroup", R"({"rows":"2:4"})");
  EXPECT_EQ(lines_text(sheet_of(f).rows, 2, 5), "1h,1h,1h,0c");
  run(f, "data.ungroup", R"({"rows":"2:4"})");
  EXPECT_EQ(lines_text(sheet_of(f).rows, 2, 5), "0,0,0,0");
}

TEST(DataDetail, HideAndShowGroups) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "data.group", R"({"rows":"2:9"})");
  run(e, "data.group", R"({"rows":"3:4"})");
  // Active cell in a detail row of the inner group: the innermost group is hidden.
  select(e, "", "A3");
  EXPECT_EQ(run(e, "data.hideDetail"), "null");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 10), "1,2h,2h,1c,1,1,1,1,-");
  // On the summary row of the outer group: that group is hidden.
  select(e, "", "A10");
  run(e, "data.hideDetail");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 10), "1h,2h,2h,1hc,1h,1h,1h,1h,0c");
  // Showing the outer group keeps the collapsed inner group's rows hidden.
  run(e, "data.showDetail", R"({"rows":"6"})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 10), "1,2h,2h,1c,1,1,1,1,0");
  run(e, "data.showDetail", R"({"rows":"3","level":2})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 2, 10), "1,2,2,1,1,1,1,1,0");

  // Level filters: 2 on a span only a level-1 group covers, and 0, change nothing; 12 acts as 7.
  for (const char* params :
       {R"({"rows":"7","level":2})", R"({"rows":"7","level":0})", R"({"rows":"7","level":12})"}) {
    run(e, "data.hideDetail", params);
    EXPECT_EQ(lines_text(sheet_of(e).rows, 6, 8), "1,1,1") << params;
  }
}

TEST(DataDetail, SizesAndSummariesAbove) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.summary_below = false;
  for (std::uint32_t r = 0; r <= 2; ++r) s.rows.get_or_insert(r).outline = 1;
  s.rows.get_or_insert(1).size = 0.0f;
  s.rows.get_or_insert(2).size = 12.0f;
  EngineState e = engine_with(std::move(wb));
  // Starting at row 1 with the summary above: no summary line, nothing marked.
  run(e, "data.hideDetail", R"({"rows":"1:3"})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 1, 4), "1h,1h,1h,-");
  run(e, "data.showDetail", R"({"rows":"2"})");
  EXPECT_EQ(lines_text(sheet_of(e).rows, 1, 3), "1,1,1");
  EXPECT_FALSE(sheet_of(e).rows.find(1)->size.has_value());
  EXPECT_EQ(sheet_of(e).rows.find(2)->size, model::LineSize(12.0f));
}

TEST(DataGroup, Refusals) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  model::sheet_make_mut(wb, 0).protection = model::SheetProtection{};
  model::sheet_make_mut(wb, 0).protection->format_columns = true;
  EngineState e = engine_with(std::move(wb));
  const std::string rows_refused =
      "error: Formatting rows isn't allowed on this protected sheet (Review \xE2\x80\xBA "
      "Unprotect Sheet).";
  EXPECT_EQ(run(e, "data.group", R"({"rows":"2:3"})"), rows_refused);
  EXPECT_EQ(run(e, "data.hideDetail", R"({"rows":"2:3"})"), rows_refused);
  EXPECT_EQ(run(e, "data.ungroup", R"({"cols":"B"})"), "null");
  EXPECT_EQ(run(e, "data.group", R"({"sheet":"Sheet2"})"),
            "error: invalid parameters for `data.group`: missing `rows` or `cols`: the selection "
            "is on the active sheet");
  EXPECT_EQ(run(e, "data.ungroup", R"({"sheet":"Nope","rows":"2"})"),
            "error: invalid parameters for `data.ungroup`: no sheet named `Nope`");
  EXPECT_EQ(run(e, "data.group", R"({"sheet":"Sheet2","rows":"2:3"})"), "null");
  EXPECT_EQ(groups_text(sheet_of(e, 1).rows), "2-3:1");
  EXPECT_EQ(groups_text(sheet_of(e, 0).rows), "");
}

}  // namespace
}  // namespace tabulorix::engine
