#include "tabulorix/engine/commands/file/file_table.h"

#include "tabulorix/engine/commands/file/file_commands.h"
#include "tabulorix/engine/commands/table_chart/object_routines.h"

namespace tabulorix::engine {

std::vector<CommandInfo> file_command_table() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(command("file.new", "New Workbook", "Cmd+N", {"File"}, always_enabled,
                           Recordable, R"~({sample?: "budget"|"sales"|"grades"})~"),
                   handle_file_new),
      with_handler(
          command(
              "file.open", "Open…", "Cmd+O", {"File"}, always_enabled, Recordable,
              R"~({path} | {name, base64}, plus {password} for a password-protected workbook and {csvAsText?: bool} to keep every csv/tsv/txt field as text, with no number or date conversion (xlsx, xlsm, xls import, xlsb and ods data import, csv, tsv, txt, json))~"),
          handle_file_open),
      with_handler(
          command("file.save", "Save", "Cmd+S", {"File"}, needs_workbook, Recordable,
                  R"~({path?} (xlsx by default; .csv/.tsv/.json/.html/.pdf by extension))~"),
          handle_file_save),
      with_handler(
          command(
              "file.saveAs", "Save As…", "Cmd+Shift+S", {"File"}, needs_workbook, Recordable,
              R"~({path} (.xlsx, .csv, .tsv, .json, .html, or .pdf: a PDF of the active sheet))~"),
          handle_file_save_as),
      with_handler(command("file.saveBytes", "Encode Workbook", {}, {}, needs_workbook, ReadOnly,
                           R"~({format?: xlsx|csv|tsv|json|html} → {base64})~"),
                   handle_file_save_bytes),
      with_handler(
          command(
              "file.close", "Close", "Cmd+W", {"File"}, needs_workbook, Recordable,
              R"~({force?: bool, document?: bool} (closes the active window, or with `document` the workbook and all its windows; the workbook closes with its last window))~"),
          handle_file_close),
      with_handler(
          command(
              "file.exportCsv", "Export as CSV", {}, {"File", "Export"}, needs_workbook, Recordable,
              R"~({path, sheet?, values?: bool} → {path, bytes}: writes the cells as displayed, like Save As CSV in other spreadsheet programs; `values: true` writes raw values instead (full-precision numbers, ISO 8601 dates and times, TRUE/FALSE))~"),
          handle_file_export_csv),
      with_handler(command("file.exportHtml", "Save as Web Page", {}, {"File", "Export"},
                           needs_workbook, Recordable, R"~({path})~"),
                   handle_file_export_html),
      with_handler(
          command("file.properties", "Properties", {}, {"File"}, needs_workbook, RecordableUndoable,
                  R"~({title?, subject?, author?, company?, keywords?, description?})~"),
          handle_file_properties),
      with_handler(
          command(
              "file.options", "Options", {}, {"File"}, always_enabled, ReadOnly,
              R"~({} → {calculation: {mode, iterative, maxIterations, maxChange, precisionAsDisplayed}} for the active workbook (the interface opens File › Options; change settings with their own commands, e.g. formulas.calculationOptions, view.theme, app.language.set))~"),
          handle_file_options),
      with_handler(
          command(
              "window.activate", "Switch Window", {}, {"Window"}, needs_workbook, Recordable,
              R"~({window} | {doc} | {index} (a window id, a workbook id, or the workbook's position in the list))~"),
          handle_window_activate),
      with_handler(
          command(
              "window.close", "Close Window", {}, {"Window"}, needs_workbook, Recordable,
              R"~({window?, doc?, force?: bool} → {closed, document}: closes a window (the active one by default); its workbook closes with its last window, asking first when it has unsaved changes unless `force`)~"),
          handle_window_close),
      with_handler(command("window.list", "Windows", {}, {"Window"}, always_enabled, ReadOnly,
                           R"~({} → [{window, doc, index, title, dirty, active, hidden}])~"),
                   handle_window_list),
  };
}

}  // namespace tabulorix::engine
