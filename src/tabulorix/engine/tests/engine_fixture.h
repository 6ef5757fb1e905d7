#pragma once
// A small catalogue of test commands and helpers shared by the engine's tests.

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json/reader.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/hidden_data.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/undo_groups.h"

namespace tabulorix::engine::testing {

inline base::json::Value json(std::string_view text) {
  auto v = base::json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : base::json::Value();
}

inline void set_number(EditContext& ctx, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                       double x) {
  model::Cell c;
  c.value = core::Value::number(x);
  model::cell_store_set(model::sheet_make_mut(ctx.workbook, sheet).cells, row, col, std::move(c));
  ctx.changed_cells.push_back(ChangedCell{sheet, row, col});
}

inline double number_at(const Document& d, std::size_t sheet, std::uint32_t row,
                        std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(d.workbook->sheets.at(sheet)->cells, row, col);
  return c && c->value.is_number() ? c->value.as_number() : -1;
}

inline std::span<const CommandInfo> test_catalogue();

// {"cell": "B2", "value": 5} writes 5 into B2 of the active sheet and selects it.
inline CommandResult test_set(EngineState& e, const base::json::Value& p) {
  return commit_edit(e, [&](EditContext& ctx) -> CommandResult {
    auto cell = param_cell_on_active_sheet(e, p, "cell");
    if (!cell) return std::unexpected(cell.error());
    core::CellRef at = cell->value_or(core::CellRef{0, 0});
    std::size_t sheet = snapshot_active_sheet(ctx.workbook);
    set_number(ctx, sheet, at.row, at.col, param_number(p, "value").value_or(1));
    ctx.selection = Selection{{core::RangeRef{at, at}}, at, at};
    return base::json::Value(base::json::Object());
  });
}

inline CommandResult test_fault(EngineState& e, const base::json::Value& p) {
  (void)test_set(e, p);
  throw std::runtime_error("boom");
}

inline CommandResult test_commit_twice_then_fail(EngineState& e, const base::json::Value&) {
  (void)test_set(e, json(R"({"cell":"A1","value":1})"));
  (void)test_set(e, json(R"({"cell":"A2","value":2})"));
  return std::unexpected(CommandError::message("failed after two commits"));
}

inline CommandResult test_noop(EngineState&, const base::json::Value&) {
  return base::json::Value(base::json::Object());
}

inline CommandResult test_empty_commit(EngineState& e, const base::json::Value&) {
  return commit_edit(e, [](EditContext&) -> CommandResult { return base::json::Value(); });
}

inline CommandResult test_toggle(EngineState&, const base::json::Value&) {
  return json(R"({"on":true})");
}

inline CommandResult test_echo(EngineState&, const base::json::Value& p) { return p; }

// {"depth": n}: runs itself n more times, nested.
inline CommandResult test_nested(EngineState& e, const base::json::Value& p) {
  auto depth = param_u32(p, "depth").value_or(0);
  if (depth == 0) return test_set(e, json(R"({"cell":"C3","value":3})"));
  base::json::Object next;
  next.set("depth", base::json::Value::u64(depth - 1));
  return execute_with(test_catalogue(), e, "test.nested", base::json::Value(std::move(next)));
}

// Begins a group and runs three sets inside it; {"end": true} ends it.
inline CommandResult test_run(EngineState& e, const base::json::Value& p) {
  auto g = begin_undo_group(e, "Run Macro\xE2\x80\xA6");
  if (!g) return std::unexpected(g.error());
  for (int i = 0; i < 3; ++i) {
    base::json::Object o;
    o.set("cell", "D" + std::to_string(i + 1));
    o.set("value", base::json::Value::u64(std::uint64_t(i + 10)));
    auto r = execute_with(test_catalogue(), e, "test.set", base::json::Value(std::move(o)));
    if (!r) return r;
  }
  if (param_bool(p, "fail").value_or(false))
    return std::unexpected(CommandError::message("the run failed"));
  if (param_bool(p, "end").value_or(true)) {
    auto ended = end_undo_group(e, g->token);
    if (!ended) return std::unexpected(ended.error());
  }
  return base::json::Value(base::json::Object());
}

// Ends the newest open group, as a debugger's stop does.
inline CommandResult test_end_group(EngineState& e, const base::json::Value&) {
  if (e.undo_groups.empty()) return std::unexpected(CommandError::message("no group"));
  auto r = end_undo_group(e, e.undo_groups.back().token);
  if (!r) return std::unexpected(r.error());
  return base::json::Value(*r);
}

inline std::vector<CommandInfo> make_test_catalogue() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(command("test.set", "Set Test Cell", {}, {}, needs_workbook, RecordableUndoable,
                           "{cell?, value?}"),
                   test_set),
      with_handler(command("test.paste", "Paste Special\xE2\x80\xA6", {}, {}, needs_workbook,
                           RecordableUndoable, "{}"),
                   test_set),
      with_handler(command("test.fault", "Fault", {}, {}, needs_workbook, RecordableUndoable, "{}"),
                   test_fault),
      with_handler(command("test.commitTwiceThenFail", "Commit Twice", {}, {}, needs_workbook,
                           RecordableUndoable, "{}"),
                   test_commit_twice_then_fail),
      with_handler(command("test.noop", "No Op", {}, {}, needs_workbook, RecordableUndoable, "{}"),
                   test_noop),
      with_handler(
          command("test.empty", "Empty Edit", {}, {}, needs_workbook, RecordableUndoable, "{}"),
          test_empty_commit),
      with_handler(
          command("test.toggle", "Toggle", {}, {}, needs_workbook, RecordableUndoable, "{on?}"),
          test_toggle),
      with_handler(command("test.echo", "Echo", {}, {}, always_enabled, ReadOnly, "{}"), test_echo),
      with_handler(command("test.log", "Log", {}, {}, always_enabled, Recordable, "{}"), test_echo),
      with_handler(
          command("test.nested", "Nested", {}, {}, needs_workbook, RecordableUndoable, "{depth}"),
          test_nested),
      with_handler(command("test.run", "Run", {}, {}, needs_workbook, RecordableUndoable, "{end?}"),
                   test_run),
      with_handler(
          command("test.endGroup", "Stop", {}, {}, needs_workbook, RecordableUndoable, "{}"),
          test_end_group),
      with_handler(command("edit.undo", "Undo", {}, {}, can_undo, Recordable, "{steps?}"),
                   edit_undo),
      with_handler(command("edit.redo", "Redo", {}, {}, can_redo, Recordable, "{steps?}"),
                   edit_redo),
  };
}

inline std::span<const CommandInfo> test_catalogue() {
  static const std::vector<CommandInfo> catalogue = make_test_catalogue();
  return catalogue;
}

inline CommandResult run(EngineState& e, std::string_view id, std::string_view params = "{}") {
  return execute_with(test_catalogue(), e, id, json(params));
}

inline std::string error_text(const CommandResult& r) {
  return r ? std::string("<ok>") : format_command_error(r.error());
}

inline Document& active(EngineState& e) { return *active_document_or_null(e); }

}  // namespace tabulorix::engine::testing
