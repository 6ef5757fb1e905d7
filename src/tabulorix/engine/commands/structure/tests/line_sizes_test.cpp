#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tabulorix/display/text_width.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

const model::Sheet& sheet0(EngineState& e) {
  return *active_document_or_null(e)->workbook->sheets.at(0);
}

std::optional<float> row_size(EngineState& e, std::uint32_t row) {
  const model::LineInfo* info = sheet0(e).rows.find(row);
  return info ? std::optional<float>(info->size) : std::nullopt;
}
std::optional<float> col_size(EngineState& e, std::uint32_t col) {
  const model::LineInfo* info = sheet0(e).cols.find(col);
  return info ? std::optional<float>(info->size) : std::nullopt;
}

TEST(LineSizes, HeightsAndWidths) {
  EngineState e = engine_with(model::new_workbook());
  struct Case {
    const char* id;
    const char* params;
    const char* answer;
    std::optional<float> size;  // of row 2 or column B afterwards
  } cases[] = {
      {"home.rowHeight", R"({"rows":"2","points":15})", "null", 20},
      {"home.rowHeight", R"({"rows":"2","points":409.6})",
       "error: Row height must be between 0 and 409.5 points.", 20},
      {"home.rowHeight", R"({"rows":"2","height":547})",
       "error: Row height must be between 0 and 546 pixels (409.5 points).", 20},
      {"home.rowHeight", R"({"rows":"2","points":"15"})",
       "error: invalid parameters for `home.rowHeight`: missing `height` (pixels) or `points`", 20},
      {"home.rowHeight", R"({"rows":"2","height":30,"points":300})", "null", 30},
      {"home.columnWidth", R"({"cols":"B","chars":8.43})", "null", 64},
      {"home.columnWidth", R"({"cols":"B","chars":0.5})", "null", 6},
      {"home.columnWidth", R"({"cols":"B","chars":1})", "null", 12},
      {"home.columnWidth", R"({"cols":"B","chars":255})", "null", 1790},
      {"home.columnWidth", R"({"cols":"B","chars":256})",
       "error: Column width must be between 0 and 255 characters.", 1790},
      {"home.columnWidth", R"({"cols":"B","width":1801})",
       "error: Column width must be between 0 and 1800 pixels.", 1790},
      {"home.columnWidth", R"({"cols":"B,,D","width":10})",
       "error: invalid parameters for `cols`: not a range: ", 1790},
      {"home.columnWidth", R"({"cols":"Nope!B","width":10})",
       "error: invalid parameters for `cols`: no sheet named `Nope`", 1790},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(e, c.id, c.params), c.answer) << c.params;
    const bool rows = std::string_view(c.id) == "home.rowHeight";
    EXPECT_EQ(rows ? row_size(e, 1) : col_size(e, 1), c.size) << c.params;
  }
  EXPECT_EQ(run(e, "home.defaultWidth", R"({"width":5000})"), "null");
  EXPECT_EQ(sheet0(e).default_col_width, 1800);
}

TEST(LineSizes, HidingAndUnhiding) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Two")));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.rowHeight", R"({"rows":"3:5","height":0})"), "null");
  for (std::uint32_t r = 2; r <= 4; ++r) EXPECT_TRUE(sheet0(e).rows.find(r)->hidden);
  EXPECT_EQ(run(e, "home.unhideRows", R"({"rows":"3:5"})"), "null");
  const model::LineInfo* info = sheet0(e).rows.find(3);
  EXPECT_FALSE(info->hidden);
  EXPECT_FALSE(info->size.has_value());
  EXPECT_TRUE(info->custom);

  EXPECT_EQ(run(e, "home.hideRows", R"({"rows":"4,6"})"), "null");
  EXPECT_EQ(run(e, "home.unhideRows", R"({"rows":"5:5"})"), "null");  // widens to 4:6
  EXPECT_FALSE(sheet0(e).rows.find(3)->hidden);
  EXPECT_FALSE(sheet0(e).rows.find(5)->hidden);

  EXPECT_EQ(run(e, "home.hideColumns", R"({"cols":"Two!C"})"), "null");
  EXPECT_TRUE(active_document_or_null(e)->workbook->sheets[1]->cols.find(2)->hidden);
  EXPECT_EQ(run(e, "home.hideColumns", R"({"sheet":0,"cols":"Two!C"})"),
            "error: invalid parameters for `cols`: `Two!C` names a sheet other than `sheet`");
  EXPECT_EQ(run(e, "home.hideColumns", R"({"sheet":1})"),
            "error: invalid parameters for `cols`: missing `cols`: the selection is on the active "
            "sheet");

  model::Workbook locked = model::new_workbook();
  model::sheet_make_mut(locked, 0).protection = model::SheetProtection{};
  e = engine_with(std::move(locked));
  EXPECT_EQ(run(e, "home.hideRows", R"({"rows":"2"})"),
            "error: Formatting rows isn't allowed on this protected sheet (Review \xE2\x80\xBA "
            "Unprotect Sheet).");
}

