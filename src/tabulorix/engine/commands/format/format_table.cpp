#include "tabulorix/engine/commands/format/format_table.h"

#include "tabulorix/engine/commands/format/cell_styles.h"
#include "tabulorix/engine/commands/format/home_commands.h"
#include "tabulorix/engine/commands/format/merge.h"
#include "tabulorix/engine/commands/structure/line_sizes.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_home_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  const MenuPath font{"Home", "Font"};
  const MenuPath alignment{"Home", "Alignment"};
  const MenuPath number{"Home", "Number"};
  const MenuPath cells_format{"Home", "Cells", "Format"};
  auto home = [](std::string_view id, std::string_view label,
                 std::optional<std::string_view> shortcut, MenuPath menu, std::string_view params,
                 CommandHandler handler, std::optional<std::string_view> second = std::nullopt) {
    return with_handler(
        command(id, label, shortcut, menu, needs_workbook, RecordableUndoable, params, second),
        handler);
  };
  return {
      home("home.bold", "Bold", "Cmd+B", font, "{range?, on?: bool}", bold_command),
      home("home.italic", "Italic", "Cmd+I", font, "{range?, on?}", italic_command),
      home("home.underline", "Underline", "Cmd+U", font,
           "{range?, on?, style?: single|double|singleAccounting|doubleAccounting}",
           underline_command),
      home("home.doubleUnderline", "Double Underline", {}, font, "{range?}",
           double_underline_command),
      home("home.strikethrough", "Strikethrough", "Cmd+Shift+X", font, "{range?, on?}",
           strikethrough_command),
      home("home.superscript", "Superscript", {}, font, "{range?, on?}", superscript_command),
      home("home.subscript", "Subscript", {}, font, "{range?, on?}", subscript_command),
      home("home.fontName", "Font", {}, font, R"~({range?, name: "Calibri"})~", font_name_command),
      home("home.fontSize", "Font Size", {}, font, "{range?, size: 11}", font_size_command),
      home("home.increaseFontSize", "Increase Font Size", "Cmd+Shift+>", font, "{range?}",
           increase_font_size_command),
      home("home.decreaseFontSize", "Decrease Font Size", "Cmd+Shift+<", font, "{range?}",
           decrease_font_size_command),
      home("home.fontColor", "Font Color", {}, font,
           R"~({range?, color: "#C00000" | "auto" | {theme: 4, tint: -0.25}})~",
           font_color_command),
      home("home.fillColor", "Fill Color", {}, font,
           R"~({range?, color: "#FFFF00" | "none" | {theme, tint}})~", fill_color_command),
      home("home.borders", "Borders", {}, font,
           "{range?, preset: "
           "bottom|top|left|right|none|all|outside|thickOutside|thickBottom|doubleBottom|"
           "topBottom|topThickBottom|topDoubleBottom|insideHorizontal|insideVertical|inside|"
           "diagonalDown|diagonalUp, style?: "
           "thin|medium|thick|dashed|dotted|double|hair\xE2\x80\xA6, "
           "color?}",
           borders_command),
      home("home.formatCells", "Format Cells\xE2\x80\xA6", "Cmd+1", cells_format,
           "{range?, style: {font?, fill?, borders?, align?: {reading_order?: "
           "Context|LeftToRight|RightToLeft|null, ...}, numFmt?, protection?}} (partial Style "
           "JSON merged in; null clears reading_order)",
           format_cells_command),
      home("home.alignLeft", "Align Left", "Cmd+L", alignment, "{range?}", align_left_command,
           "Cmd+L"),
      home("home.alignCenter", "Center", "Cmd+E", alignment, "{range?}", align_center_command,
           "Cmd+E"),
      home("home.alignRight", "Align Right", {}, alignment, "{range?}", align_right_command),
      home("home.justify", "Justify", {}, alignment, "{range?}", justify_command),
      home("home.alignTop", "Top Align", {}, alignment, "{range?}", align_top_command),
      home("home.alignMiddle", "Middle Align", {}, alignment, "{range?}", align_middle_command),
      home("home.alignBottom", "Bottom Align", {}, alignment, "{range?}", align_bottom_command),
      home("home.wrapText", "Wrap Text", {}, alignment, "{range?, on?}", wrap_text_command),
      home("home.shrinkToFit", "Shrink to Fit", {}, {}, "{range?, on?}", shrink_to_fit_command),
      home("home.increaseIndent", "Increase Indent", "Ctrl+Alt+Tab", alignment, "{range?}",
           increase_indent_command),
      home("home.decreaseIndent", "Decrease Indent", "Ctrl+Alt+Shift+Tab", alignment, "{range?}",
           decrease_indent_command),
      home(
          "home.orientation", "Orientation", {}, alignment,
          R"~({range?, angle: -90..90 | "vertical" | "counterclockwise" | "clockwise" | "up" | "down" | 0})~",
          orientation_command),
      home("home.mergeCenter", "Merge & Center", {}, alignment, "{range?}", merge_center_command),
      home("home.mergeAcross", "Merge Across", {}, alignment, "{range?}", merge_across_command),
      home("home.mergeCells", "Merge Cells", {}, alignment, "{range?}", merge_cells_command),
      home("home.unmergeCells", "Unmerge Cells", {}, alignment, "{range?}", unmerge_cells_command),
      home(
          "home.numberFormat", "Number Format", {}, number,
          R"~({range?, format: "General"|"Number"|"Currency"|"Accounting"|"Short Date"|"Long Date"|"Time"|"Percentage"|"Fraction"|"Scientific"|"Text" | code: "0.00"})~",
          number_format_command),
      home("home.accounting", "Accounting Number Format", {}, number, R"~({range?, symbol?: "$"})~",
           accounting_command),
      home("home.percent", "Percent Style", "Ctrl+Shift+%", number, "{range?}", percent_command),
      home("home.comma", "Comma Style", {}, number, "{range?}", comma_command),
      home("home.increaseDecimal", "Increase Decimal", {}, number, "{range?}",
           increase_decimal_command),
      home("home.decreaseDecimal", "Decrease Decimal", {}, number, "{range?}",
           decrease_decimal_command),
      home(
          "home.cellStyle", "Cell Styles", {}, {"Home", "Styles"},
          R"~({range?, name: "Good"|"Bad"|"Neutral"|"Heading 1"|"Title"|"Total"|"Accent1"…|"Normal"})~",
          cell_style_command),
      home(
          "home.rowHeight", "Row Height\xE2\x80\xA6", {}, cells_format,
          R"~({sheet?, rows?: "2:5" | "2:2,4:5" | "Sheet2!2:5", height: 20 (pixels) | points: 15})~",
          row_height_command),
      home(
          "home.columnWidth", "Column Width\xE2\x80\xA6", {}, cells_format,
          R"~({sheet?, cols?: "B:D" | "B:B,D:F" | "Sheet2!B:D", width: 64 (pixels) | chars: 8.43})~",
          column_width_command),
      home("home.autofitRowHeight", "AutoFit Row Height", {}, cells_format, "{sheet?, rows?}",
           autofit_row_height_command),
      home("home.autofitColumnWidth", "AutoFit Column Width", {}, cells_format, "{sheet?, cols?}",
           autofit_column_width_command),
      home("home.defaultWidth", "Default Width\xE2\x80\xA6", {}, cells_format,
           "{sheet?, width: 64 (pixels)}", default_width_command),
      home("home.hideRows", "Hide Rows", "Cmd+9", cells_format, "{sheet?, rows?}",
           hide_rows_command),
      home("home.hideColumns", "Hide Columns", "Cmd+0", cells_format, "{sheet?, cols?}",
           hide_columns_command),
      home("home.unhideRows", "Unhide Rows", "Cmd+Shift+9", cells_format, "{sheet?, rows?}",
           unhide_rows_command),
      home("home.unhideColumns", "Unhide Columns", "Cmd+Shift+0", cells_format, "{sheet?, cols?}",
           unhide_columns_command),
      home("home.lockCell", "Lock Cell", {}, cells_format, "{range?, on?}", lock_cell_command),
  };
}

}  // namespace tabulorix::engine
