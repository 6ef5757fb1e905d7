#include <gtest/gtest.h>

#include "tabulorix/engine/tests/engine_fixture.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

TEST(Executor, RefusalsOfTheRealCatalogue) {
  EngineState e = new_engine_state();
  struct Case {
    const char* id;
    bool with_document;
    const char* text;
  };
  const Case cases[] = {
      {"foo.bar", false, "unknown command `foo.bar`"},
      {"cell.set", false, "command `cell.set` is not available right now: no workbook open"},
      {"edit.undo", true, "command `edit.undo` is not available right now: nothing to undo"},
      {"edit.redo", true, "command `edit.redo` is not available right now: nothing to redo"},
      {"edit.pasteSpecial", true,
       "command `edit.pasteSpecial` is not available right now: the clipboard is empty"},
  };
  for (const auto& c : cases) {
    EngineState engine = new_engine_state();
    if (c.with_document) new_document(engine);
    auto r = execute_command_text(engine, c.id, nullptr);
    ASSERT_FALSE(r.has_value()) << c.id;
    EXPECT_EQ(r.error(), c.text);
  }
}

TEST(Executor, NullParamsBehaveAsEmptyObject) {
  EngineState e = new_engine_state();
  auto r = execute_with(test_catalogue(), e, "test.echo", nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, base::json::Value(base::json::Object()));
  // Other values reach the handler unchanged.
  EXPECT_EQ(*execute_with(test_catalogue(), e, "test.echo", base::json::Value("x")),
            base::json::Value("x"));
}

TEST(Executor, FaultPutsEverythingBack) {
  EngineState e = new_engine_state();
  new_document(e);
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B2","value":7})"));
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B3","value":8})"));
  ASSERT_TRUE(run(e, "edit.undo"));
  Document& d = active(e);
  auto wb = d.workbook;
  Selection sel = d.selection;
  auto undo_labels = reversed_labels(d.undo);
  auto redo_labels = reversed_labels(d.redo);
  std::size_t log_len = e.command_log.entries.size();
  auto counter = d.change_counter;
  d.change_log.emplace();

  auto r = run(e, "test.fault", R"({"cell":"C9","value":1})");
  EXPECT_EQ(error_text(r),
            "internal error in `test.fault` (the workbook was kept as it was): boom");
  Document& after = active(e);
  EXPECT_TRUE(ptr_eq(after.workbook, wb));
  EXPECT_EQ(after.selection, sel);
  EXPECT_EQ(reversed_labels(after.undo), undo_labels);
  EXPECT_EQ(reversed_labels(after.redo), redo_labels);
  EXPECT_EQ(after.change_counter, counter);
  EXPECT_TRUE(after.change_log->empty());
  EXPECT_EQ(e.command_log.entries.size(), log_len);
  EXPECT_EQ(e.nesting_depth, 0u);
  EXPECT_TRUE(e.running_commands.empty());
  EXPECT_TRUE(calc::graph_matches_workbook(after.calc, *after.workbook));
}

TEST(Executor, UndoEntries) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);

  // Two commits then an error: one entry covering both, with the label.
  auto before = d.workbook;
  EXPECT_EQ(error_text(run(e, "test.commitTwiceThenFail")), "failed after two commits");
  ASSERT_EQ(d.undo.size(), 1u);
  EXPECT_EQ(d.undo.back().label, "Commit Twice");
  EXPECT_TRUE(ptr_eq(d.undo.back().workbook, before));
  EXPECT_EQ(number_at(d, 0, 1, 0), 2);

  // A trailing ellipsis is dropped from the label.
  ASSERT_TRUE(run(e, "test.paste"));
  EXPECT_EQ(d.undo.back().label, "Paste Special");

  // No commit: no entry, counter unchanged.
  auto counter = d.change_counter;
  ASSERT_TRUE(run(e, "test.noop"));
  EXPECT_EQ(d.undo.size(), 2u);
  EXPECT_EQ(d.change_counter, counter);

  // A body that changes nothing still publishes: one entry.
  ASSERT_TRUE(run(e, "test.empty"));
  EXPECT_EQ(d.undo.size(), 3u);
  EXPECT_EQ(d.change_counter, counter + 1);
  EXPECT_TRUE(d.redo.empty());
}

TEST(Executor, NestedCommandsAreCountedAndCapped) {
  EngineState e = new_engine_state();
  new_document(e);
  ASSERT_TRUE(run(e, "test.nested", R"({"depth":5})"));
  Document& d = active(e);
  // The outer command alone makes the undo entry that the user sees first.
  EXPECT_EQ(d.undo.back().label, "Nested");
  EXPECT_EQ(number_at(d, 0, 2, 2), 3);
  EXPECT_EQ(e.nesting_depth, 0u);
  // Every level is recordable and logged, the outermost last.
  EXPECT_EQ(e.command_log.entries.size(), 6u);

  auto deep = run(e, "test.nested", R"({"depth":300})");
  EXPECT_EQ(error_text(deep),
            "command `test.nested` is not available right now: commands run each other too "
            "deeply (256 levels at most)");
  EXPECT_EQ(e.nesting_depth, 0u);
  EXPECT_TRUE(e.running_commands.empty());
}

