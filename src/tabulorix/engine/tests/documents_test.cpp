#include <gtest/gtest.h>

#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/data/sort.h"
#include "tabulorix/engine/tests/command_test_support.h"
#include "tabulorix/engine/tests/engine_fixture.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

std::string name_at(const EngineState& e, std::size_t i) { return document_name(*e.documents[i]); }

TEST(Documents, UntitledNumbersAndSheetCounts) {
  EngineState e = new_engine_state();
  new_document(e);
  new_document(e);
  EXPECT_EQ(name_at(e, 0), "Book1");
  EXPECT_EQ(name_at(e, 1), "Book2");
  EXPECT_LT(e.documents[0]->id, e.documents[1]->id);
  close_window(e, e.windows[0].id);
  new_document(e);
  EXPECT_EQ(name_at(e, 1), "Book1");
  // A document with a path does not block its untitled number.
  e.documents[1]->path = "/tmp/data.xlsx";
  EXPECT_EQ(name_at(e, 1), "data.xlsx");
  new_document(e);
  EXPECT_EQ(name_at(e, 2), "Book1");

  const std::pair<std::uint32_t, std::size_t> counts[] = {{0, 1}, {1, 1}, {3, 3}, {300, 255}};
  for (const auto& [wanted, got] : counts) {
    EngineState f = new_engine_state();
    f.options.sheets_in_new_workbook = wanted;
    f.options.user_name = "Ada";
    new_document(f);
    const auto& wb = *active(f).workbook;
    EXPECT_EQ(wb.sheets.size(), got) << wanted;
    EXPECT_EQ(wb.sheets.back()->name, "Sheet" + std::to_string(got));
    EXPECT_EQ(wb.props.author, "Ada");
  }
}

TEST(Documents, ScriptsTrustedFollowsTheStoredScripts) {
  for (const auto& [scripts, trusted] :
       {std::pair{"{}", true}, std::pair{R"({"a":"x"})", false}, std::pair{"[1]", true}}) {
    model::Workbook wb = model::new_workbook();
    write_named_json(wb, "_qz_scripts", json(scripts));
    Document d = make_document(std::move(wb), std::nullopt, "Book1", false);
    EXPECT_EQ(d.scripts_trusted, trusted) << scripts;
  }
}

TEST(Documents, ActiveSheetPastTheLast) {
  // A damaged file names sheet 8 of two: the document opens on the last sheet.
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("Sheet2")));
  model::set_cell_value(model::sheet_make_mut(wb, 1), 0, 0, core::Value::number(7));
  wb.active_sheet = 7;
  EngineState e = command_testing::engine_with(std::move(wb));
  EXPECT_EQ(snapshot_active_sheet(*active(e).workbook), 1u);
  const std::string got = command_testing::run(e, "cell.get", R"({"cell":"A1"})");
  EXPECT_NE(got.find(R"("text":"7")"), std::string::npos) << got;

  // A sheet index that went bad afterwards is "no such sheet", never "no workbook open".
  set_snapshot_active_sheet(active(e).workbook, 9);
  const char* const commands[] = {"cell.get",           "sheet.read", "selection.stats",
                                  "data.sortAscending", "data.group", "data.hideDetail"};
  for (const char* id : commands)
    EXPECT_EQ(command_testing::run(e, id), "error: no such sheet") << id;
  EXPECT_EQ(command_testing::run(e, "cell.get", R"({"sheet":2})"),
            "error: invalid parameters for `cell.get`: no such sheet");
}

CommandResult read_sheet_nine(EngineState& e, const base::json::Value&) {
  return base::json::Value(checked_at(active(e).workbook->sheets, 9)->name);
}

