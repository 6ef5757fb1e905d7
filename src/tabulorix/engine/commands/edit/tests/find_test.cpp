#include "tabulorix/engine/commands/edit/find.h"

#include <gtest/gtest.h>

#include <random>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using command_testing::engine_with;
using command_testing::run;

TEST(Wildcards, MatchTable) {
  struct Case {
    const char* text;
    const char* what;
    bool match_case;
    bool whole;
    bool expected;
  } cases[] = {
      {"xABCx", "abc", false, false, true},  {"xABCx", "abc", false, true, false},
      {"ABC", "abc", false, true, true},     {"xABCx", "abc", true, false, false},
      {"a~b", "a~b", false, true, true},     {"ab", "a~b", false, false, false},
      {"x*y", "~*", false, false, true},     {"xy", "~*", false, false, false},
      {"*", "~*", false, true, true},        {"a*", "~*", false, true, false},
      {"aXYZb", "a**b", false, true, true},  {"abc", "a?c", false, true, true},
      {"abbc", "a?c", false, true, false},   {"xxabcxx", "a?c", false, false, true},
      {"abc", "ab*~", false, true, true},    {"abc", "ab*~", false, false, false},
      {"xabc*", "ab*~", false, false, true}, {"Straße", "STRASSE", false, false, true},
      {"ΟΔΟΣ", "οδος", false, true, true},   {"", "*", false, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cell_text_matches(c.text, c.what, c.match_case, c.whole), c.expected)
        << c.text << " / " << c.what << " case " << c.match_case << " whole " << c.whole;
  // A pattern far longer than one word of state.
  std::string long_text(200, 'a');
  EXPECT_TRUE(wildcard_match(long_text + "b", std::string(150, '?') + "*b"));
  EXPECT_FALSE(wildcard_match(long_text, std::string(201, '?')));
}

// The matcher turns stars at the ends into plain comparisons and folds character by character;
// it must agree with folding the whole text and running the automaton on every pattern.
TEST(Wildcards, CompiledMatcherAgreesWithAutomaton) {
  const std::vector<std::string> pieces = {"a", "b", "A", "ß", "SS", "Σ", "*", "?", "~", "\xff"};
  std::mt19937 rng(7);
  auto draw = [&](std::size_t max_len) {
    std::string out;
    for (std::size_t n = rng() % (max_len + 1); n > 0; --n) out += pieces[rng() % pieces.size()];
    return out;
  };
  for (int i = 0; i < 20'000; ++i) {
    const std::string what = draw(5), text = draw(7);
    if (what.empty()) continue;
    const bool match_case = rng() % 2, whole = rng() % 2;
    const std::string t = match_case ? text : base::case_fold(text);
    const std::string w = match_case ? what : base::case_fold(what);
    bool expected;
    if (w.find_first_of("*?") == std::string::npos)
      expected = whole ? t == w : t.find(w) != std::string::npos;
    else
      expected = wildcard_match(t, whole ? w : "*" + w + "*");
    CellMatcher matcher(what, match_case, whole);
    ASSERT_EQ(matcher(text), expected) << text << " / " << what << " " << match_case << whole;
    ASSERT_EQ(matcher(text), expected) << "a second use of one matcher";
  }
}

TEST(Wildcards, Replacements) {
  EXPECT_EQ(replace_text_exact("aXaXa", "X", "yy", 100), "ayyayya");
  EXPECT_EQ(replace_text_exact("aaaa", "aa", "b", 100), "bb");
  EXPECT_EQ(replace_text_exact("aaaa", "a", "bbbb", 10), std::nullopt);
  EXPECT_EQ(replace_text_ignoring_case("Foo fOO", "foo", "bar", 100), "bar bar");
  EXPECT_EQ(replace_text_ignoring_case("ABC abc", "b", "-", 100), "A-C a-c");
}

model::Workbook two_sheets() {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  model::set_cell_value(model::sheet_make_mut(wb, 0), 0, 0, core::Value::text("apple"));
  model::set_cell_value(model::sheet_make_mut(wb, 0), 2, 1, core::Value::text("pineapple"));
  model::set_cell_value(model::sheet_make_mut(wb, 1), 1, 0, core::Value::text("Apple pie"));
  return wb;
}

TEST(Find, NextWrapsAndAllLists) {
  EngineState e = engine_with(two_sheets());
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"apple"})~"),
            R"~({"cell":"B3","count":2,"sheet":0,"value":"pineapple"})~");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"apple"})~"),
            R"~({"cell":"A1","count":2,"sheet":0,"value":"apple"})~");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"apple","within":"workbook"})~"),
            R"~({"cell":"B3","count":3,"sheet":0,"value":"pineapple"})~");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"apple","within":"workbook"})~"),
            R"~({"cell":"A2","count":3,"sheet":1,"value":"Apple pie"})~");
  EXPECT_EQ(snapshot_active_sheet(*active_document_or_null(e)->workbook), 1u);
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"apple","within":"workbook"})~"),
            R"~({"cell":"A1","count":3,"sheet":0,"value":"apple"})~");
  EXPECT_EQ(
      run(e, "edit.find", R"~({"what":"apple","within":"workbook","all":true,"matchCase":true})~"),
      R"~({"count":2,"results":[{"cell":"A1","sheet":"Sheet1","value":"apple"},{"cell":"B3","sheet":"Sheet1","value":"pineapple"}]})~");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"kiwi"})~"),
            "error: We couldn't find what you were looking for: kiwi");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":""})~"),
            "error: invalid parameters for `edit.find`: missing `what`");
}

