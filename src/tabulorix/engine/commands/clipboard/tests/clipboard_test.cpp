#include <gtest/gtest.h>

#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/clipboard/positions.h"
#include "tabulorix/engine/commands/clipboard/range_routines.h"
#include "tabulorix/engine/commands/clipboard/rule_carry.h"
#include "tabulorix/engine/commands/clipboard/tsv.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

core::CellRef at(std::string_view a1) { return *core::parse_cell_a1(a1); }
core::RangeRef rng(std::string_view a1) { return *core::parse_range_a1(a1); }

model::Workbook book(std::initializer_list<const char*> sheets = {"Sheet1"}) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.clear();
  for (const char* n : sheets)
    wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(n)));
  return wb;
}

const model::Sheet& sheet_of(EngineState& e, std::size_t i = 0) {
  return *active_document_or_null(e)->workbook->sheets.at(i);
}

// "=F" for a formula, the display text for a value, "-" for no cell.
std::string content(EngineState& e, std::string_view a1, std::size_t sheet = 0) {
  const model::Sheet& s = sheet_of(e, sheet);
  const model::Cell* c = model::cell_store_get(s.cells, at(a1).row, at(a1).col);
  if (!c) return "-";
  if (c->formula) return "=" + c->formula->text;
  return display::cell_display_text(*active_document_or_null(e)->workbook, s, at(a1).row,
                                    at(a1).col);
}

void set(EngineState& e, std::string_view a1, std::string_view input, std::string_view sheet = "") {
  std::string p = R"({"cell":")" + std::string(a1) + R"(","input":)" +
                  base::json::print_value(base::json::Value(input), base::json::Layout::Compact);
  if (!sheet.empty()) p += R"(,"sheet":")" + std::string(sheet) + "\"";
  ASSERT_EQ(run(e, "cell.set", p + "}").substr(0, 6) == "error:", false) << a1;
}

// Edits the active document's workbook directly (rules, styles, protection).
template <class Fn>
void edit_book(EngineState& e, Fn&& fn) {
  Document* d = active_document_or_null(e);
  model::Workbook wb = *d->workbook;
  fn(wb);
  d->workbook = base::make_arc<model::Workbook>(std::move(wb));
}

std::string ranges_text(const std::vector<core::RangeRef>& ranges) {
  std::string out;
  for (const auto& r : ranges) out += (out.empty() ? "" : ",") + core::range_to_a1(r);
  return out;
}

