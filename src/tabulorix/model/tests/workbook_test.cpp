#include "tabulorix/model/workbook.h"

#include <gtest/gtest.h>

#include <thread>

#include "object_helpers.h"

namespace {

using namespace tabulorix::model;
using base::make_arc;

using test_objects::object_with_id;
using test_objects::shape_with_id;

LineInfo sized(float size) {
  LineInfo l;
  l.size = size;
  return l;
}
LineInfo hidden_line(std::optional<float> size = {}) {
  LineInfo l;
  l.size = size;
  l.hidden = true;
  return l;
}

std::vector<base::Arc<Sheet>> sheets_named(std::initializer_list<const char*> names) {
  std::vector<base::Arc<Sheet>> out;
  for (const char* n : names) out.push_back(make_arc<Sheet>(new_sheet(n)));
  return out;
}

TEST(Workbook, NewWorkbookDefaults) {
  Workbook wb = new_workbook();
  ASSERT_EQ(wb.sheets.size(), 1u);
  EXPECT_EQ(wb.sheets[0]->name, "Sheet1");
  EXPECT_EQ(wb.calc, (CalcSettings{CalcMode::Automatic, false, 100, 0.001, false, false}));
  EXPECT_EQ(wb.view, (WorkbookView{true, true, true, 600}));
  EXPECT_EQ(wb.date_system, DateSystem::D1900);
  EXPECT_EQ(wb.styles.size(), 1u);
  EXPECT_EQ(wb.sheets[0]->print, default_print_settings());
  EXPECT_EQ(wb.sheets[0]->print.paper, "Letter");
}

TEST(Workbook, SheetMakeMutCopiesSharedSheetsAndKeepsTheId) {
  Workbook a = new_workbook();
  Workbook b = a;
  const auto id = a.sheets[0]->id;
  Sheet& s = sheet_make_mut(b, 0);
  s.name = "Changed";
  EXPECT_EQ(a.sheets[0]->name, "Sheet1");
  EXPECT_EQ(b.sheets[0]->id, id);
  EXPECT_EQ(&sheet_make_mut(b, 0), &s);  // unique now: no second copy
}

TEST(Workbook, SheetNames) {
  EXPECT_EQ(next_sheet_name(sheets_named({"Sheet1", "sheet2", "Sheet4"})), "Sheet3");
  auto sheets = sheets_named({"Sales", "Other"});
  std::string multibyte;
  for (int i = 0; i < 31; ++i) multibyte += "\xC3\xA9";
  struct Case {
    std::string name;
    std::optional<std::size_t> own;
    std::optional<std::string> message;
  } cases[] = {
      {"", {}, "A sheet name can't be blank."},
      {std::string(32, 'x'), {}, "A sheet name can't be longer than 31 characters."},
      {"a:b", {}, "A sheet name can't contain any of these characters: : \\ / ? * [ ]"},
      {"'abc", {}, "A sheet name can't begin or end with an apostrophe."},
      {"abc'", {}, "A sheet name can't begin or end with an apostrophe."},
      {"HISTORY", {}, "\"History\" is a reserved name."},
      {"other", {}, "That name is already taken. Try a different one."},
      {"sales", 0, std::nullopt},
      {std::string(31, 'x'), {}, std::nullopt},
      {multibyte, {}, std::nullopt},
      {"  ", {}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validate_sheet_name(sheets, c.name, c.own), c.message) << c.name;
}

TEST(Workbook, ScopedNamesWinAndOtherScopesStayHidden) {
  Workbook wb = new_workbook();
  wb.names.push_back({"Total", 2, "=1", {}, false});
  EXPECT_EQ(find_defined_name(wb, "total", 0), nullptr);
  wb.names.push_back({"TOTAL", {}, "=2", {}, false});
  EXPECT_EQ(find_defined_name(wb, "Total", 2)->formula, "=1");
  EXPECT_EQ(find_defined_name(wb, "Total", 0)->formula, "=2");
}

TEST(Workbook, NameListIsCopiedOnWrite) {
  Workbook a = new_workbook();
  Workbook b = a;
  EXPECT_TRUE(ptr_eq(a.names, b.names));  // both empty
  a.names.push_back({"Rate", {}, "=0.2", {}, false});
  Workbook c = a;
  EXPECT_TRUE(ptr_eq(a.names, c.names));
  c.names.make_mut()[0].formula = "=0.3";
  EXPECT_FALSE(ptr_eq(a.names, c.names));
  EXPECT_EQ(a.names[0].formula, "=0.2");
  EXPECT_FALSE(a.names == c.names);
  c.names.make_mut()[0].formula = "=0.2";
  EXPECT_TRUE(a.names == c.names);  // equal content, separate lists
  EXPECT_TRUE(b.names.empty());
}

TEST(Workbook, ObjectIds) {
  auto sheets = sheets_named({"A"});
  EXPECT_EQ(allocate_object_ids(sheets, 3), (std::vector<std::uint32_t>{1, 2, 3}));
  Sheet& s = sheets[0].make_mut();
  s.charts.push_back(object_with_id<Chart>(1));
  s.images.push_back(object_with_id<Image>(2));
  s.shapes.push_back(shape_with_id(7, ShapeKind::Rectangle));
  EXPECT_EQ(allocate_object_ids(sheets, 3), (std::vector<std::uint32_t>{8, 9, 10}));
  s.images.clear();
  s.charts.clear();
  s.shapes.back().id = 4'294'967'294u;
  s.shapes.push_back(shape_with_id(3, ShapeKind::Ellipse));
  EXPECT_EQ(allocate_object_ids(sheets, 3), (std::vector<std::uint32_t>{1, 2, 4'294'967'295u}));
}

TEST(Sheet, IdsAreDistinctAcrossThreads) {
  std::vector<std::vector<std::uint64_t>> ids(8);
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&ids, t] {
      for (int i = 0; i < 10000; ++i) ids[t].push_back(new_sheet("x").id);
    });
  for (auto& t : ts) t.join();
  std::vector<std::uint64_t> all;
  for (auto& v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), 80000u);
}

TEST(Geometry, OffsetsAndLinesAtPositions) {
  Sheet s = new_sheet("G");
  EXPECT_EQ(row_offset(s, 10), 200);
  EXPECT_EQ(column_offset(s, 3), 192);
  EXPECT_EQ(row_offset(s, 1'048'575), 20'971'500);
  EXPECT_EQ(line_at_offset(199.9, 20, s.rows, 1'048'576), 9u);
  EXPECT_EQ(line_at_offset(200, 20, s.rows, 1'048'576), 10u);
  EXPECT_EQ(line_at_offset(-5, 20, s.rows, 1'048'576), 0u);
  EXPECT_EQ(line_at_offset(1e12, 20, s.rows, 1'048'576), 1'048'575u);
  s.rows.set(3, hidden_line(30.0f));  // hidden: size ignored
  s.rows.get_or_insert(6).style = 2;  // style only
  EXPECT_EQ(row_height(s, 3), 0);
  EXPECT_TRUE(row_hidden(s, 3));
  EXPECT_EQ(row_offset(s, 10), 180);
  EXPECT_EQ(line_at_offset(60, 20, s.rows, 1'048'576), 4u);  // never the hidden row
}

TEST(Geometry, LineLayout) {
  LineMap rows;
  rows.set(5, sized(40.0f));
  rows.set(6, hidden_line());
  LineLayout l = build_line_layout(rows, 20, 1'048'576);
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].start, 100);
  EXPECT_EQ(l.entries[1].start, 140);
  EXPECT_EQ(l.entries[1].size, 0);
  EXPECT_EQ(line_layout_offset(l, 7), 140);
  EXPECT_EQ(line_layout_offset(l, 8), 160);
  EXPECT_EQ(line_layout_index_at(l, 139.9), 5u);
  EXPECT_EQ(line_layout_index_at(l, 140), 7u);

  LineMap hidden;
  for (std::uint32_t r : {2u, 3u, 4u}) hidden.set(r, hidden_line());
  LineLayout h = build_line_layout(hidden, 20, 1'048'576);
  EXPECT_EQ(line_layout_first_visible(h, 2), 5u);
  EXPECT_EQ(line_layout_first_visible(build_line_layout({}, 64, 16'384), 16'384), std::nullopt);
}

}  // namespace
