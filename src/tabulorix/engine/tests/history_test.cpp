#include <gtest/gtest.h>

#include "tabulorix/engine/tests/engine_fixture.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

HistoryEntry entry(std::string label, std::uint64_t bytes) {
  return HistoryEntry{std::move(label), default_selection(),
                      base::Arc<model::Workbook>::make(model::new_workbook()), bytes};
}

TEST(History, TrimRule) {
  // The 101st entry drops the oldest.
  std::vector<HistoryEntry> stack;
  for (int i = 0; i < 101; ++i) stack.push_back(entry(std::to_string(i), 10));
  trim_history_stack(stack);
  ASSERT_EQ(stack.size(), 100u);
  EXPECT_EQ(stack.front().label, "1");

  // A 200 MiB entry on three small ones: only the large one is left.
  stack = {entry("a", 10), entry("b", 10), entry("c", 10), entry("big", 200ull << 20)};
  trim_history_stack(stack);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0].label, "big");
}

TEST(History, StepsParameter) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {R"({"steps":0})", 1},
      {R"({"steps":-3})", 1},
      {R"({"steps":2.5})", 1},
      {R"({"steps":"2"})", 1},
      {R"({})", 1},
      {R"({"steps":3})", 3},
      {R"({"steps":99999999999})", 4294967295u},
  };
  for (const auto& [params, steps] : cases) EXPECT_EQ(history_steps(json(params)), steps) << params;
}

TEST(History, UndoAndRedoWalkTheStacks) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);
  auto start = d.workbook;
  Selection start_sel = d.selection;
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B2","value":1})"));
  auto after_first = d.workbook;
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B3","value":2})"));
  d.undo[0].label = "first";
  d.undo[1].label = "second";

  // Three steps with two entries undo two and answer the label of the last one applied.
  auto r = run(e, "edit.undo", R"({"steps":3})");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, json(R"({"undone":"first"})"));
  EXPECT_TRUE(ptr_eq(d.workbook, start));
  EXPECT_EQ(d.selection, start_sel);
  EXPECT_EQ(d.redo.size(), 2u);

  // Redo brings back the command's result with the selection from before the command.
  ASSERT_TRUE(run(e, "edit.redo"));
  EXPECT_TRUE(ptr_eq(d.workbook, after_first));
  EXPECT_EQ(d.selection, start_sel);
  EXPECT_EQ(number_at(d, 0, 1, 1), 1);

  // On an empty stack the operation answers an empty label and still bumps the counter.
  d.redo.clear();
  auto counter = d.change_counter;
  EXPECT_EQ(*redo_steps(e, 1), json(R"({"redone":""})"));
  EXPECT_EQ(d.change_counter, counter + 1);
}

TEST(History, EstimateChargesOnlyWhatDiffers) {
  EngineState e = new_engine_state();
  e.options.sheets_in_new_workbook = 3;
  new_document(e);
  Document& d = active(e);
  auto before = d.workbook;
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 1, 5, 5, 42);
    return base::json::Value();
  }));
  const auto& now = *d.workbook;
  EXPECT_TRUE(ptr_eq(now.sheets[0], before->sheets[0]));
  EXPECT_FALSE(ptr_eq(now.sheets[1], before->sheets[1]));
  EXPECT_TRUE(ptr_eq(now.sheets[2], before->sheets[2]));
  std::uint64_t bytes = snapshot_unshared_bytes(*before, now);
  EXPECT_GE(bytes, sizeof(model::Workbook) + sizeof(model::Sheet));
  EXPECT_LT(bytes, sizeof(model::Workbook) + sizeof(model::Sheet) + 4096);
  // Identical snapshots cost the workbook record and its plain lists only.
  EXPECT_LT(snapshot_unshared_bytes(now, now), sizeof(model::Workbook) + 1024);
}

TEST(History, NamesAreSharedUntilAnEditChangesThem) {
  model::Workbook wb = model::new_workbook();
  for (int i = 0; i < 5000; ++i)
    wb.names.push_back({"N" + std::to_string(i), std::nullopt, "=Sheet1!$A$1", {}, false});
  EngineState e = new_engine_state();
  add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
  Document& d = active(e);
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"B2","value":1})"));
  // A cell edit leaves the list shared: the entry is charged nothing for it.
  EXPECT_TRUE(ptr_eq(d.undo.back().workbook->names, d.workbook->names));
  EXPECT_LT(d.undo.back().unshared_bytes, 32'768u);
  // A change copies the list; the snapshot that kept the old one is charged for it.
  auto before = d.workbook;
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    ctx.workbook.names.push_back({"Extra", std::nullopt, "=1", {}, false});
    return base::json::Value();
  }));
  EXPECT_EQ(before->names.size(), 5000u);
  EXPECT_EQ(d.workbook->names.size(), 5001u);
  EXPECT_GT(snapshot_unshared_bytes(*before, *d.workbook), 5000 * sizeof(model::DefinedName));
}