TEST(Clipboard, CopyAndCutRecords) {
  EngineState e = engine_with(book());
  for (int i = 1; i <= 10; ++i) set(e, "A" + std::to_string(i), std::to_string(i));
  set(e, "C1", "=A1*2");
  EXPECT_EQ(run(e, "edit.copy", R"({"range":"A:A"})"),
            R"({"range":"A1:A10","text":"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"})");
  ASSERT_TRUE(e.clipboard);
  EXPECT_EQ(e.clipboard->selected, rng("A:A"));
  // A copy shares the document's snapshot.
  EXPECT_TRUE(ptr_eq(e.clipboard->snapshot, active_document_or_null(e)->workbook));
  EXPECT_EQ(run(e, "edit.cut", R"({"range":"A1,B2"})"),
            "error: This action won't work on multiple selections.");
  EXPECT_EQ(e.clipboard->range, rng("A1:A10"));
  EXPECT_EQ(run(e, "edit.copy", R"({"range":"A1:A3,C1:C3"})"),
            R"({"range":"A1:B3","text":"1\t2\n2\t\n3\t\n"})");
  const model::Sheet& compact = *e.clipboard->snapshot->sheets[0];
  const model::Cell* b1 = model::cell_store_get(compact.cells, 0, 1);
  ASSERT_TRUE(b1);
  EXPECT_FALSE(b1->formula);
  EXPECT_EQ(e.clipboard->parts.size(), 2u);
  for (const char* refused : {"A1:B2,A5:C6", "A1:A5,A3:A8"})
    EXPECT_EQ(run(e, "edit.copy", std::string(R"({"range":")") + refused + "\"}"),
              "error: This action won't work on multiple selections.")
        << refused;

  EngineState empty = engine_with(book());
  EXPECT_EQ(run(empty, "edit.copy", R"({"range":"1:5"})"), R"({"range":"A1","text":"\n"})");
  // A text form cut to 2,000 rows says so.
  const std::string big = run(empty, "edit.copy", R"({"range":"A1:B1000001"})");
  EXPECT_NE(big.find(R"("truncated":true)"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = big.find("\\n"); at != std::string::npos; at = big.find("\\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 2000u);
  EXPECT_EQ(run(empty, "edit.clearClipboard"), "null");
  EXPECT_FALSE(empty.clipboard);
}

TEST(Clipboard, TextFormAndTabSeparatedText) {
  EngineState e = engine_with(book());
  set(e, "A1", "x");
  edit_book(e, [](model::Workbook& wb) {
    model::set_cell_value(model::sheet_make_mut(wb, 0), 0, 0, core::Value::text("a\tb"));
  });
  EXPECT_EQ(run(e, "edit.copy", R"({"range":"A1"})"), R"({"range":"A1","text":"\"a\tb\"\n"})");

  struct Case {
    const char* text;
    TsvRows rows;
  };
  const Case cases[] = {
      {"a\tb\n\nc", {{"a", "b"}, {""}, {"c"}}},
      {"\"x\"y", {{"\"x\"y"}}},
      {"\"open\tstill\nopen", {{"\"open", "still"}, {"open"}}},
      {"\"in\tone\ncell\"\tnext\r\n", {{"in\tone\ncell", "next"}}},
      {"\"a\"\"b\"", {{"a\"b"}}},
      {"", {}},
      {"\n", {{""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_tab_separated(c.text), c.rows) << c.text;

  EXPECT_EQ(run(e, "edit.paste", R"({"text":"1\t2\n3\t4\n","at":"C3"})"), R"({"cols":2,"rows":2})");
  EXPECT_EQ(content(e, "D4"), "4");
  EXPECT_EQ(active_document_or_null(e)->selection.ranges, std::vector{rng("C3:D4")});
  EXPECT_EQ(active_document_or_null(e)->selection.active, at("C3"));
  // A formula that does not parse arrives as text in the cell's own style.
  edit_book(e, [](model::Workbook& wb) {
    const auto style = model::style_with_number_format(wb.styles, 0, "0.00");
    model::set_cell_style(model::sheet_make_mut(wb, 0), 9, 0, style);
  });
  EXPECT_EQ(run(e, "edit.paste", R"({"text":"=1+","at":"A10"})"), R"({"cols":1,"rows":1})");
  const model::Cell* a10 = model::cell_store_get(sheet_of(e).cells, 9, 0);
  ASSERT_TRUE(a10);
  ASSERT_TRUE(a10->value.is_text());
  EXPECT_EQ(a10->value.as_text(), "=1+");
  EXPECT_NE(a10->style, 0u);
  // At the grid's last row only the first row lands; the counts stay whole.
  EXPECT_EQ(run(e, "edit.paste", R"({"text":"5\n6\n","at":"A1048576"})"), R"({"cols":1,"rows":2})");
  EXPECT_EQ(content(e, "A1048576"), "5");
}

TEST(Clipboard, PasteRoadsAndFormulas) {
  EngineState e = engine_with(book());
  EXPECT_EQ(run(e, "edit.paste"), "error: Nothing to paste.");
  set(e, "B1", "=A1+1");
  set(e, "C1", "=$A$1*2");
  run(e, "edit.copy", R"({"range":"B1:C1"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"formulas","at":"D5"})"),
            R"({"pasted":"D5:E5"})");
  EXPECT_EQ(content(e, "D5"), "=C5+1");
  EXPECT_EQ(content(e, "E5"), "=$A$1*2");
  // The offered text equal up to line ends: the clipboard road.
  base::json::Object offered;
  offered.set("at", "A7");
  offered.set("text", e.clipboard->text + "\r\n");
  EXPECT_EQ(command_testing::run_value(e, "edit.paste", base::json::Value(std::move(offered))),
            R"({"pasted":"A7:B7"})");
  EXPECT_EQ(content(e, "A7"), "=#REF!+1");
  EXPECT_EQ(run(e, "edit.paste", R"({"at":"A8","text":"other"})"), R"({"cols":1,"rows":1})");
  EXPECT_EQ(content(e, "A8"), "other");
  run(e, "edit.copy", R"({"range":"B1"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"formulas","at":"C2","transpose":true})"),
            R"({"pasted":"C2"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"Values"})"),
            "error: invalid parameters for `edit.pasteSpecial`: unknown `what`: Values");
}

TEST(Clipboard, Tiling) {
  struct Case {
    const char* copy;
    const char* selection;
    const char* expected;
  };
  const Case cases[] = {
      {"A1:B2", "D1:G4", R"({"pasted":"D1:G4"})"},
      {"A1:B2", "D1:F4", R"({"pasted":"D1:E2"})"},
      {"A1:A3", "C1:E1", R"({"pasted":"C1:E3"})"},
      {"A:B", "C2",
       "error: The copied cells don't fit here: paste them where the whole copied area fits on "
       "the sheet."},
      {"A:B", "C1", R"({"pasted":"C:D"})"},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(book());
    for (const char* a : {"A1", "A2", "A3", "B1", "B2", "B10"}) set(e, a, "1");
    run(e, "edit.copy", std::string(R"({"range":")") + c.copy + "\"}");
    run(e, "selection.set", std::string(R"({"range":")") + c.selection + "\"}");
    EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all"})"), c.expected) << c.copy;
  }
  EngineState e = engine_with(book({"Sheet1", "Q1 Data"}));
  run(e, "edit.copy", R"({"range":"B2:C2"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","link":true,"at":"R1"})"),
            R"({"pasted":"R1:S1"})");
  EXPECT_EQ(content(e, "S1"), "=C2");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","link":true,"at":"A1","sheet":1})"),
            R"({"pasted":"A1:B1"})");
  EXPECT_EQ(content(e, "A1", 1), "=Sheet1!B2");
  // Exactly 1,048,576 link cells pass the check; twice as many are refused before any write.
  run(e, "edit.copy", R"({"range":"A1:P65536"})");
  run(e, "selection.set", R"({"range":"R1:AG131072"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","link":true})"),
            "error: Too many cells to paste as links at once.");
}

