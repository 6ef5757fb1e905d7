#include "tabulorix/engine/commands/view_data/view_data_table.h"

#include "tabulorix/engine/commands/edit/checkbox.h"
#include "tabulorix/engine/commands/format/cell_styles.h"
#include "tabulorix/engine/commands/format/merge.h"
#include "tabulorix/engine/commands/view/view_commands.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_view_data_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command(
          "chart.addElement", "Add Chart Element", {}, {"Chart Design", "Chart Layouts"},
          needs_workbook, RecordableUndoable,
          R"~({chart?, element: title|legend|dataLabels|dataTable|gridlines|axisTitles|smooth|trendline, on?: bool, position?: bottom|top|left|right; dataTable: dataTableKeys?: bool, dataTableHorizontalBorder?: bool, dataTableVerticalBorder?: bool, dataTableOutline?: bool; trendline: series?: index (default all), type?: linear|exponential|linearForecast|movingAverage|logarithmic|power|polynomial, order?: 2..6, period?: 2..255, forward?, backward?, displayEquation?, displayRSquared?})~"),
      command("chart.quickLayout", "Quick Layout", {}, {"Chart Design", "Chart Layouts"},
              needs_workbook, RecordableUndoable, R"~({chart?, layout: 1..6})~"),
      command("chart.changeColors", "Change Colors", {}, {"Chart Design", "Chart Styles"},
              needs_workbook, RecordableUndoable,
              R"~({chart?, palette: colorful|monochrome|accent1..accent6 | colors: [hex…]})~"),
      command(
          "chart.selectData", "Select Data…", {}, {"Chart Design", "Data"}, needs_workbook,
          RecordableUndoable,
          R"~({chart?, range?: "Sheet1!A1:D7", byRows?: bool, categories?: "Sheet1!A2:A7" (Horizontal (Category) Axis Labels for every series; "" clears), removeSeries?: [index…]})~"),
      command(
          "chart.setValuesRange", "Resize Chart Data", {}, {}, needs_workbook, RecordableUndoable,
          R"~({chart?, range: "B2:C9" (the block every series' values come from, one column or row per series, on the data's sheet; names and category labels that line up follow it, series keep their formatting)})~"),
      command("chart.changeType", "Change Chart Type…", {}, {"Chart Design", "Type"},
              needs_workbook, RecordableUndoable, R"~({chart?, type, subtype?})~"),
      command("chart.move", "Move Chart…", {}, {"Chart Design", "Location"}, needs_workbook,
              RecordableUndoable, R"~({chart?, sheet?: name (moves to that sheet), at?: "B2"})~"),
      command("chart.formatSelection", "Format Selection", {}, {"Format", "Current Selection"},
              needs_workbook, RecordableUndoable, R"~({chart?, series?: index, color?: hex})~"),
      command("chart.shapeFill", "Shape Fill", {}, {"Format", "Shape Styles"}, needs_workbook,
              RecordableUndoable, R"~({chart? | kind: shape, id?, series?, color: hex})~"),
      command("chart.shapeOutline", "Shape Outline", {}, {"Format", "Shape Styles"}, needs_workbook,
              RecordableUndoable, R"~({kind: shape, id?, color: hex})~"),
      command("arrange.bringForward", "Bring Forward", {}, {"Page Layout", "Arrange"},
              needs_workbook, RecordableUndoable,
              R"~({kind: chart|image|shape|slicer|equation|control, id, toFront?: bool})~"),
      command("arrange.sendBackward", "Send Backward", {}, {"Page Layout", "Arrange"},
              needs_workbook, RecordableUndoable,
              R"~({kind: chart|image|shape|slicer|equation|control, id, toBack?: bool})~"),
      command("arrange.selectionPane", "Selection Pane", {}, {"Page Layout", "Arrange"},
              needs_workbook, ReadOnly, R"~({} → objects on the sheet in stacking order)~"),
      command(
          "arrange.align", "Align", {}, {"Page Layout", "Arrange"}, needs_workbook,
          RecordableUndoable,
          R"~({kind: chart|image|shape|slicer|equation|control, ids: [..], align: left|center|right|top|middle|bottom})~"),
      command("arrange.group", "Group", {}, {"Page Layout", "Arrange"}, needs_workbook,
              RecordableUndoable,
              R"~({kind, ids} (moves objects together: aligns their anchors to the first))~"),
      command(
          "arrange.rotate", "Rotate", {}, {"Page Layout", "Arrange"}, needs_workbook,
          RecordableUndoable,
          R"~({kind: shape, id} (swaps width/height for a 90° turn; `flip` is rejected: shapes have no flip state))~"),
      with_handler(command("view.normal", "Normal", {}, {"View", "Workbook Views"}, needs_workbook,
                           Recordable, R"~({sheet?} → {view} (per sheet, saved with the file))~"),
                   view_normal_command),
      with_handler(
          command(
              "view.pageLayout", "Page Layout", {}, {"View", "Workbook Views"}, needs_workbook,
              Recordable,
              R"~({sheet?} → {view}: pages on paper with rulers; headers and footers are edited in place (per sheet, saved with the file))~"),
          view_page_layout_command),
      with_handler(command("view.pageBreakPreview", "Page Break Preview", {},
                           {"View", "Workbook Views"}, needs_workbook, Recordable,
                           R"~({sheet?} → {view} (per sheet, saved with the file))~"),
                   view_page_break_preview_command),
      with_handler(command("view.customViews", "Custom Views…", {}, {"View", "Workbook Views"},
                           needs_workbook, Recordable,
                           R"~({save?: name, show?: name, delete?: name} → list)~"),
                   custom_views_command),
      with_handler(
          command(
              "view.split", "Split", {}, {"View", "Window"}, needs_workbook, Recordable,
              R"~({} (toggles a split at the active cell; shown as frozen panes in this version))~"),
          split_command),
      command(
          "view.newWindow", "New Window", {}, {"View", "Window"}, needs_workbook, Recordable,
          R"~({} → {window, doc, title}: opens another window on the active workbook (the same workbook: saving from either window saves it))~"),
      with_handler(
          command(
              "view.arrangeAll", "Arrange All", {}, {"View", "Window"}, needs_workbook, Recordable,
              R"~({arrange?: tiled|horizontal|vertical|cascade, activeWorkbook?: bool} → {arrange, windows}: lays out the visible windows (tiled by default; `activeWorkbook` only the active workbook's), the active window first)~"),
          arrange_all_command),
      with_handler(command("view.hideWindow", "Hide", {}, {"View", "Window"}, needs_workbook,
                           Recordable, R"~({window?, doc?} (the active window by default))~"),
                   hide_window_command),
      with_handler(
          command("view.unhideWindow", "Unhide…", {}, {"View", "Window"}, needs_workbook,
                  Recordable,
                  R"~({window?, doc?, index?} (the most recently hidden window by default))~"),
          unhide_window_command),
      with_handler(
          command(
              "view.switchWindows", "Switch Windows", {}, {"View", "Window"}, always_enabled,
              Recordable,
              R"~({window?, doc?} → open windows [{window, doc, index, title, dirty, active, hidden}]; with `window` (an id from the list), or `doc` (a workbook id: its most recent window), shows and activates that window first)~"),
          switch_windows_command),
      with_handler(command("view.ruler", "Ruler", {}, {"View", "Show"}, needs_workbook, Recordable,
                           R"~({on?} → {on}: rulers in Page Layout view (an application option))~"),
                   ruler_command),
      command("view.macros", "Macros", {}, {"View", "Macros"}, needs_workbook, ReadOnly,
              R"~({} → scripts)~"),
      command("table.resize", "Resize Table", {}, {"Table Design", "Properties"}, needs_workbook,
              RecordableUndoable, R"~({table?, range: "A1:F20"})~"),
      command("table.removeDuplicates", "Remove Duplicates", {}, {"Table Design", "Tools"},
              needs_workbook, RecordableUndoable, R"~({table?, columns?})~"),
      command(
          "data.fromTextCsv", "From Text/CSV", {}, {"Data", "Get & Transform Data"}, needs_workbook,
          RecordableUndoable,
          R"~({path | text, delimiter?: ",", sheet?: new sheet name} → imports into a new sheet as a table)~"),
      command("data.getData", "Get Data", {}, {"Data", "Get & Transform Data"}, needs_workbook,
              RecordableUndoable,
              R"~({path | text} (CSV/TSV/JSON array of objects) → new sheet table)~"),
      command("data.fromTableRange", "From Table/Range", {}, {"Data", "Get & Transform Data"},
              needs_workbook, RecordableUndoable,
              R"~({range?} → copies the table/range to a new sheet as a table)~"),
      command("data.queriesConnections", "Queries & Connections", {},
              {"Data", "Queries & Connections"}, needs_workbook, ReadOnly,
              R"~({} → imported tables)~"),
      command("automate.recordActions", "Record Actions", {}, {"Automate", "Scripting Tools"},
              needs_workbook, Recordable, R"~({stop?: bool, name?: script name when stopping})~"),
      command("automate.newScript", "New Script", {}, {"Automate", "Scripting Tools"},
              needs_workbook, RecordableUndoable, R"~({name, commands: [{command, params}] })~"),
      command("automate.allScripts", "All Scripts", {}, {"Automate", "Scripting Tools"},
              needs_workbook, ReadOnly, R"~({} → saved scripts)~"),
      command(
          "automate.runScript", "Run Script", {}, {}, needs_workbook, RecordableUndoable,
          R"~({name, trusted?: bool (runs a script from an untrusted workbook this once)} — refuses scripts in a workbook opened from a file until it is trusted, and steps that reach outside the workbook (file.*, link.*, any `path` param))~"),
      command(
          "automate.trustScripts", "Trust Scripts", {}, {"Automate", "Scripting Tools"},
          needs_workbook, Recordable,
          R"~({trusted?: bool (default true)} → {trusted}: lets this workbook's scripts run for the rest of the session)~"),
      command("automate.deleteScript", "Delete Script", {}, {}, needs_workbook, RecordableUndoable,
              R"~({name})~"),
      command(
          "automate.stopAction", "Stop Action", {}, {}, needs_workbook, Recordable,
          R"~({} → {stopped: bool}: stops an action left running on the active workbook (an open undo group, such as a debugger's) and puts back the workbook and its undo history as they were when it began)~"),
      with_handler(command(
                       "insert.checkbox", "Checkbox", {}, {"Insert", "Cell Controls"}, needs_workbook, RecordableUndoable, R"~({range?} (TRUE/FALSE and empty cells draw as checkboxes, empty ones become FALSE, other values show as they are; click or Space toggles; Delete unchecks, then removes; Clear Formats removes and keeps the values))~"),
                   insert_checkbox),
      with_handler(command("cell.toggleCheckbox", "Toggle Checkbox", "Space", {}, needs_workbook,
                           RecordableUndoable, R"~({cell?})~"),
                   cell_toggle_checkbox),
      with_handler(
          command("pageLayout.themeColors", "Colors", {}, {"Page Layout", "Themes"}, needs_workbook,
                  RecordableUndoable, R"~({name: theme name | colors: [12 hex]})~"),
          theme_colors_command),
      with_handler(command("pageLayout.themeFonts", "Fonts", {}, {"Page Layout", "Themes"},
                           needs_workbook, RecordableUndoable, R"~({major, minor})~"),
                   theme_fonts_command),
      command("pageLayout.themeEffects", "Effects", {}, {"Page Layout", "Themes"}, needs_workbook,
              RecordableUndoable, R"~({name} (chart effects preset; stored with the theme name))~"),
      with_handler(command("pageLayout.background", "Background", {}, {"Page Layout", "Page Setup"},
                           needs_workbook, RecordableUndoable,
                           R"~({path? | clear?: bool} (sheet background picture))~"),
                   page_background_command),
      with_handler(command("home.drawBorder", "Draw Border", {}, {"Home", "Font"}, needs_workbook,
                           RecordableUndoable,
                           R"~({range, edge: top|bottom|left|right|grid, style?, color?})~"),
                   draw_border_command),
      with_handler(
          command("home.newCellStyle", "New Cell Style…", {}, {"Home", "Styles"}, needs_workbook,
                  RecordableUndoable, R"~({name, fromCell?: "A1" (default: active cell)})~"),
          new_cell_style_command),
      command("home.addIns", "Add-ins", {}, {"Home", "Add-ins"}, always_enabled, ReadOnly,
              R"~({} → Tabulorix extends through MCP and scripts instead of add-ins)~"),
      with_handler(
          command("formulas.recentlyUsed", "Recently Used", {}, {"Formulas", "Function Library"},
                  needs_workbook, ReadOnly,
                  R"~({} → the functions most recently entered in formulas, newest first)~"),
          recently_used_command),
      command("formulas.financial", "Financial", {}, {"Formulas", "Function Library"},
              always_enabled, ReadOnly, R"~({})~"),
      command("formulas.logical", "Logical", {}, {"Formulas", "Function Library"}, always_enabled,
              ReadOnly, R"~({})~"),
      command("formulas.text", "Text", {}, {"Formulas", "Function Library"}, always_enabled,
              ReadOnly, R"~({})~"),
      command("formulas.dateTime", "Date & Time", {}, {"Formulas", "Function Library"},
              always_enabled, ReadOnly, R"~({})~"),
      command("formulas.lookupReference", "Lookup & Reference", {},
              {"Formulas", "Function Library"}, always_enabled, ReadOnly, R"~({})~"),
      command("formulas.mathTrig", "Math & Trig", {}, {"Formulas", "Function Library"},
              always_enabled, ReadOnly, R"~({})~"),
      command(
          "formulas.moreFunctions", "More Functions", {}, {"Formulas", "Function Library"},
          always_enabled, ReadOnly,
          R"~({category?: Statistical|Engineering|Information|Database|Compatibility|Web|Cube})~"),
      with_handler(command("formulas.useInFormula", "Use in Formula", {},
                           {"Formulas", "Defined Names"}, needs_workbook, RecordableUndoable,
                           R"~({name} (inserts the name into the cell being edited))~"),
                   use_in_formula_command),
      with_handler(
          command("formulas.watchWindow", "Watch Window", {}, {"Formulas", "Formula Auditing"},
                  needs_workbook, Recordable,
                  R"~({add?: "Sheet1!B5", remove?: "…"} → watched cells with current values)~"),
          watch_window_command),
  };
}

}  // namespace tabulorix::engine
