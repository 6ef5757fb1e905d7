#include "tabulorix/engine/commands/sheets/sheet_table.h"

#include "tabulorix/engine/commands/sheets/sheet_tabs.h"
#include "tabulorix/engine/commands/structure/lines.h"
#include "tabulorix/engine/commands/structure/moves.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_sheet_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(command("home.insertRows", "Insert Sheet Rows",
                           "Ctrl+Shift+=", {"Home", "Cells", "Insert"}, needs_workbook,
                           RecordableUndoable, R"~({rows?: "3:5", count?})~"),
                   insert_rows_command),
      with_handler(
          command("home.insertColumns", "Insert Sheet Columns", {}, {"Home", "Cells", "Insert"},
                  needs_workbook, RecordableUndoable, R"~({cols?: "B:C"})~"),
          insert_columns_command),
      with_handler(
          command("home.deleteRows", "Delete Sheet Rows", "Cmd+-", {"Home", "Cells", "Delete"},
                  needs_workbook, RecordableUndoable, R"~({rows?})~"),
          delete_rows_command),
      with_handler(
          command("home.deleteColumns", "Delete Sheet Columns", {}, {"Home", "Cells", "Delete"},
                  needs_workbook, RecordableUndoable, R"~({cols?})~"),
          delete_columns_command),
      with_handler(
          command("sheet.moveColumns", "Move Columns", {}, {}, needs_workbook, RecordableUndoable,
                  R"~({cols?: "B:C", before: zero-based column index})~"),
          move_columns),
      with_handler(command("home.insertCells", "Insert Cells…", {}, {"Home", "Cells", "Insert"},
                           needs_workbook, RecordableUndoable,
                           R"~({range?, shift: right|down|row|column})~"),
                   insert_cells_command),
      with_handler(
          command(
              "home.insertCopiedCells", "Insert Copied Cells", {}, {"Home", "Cells", "Insert"},
              needs_clipboard, RecordableUndoable,
              R"~({at?: "B3", shift?: down|right}: inserts the copied cells at `at` (the active cell) and pastes them there. Whole copied rows or columns insert whole rows or columns; other blocks shift the cells at `at` down (default) or right. A cut of whole rows or columns moves them (Insert Cut Cells))~"),
          insert_copied_cells),
      with_handler(
          command("home.deleteCells", "Delete Cells…", {}, {"Home", "Cells", "Delete"},
                  needs_workbook, RecordableUndoable, R"~({range?, shift: left|up|row|column})~"),
          delete_cells_command),
      with_handler(
          command("home.insertSheet", "Insert Sheet", "Shift+F11", {"Home", "Cells", "Insert"},
                  needs_workbook, RecordableUndoable, R"~({name?, before?: index})~"),
          insert_sheet_command),
      with_handler(command("home.deleteSheet", "Delete Sheet", {}, {"Home", "Cells", "Delete"},
                           needs_workbook, RecordableUndoable, R"~({sheet?})~"),
                   delete_sheet_command),
      with_handler(command("sheet.rename", "Rename Sheet", {}, {"Home", "Cells", "Format"},
                           needs_workbook, RecordableUndoable, R"~({sheet?, name})~"),
                   rename_sheet_command),
      with_handler(
          command("sheet.move", "Move or Copy Sheet…", {}, {"Home", "Cells", "Format"},
                  needs_workbook, RecordableUndoable, R"~({sheet?, to: index, copy?: bool})~"),
          move_sheet_command),
      with_handler(
          command("sheet.tabColor", "Tab Color", {}, {"Home", "Cells", "Format"}, needs_workbook,
                  RecordableUndoable, R"~({sheet?, color: "#FF0000"|"none"})~"),
          tab_color_command),
      with_handler(command("sheet.hide", "Hide Sheet", {}, {"Home", "Cells", "Format"},
                           needs_workbook, RecordableUndoable, R"~({sheet?})~"),
                   hide_sheet_command),
      with_handler(command("sheet.unhide", "Unhide Sheet…", {}, {"Home", "Cells", "Format"},
                           needs_workbook, RecordableUndoable, R"~({sheet})~"),
                   unhide_sheet_command),
      with_handler(command("sheet.activate", "Activate Sheet", {}, {}, needs_workbook, Recordable,
                           R"~({sheet: index | name})~"),
                   activate_sheet_command),
      with_handler(command("sheet.next", "Next Sheet", "Ctrl+PageDown", {}, needs_workbook,
                           Recordable, R"~({})~"),
                   next_sheet_command),
      with_handler(command("sheet.previous", "Previous Sheet", "Ctrl+PageUp", {}, needs_workbook,
                           Recordable, R"~({})~"),
                   previous_sheet_command),
  };
}

}  // namespace tabulorix::engine
