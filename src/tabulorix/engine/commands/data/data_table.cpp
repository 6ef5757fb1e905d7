#include "tabulorix/engine/commands/data/data_table.h"

#include "tabulorix/engine/commands/table_chart/object_routines.h"

namespace tabulorix::engine {

std::vector<CommandInfo> data_command_table() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(command("data.sortAscending", "Sort A to Z", {}, {"Data", "Sort & Filter"},
                           needs_workbook, RecordableUndoable, R"~({range?, column?: "B"})~"),
                   handle_data_sort_ascending),
      with_handler(command("data.sortDescending", "Sort Z to A", {}, {"Data", "Sort & Filter"},
                           needs_workbook, RecordableUndoable, R"~({range?, column?})~"),
                   handle_data_sort_descending),
      with_handler(
          command(
              "data.group", "Group", "Alt+Shift+Right", {"Data", "Outline"}, needs_workbook,
              RecordableUndoable,
              R"~({rows?: "2:5" | cols?: "B:C" | by?: rows|cols (the selection's rows or columns; a block of cells groups rows by default), sheet?})~",
              "Cmd+Shift+K"),
          handle_data_group),
      with_handler(command("data.ungroup", "Ungroup", "Alt+Shift+Left", {"Data", "Outline"},
                           needs_workbook, RecordableUndoable,
                           R"~({rows? | cols? | by?: rows|cols, sheet?})~", "Cmd+Shift+J"),
                   handle_data_ungroup),
      with_handler(
          command(
              "data.hideDetail", "Hide Detail", {}, {"Data", "Outline"}, needs_workbook,
              RecordableUndoable,
              R"~({rows? | cols? | by?, level?: 1-7} (the innermost group, or the one at `level`, holding the lines or summarised by them))~"),
          handle_data_hide_detail),
      with_handler(
          command("data.showDetail", "Show Detail", {}, {"Data", "Outline"}, needs_workbook,
                  RecordableUndoable, R"~({rows? | cols? | by?, level?: 1-7})~"),
          handle_data_show_detail),
      with_handler(command("data.flashFill", "Flash Fill", {}, {"Data", "Data Tools"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   handle_data_flash_fill),
  };
}

}  // namespace tabulorix::engine