TEST(Clipboard, Operations) {
  struct Case {
    const char* dest;
    const char* source;
    const char* operation;
    const char* expected;
    bool skip_blanks = false;
  };
  const Case cases[] = {
      {"10", "5", "add", "15"},
      {"abc", "5", "add", "abc"},
      {"'12", "5", "add", "17"},
      {"#N/A", "5", "add", "#N/A"},
      {"TRUE", "5", "add", "5"},
      {"=A1", "5", "add", "=(A1)+5"},
      {"10", "3", "subtract", "7"},
      {"10", "", "divide", "#DIV/0!"},
      {"1E+300", "1E+300", "multiply", "#NUM!"},
      {"10", "", "add", "10", true},
  };
  for (const Case& c : cases) {
    EngineState e = engine_with(book());
    set(e, "C1", c.dest);
    if (*c.source) set(e, "A1", c.source);
    run(e, "edit.copy", R"({"range":"A1"})");
    run(e, "edit.pasteSpecial",
        std::string(R"({"what":"all","at":"C1","operation":")") + c.operation +
            "\",\"skipBlanks\":" + (c.skip_blanks ? "true" : "false") + "}");
    EXPECT_EQ(content(e, "C1"), c.expected) << c.dest << " " << c.operation;
  }
  // A date typed as text is read in the workbook's own date system.
  model::Workbook wb1904 = book();
  wb1904.date_system = model::DateSystem::D1904;
  EngineState e = engine_with(std::move(wb1904));
  edit_book(e, [](model::Workbook& wb) {
    model::set_cell_value(model::sheet_make_mut(wb, 0), 0, 2, core::Value::text("1/2/2024"));
  });
  set(e, "A1", "5");
  run(e, "edit.copy", R"({"range":"A1"})");
  run(e, "edit.pasteSpecial", R"({"what":"values","at":"C1","operation":"add"})");
  const model::Cell* c1 = model::cell_store_get(sheet_of(e).cells, 0, 2);
  ASSERT_TRUE(c1 && c1->value.is_number());
  EXPECT_EQ(c1->value.as_number(), 45293.0 - 1462 + 5);

  // allExceptBorders keeps the destination's borders.
  EngineState b = engine_with(book());
  edit_book(b, [](model::Workbook& wb) {
    model::Style bold = model::default_style();
    bold.font.bold = true;
    model::Style boxed = model::default_style();
    boxed.borders.top.style = model::BorderStyle::Thin;
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    model::set_cell(s, 0, 0,
                    {core::Value::number(1), {}, model::intern_style(wb.styles, bold), {}});
    model::set_cell(s, 0, 2,
                    {core::Value::number(2), {}, model::intern_style(wb.styles, boxed), {}});
  });
  run(b, "edit.copy", R"({"range":"A1"})");
  run(b, "edit.pasteSpecial", R"({"what":"allExceptBorders","at":"C1"})");
  const model::Cell* pasted = model::cell_store_get(sheet_of(b).cells, 0, 2);
  const model::Style& st =
      model::style_at(active_document_or_null(b)->workbook->styles, pasted->style);
  EXPECT_TRUE(st.font.bold);
  EXPECT_EQ(st.borders.top.style, model::BorderStyle::Thin);
  EXPECT_EQ(content(b, "C1"), "1");
}