TEST(Executor, ACommandThatRunsOthersLeavesOneEntry) {
  for (std::uint32_t depth : {0u, 1u, 2u, 7u}) {
    EngineState e = new_engine_state();
    new_document(e);
    ASSERT_TRUE(run(e, "test.set", R"({"cell":"A1","value":4})"));
    Document& d = active(e);
    auto before = d.workbook;
    ASSERT_TRUE(run(e, "test.nested", R"({"depth":)" + std::to_string(depth) + "}"));
    ASSERT_EQ(d.undo.size(), 2u) << depth;
    EXPECT_EQ(d.undo.back().label, "Nested") << depth;
    EXPECT_TRUE(ptr_eq(d.undo.back().workbook, before)) << depth;
    // One undo takes the whole action back; the edit before it stays.
    ASSERT_TRUE(run(e, "edit.undo"));
    EXPECT_TRUE(ptr_eq(d.workbook, before)) << depth;
    EXPECT_EQ(number_at(d, 0, 0, 0), 4) << depth;
    EXPECT_EQ(d.undo.size(), 1u) << depth;
    ASSERT_TRUE(run(e, "edit.redo"));
    EXPECT_EQ(number_at(d, 0, 2, 2), 3) << depth;
    EXPECT_TRUE(d.redo.empty()) << depth;
  }
}

TEST(Executor, PausedDebuggerLetsThroughReadOnlyAndNavigation) {
  EngineState e = new_engine_state();
  new_document(e);
  auto doc = active(e).id;
  e.debug_session = MacroDebugSession{doc, {doc}, true, std::nullopt};
  // The session holds no open group: it is stale and goes before the command runs.
  EXPECT_TRUE(run(e, "test.set"));
  EXPECT_FALSE(e.debug_session);

  auto g = begin_undo_group(e, "Debug");
  ASSERT_TRUE(g);
  e.debug_session = MacroDebugSession{doc, {doc}, true, g->token};
  EXPECT_EQ(error_text(run(e, "test.set")),
            "command `test.set` is not available right now: Finish or stop the macro first");
  EXPECT_TRUE(run(e, "test.echo"));
  EXPECT_TRUE(runs_while_debugger_paused("automate.stopAction"));
  EXPECT_TRUE(runs_while_debugger_paused("selection.currentRegion"));
  EXPECT_FALSE(runs_while_debugger_paused("cell.set"));

  // On another workbook commands run.
  new_document(e);
  EXPECT_TRUE(run(e, "test.set"));
}

TEST(Executor, ErrorResultCancelsGroupsTheCommandOpened) {
  EngineState e = new_engine_state();
  new_document(e);
  auto wb = active(e).workbook;
  // "end": false leaves the group open; a later error would cancel it. Here the run itself
  // succeeds and leaves the group: the executor makes no entry while it is open.
  ASSERT_TRUE(run(e, "test.run", R"({"end":false})"));
  EXPECT_EQ(e.undo_groups.size(), 1u);
  EXPECT_TRUE(active(e).undo.empty());
  // The group's start state is the state before test.run.
  EXPECT_TRUE(ptr_eq(e.undo_groups[0].workbook, wb));
  EXPECT_EQ(error_text(run(e, "edit.undo")),
            "command `edit.undo` is not available right now: finish or stop the running action "
            "first (automate.stopAction)");
  ASSERT_TRUE(cancel_undo_group(e, e.undo_groups[0].token));

  // A run that fails with its group open: the group is cancelled and nothing is left.
  EXPECT_EQ(error_text(run(e, "test.run", R"({"end":false,"fail":true})")), "the run failed");
  EXPECT_TRUE(e.undo_groups.empty());
  EXPECT_TRUE(ptr_eq(active(e).workbook, wb));
  EXPECT_TRUE(active(e).undo.empty());
}

TEST(Executor, GroupRunBecomesOneEntry) {
  EngineState e = new_engine_state();
  new_document(e);
  ASSERT_TRUE(run(e, "test.run"));
  Document& d = active(e);
  ASSERT_EQ(d.undo.size(), 1u);
  EXPECT_EQ(d.undo[0].label, "Run Macro");
  EXPECT_EQ(number_at(d, 0, 2, 3), 12);
  ASSERT_TRUE(run(e, "edit.undo"));
  EXPECT_EQ(number_at(d, 0, 2, 3), -1);
}

TEST(Executor, CommandThatEndsAnOpenGroupAddsNoSecondEntry) {
  EngineState e = new_engine_state();
  new_document(e);
  auto start = active(e).workbook;
  ASSERT_TRUE(begin_undo_group(e, "Debug Run"));
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A1","value":1})"));
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A2","value":2})"));
  ASSERT_TRUE(run(e, "test.endGroup"));
  Document& d = active(e);
  ASSERT_EQ(d.undo.size(), 1u);
  EXPECT_EQ(d.undo[0].label, "Debug Run");
  EXPECT_TRUE(ptr_eq(d.undo[0].workbook, start));
  EXPECT_FALSE(e.coalescing);  // cleared when the outermost command ends
}

TEST(Executor, NestedTrimKeepsWhatLiesBelowTheMark) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);
  for (int i = 0; i < 150; ++i)
    d.undo.push_back(HistoryEntry{std::to_string(i), default_selection(), d.workbook, 1});
  e.running_commands.push_back(RunningCommand{d.id, 30});
  trim_above_protected_mark(e, d.id);
  ASSERT_EQ(d.undo.size(), 130u);
  EXPECT_EQ(d.undo[29].label, "29");
  EXPECT_EQ(d.undo[30].label, "50");
  // Bytes above the mark: one huge newest entry stays alone above it.
  d.undo.push_back(HistoryEntry{"huge", default_selection(), d.workbook, 200ull << 20});
  trim_above_protected_mark(e, d.id);
  ASSERT_EQ(d.undo.size(), 31u);
  EXPECT_EQ(d.undo.back().label, "huge");
}

}  // namespace
}  // namespace tabulorix::engine