TEST(Documents, SheetIndexesPastTheLast) {
  EngineState e = new_engine_state();
  new_document(e);
  const core::RangeRef a1_b2{{0, 0}, {1, 1}};
  model::Workbook copy = *active(e).workbook;
  EditContext ctx{copy, {}, {}, {}, active(e).selection};
  const std::pair<const char*, std::string> cases[] = {
      {"read", read_sheet_by_index(copy, 1).error().text},
      {"write", sheet_by_index(copy, 1).error().text},
      {"sort body", sort_lines(ctx, 3, a1_b2, false, {}, false)->text},
      {"sort", run_sort(e, 3, a1_b2, false, {}, false, false).error().text},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(text, "no such sheet") << name;
  EXPECT_TRUE(read_sheet_by_index(copy, 0));

  // Indexing past the last sheet is a fault the executor catches, never undefined behaviour.
  const CommandInfo bad[] = {
      with_handler(command("test.bad", "Bad", {}, {}, EnabledPredicate::needs_workbook,
                           CommandFlags::RecordableUndoable, "{}"),
                   read_sheet_nine)};
  EXPECT_EQ(format_command_error(execute_with(bad, e, "test.bad", {}).error()),
            "internal error in `test.bad` (the workbook was kept as it was): index 9 out of range");
}

TEST(Documents, ActiveSheetSwitchKeepsSelections) {
  EngineState e = new_engine_state();
  e.options.sheets_in_new_workbook = 2;
  new_document(e);
  Document& d = active(e);
  auto wb = d.workbook;
  d.selection = single_cell_selection({4, 2});
  set_active_sheet(d, 1);
  EXPECT_EQ(d.selection, default_selection());
  EXPECT_EQ(snapshot_active_sheet(*d.workbook), 1u);
  set_active_sheet(d, 0);
  EXPECT_EQ(d.selection, single_cell_selection({4, 2}));
  // In place: no copy, not modified, no undo entry.
  EXPECT_TRUE(ptr_eq(d.workbook, wb));
  EXPECT_FALSE(document_modified(d));
  EXPECT_TRUE(d.undo.empty());

  // Scroll positions don't make an unmodified document modified.
  store_view_positions(d, {{0, core::CellRef{10, 3}}});
  EXPECT_EQ(d.workbook->sheets[0]->view_top_left, (core::CellRef{10, 3}));
  EXPECT_FALSE(document_modified(d));
  ASSERT_TRUE(run(e, "test.set"));
  store_view_positions(d, {{0, core::CellRef{20, 3}}});
  EXPECT_TRUE(document_modified(d));
}

TEST(Windows, TitlesViewsAndClosing) {
  EngineState e = new_engine_state();
  e.options.sheets_in_new_workbook = 2;
  new_document(e);
  Document& d = active(e);
  d.selection = single_cell_selection({1, 1});
  auto w1 = e.windows[0].id;
  auto w2 = *open_new_window(e);
  auto w3 = *open_new_window(e);
  EXPECT_EQ(*window_title(e, w1), "Book1:1");
  EXPECT_EQ(*window_title(e, w2), "Book1:2");
  EXPECT_EQ(*window_title(e, w3), "Book1:3");
  EXPECT_EQ(
      *window_list_entry(e, e.windows[1]),
      json(R"({"active":false,"dirty":false,"doc":)" + std::to_string(d.id) +
           R"(,"hidden":false,"index":0,"title":"Book1:2","window":)" + std::to_string(w2) + "}"));

  // Window 3 changes sheet and selection; window 1 gets its own view back, then 3 gets its.
  set_active_sheet(d, 1);
  d.selection = single_cell_selection({7, 7});
  activate_window(e, w1, true);
  EXPECT_EQ(d.selection, single_cell_selection({1, 1}));
  EXPECT_EQ(snapshot_active_sheet(*d.workbook), 0u);
  activate_window(e, w3, true);
  EXPECT_EQ(d.selection, single_cell_selection({7, 7}));
  EXPECT_EQ(snapshot_active_sheet(*d.workbook), 1u);

  // resolve_window of the document picks the one activated last.
  EXPECT_EQ(*resolve_window(e, DocumentId{d.id}), w3);
  EXPECT_EQ(format_command_error(resolve_window(e, WindowId{99}).error()),
            "no open window has id 99");
  EXPECT_EQ(format_command_error(resolve_window(e, DocumentId{99}).error()),
            "no open workbook has id 99");

  // Closing the active window activates the most recent visible one.
  e.windows[0].hidden = true;  // w1
  close_window(e, w3);
  EXPECT_EQ(e.active_window, w2);
  EXPECT_EQ(*window_title(e, w1), "Book1:1");
  EXPECT_EQ(*window_title(e, w2), "Book1:2");
  close_window(e, w2);
  EXPECT_EQ(*window_title(e, w1), "Book1");
  close_window(e, w1);
  EXPECT_TRUE(e.documents.empty());
  EXPECT_FALSE(e.active_window);
  EXPECT_EQ(format_command_error(open_new_window(e).error()), "no workbook open");
}

TEST(Windows, SavedViewFallsBackToLastSheet) {
  EngineState e = new_engine_state();
  e.options.sheets_in_new_workbook = 3;
  new_document(e);
  Document& d = active(e);
  ViewState v = capture_view_state(d);
  v.sheet = 7;
  v.sheet_name = "Gone";
  apply_view_state(d, v);
  EXPECT_EQ(snapshot_active_sheet(*d.workbook), 2u);
}

TEST(Params, TargetsAndErrors) {
  EngineState e = new_engine_state();
  EXPECT_EQ(format_command_error(param_sheet(e, json("{}")).error()), "no workbook open");
  e.options.sheets_in_new_workbook = 2;
  new_document(e);
  {
    model::Workbook wb = *active(e).workbook;
    model::sheet_make_mut(wb, 1).name = "My Sheet";
    active(e).workbook = base::Arc<model::Workbook>::make(std::move(wb));
  }
  struct SheetCase {
    const char* params;
    std::optional<std::size_t> sheet;
    const char* error;
  };
  const SheetCase sheets[] = {
      {R"({"sheet":"my sheet"})", 1, ""},
      {R"({"sheet":1})", 1, ""},
      {R"({"sheet":1.0})", 0, ""},
      {R"({"sheet":5})", {}, "no such sheet"},
      {R"({"sheet":"Nope"})", {}, "no sheet named `Nope`"},
      {R"({"range":"'My Sheet'!A1:B2,D4"})", 1, ""},
      {R"({"cell":"Other!A1"})", {}, "no sheet named `Other`"},
      {R"({})", 0, ""},
  };
  for (const auto& c : sheets) {
    auto r = param_sheet(e, json(c.params));
    if (c.sheet) {
      ASSERT_TRUE(r) << c.params;
      EXPECT_EQ(*r, *c.sheet) << c.params;
    } else {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().text, c.error);
    }
  }

  auto ranges = param_ranges(e, json(R"({"range":"'My Sheet'!A1:B2,D4"})"));
  ASSERT_TRUE(ranges);
  EXPECT_EQ(ranges->size(), 2u);
  EXPECT_EQ(param_ranges(e, json(R"({"range":"A1, B2"})")).error().text, "not a range: ` B2`");
  EXPECT_EQ(*param_ranges(e, json("{}")), active(e).selection.ranges);

  struct CellCase {
    const char* params;
    const char* result;  // A1 text or the error message
  };
  const CellCase cells[] = {
      {R"({"cell":"$B$2"})", "B2"},
      {R"({"cell":"B2:C3"})", "invalid cell reference `B2:C3` for `cell`"},
      {R"({"cell":"B2 "})", "invalid cell reference `B2 ` for `cell`"},
      {R"({"cell":7})", "invalid cell reference `7` for `cell`"},
      {R"({"cell":"'My Sheet'!B2"})",
       "`'My Sheet'!B2` for `cell` names a sheet other than the one this command works on"},
      {R"({"cell":"sheet1!C4"})", "C4"},
      {R"({"cell":null})", "none"},
  };
  for (const auto& c : cells) {
    auto r = param_cell(e, json(c.params), "cell", 0);
    std::string got = !r ? r.error().text : *r ? core::cell_to_a1(**r) : "none";
    EXPECT_EQ(got, c.result) << c.params;
  }
  // Through the executor the id is put into an invalid-parameters error.
  EXPECT_EQ(error_text(run(e, "test.set", R"({"cell":"ZZZZ1"})")),
            "invalid parameters for `test.set`: invalid cell reference `ZZZZ1` for `cell`");

  EXPECT_EQ(param_u32(json(R"({"n":5000000000})"), "n"), 4294967295u);
  EXPECT_EQ(param_u32(json(R"({"n":-1})"), "n"), std::nullopt);
  EXPECT_EQ(param_u32(json(R"({"n":1.5})"), "n"), std::nullopt);
  EXPECT_EQ(param_bool(json(R"({"b":1})"), "b"), std::nullopt);
  EXPECT_EQ(param_number(json(R"({"x":3})"), "x"), 3.0);
  model::Workbook copy = *active(e).workbook;
  EXPECT_EQ(format_command_error(sheet_by_index(copy, 9).error()), "no such sheet");
  EXPECT_TRUE(sheet_by_index(copy, 1));
}

TEST(Params, SpansAndAnchorModes) {
  EXPECT_EQ(core::range_to_a1(*parse_row_col_span("7")), "7:7");
  EXPECT_EQ(core::range_to_a1(*parse_row_col_span("C")), "C:C");
  EXPECT_EQ(core::range_to_a1(*parse_row_col_span("A1:B2")), "A1:B2");
  EXPECT_FALSE(parse_row_col_span("A1:"));
  const std::pair<const char*, std::optional<AnchorMode>> modes[] = {
      {R"({"mode":"Move and size with cells"})", std::nullopt},
      {R"({"mode":"Move but don't size with cells"})", AnchorMode::moveOnly},
      {R"({"mode":"twoCell"})", AnchorMode::moveAndSize},
      {R"({"mode":3,"anchorMode":"absolute"})", AnchorMode::absolute},
      {R"({"mode":"dont_move-or size"})", AnchorMode::absolute},
      {R"({})", std::nullopt},
  };
  for (const auto& [params, mode] : modes)
    EXPECT_EQ(param_anchor_mode(json(params)), mode) << params;
}

}  // namespace
}  // namespace tabulorix::engine