// One rule R on Sheet1!A1:A10 with =A1>B1; the block A5:A10 lands on C5.
TEST(Clipboard, RulesCarriedWithMovedCells) {
  auto rule_book = [](bool validation) {
    model::Workbook wb = book({"Sheet1", "Sheet2"});
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    if (validation) {
      model::Validation v;
      v.ranges = {rng("A1:A10")};
      v.kind = model::ValidationKind::Custom;
      v.f1 = "=A1>B1";
      s.validations = {v};
    } else {
      model::CondFormat cf;
      cf.ranges = {rng("A1:A10")};
      cf.rule = model::CfRule{model::CfRule::Expression{"=A1>B1", {}}};
      s.cond_formats = {cf};
    }
    for (std::uint32_t r = 0; r < 10; ++r) model::set_cell_value(s, r, 0, core::Value::number(r));
    return wb;
  };
  struct Placed {
    std::string ranges, formula;
  };
  auto rules = [](EngineState& e, std::size_t sheet, bool validation) {
    std::vector<Placed> out;
    const model::Sheet& s = sheet_of(e, sheet);
    if (validation)
      for (const auto& v : s.validations) out.push_back({ranges_text(v.ranges), v.f1});
    else
      for (const auto& cf : s.cond_formats)
        out.push_back(
            {ranges_text(cf.ranges), cf.rule.get_if<model::CfRule::Expression>()->formula});
    return out;
  };
  auto check = [](const std::vector<Placed>& got, std::vector<Placed> want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].ranges, want[i].ranges) << what;
      EXPECT_EQ(got[i].formula, want[i].formula) << what;
    }
  };

  {
    const model::Workbook wb = rule_book(false);
    auto carried = carry_cond_formats(wb.sheets[0]->cond_formats, rng("A5:A10"), at("C5"));
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(ranges_text(carried[0].ranges), "C5:C10");
    EXPECT_EQ(carried[0].rule.get_if<model::CfRule::Expression>()->formula, "=A5>B5");
  }
  for (bool validation : {false, true}) {
    const char* kind = validation ? "validation" : "cond format";
    if (!validation) {
      EngineState e = engine_with(rule_book(validation));
      run(e, "edit.copy", R"({"range":"A5:A10"})");
      run(e, "edit.pasteSpecial", R"({"what":"formats","at":"C5"})");
      check(rules(e, 0, validation), {{"A1:A10", "=A1>B1"}, {"C5:C10", "=C5>D5"}}, kind);
    }
    {
      EngineState e = engine_with(rule_book(validation));
      run(e, "edit.cut", R"({"range":"A5:A10"})");
      EXPECT_EQ(run(e, "edit.paste", R"({"at":"C5"})"), R"({"pasted":"C5:C10"})");
      check(rules(e, 0, validation), {{"A1:A4", "=A1>B1"}, {"C5:C10", "=C5>B5"}}, kind);
    }
    {
      EngineState e = engine_with(rule_book(validation));
      run(e, "edit.cut", R"({"range":"A5:A10"})");
      EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","at":"C5","sheet":"Sheet2"})"),
                R"({"pasted":"C5:C10"})");
      check(rules(e, 0, validation), {{"A1:A4", "=A1>B1"}}, kind);
      check(rules(e, 1, validation), {{"C5:C10", "=Sheet2!C5>Sheet1!B5"}}, kind);
    }
  }
}

