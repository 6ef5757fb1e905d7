#include "tabulorix/engine/commands/readout/readout_table.h"

#include "tabulorix/engine/commands/readout/readout_commands.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_readout_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(
          command(
              "document.inspect", "Inspect Workbook", {}, {}, needs_workbook, ReadOnly,
              R"~({} → sheets, selection, names, tables, charts, dirty, trust (local|fromFile), history)~"),
          document_inspect),
      with_handler(
          command(
              "sheet.read", "Read Range", {}, {}, needs_workbook, ReadOnly,
              R"~({range?: "A1:D10" (default: used range), sheet?, formulas?: bool, formatted?: bool} → rows of values)~"),
          sheet_read),
      with_handler(
          command(
              "cell.get", "Get Cell", {}, {}, needs_workbook, ReadOnly,
              R"~({cell?, sheet?} → value, formula, display text, style, comment, link, python {code, output, typeName, preview, stale})~"),
          cell_get),
      with_handler(command("selection.stats", "Selection Statistics", {}, {}, needs_workbook,
                           ReadOnly, R"~({} → count, sum, average, min, max)~"),
                   selection_stats),
      with_handler(command("history.list", "Undo History", {}, {}, needs_workbook, ReadOnly,
                           R"~({} → undo/redo labels, grouping (an undo group is open))~"),
                   history_list),
      with_handler(command("app.commands", "List Commands", {}, {}, always_enabled, ReadOnly,
                           R"~({search?} → ids, labels, params)~"),
                   app_commands),
  };
}

}  // namespace tabulorix::engine
