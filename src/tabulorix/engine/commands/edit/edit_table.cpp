#include "tabulorix/engine/commands/edit/edit_table.h"

#include "tabulorix/engine/commands/clipboard/copy.h"
#include "tabulorix/engine/commands/clipboard/format_painter.h"
#include "tabulorix/engine/commands/clipboard/paste.h"
#include "tabulorix/engine/commands/clipboard/paste_options.h"
#include "tabulorix/engine/commands/edit/clear.h"
#include "tabulorix/engine/commands/edit/entry.h"
#include "tabulorix/engine/commands/edit/find.h"
#include "tabulorix/engine/commands/edit/go_to_commands.h"
#include "tabulorix/engine/commands/edit/selection.h"
#include "tabulorix/engine/commands/fill/fill_commands.h"
#include "tabulorix/engine/commands/fill/flash_fill.h"
#include "tabulorix/engine/history.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_edit_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(
          command("cell.set", "Enter Cell", {}, {}, needs_workbook, RecordableUndoable,
                  R"~({cell?: "B2", input: "text, number or =formula", sheet?, array?: bool})~"),
          cell_set),
      with_handler(
          command(
              "range.setValues", "Set Values", {}, {}, needs_workbook, RecordableUndoable,
              R"~({range?: "A1", values: [[...]] (rows of numbers/strings/bools/null; strings starting with = are formulas), parse?: bool (default true: a string goes through typed input, so "05.04.2026" becomes a date and "2.500" a number, by en-US rules; false stores every other string as the text it is, so a dd.mm.yyyy date or a thousands separator survives, a leading ' is kept and an empty string clears the cell)} → {cells, convertedCount, converted: [{cell, input, stored}] (up to 20 of the strings typed input read as a number, date, time, boolean or error, so a script can notice)})~"),
          range_set_values),
      with_handler(
          command(
              "range.fill", "Fill Range With Input", "Ctrl+Enter", {}, needs_workbook,
              RecordableUndoable,
              R"~({range?, input}: enters the same input in every selected cell (relative formulas adjust))~"),
          range_fill),
      with_handler(command("selection.set", "Select", {}, {}, needs_workbook, Recordable,
                           R"~({range: "A1:B2,D4" | cell, active?: "A1", sheet?})~"),
                   selection_set),
      with_handler(command("selection.move", "Move Selection", {}, {}, needs_workbook, Recordable,
                           R"~({dr, dc, extend?: bool, jump?: bool (Ctrl+arrow), page?: bool})~"),
                   selection_move),
      with_handler(
          command("selection.next", "Next Cell in Selection", {}, {}, needs_workbook, Recordable,
                  R"~({forward?: true, byRow?: false} (Enter/Tab inside a selection))~"),
          selection_next),
      with_handler(
          command(
              "selection.nextCorner", "Next Corner of Selection", "Ctrl+.", {}, needs_workbook,
              Recordable,
              R"~({} (the active cell moves clockwise to the next corner of the selected area, which stays selected))~"),
          selection_next_corner),
      with_handler(command("edit.selectAll", "Select All", "Cmd+A", {"Edit"}, needs_workbook,
                           Recordable, R"~({} (current region first, then the whole sheet))~"),
                   edit_select_all),
      with_handler(command("selection.currentRegion", "Select Current Region", "Ctrl+Shift+8", {},
                           needs_workbook, Recordable, R"~({})~"),
                   selection_current_region),
      with_handler(command("selection.row", "Select Entire Row", "Shift+Space", {}, needs_workbook,
                           Recordable, R"~({})~"),
                   selection_row),
      with_handler(command("selection.column", "Select Entire Column", "Ctrl+Space", {},
                           needs_workbook, Recordable, R"~({})~"),
                   selection_column),
      with_handler(
          command(
              "edit.goTo", "Go To…", "Ctrl+G", {"Home", "Editing", "Find & Select"}, needs_workbook,
              Recordable,
              R"~({reference: "B5" | "Sheet2!A1:C3" | name | "Sheet2!Name" | "B14:C22,F19:G30" | "Price, Type", record?: bool} (record: keep a reference without names among the recent ones) or {list: true} → {names, recent})~"),
          edit_go_to),
      with_handler(
          command(
              "edit.goToSpecial", "Go To Special…", {}, {"Home", "Editing", "Find & Select"},
              needs_workbook, Recordable,
              R"~({kind: blanks|constants|formulas|comments|lastCell|currentRegion|visible|conditionalFormats|dataValidation|errors|numbers|text})~"),
          edit_go_to_special),
      with_handler(
          command("edit.undo", "Undo", "Cmd+Z", {"Edit"}, can_undo, Recordable, R"~({steps?: 1})~"),
          edit_undo),
      with_handler(
          command("edit.redo", "Redo", "Cmd+Y", {"Edit"}, can_redo, Recordable, R"~({steps?: 1})~"),
          edit_redo),
      with_handler(
          command(
              "edit.copy", "Copy", "Cmd+C", {"Home", "Clipboard"}, needs_workbook, Recordable,
              R"~({range?, html?: bool} → {range, text, html?} (html: a styled HTML table, only when requested and small enough))~"),
          edit_copy),
      with_handler(
          command(
              "edit.cut", "Cut", "Cmd+X", {"Home", "Clipboard"}, needs_workbook, Recordable,
              R"~({range?, html?: bool} → {range, text, html?} (html: a styled HTML table, only when requested and small enough))~"),
          edit_cut),
      with_handler(
          command(
              "edit.paste", "Paste", "Cmd+V", {"Home", "Clipboard"}, needs_workbook,
              RecordableUndoable,
              R"~({at?: "C3", text?: "tab-separated text from the system clipboard", html?: "the clipboard's HTML flavour; cells the source recorded as numbers (x:num, sdval) stay numbers"})~"),
          handle_edit_paste),
      with_handler(
          command(
              "range.move", "Drag and Drop", {}, {}, needs_workbook, RecordableUndoable,
              R"~({range?, to: "C3", overwrite?: bool} (drag the selection's border: a cut and paste that asks before replacing data unless overwrite))~"),
          handle_range_move),
      with_handler(
          command(
              "edit.pasteSpecial", "Paste Special…", "Ctrl+Alt+V", {"Home", "Clipboard"},
              needs_clipboard, RecordableUndoable,
              R"~({what: all|formulas|values|formats|comments|validation|allExceptBorders|columnWidths|formulasAndNumberFormats|valuesAndNumberFormats, operation?: none|add|subtract|multiply|divide, skipBlanks?, transpose?, link?})~",
              "Ctrl+Cmd+V"),
          handle_paste_special),
      with_handler(command("edit.clearClipboard", "Cancel Copy", "Escape", {}, needs_workbook,
                           Recordable, R"~({})~"),
                   edit_clear_clipboard),
      with_handler(command("edit.clearAll", "Clear All", {}, {"Home", "Editing", "Clear"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_clear_all),
      with_handler(command("edit.clearFormats", "Clear Formats", {}, {"Home", "Editing", "Clear"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_clear_formats),
      with_handler(
          command("edit.clearContents", "Clear Contents", "Delete", {"Home", "Editing", "Clear"},
                  needs_workbook, RecordableUndoable, R"~({range?})~"),
          edit_clear_contents),
      with_handler(command("edit.clearComments", "Clear Comments and Notes", {},
                           {"Home", "Editing", "Clear"}, needs_workbook, RecordableUndoable,
                           R"~({range?})~"),
                   edit_clear_comments),
      with_handler(
          command("edit.clearHyperlinks", "Clear Hyperlinks", {}, {"Home", "Editing", "Clear"},
                  needs_workbook, RecordableUndoable, R"~({range?})~"),
          edit_clear_hyperlinks),
      with_handler(command("edit.fillDown", "Fill Down", "Cmd+D", {"Home", "Editing", "Fill"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_fill_down),
      with_handler(command("edit.fillRight", "Fill Right", "Cmd+R", {"Home", "Editing", "Fill"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_fill_right),
      with_handler(command("edit.fillUp", "Fill Up", {}, {"Home", "Editing", "Fill"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_fill_up),
      with_handler(command("edit.fillLeft", "Fill Left", {}, {"Home", "Editing", "Fill"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_fill_left),
      with_handler(
          command(
              "edit.autoFill", "AutoFill", {}, {}, needs_workbook, RecordableUndoable,
              R"~({source: "A1:A2", target: "A1:A10", mode?: series|alternate|copy|formats|values|extend|days|weekdays|months|years}: the fill-handle drag (alternate = Ctrl+drag: a lone number counts up, any other series copies; values = Fill Without Formatting: the series, targets keep their formats; extend = Fill Series: the series, and a lone number counts up; days, weekdays, months, years = Fill Days, Fill Weekdays, Fill Months, Fill Years: dates step by one unit, or by the difference between the first two dates in that unit, and weekdays skip Saturday and Sunday))~"),
          edit_auto_fill),
      with_handler(
          command(
              "edit.fillSeries", "Series…", {}, {"Home", "Editing", "Fill"}, needs_workbook,
              RecordableUndoable,
              R"~({range?, direction?: columns|rows, type?: linear|growth|date|autofill, step?: 1, stop?, dateUnit?: day|weekday|month|year})~"),
          edit_fill_series),
      with_handler(command("edit.flashFill", "Flash Fill", "Ctrl+E", {"Home", "Editing", "Fill"},
                           needs_workbook, RecordableUndoable, R"~({range?})~"),
                   edit_flash_fill),
      with_handler(
          command(
              "edit.find", "Find…", "Cmd+F", {"Home", "Editing", "Find & Select"}, needs_workbook,
              Recordable,
              R"~({what, matchCase?, wholeCell?, lookIn?: formulas|values, byColumns?, all?: bool, within?: sheet|workbook|selection} (selection: only the selected cells; Find Next keeps them selected and moves the active cell))~"),
          edit_find),
      with_handler(
          command(
              "edit.replace", "Replace…", "Ctrl+H", {"Home", "Editing", "Find & Select"},
              needs_workbook, RecordableUndoable,
              R"~({what, with, matchCase?, wholeCell?, all?: true, within?: sheet|workbook|selection} → {replaced, skipped?} (in a Python cell the code is edited; skipped counts Python cells whose code would no longer fit))~"),
          edit_replace),
      with_handler(
          command(
              "edit.formatPainter", "Format Painter", {}, {"Home", "Clipboard"}, needs_workbook,
              RecordableUndoable,
              R"~({sticky?: bool} — first call picks up the selection's formats; with {apply: "C3:D4"} pastes them)~"),
          edit_format_painter),
      command("edit.beginEdit", "Edit Cell", "F2", {}, needs_workbook, Recordable, R"~({})~"),
  };
}

}  // namespace tabulorix::engine