TEST(Clipboard, CutMove) {
  EngineState e = engine_with(book({"Sheet1", "Sheet2"}));
  set(e, "A1", "1");
  set(e, "B2", "=A1*3");
  set(e, "H1", "=SUM(A1:B2)");
  set(e, "H2", "=SUM(A1:C3)");
  edit_book(e, [](model::Workbook& wb) {
    model::Validation v;
    v.ranges = {rng("A1:B2")};
    v.f1 = "1";
    model::sheet_make_mut(wb, 0).validations = {v};
  });
  run(e, "edit.cut", R"({"range":"A1:B2"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","transpose":true,"at":"D4"})"),
            "error: The cut area can only be pasted as it is: paste it without Transpose or Skip "
            "Blanks, into one cell.");
  EXPECT_EQ(run(e, "edit.paste", R"({"at":"D4"})"), R"({"pasted":"D4:E5"})");
  EXPECT_FALSE(e.clipboard);
  EXPECT_EQ(content(e, "A1"), "-");
  EXPECT_EQ(content(e, "E5"), "=D4*3");
  EXPECT_EQ(content(e, "H1"), "=SUM(D4:E5)");
  EXPECT_EQ(content(e, "H2"), "=SUM(A1:C3)");
  EXPECT_EQ(ranges_text(sheet_of(e).validations.at(0).ranges), "D4:E5");
  EXPECT_EQ(display::cell_display_text(*active_document_or_null(e)->workbook, sheet_of(e), 4, 4),
            "3");

  run(e, "edit.cut", R"({"range":"E5"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","at":"B2","sheet":"Sheet2"})"),
            R"({"pasted":"B2"})");
  EXPECT_EQ(content(e, "B2", 1), "=Sheet1!D4*3");

  // A locked destination on a protected sheet stops the move.
  EngineState p = engine_with(book());
  set(p, "A1", "1");
  edit_book(p, [](model::Workbook& wb) {
    model::sheet_make_mut(wb, 0).protection = model::SheetProtection{};
  });
  run(p, "edit.cut", R"({"range":"A1"})");
  EXPECT_EQ(run(p, "edit.paste", R"({"at":"C3"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(content(p, "A1"), "1");
  EXPECT_TRUE(p.clipboard);
}

TEST(Clipboard, RangeMoveAndFormatPainter) {
  EngineState e = engine_with(book());
  for (const char* a : {"A1", "A2", "A3", "C2"}) set(e, a, a);
  run(e, "edit.copy", R"({"range":"A1"})");
  EXPECT_EQ(run(e, "range.move", R"({"range":"A1:A3","to":"C1"})"),
            "error: confirm: There's already data here. Do you want to replace it? (run again with "
            "`overwrite: true`)");
  EXPECT_EQ(e.clipboard->range, rng("A1"));
  EXPECT_FALSE(e.clipboard->cut);
  EXPECT_EQ(run(e, "range.move", R"({"range":"A1:A3"})"),
            "error: invalid parameters for `range.move`: missing `to`");
  EXPECT_EQ(run(e, "range.move", R"({"range":"A1:A3","to":"A2"})"), R"({"pasted":"A2:A4"})");
  EXPECT_EQ(content(e, "A4"), "A3");
  EXPECT_EQ(run(e, "range.move", R"({"range":"A2:A4","to":"C1","overwrite":true})"),
            R"({"pasted":"C1:C3"})");
  EXPECT_EQ(content(e, "C2"), "A2");
  EXPECT_FALSE(e.clipboard);

  // The painter: B2, C2, B3, C3 carry four different styles.
  EngineState f = engine_with(book());
  std::uint32_t styles[4];
  edit_book(f, [&](model::Workbook& wb) {
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    for (std::uint32_t i = 0; i < 4; ++i) {
      model::Style st = model::default_style();
      st.font.size = 20 + i;
      styles[i] = model::intern_style(wb.styles, st);
      model::set_cell_style(s, 1 + i / 2, 1 + i % 2, styles[i]);
    }
    s.rows.get_or_insert(1).style = styles[0];
    s.rows.get_or_insert(2).style = styles[3];
  });
  auto style_of = [&](std::string_view a1) {
    return model::cell_style_index(sheet_of(f), at(a1).row, at(a1).col);
  };
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"E5"})"), "error: Pick up a format first.");
  run(f, "selection.set", R"({"range":"B2:C3"})");
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"sticky":true})"), "null");
  run(f, "edit.formatPainter", R"({"apply":"E5"})");
  EXPECT_EQ(active_document_or_null(f)->selection.ranges, std::vector{rng("E5:F6")});
  EXPECT_EQ((std::vector{style_of("E5"), style_of("F5"), style_of("E6"), style_of("F6")}),
            (std::vector{styles[0], styles[1], styles[2], styles[3]}));
  run(f, "edit.formatPainter", R"({"apply":"E8:I8"})");
  EXPECT_EQ(
      (std::vector{style_of("E8"), style_of("F8"), style_of("G8"), style_of("H8"), style_of("I8")}),
      (std::vector{styles[0], styles[1], styles[0], styles[1], styles[0]}));
  run(f, "edit.formatPainter", R"({"apply":"K1:N6"})");
  EXPECT_EQ(style_of("M3"), styles[0]);
  EXPECT_EQ(style_of("N6"), styles[3]);

  run(f, "selection.set", R"({"range":"2:3"})");
  run(f, "edit.formatPainter");
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"10:13"})"), "null");
  const model::Sheet& s = sheet_of(f);
  for (std::uint32_t r : {9u, 11u}) EXPECT_EQ(s.rows.find(r)->style, styles[0]);
  for (std::uint32_t r : {10u, 12u}) EXPECT_EQ(s.rows.find(r)->style, styles[3]);
  EXPECT_EQ(style_of("B11"), styles[2]);
  EXPECT_EQ(style_of("C13"), styles[3]);
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"A1"})"), "error: Pick up a format first.");

  edit_book(f, [](model::Workbook& wb) {
    model::SheetProtection p;
    p.format_cells = false;
    model::sheet_make_mut(wb, 0).protection = p;
  });
  run(f, "edit.formatPainter");
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"A1"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"A1:Z100000"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  edit_book(f, [](model::Workbook& wb) { model::sheet_make_mut(wb, 0).protection.reset(); });
  EXPECT_EQ(run(f, "edit.formatPainter", R"({"apply":"A1:Z100000"})"),
            "error: invalid parameters for `format`: selection too large to format cell by cell");
}