TEST(Find, FormulasAndValuesModes) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues", R"~({"range":"A1","values":[[21,"=A1*2"]]})~");
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"A1","all":true})~"),
            R"~({"count":1,"results":[{"cell":"B1","sheet":"Sheet1","value":"=A1*2"}]})~");
  EXPECT_TRUE(run(e, "edit.find", R"~({"what":"A1","lookIn":"values"})~").starts_with("error"));
  EXPECT_EQ(run(e, "edit.find", R"~({"what":"42","lookIn":"values","all":true})~"),
            R"~({"count":1,"results":[{"cell":"B1","sheet":"Sheet1","value":"42"}]})~");
}

std::string text_at(EngineState& e, std::uint32_t row, std::uint32_t col) {
  const Document* d = active_document_or_null(e);
  const model::Sheet& s = *d->workbook->sheets[0];
  const model::Cell* c = model::cell_store_get(s.cells, row, col);
  if (!c) return "-";
  return (c->value.is_text() ? "t:" : "v:") + model::cell_source_text(*c);
}

TEST(Replace, RewritesThroughTypedInput) {
  EngineState e = engine_with(model::new_workbook());
  run(e, "range.setValues",
      R"~({"range":"A1","values":[["00123"],["TRUE"],["'=x"],["a-b"],["=SUM(1,2)"]],"parse":false})~");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"*","with":"z"})~"), R"~({"replaced":5})~");
  EXPECT_EQ(text_at(e, 0, 0), "t:00123");
  EXPECT_EQ(text_at(e, 1, 0), "t:TRUE");
  EXPECT_EQ(text_at(e, 2, 0), "t:'=x");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"-","with":"5"})~"), R"~({"replaced":1})~");
  EXPECT_EQ(text_at(e, 3, 0), "t:a5b");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"a5b","with":"12","wholeCell":true})~"),
            R"~({"replaced":1})~");
  EXPECT_EQ(text_at(e, 3, 0), "v:12");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"SUM","with":"PRODUCT"})~"), R"~({"replaced":1})~");
  EXPECT_EQ(text_at(e, 4, 0), "v:=PRODUCT(1,2)");
  // A formula that no longer parses stays as text.
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":",","with":",+*"})~"), R"~({"replaced":1})~");
  EXPECT_EQ(text_at(e, 4, 0), "t:=PRODUCT(1,+*2)");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"nothing","with":"x"})~"), R"~({"replaced":0})~");
}

TEST(Replace, LimitsLeaveEverythingUnchanged) {
  EngineState e = engine_with(model::new_workbook());
  std::string big(16'384, 'a');
  run(e, "range.setValues",
      std::string(R"~({"range":"A1","values":[["b"],[")~") + big + R"~("]]})~");
  const std::size_t undo = active_document_or_null(e)->undo.size();
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"a","with":"aa"})~"),
            "error: The replacement makes the text of A2 too long.");
  EXPECT_EQ(text_at(e, 1, 0).size(), 16'386u);
  EXPECT_EQ(active_document_or_null(e)->undo.size(), undo);
  // With all false only the active cell is tried.
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"a","with":"c","all":false})~"),
            R"~({"replaced":0})~");
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"b","with":"c","all":false})~"),
            R"~({"replaced":1})~");
  EXPECT_EQ(text_at(e, 0, 0), "t:c");
  EXPECT_EQ(run(e, "edit.replace", R"~({"with":"c"})~"),
            "error: invalid parameters for `edit.replace`: missing `what`");
}

TEST(Replace, EditsPythonCodeAndSkipsWhatNoLongerFits) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  auto python = [&](std::uint32_t row, std::string code) {
    model::Cell c{core::Value::error(core::ErrorKind::Blocked), {}, 0, {}};
    c.py =
        base::make_arc<model::PyCode>(model::PyCode{std::move(code), false, std::nullopt, false});
    model::set_cell(s, row, 0, std::move(c));
  };
  python(0, "x = 1");
  python(1, "x" + std::string(8'000, ' '));
  python(2, "y = 2");
  EngineState e = engine_with(std::move(wb));
  // Each x grows by 199 characters: the second cell would pass the code limit.
  const std::string with(200, 'x');
  EXPECT_EQ(run(e, "edit.replace", R"~({"what":"x","with":")~" + with + R"~("})~"),
            R"~({"replaced":1,"skipped":1})~");
  const model::Sheet& after = *active_document_or_null(e)->workbook->sheets[0];
  const model::Cell* edited = model::cell_store_get(after.cells, 0, 0);
  ASSERT_TRUE(edited && edited->py);
  EXPECT_EQ(edited->py->code, with + " = 1");
  EXPECT_EQ(edited->value.as_error(), core::ErrorKind::Blocked);
  EXPECT_EQ(model::cell_store_get(after.cells, 1, 0)->py->code.size(), 8'001u);
  EXPECT_EQ(model::cell_store_get(after.cells, 2, 0)->py->code, "y = 2");
}

}  // namespace
}  // namespace tabulorix::engine
