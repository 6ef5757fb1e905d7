#include "tabulorix/engine/commands/table_chart/table_chart_table.h"

#include "tabulorix/engine/commands/format/cond_format_commands.h"
#include "tabulorix/engine/commands/edit/entry.h"
#include "tabulorix/engine/commands/edit/link.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_table_chart_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command("insert.table", "Table", "Cmd+T", {"Insert", "Tables"}, needs_workbook,
              RecordableUndoable,
              R"~({range?, header?: true, style?: "TableStyleMedium2", name?})~"),
      command("home.formatAsTable", "Format as Table", {}, {"Home", "Styles"}, needs_workbook,
              RecordableUndoable,
              R"~({range?, style: "TableStyleMedium2", header?} (inside a table: restyles it))~"),
      command("table.totalRow", "Total Row", {}, {"Table", "Table Style Options"}, needs_workbook,
              RecordableUndoable, R"~({table?, on?: bool})~"),
      command("table.bandedRows", "Banded Rows", {}, {"Table", "Table Style Options"},
              needs_workbook, RecordableUndoable, R"~({table?, on?})~"),
      command("table.bandedColumns", "Banded Columns", {}, {"Table", "Table Style Options"},
              needs_workbook, RecordableUndoable, R"~({table?, on?})~"),
      command("table.headerRow", "Header Row", {}, {"Table", "Table Style Options"}, needs_workbook,
              RecordableUndoable, R"~({table?, on?})~"),
      command("table.firstColumn", "First Column", {}, {"Table", "Table Style Options"},
              needs_workbook, RecordableUndoable, R"~({table?, on?})~"),
      command("table.lastColumn", "Last Column", {}, {"Table", "Table Style Options"},
              needs_workbook, RecordableUndoable, R"~({table?, on?})~"),
      command("table.style", "Table Styles", {}, {"Table", "Table Styles"}, needs_workbook,
              RecordableUndoable, R"~({table?, style})~"),
      command("table.rename", "Table Name", {}, {"Table", "Properties"}, needs_workbook,
              RecordableUndoable, R"~({table?, name})~"),
      command("table.convertToRange", "Convert to Range", {}, {"Table", "Tools"}, needs_workbook,
              RecordableUndoable, R"~({table?})~"),
      command(
          "table.totalFunction", "Totals Function", {}, {}, needs_workbook, RecordableUndoable,
          R"~({table?, column: "Sales", function: sum|average|count|countNums|max|min|stdDev|var|none})~"),
      command(
          "insert.chart", "Insert Chart", {}, {"Insert", "Charts"}, needs_workbook,
          RecordableUndoable,
          R"~({range?, type?: column|bar|line|pie|doughnut|area|scatter|bubble|radar|combo|histogram|waterfall|funnel|treemap|sunburst|boxWhisker|stock, subtype?: clustered|stacked|stacked100|markers, title?, at?: "H2", width?, height?})~"),
      command(
          "insert.recommendedCharts", "Recommended Charts", {}, {"Insert", "Charts"},
          needs_workbook, RecordableUndoable,
          R"~({range?, type?, subtype?} (no type: the first of insert.chartRecommendations; the ribbon button opens the dialog))~"),
      command(
          "insert.chartRecommendations", "Chart Recommendations", {}, {}, needs_workbook, ReadOnly,
          R"~({range?} → [{type, subtype, label}] chart types that suit the data's shape, best first)~"),
      command(
          "chart.set", "Chart Properties", {}, {"Chart Design"}, needs_workbook, RecordableUndoable,
          R"~({chart?: id, type?, subtype?, title?, legend?: none|bottom|top|left|right, dataLabels?, gridlines?, dataTable?: bool, dataTableKeys?: bool, dataTableHorizontalBorder?: bool, dataTableVerticalBorder?: bool, dataTableOutline?: bool (data tables: column/bar/line/area and compatible combo charts), quartiles?: exclusive|inclusive, style?, holeSize?, firstSliceAngle?, xTitle?, yTitle?, at?, width?, height?, dx?, dy?})~"),
      command("chart.switchRowColumn", "Switch Row/Column", {}, {"Chart Design", "Data"},
              needs_workbook, RecordableUndoable, R"~({chart?})~"),
      command("chart.delete", "Delete Chart", {}, {}, needs_workbook, RecordableUndoable,
              R"~({chart?})~"),
      command("insert.sparkline", "Sparklines", {}, {"Insert", "Sparklines"}, needs_workbook,
              RecordableUndoable,
              R"~({range: "B2:M2", location: "N2", type?: line|column|winLoss, markers?})~"),
      command(
          "insert.picture", "Picture", {}, {"Insert", "Illustrations"}, needs_workbook,
          RecordableUndoable,
          R"~({path? | base64?: "...", mime?, at?: "B2", width?, height?, alt?, mode?: moveOnly|moveAndSize|absolute, placement?: cell|overCells})~"),
      command(
          "insert.shape", "Shapes", {}, {"Insert", "Illustrations"}, needs_workbook,
          RecordableUndoable,
          R"~({kind: rectangle|roundedRectangle|ellipse|triangle|line|arrow|textBox, at?, width?, height?, text?, fill?, line?})~"),
      command(
          "insert.icons", "Icons", {}, {"Insert", "Illustrations"}, needs_workbook,
          RecordableUndoable,
          R"~({name: chart|table|sum|filter|lock|comment|picture|book|folder|search|calc|check|… , at?, size?: 48, color?: hex})~"),
      command("insert.textBox", "Text Box", {}, {"Insert", "Text"}, needs_workbook,
              RecordableUndoable, R"~({at?, width?, height?, text?})~"),
      command("shape.setText", "Edit Text Box", {}, {}, needs_workbook, RecordableUndoable,
              R"~({id: textBox id, text: string})~"),
      command("object.delete", "Delete Object", {}, {}, needs_workbook, RecordableUndoable,
              R"~({kind: chart|image|shape|slicer|equation|control, id})~"),
      command(
          "object.move", "Move Object", {}, {}, needs_workbook, RecordableUndoable,
          R"~({kind: chart|image|shape|slicer|equation|control, id, at?: "C3", dx?, dy?, width?, height? (each at most 10,000 points, or the object's current size when a file made it larger), rotation?: degrees clockwise (shapes, not ink)})~"),
      command(
          "object.setAnchorMode", "Object Properties", {}, {}, needs_workbook, RecordableUndoable,
          R"~({kind: chart|image|shape|slicer|equation|control, id, mode: moveAndSize|moveOnly|absolute})~"),
      with_handler(
          command(
              "insert.link", "Link", "Cmd+K", {"Insert", "Links"}, needs_workbook,
              RecordableUndoable,
              R"~({cell?, target: "https://…" | "Book.xlsx" | "Sheet2!A1" | "mailto:…", text?, tooltip?, remove?: bool})~"),
          insert_link),
      command(
          "link.open", "Open Hyperlink", {}, {}, needs_workbook, RecordableUndoable,
          R"~({url?: "https://…" | "mailto:…" | "Sheet2!A1", cell?} (default: the cell's link); a reference selects; a web or e-mail address is an error unless the host allows it: the user opens those by clicking the link and confirming; any scheme but http, https and mailto is always an error)~"),
      command("review.newNote", "New Note", "Shift+F2", {"Review", "Notes"}, needs_workbook,
              RecordableUndoable, R"~({cell?, text, author?})~"),
      command("review.newComment", "New Comment", "Cmd+Shift+F2", {"Review", "Comments"},
              needs_workbook, RecordableUndoable, R"~({cell?, text, author?})~"),
      command("review.replyComment", "Reply", {}, {}, needs_workbook, RecordableUndoable,
              R"~({cell?, text, author?})~"),
      command("review.resolveComment", "Resolve Thread", {}, {}, needs_workbook, RecordableUndoable,
              R"~({cell?, resolved?: true})~"),
      command("review.deleteComment", "Delete Comment", {}, {"Review", "Comments"}, needs_workbook,
              RecordableUndoable, R"~({cell?})~"),
      command("review.showNote", "Show/Hide Note", {}, {"Review", "Notes"}, needs_workbook,
              RecordableUndoable, R"~({cell?})~"),
      with_handler(command("insert.symbol", "Symbol", {}, {"Insert", "Symbols"}, needs_workbook,
                           RecordableUndoable,
                           R"~({char: "€"} (inserted at the end of the active cell's text))~"),
                   insert_symbol),
      with_handler(command(
                       "home.conditionalFormat", "Conditional Formatting", {}, {"Home", "Styles"}, needs_workbook, RecordableUndoable, R"~({range?, rule: {type: cellIs|expression|containsText|beginsWith|endsWith|blanks|noBlanks|errors|noErrors|duplicate|unique|top10|aboveAverage|timePeriod|colorScale|dataBar|iconSet, operator?, value?, value2?, formula?, text?, rank?, bottom?, percent?, below?, period?, colors?: [..], color?, set?, style?: {font?: {bold?, italic?, color?}, fill?: "#FFC7CE" | {pattern?, fg?, bg?}, borders?, num_fmt?} (colours "#RRGGBB") | preset?: lightRedFill|redText|yellowFill|greenFill|redBorder|lightRedFillDarkRedText…}; a text `value` is matched as text, or kept when already a quoted literal})~"),
                   conditional_format_command),
      with_handler(command("home.clearRules", "Clear Rules", {},
                           {"Home", "Styles", "Conditional Formatting"}, needs_workbook,
                           RecordableUndoable, R"~({range?|sheet: true})~"),
                   clear_rules_command),
      with_handler(
          command("home.manageRules", "Manage Rules…", {},
                  {"Home", "Styles", "Conditional Formatting"}, needs_workbook, RecordableUndoable,
                  R"~({delete?: index, moveUp?: index, moveDown?: index})~"),
          manage_rules_command),
  };
}

}  // namespace tabulorix::engine