TEST(Clipboard, PositionsAndRanges) {
  model::Sheet s = model::new_sheet("S");
  model::set_cell_value(s, 2, 3, core::Value::number(1));
  EXPECT_TRUE(occupied_offsets(s.cells, rng("A1:B2"), {0, 0}).empty());
  EXPECT_EQ(occupied_offsets(s.cells, rng("D3:E4"), at("D3")), (std::vector<CellOffset>{{0, 0}}));
  EXPECT_EQ(all_offsets(rng("A1:B2")), (std::vector<CellOffset>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  s.rows.get_or_insert(2).hidden = true;
  s.rows.get_or_insert(4).hidden = true;
  const LineSpan span{3, 9};
  EXPECT_EQ(hidden_rows_in_spans(s.rows, std::span(&span, 1)), std::vector<std::uint32_t>{4});
  const LineSpan wide{0, 20000}, reversed{5, 2};
  EXPECT_EQ(span_indexes(std::span(&wide, 1)).size(), 16384u);
  EXPECT_TRUE(span_indexes(std::span(&reversed, 1)).empty());

  model::Sheet used = model::new_sheet("U");
  model::set_cell_value(used, 1, 1, core::Value::number(1));
  model::set_cell_value(used, 9, 3, core::Value::number(1));
  EXPECT_EQ(clip_range_to_used(used, rng("A:C")), rng("A1:C10"));
  EXPECT_EQ(clip_range_to_used(used, rng("3:5")), rng("A3:D5"));
  EXPECT_EQ(clip_range_to_used(used, rng("20:25")), rng("A20:D20"));
  EXPECT_EQ(clip_range_to_used(model::new_sheet("E"), rng("B:B")), rng("B1"));
  EXPECT_EQ(clip_range_to_used(model::new_sheet("E"), rng("B2:D4")), rng("B2:D4"));
  model::set_cell_style(used, 3, 2, 0);
  EXPECT_FALSE(destination_has_other_data(used, rng("B2:B4"), rng("B1:B3")));
  EXPECT_TRUE(destination_has_other_data(used, rng("B2:B4"), rng("C1:C3")));
  const std::uint32_t rows[] = {2, 3};
  EXPECT_EQ(split_range_skipping_rows(rng("A1:B10"), rows),
            (std::vector{rng("A1:B2"), rng("A5:B10")}));
}

}  // namespace
}  // namespace tabulorix::engine