model::Cell text_cell(std::string_view text, std::uint32_t style = 0) {
  model::Cell c;
  c.value = core::Value::text(text);
  c.style = style;
  return c;
}

TEST(LineSizes, AutofitColumns) {
  model::Workbook wb = model::new_workbook();
  model::Style indented;
  indented.align.indent = 2;
  wb.styles = model::StyleTable({model::Style(), indented});
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.zoom = 50;
  s.autofilter = model::AutoFilter{{{0, 0}, {5, 0}}, {}};
  model::cell_store_set(s.cells, 0, 0, text_cell("Header"));
  model::cell_store_set(s.cells, 1, 1, text_cell("Header", 1));
  model::cell_store_set(s.cells, 2, 2, text_cell("ab\r\nHeader"));
  s.merges.push_back({{0, 3}, {1, 4}});
  model::cell_store_set(s.cells, 0, 3, text_cell("a very long merged text"));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.autofitColumnWidth", R"({"cols":"A:E"})"), "null");
  const float base = display::estimate_text_width("Header", 11, false) + 6;
  EXPECT_EQ(col_size(e, 0), std::ceil(base + 100.0f / 3.0f));  // filter button at zoom 50
  EXPECT_EQ(col_size(e, 1), std::ceil(base + 18));             // indent 2
  EXPECT_EQ(col_size(e, 2), std::ceil(base));                  // widest of two lines
  EXPECT_EQ(col_size(e, 3), std::nullopt);                     // inside a merge

  // With the interface's measurer: 2,000 distinct lines in detail, repeats measured once.
  model::Workbook many = model::new_workbook();
  for (std::uint32_t r = 0; r < 2'001; ++r)
    model::cell_store_set(model::sheet_make_mut(many, 0).cells, r, 0,
                          text_cell("t" + std::to_string(r)));
  model::cell_store_set(model::sheet_make_mut(many, 0).cells, 2'001, 0, text_cell("t0"));
  e = engine_with(std::move(many));
  std::size_t detailed = 0, quick = 0;
  e.text_measurer =
      std::make_shared<const TextMeasurer>([&](std::string_view, const model::Style&, bool detail) {
        ++(detail ? detailed : quick);
        return 1.0f;
      });
  EXPECT_EQ(run(e, "home.autofitColumnWidth", R"({"cols":"A"})"), "null");
  EXPECT_EQ(detailed, 2'000u);
  EXPECT_EQ(quick, 1u);
  EXPECT_EQ(col_size(e, 0), 8);
}

// Five or more runs of columns are fitted in one scan of the whole stretch; fitting each column
// alone must give the same widths.
TEST(LineSizes, AutofitManyRunsMatchesOneColumnAtATime) {
  std::mt19937 rng(36);
  for (int round = 0; round < 20; ++round) {
    model::Workbook wb = model::new_workbook();
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t row = rng() % 200, col = rng() % 30;
      model::cell_store_set(s.cells, row, col, text_cell(std::string(1 + rng() % 25, 'w')));
    }
    if (round % 2) s.merges.push_back(core::RangeRef{{0, 3}, {40, 5}});
    std::vector<std::uint32_t> picked;
    std::string list;
    for (std::uint32_t c = 0; c < 30; ++c)
      if (rng() % 3 == 0) {
        picked.push_back(c);
        if (!list.empty()) list += ',';
        list += core::column_letters(c);
      }
    if (picked.empty()) continue;
    EngineState together = engine_with(wb);
    EngineState apart = engine_with(wb);
    EXPECT_EQ(run(together, "home.autofitColumnWidth", R"({"cols":")" + list + R"("})"), "null");
    for (std::uint32_t c : picked)
      EXPECT_EQ(
          run(apart, "home.autofitColumnWidth", R"({"cols":")" + core::column_letters(c) + R"("})"),
          "null");
    for (std::uint32_t c = 0; c < 30; ++c)
      EXPECT_EQ(col_size(together, c), col_size(apart, c)) << c;
  }
}

TEST(LineSizes, AutofitRowsVisitsOnlyWhatTheSheetHolds) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  s.rows.set(150'000, model::LineInfo{60.0f, true, 0, false, std::nullopt, true});
  model::cell_store_set(s.cells, 199'999, 0, text_cell("x"));
  EngineState e = engine_with(std::move(wb));
  EXPECT_EQ(run(e, "home.autofitRowHeight", R"({"rows":"1:200000"})"), "null");
  // Past the first 100,001 rows too: the row shows again at its fitted (here default) height.
  const model::LineInfo* row = sheet0(e).rows.find(150'000);
  EXPECT_TRUE(row == nullptr || (!row->hidden && !row->custom));
  EXPECT_EQ(sheet0(e).rows.find(0), nullptr);  // no record made for an empty row
}

}  // namespace
}  // namespace tabulorix::engine
