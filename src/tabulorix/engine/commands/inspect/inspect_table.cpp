#include "tabulorix/engine/commands/inspect/inspect_table.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_inspect_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command(
          "document.inspect", "Inspect Workbook", {}, {}, needs_workbook, ReadOnly,
          R"~({} → sheets, selection, names, tables, charts, dirty, trust (local|fromFile), history)~"),
      command(
          "sheet.read", "Read Range", {}, {}, needs_workbook, ReadOnly,
          R"~({range?: "A1:D10" (default: used range), sheet?, formulas?: bool, formatted?: bool} → rows of values)~"),
      command(
          "cell.get", "Get Cell", {}, {}, needs_workbook, ReadOnly,
          R"~({cell?, sheet?} → value, formula, display text, style, comment, link, python {code, output, typeName, preview, stale})~"),
      command("selection.stats", "Selection Statistics", {}, {}, needs_workbook, ReadOnly,
              R"~({} → count, sum, average, min, max)~"),
      command("history.list", "Undo History", {}, {}, needs_workbook, ReadOnly,
              R"~({} → undo/redo labels, grouping (an undo group is open))~"),
      command("app.commands", "List Commands", {}, {}, always_enabled, ReadOnly,
              R"~({search?} → ids, labels, params)~"),
  };
}

}  // namespace tabulorix::engine