namespace tabulorix::engine {
namespace {

std::string html_of(EngineState& e, std::string_view params) {
  auto r = execute_command(e, "edit.copy", *base::json::parse_value(params));
  if (!r) return "error";
  const base::json::Value* html = r->as_object()->find("html");
  return html ? *html->as_string() : "none";
}

TEST(ClipboardHtml, CopyOffersATable) {
  EngineState e = engine_with(book());
  for (const char* a : {"A1", "C1", "C2", "A3"}) set(e, a, a);
  edit_book(e, [](model::Workbook& wb) { model::sheet_make_mut(wb, 0).merges = {rng("A1:B2")}; });
  const std::string html = html_of(e, R"({"range":"A1:C3","html":true})");
  const auto first_row = html.substr(html.find("<tr>"), html.find("</tr>") - html.find("<tr>"));
  EXPECT_NE(first_row.find(R"(rowspan="2" colspan="2">A1</td>)"), std::string::npos) << html;
  EXPECT_NE(first_row.find(">C1</td>"), std::string::npos);
  const auto second = html.find("<tr>", html.find("</tr>"));
  const auto second_row = html.substr(second, html.find("</tr>", second) - second);
  EXPECT_EQ(second_row.find("<td", second_row.find("<td") + 1), std::string::npos) << second_row;
  EXPECT_NE(second_row.find(">C2</td>"), std::string::npos);
  EXPECT_EQ(html_of(e, R"({"range":"A1:C3","html":"true"})"), "none");
  EXPECT_EQ(html_of(e, R"({"range":"A1:A10001","html":true})"), "none");

  EngineState rtl = engine_with(book());
  set(rtl, "A1", "7");
  edit_book(rtl, [](model::Workbook& wb) { model::sheet_make_mut(wb, 0).right_to_left = true; });
  const std::string rtl_html = html_of(rtl, R"({"range":"A1","html":true})");
  EXPECT_EQ(rtl_html.rfind(R"(<table dir="rtl")", 0), 0u) << rtl_html;
  EXPECT_NE(rtl_html.find(R"(dir="ltr")"), std::string::npos);
}

TEST(ClipboardHtml, OversizedFlavourIsReadToItsLimit) {
  EngineState e = engine_with(book());
  base::json::Object p;
  p.set("text", "1");
  p.set("html", R"(<table><tr><td x:num="1">1</td></tr></table>)" + std::string(17'000'000, ' '));
  p.set("at", "A1");
  EXPECT_EQ(command_testing::run_value(e, "edit.paste", base::json::Value(std::move(p))),
            R"({"cols":1,"rows":1,"truncated":true})");
  EXPECT_EQ(content(e, "A1"), "1");
}

TEST(ClipboardHtml, PastedNumbersFromTheHtmlFlavour) {
  const std::string html = R"(<table><tr><td x:num="12">12 kg</td></tr></table>)";
  for (const char* format : {"General", "@"}) {
    EngineState e = engine_with(book());
    edit_book(e, [&](model::Workbook& wb) {
      const auto style = model::style_with_number_format(wb.styles, 0, format);
      model::set_cell_style(model::sheet_make_mut(wb, 0), 0, 0, style);
    });
    base::json::Object p;
    p.set("text", "12 kg");
    p.set("html", html);
    p.set("at", "A1");
    EXPECT_EQ(command_testing::run_value(e, "edit.paste", base::json::Value(std::move(p))),
              R"({"cols":1,"rows":1})");
    const model::Cell* a1 = model::cell_store_get(sheet_of(e).cells, 0, 0);
    ASSERT_TRUE(a1);
    const auto& styles = active_document_or_null(e)->workbook->styles;
    if (std::string_view(format) == "General") {
      ASSERT_TRUE(a1->value.is_number());
      EXPECT_EQ(a1->value.as_number(), 12);
      EXPECT_EQ(model::style_at(styles, a1->style).num_fmt.view(), "0\" kg\"");
    } else {
      EXPECT_TRUE(a1->value.is_text());
    }
  }
}

}  // namespace
}  // namespace tabulorix::engine

namespace tabulorix::engine {
namespace {

// A1:A10 holding 1..10 under an AutoFilter over A1:A10 with the given rows (1-based) hidden.
model::Workbook filtered(std::initializer_list<std::uint32_t> hidden) {
  model::Workbook wb = book();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < 10; ++r) model::set_cell_value(s, r, 0, core::Value::number(r + 1));
  s.autofilter = model::AutoFilter{rng("A1:A10"), {{0, model::FilterCriterion{}}}};
  for (std::uint32_t r : hidden) s.rows.get_or_insert(r - 1).hidden = true;
  return wb;
}

TEST(PasteSpecial, FilteredCopiesAndRows) {
  EngineState e = engine_with(filtered({3, 4}));
  EXPECT_EQ(run(e, "edit.copy", R"({"range":"A1:A10"})"),
            R"({"range":"A1:A8","text":"1\n2\n5\n6\n7\n8\n9\n10\n"})");
  EXPECT_EQ(e.clipboard->parts, (std::vector{rng("A1:A2"), rng("A5:A10")}));
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all","link":true})"),
            "error: This action won't work on multiple selections.");
  EngineState tail = engine_with(filtered({9, 10}));
  run(tail, "edit.copy", R"({"range":"A1:A10"})");
  EXPECT_EQ(tail.clipboard->range, rng("A1:A8"));
  EXPECT_TRUE(tail.clipboard->parts.empty());
  // One copied cell over a filtered column fills the visible rows only.
  set(e, "C1", "x");
  run(e, "edit.copy", R"({"range":"C1"})");
  run(e, "selection.set", R"({"range":"A1:A10"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"values"})"), R"({"pasted":"A1:A10"})");
  EXPECT_EQ(content(e, "A3"), "3");
  EXPECT_EQ(content(e, "A5"), "x");
}

