#include <gtest/gtest.h>

#include <cstdlib>

#include "tabulorix/engine/tests/engine_fixture.h"
#include "tabulorix/model/cell_formula.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

void set_formula(EditContext& ctx, std::uint32_t row, std::uint32_t col, std::string_view text) {
  model::Cell c;
  c.formula = model::share_formula(model::formula_from_text(text));
  model::cell_store_set(model::sheet_make_mut(ctx.workbook, 0).cells, row, col, std::move(c));
  ctx.changed_cells.push_back(ChangedCell{0, row, col});
}

TEST(Edit, CommitRecalculatesAndPublishes) {
  EngineState e = new_engine_state();
  EXPECT_EQ(error_text(commit_edit(e, [](EditContext&) -> CommandResult { return {}; })),
            "no workbook open");
  new_document(e);
  Document& d = active(e);
  auto r = commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 0, 0, 2);
    set_formula(ctx, 0, 1, "A1*10");
    ctx.selection = single_cell_selection({0, 1});
    return base::json::Value("body value");
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, base::json::Value("body value"));
  EXPECT_EQ(number_at(d, 0, 0, 1), 20);
  EXPECT_EQ(d.selection, single_cell_selection({0, 1}));
  // Incremental recalculation from the changed cells.
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 0, 0, 3);
    return base::json::Value();
  }));
  EXPECT_EQ(number_at(d, 0, 0, 1), 30);
  // The transaction makes no undo entry and leaves the counter alone.
  EXPECT_TRUE(d.undo.empty());
  EXPECT_EQ(d.change_counter, 1u);
}

TEST(Edit, FailedBodyLeavesTheDocumentUntouched) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);
  d.change_log.emplace();
  d.edit_journal.emplace();
  auto wb = d.workbook;
  Selection sel = d.selection;
  auto r = commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 3, 3, 1);
    ctx.selection = single_cell_selection({9, 9});
    ctx.journal.push_back(base::json::Value("moved"));
    return std::unexpected(CommandError::message("too large"));
  });
  EXPECT_EQ(error_text(r), "too large");
  EXPECT_TRUE(ptr_eq(d.workbook, wb));
  EXPECT_EQ(d.selection, sel);
  EXPECT_TRUE(d.change_log->empty());
  EXPECT_TRUE(d.edit_journal->empty());

  // A successful one appends to both.
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 3, 3, 1);
    ctx.journal.push_back(base::json::Value("moved"));
    return base::json::Value();
  }));
  EXPECT_EQ(*d.change_log, (std::vector<ChangeLogEntry>{{"Sheet1", 3, 3}}));
  EXPECT_EQ(d.edit_journal->size(), 1u);
  // An edit that changes no sheet shares every sheet with the previous version.
  auto before = d.workbook;
  ASSERT_TRUE(commit_edit(e, [](EditContext&) -> CommandResult { return base::json::Value(); }));
  EXPECT_FALSE(ptr_eq(d.workbook, before));
  EXPECT_TRUE(ptr_eq(d.workbook->sheets[0], before->sheets[0]));
}

TEST(Edit, ChangeLogStopsAtItsLimit) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);
  d.change_log.emplace(kMaxChangeLog - 1);
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    for (std::uint32_t i = 0; i < 5; ++i) set_number(ctx, 0, i, 0, i);
    ctx.changed_cells.push_back(ChangedCell{9, 0, 0});  // a sheet that does not exist
    return base::json::Value();
  }));
  EXPECT_EQ(d.change_log->size(), kMaxChangeLog);
  EXPECT_EQ(d.change_log->back(), (ChangeLogEntry{"Sheet1", 0, 0}));
}

TEST(Edit, ProfileLines) {
  const std::pair<std::uint64_t, const char*> durations[] = {
      {1'250'000, "1.25ms"}, {830'000, "830\xC2\xB5s"}, {2'000'000'000, "2s"}, {0, "0ns"},
      {999, "999ns"},        {1'000'001, "1.000001ms"},
  };
  for (const auto& [ns, text] : durations) EXPECT_EQ(format_elapsed(ns), text);

  EngineState e = new_engine_state();
  new_document(e);
  ::setenv("TABULORIX_PROFILE", "", 1);
  ::testing::internal::CaptureStderr();
  auto r = commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 0, 0, 1);
    set_number(ctx, 0, 0, 0, 2);
    return base::json::Value();
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TABULORIX_PROFILE");
  ASSERT_TRUE(r);
  EXPECT_NE(err.find("commit: edit "), std::string::npos) << err;
  EXPECT_NE(err.find(", 2 changed\n"), std::string::npos) << err;
  EXPECT_NE(err.find("commit: + recalc "), std::string::npos) << err;
  EXPECT_NE(err.find("commit: + rows "), std::string::npos) << err;
}

TEST(Edit, StructuralEditRecalculatesInFull) {
  EngineState e = new_engine_state();
  new_document(e);
  Document& d = active(e);
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    set_number(ctx, 0, 0, 0, 2);
    set_formula(ctx, 0, 1, "A1+1");
    return base::json::Value();
  }));
  // A body that moves cells reports the move as structural, not as changed cells.
  ASSERT_TRUE(commit_edit(e, [](EditContext& ctx) -> CommandResult {
    auto& sheet = model::sheet_make_mut(ctx.workbook, 0);
    model::Cell c;
    c.value = core::Value::number(5);
    model::cell_store_set(sheet.cells, 0, 0, std::move(c));
    ctx.structural = true;
    return base::json::Value();
  }));
  EXPECT_EQ(number_at(d, 0, 0, 1), 6);
}

}  // namespace
}  // namespace tabulorix::engine
