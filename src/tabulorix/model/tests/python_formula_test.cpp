#include "tabulorix/model/python_formula.h"

#include <gtest/gtest.h>

#include <vector>

#include "tabulorix/model/cell_walks.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix::model;
namespace core = tabulorix::core;

TEST(PythonFormula, TextAndParseRoundTrip) {
  EXPECT_EQ(python_formula_text(PyCode{"", false, {}, false}), "PY(\"\",0)");
  EXPECT_EQ(python_formula_text(PyCode{"say(\"hi\")", true, {}, false}),
            "PY(\"say(\"\"hi\"\")\",1)");
  // Pieces are 255 characters, not bytes.
  std::string code;
  for (int i = 0; i < 256; ++i) code += "\xC3\xA9";
  const std::string text = python_formula_text(PyCode{code, false, {}, false});
  EXPECT_EQ(text, "PY(\"" + code.substr(0, 510) + "\"&\"\xC3\xA9\",0)");
  for (const std::string& c : {std::string(), code, std::string("a\"b\nc")}) {
    for (bool object : {false, true}) {
      auto back =
          parse_py_formula("=_xlfn._xlws." + python_formula_text(PyCode{c, object, {}, false}));
      ASSERT_TRUE(back) << c;
      EXPECT_EQ(back->code, c);
      EXPECT_EQ(back->object, object);
    }
  }
}

TEST(PythonFormula, ParseAcceptsOnlyTheCallForm) {
  struct Case {
    const char* text;
    const char* code;  // null: refused
    bool object;
  };
  const Case cases[] = {
      {"py(\"x\")", "x", false},
      {"=PY( \"a\" & \"b\" ,1)", "ab", true},
      {"=PY( \"a\" & \"b\",1)", "ab", true},
      {"=PY(\"a\r\nb\",0)", "a\nb", false},
      {"=PY(\"x\",2)", nullptr, false},
      {"=PY(\"x\")+1", nullptr, false},
      {"=PY(x)", nullptr, false},
      {"=PY(\"x)", nullptr, false},
      {"=SUM(1)", nullptr, false},
  };
  for (const Case& c : cases) {
    auto got = parse_py_formula(c.text);
    if (!c.code) {
      EXPECT_FALSE(got) << c.text;
      continue;
    }
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->code, c.code) << c.text;
    EXPECT_EQ(got->object, c.object) << c.text;
  }
}

TEST(PythonFormula, UnescapeLiteral) {
  EXPECT_EQ(unescape_python_literal(R"(a\"b\'c\\d)"), "a\"b'c\\d");
  EXPECT_FALSE(unescape_python_literal(R"(a\n)"));
  EXPECT_FALSE(unescape_python_literal("a\\"));
  EXPECT_FALSE(unescape_python_literal("a\nb"));
}

TEST(PythonFormula, FindsXlCallsOutsideCommentsAndStrings) {
  const std::string code =
      "df = xl(\"Sheet1!A1:B2\", headers=True)\n"
      "# xl(\"C1\")\n"
      "s = 'xl(\"D1\")'\n"
      "t = obj.xl(\"E1\")\n"
      "u = xl ( 'F\\'1' )\n"
      "v = xl(\"\"\"G1\"\"\")\n"
      "w = axl(\"H1\")\n";
  const auto found = find_xl_reference_literals(code);
  std::vector<std::string> valid;
  for (const auto& lit : found)
    if (lit.valid && lit.content) valid.push_back(*lit.content);
  EXPECT_EQ(valid, (std::vector<std::string>{"Sheet1!A1:B2", "F'1"}));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(code.substr(found[0].content_start, found[0].close_quote - found[0].content_start),
            "Sheet1!A1:B2");
}

TEST(CellWalks, CellsInRangeVisitsStoredCellsRowMajor) {
  Workbook wb = new_workbook();
  Sheet& sheet = sheet_make_mut(wb, 0);
  for (auto [r, c] : {std::pair{5u, 1u}, {2u, 3u}, {2u, 0u}, {900000u, 2u}, {3u, 9u}})
    set_cell_value(sheet, r, c, core::Value::number(r * 10 + c));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  cells_in_range(sheet.cells, core::RangeRef{{0, 0}, {1048575, 3}},
                 [&](auto r, auto c, const Cell&) {
                   seen.emplace_back(r, c);
                   return true;
                 });
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                      {2, 0}, {2, 3}, {5, 1}, {900000, 2}}));
  int visits = 0;
  cells_in_range(sheet.cells, core::RangeRef{{0, 0}, {1048575, 3}},
                 [&](auto, auto, const Cell&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
}

TEST(CellWalks, NextDrawableCellWalksOneAtATime) {
  Workbook wb = new_workbook();
  Sheet& sheet = sheet_make_mut(wb, 0);
  set_cell_value(sheet, 1, 1, core::Value::number(1));
  set_cell_value(sheet, 3, 0, core::Value::text("x"));
  const std::vector<core::CellRef> page = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  auto drawable = [](const Sheet& s, std::uint32_t r, std::uint32_t c) -> std::optional<int> {
    if (!cell_value(s, r, c).is_empty()) return int(r);
    return std::nullopt;
  };
  std::size_t cursor = 0;
  auto a = next_drawable_cell(page, cursor, sheet, drawable);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, (core::CellRef{1, 1}));
  EXPECT_EQ(cursor, 2u);
  auto b = next_drawable_cell(page, cursor, sheet, drawable);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->second, 3);
  EXPECT_FALSE(next_drawable_cell(page, cursor, sheet, drawable));
}

TEST(WorkbookMembers, CopiesKeepTheMembersNoFileWrites) {
  Workbook wb = new_workbook();
  wb.macro_values.push_back(base::json::Value(std::string("m")));
  wb.newer_macros = base::make_arc<std::vector<base::json::Value>>();
  wb.passthrough = base::make_arc<PassthroughContent>();
  wb.source_folder = std::pair{std::string("/data"), std::uint8_t{1}};
  sheet_make_mut(wb, 0).passthrough = base::make_arc<PassthroughContent>();
  Workbook copy = wb;
  EXPECT_EQ(copy.macro_values.size(), 1u);
  EXPECT_TRUE(ptr_eq(copy.newer_macros, wb.newer_macros));
  EXPECT_TRUE(ptr_eq(copy.passthrough, wb.passthrough));
  EXPECT_EQ(copy.source_folder, wb.source_folder);
  Sheet& changed = sheet_make_mut(copy, 0);
  EXPECT_TRUE(ptr_eq(changed.passthrough, wb.sheets[0]->passthrough));
  EXPECT_FALSE(new_workbook().passthrough);
}

}  // namespace