TEST(PasteSpecial, KindsMergesWidthsAndStyles) {
  EngineState e = engine_with(book());
  set(e, "A1", "1");
  set(e, "B1", "2");
  edit_book(e, [](model::Workbook& wb) {
    model::Sheet& s = model::sheet_make_mut(wb, 0);
    s.merges = {rng("A1:B2")};
    s.cols.get_or_insert(0).size = 10;
    s.cols.get_or_insert(1).size = 20;
    model::Comment note;
    note.text = "note";
    s.comments[at("A1")] = note;
    model::Validation v;
    v.ranges = {rng("A1:A2")};
    v.f1 = "=A1>0";
    s.validations = {v};
  });
  run(e, "edit.copy", R"({"range":"A1:B2"})");
  run(e, "selection.set", R"({"range":"D4:G7"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"all"})"), R"({"pasted":"D4:G7"})");
  EXPECT_EQ(sheet_of(e).merges, (std::vector{rng("A1:B2"), rng("D4:E5")}));
  EXPECT_EQ(sheet_of(e).comments.count(at("F6")), 1u);
  ASSERT_EQ(sheet_of(e).validations.size(), 2u);
  EXPECT_EQ(ranges_text(sheet_of(e).validations[1].ranges), "D4:D5,F4:F5,D6:D7,F6:F7");
  EXPECT_EQ(sheet_of(e).validations[1].f1, "=D4>0");

  run(e, "edit.copy", R"({"range":"A1:B1"})");
  run(e, "selection.set", R"({"range":"C10:F10"})");
  run(e, "edit.pasteSpecial", R"({"what":"columnWidths"})");
  std::vector<float> widths;
  for (std::uint32_t c = 2; c <= 5; ++c) widths.push_back(*sheet_of(e).cols.find(c)->size);
  EXPECT_EQ(widths, (std::vector<float>{10, 20, 10, 20}));

  // A validation over part of the copy, repeated into more than 100,000 areas, is refused whole.
  run(e, "edit.copy", R"({"range":"A1:A2"})");
  edit_book(e, [](model::Workbook& wb) {
    model::sheet_make_mut(wb, 0).validations[0].ranges = {rng("A1")};
  });
  run(e, "edit.copy", R"({"range":"A1:A2"})");
  run(e, "selection.set", R"({"range":"M1:M200002"})");
  EXPECT_EQ(run(e, "edit.pasteSpecial", R"({"what":"validation"})"),
            "error: Too many separate validation areas to paste at once.");
  EXPECT_EQ(sheet_of(e).validations.size(), 2u);

  // Skip blanks leaves a destination under an empty source alone.
  set(e, "J1", "keep");
  set(e, "J2", "gone");
  set(e, "H2", "new");
  run(e, "edit.copy", R"({"range":"H1:H2"})");
  run(e, "edit.pasteSpecial", R"({"what":"all","skipBlanks":true,"at":"J1"})");
  EXPECT_EQ(content(e, "J1"), "keep");
  EXPECT_EQ(content(e, "J2"), "new");

  // From another document each distinct style is added once; a cut there is pasted as a copy.
  EngineState two = engine_with(book());
  edit_book(two, [](model::Workbook& wb) {
    model::Style big = model::default_style();
    big.font.size = 30;
    const auto id = model::intern_style(wb.styles, big);
    for (std::uint32_t r = 0; r < 5; ++r)
      model::set_cell(model::sheet_make_mut(wb, 0), r, 0, {core::Value::number(r), {}, id, {}});
  });
  run(two, "edit.cut", R"({"range":"A1:A5"})");
  add_document(two, make_document(book(), std::nullopt, "Book2", false));
  const std::size_t styles = active_document_or_null(two)->workbook->styles.size();
  EXPECT_EQ(run(two, "edit.pasteSpecial", R"({"what":"formats","at":"B1"})"),
            R"({"pasted":"B1:B5"})");
  EXPECT_EQ(active_document_or_null(two)->workbook->styles.size(), styles + 1);
  EXPECT_TRUE(two.clipboard);
  EXPECT_EQ(run(two, "edit.pasteSpecial", R"({"what":"all","at":"C1"})"), R"({"pasted":"C1:C5"})");
  EXPECT_TRUE(two.clipboard);
  EXPECT_EQ(content(two, "C5"), "4");
}

}  // namespace
}  // namespace tabulorix::engine