TEST(History, ViewModesAndWatchListAreNotUndone) {
  EngineState e = new_engine_state();
  new_document(e);
  ASSERT_TRUE(run(e, "test.set"));
  Document& d = active(e);
  // The current workbook switches to page layout and gets a watch list outside the history.
  model::Workbook wb = *d.workbook;
  model::sheet_make_mut(wb, 0).view = model::SheetViewMode::pageLayout;
  write_named_json(wb, "_qz_watch", json(R"(["A1"])"));
  d.workbook = base::Arc<model::Workbook>::make(std::move(wb));
  ASSERT_TRUE(run(e, "edit.undo"));
  EXPECT_EQ(d.workbook->sheets[0]->view, model::SheetViewMode::pageLayout);
  EXPECT_EQ(read_named_json(*d.workbook, "_qz_watch"), json(R"(["A1"])"));
  EXPECT_EQ(number_at(d, 0, 0, 0), -1);
}

TEST(UndoGroups, NestingOrderAndOtherDocuments) {
  EngineState e = new_engine_state();
  new_document(e);
  auto outer = begin_undo_group(e, "Outer");
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A1","value":1})"));
  auto inner = begin_undo_group(e, "Inner");
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A2","value":2})"));
  // Ending the inner group pushes nothing; the outer end pushes one entry for both.
  EXPECT_TRUE(*end_undo_group(e, inner->token));
  EXPECT_TRUE(active(e).undo.empty());
  EXPECT_TRUE(*end_undo_group(e, outer->token));
  ASSERT_EQ(active(e).undo.size(), 1u);
  EXPECT_EQ(active(e).undo[0].label, "Outer");

  // Ending the outer first discards the inner one.
  outer = begin_undo_group(e, "Outer");
  inner = begin_undo_group(e, "Inner");
  ASSERT_TRUE(end_undo_group(e, outer->token));
  auto again = end_undo_group(e, inner->token);
  ASSERT_FALSE(again);
  EXPECT_EQ(format_command_error(again.error()), "That undo group has already ended.");

  // A on doc 1, B on doc 2, C on doc 1; ending A keeps B and discards C.
  auto a = begin_undo_group(e, "A");
  new_document(e);
  auto b = begin_undo_group(e, "B");
  activate_document(e, 0);
  auto c = begin_undo_group(e, "C");
  ASSERT_TRUE(end_undo_group(e, a->token));
  ASSERT_EQ(e.undo_groups.size(), 1u);
  EXPECT_EQ(e.undo_groups[0].token, b->token);
  EXPECT_FALSE(cancel_undo_group(e, c->token));
}

TEST(UndoGroups, CancelRestoresEverything) {
  EngineState e = new_engine_state();
  new_document(e);
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A1","value":1})"));
  ASSERT_TRUE(run(e, "test.set", R"({"cell":"A2","value":2})"));
  ASSERT_TRUE(run(e, "edit.undo"));
  Document& d = active(e);
  auto wb = d.workbook;
  Selection sel = d.selection;
  start_recording(e);
  auto g = begin_undo_group(e, "Macro\xE2\x80\xA6");
  EXPECT_EQ(e.undo_groups.back().label, "Macro");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(e, "test.set", R"({"cell":"E5","value":9})"));
  ASSERT_TRUE(cancel_undo_group(e, g->token));
  EXPECT_TRUE(ptr_eq(d.workbook, wb));
  EXPECT_EQ(d.selection, sel);
  EXPECT_EQ(d.undo.size(), 1u);
  ASSERT_EQ(d.redo.size(), 1u);  // redoable again
  EXPECT_TRUE(calc::graph_matches_workbook(d.calc, *d.workbook));
  // The three commands were recorded, and the cancellation took them out again.
  EXPECT_TRUE(e.recording->records.empty());
  EXPECT_EQ(e.recording->next_record_number, 3u);
  // Closing the document drops its groups.
  auto g2 = begin_undo_group(e, "Later");
  remove_document(e, 0);
  EXPECT_EQ(format_command_error(end_undo_group(e, g2->token).error()),
            "That undo group has already ended.");
}

TEST(UndoGroups, ListRoutines) {
  std::vector<UndoGroup> groups(3);
  for (std::uint64_t i = 0; i < 3; ++i) {
    groups[i].token = i + 5;
    groups[i].document = i == 1 ? 2 : 1;
  }
  EXPECT_TRUE(groups_opened_since(groups, 100).empty());
  EXPECT_EQ(groups_opened_since(groups, 0).size(), 3u);
  EXPECT_EQ(find_open_undo_group(groups, 1, 6)->token, 7u);
  EXPECT_EQ(find_open_undo_group(groups, 1, 0)->token, 5u);
  EXPECT_EQ(find_open_undo_group(groups, 3, 0), nullptr);
  std::vector<HistoryEntry> entries{entry("a", 1), entry("b", 1)};
  EXPECT_EQ(reversed_labels(entries), (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace tabulorix::engine
