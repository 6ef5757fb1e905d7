#include "tabulorix/engine/catalogue.h"

#include <utility>

#include "tabulorix/engine/commands/data/data_table.h"
#include "tabulorix/engine/commands/edit/edit_table.h"
#include "tabulorix/engine/commands/file/file_table.h"
#include "tabulorix/engine/commands/format/format_table.h"
#include "tabulorix/engine/commands/python/python_commands.h"
#include "tabulorix/engine/commands/readout/readout_table.h"
#include "tabulorix/engine/commands/sheets/sheet_table.h"
#include "tabulorix/engine/commands/table_chart/table_chart_table.h"
#include "tabulorix/engine/commands/view/view_commands.h"
#include "tabulorix/engine/commands/view_data/view_data_table.h"

namespace tabulorix::engine {

namespace {

void append(std::vector<CommandInfo>& out, std::vector<CommandInfo> table) {
  out.insert(out.end(), std::make_move_iterator(table.begin()),
             std::make_move_iterator(table.end()));
}

std::vector<CommandInfo> equation_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command("insert.equation", "Equation", {}, {"Insert", "Symbols"}, needs_workbook,
              RecordableUndoable,
              R"~({latex: "x^2", cell?|at?: "B2", size?: 11 (points), color?: hex|"auto"})~"),
      command("equation.edit", "Edit Equation", {}, {}, needs_workbook, RecordableUndoable,
              R"~({id, latex})~"),
  };
}

std::vector<CommandInfo> word_art_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command(
          "insert.wordArt", "WordArt", {}, {"Insert", "Text"}, needs_workbook, RecordableUndoable,
          R"~({style?: preset name or 0-based index (Classic, Midnight, Sunrise, Lagoon, Ember, Mint Outline, Ink Stamp, Orchid, Graphite, Lime Pop), text?, at?, width?, height?, fontSize?, bold?, italic?, fill?: hex, outline?: hex|false, outlineWidth?, shadow?: hex|bool})~"),
      command(
          "wordArt.set", "Format WordArt", {}, {}, needs_workbook, RecordableUndoable,
          R"~({id: WordArt id, style?, text?, fontSize?, bold?, italic?, fill?: hex, outline?: hex|false, outlineWidth?, shadow?: hex|bool})~"),
  };
}

std::vector<CommandInfo> python_cell_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(
          command(
              "python.set", "Set Python Code", {}, {}, needs_workbook, RecordableUndoable,
              R"~({cell?, code, output?: object|value} makes the cell (default: the active cell) a Python cell with this code; the code must fit in the 8,192-character formula limit once written as PY(…). `output` is the return type: `value` (a cell value, the default) or `object` (a Python object))~"),
          python_set),
      with_handler(
          command(
              "python.output", "Python Output", "Ctrl+Alt+Shift+M", {}, needs_workbook,
              RecordableUndoable,
              R"~({cell?, mode?: object|value} sets the return type of a Python cell (default: the active cell): `object` (a Python object) or `value` (a cell value). Without `mode` it switches to the other one. The cell keeps its code; a cached result of the old return type goes, as with `python.set`, so the cell shows #BLOCKED! until it runs)~"),
          python_output),
  };
}

std::vector<CommandInfo> forecast_and_analysis_commands() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      command(
          "data.forecastSheet", "Forecast Sheet", {}, {"Data", "Forecast"}, needs_workbook,
          RecordableUndoable,
          R"~({timeline?: "A2:A25", values?: "B2:B25" (default: the first two columns of `range`, the selection or the current region; a text first cell is the header), end?: timeline value or date text | periods?: n (default: a third of the history, at least 1; ≤10,000 and history × periods ≤ 500,000, or with a forecastStart inside the history (hindcast rows are forecast too) (the greater of the fitted rows and fitted slots × (periods + rows from forecastStart on, that row included)) ≤ 500,000; history ≤ 10,000 rows), forecastStart?: a timeline value or date text on the history, before its last point (hindcast: the model is fit to the points before it, the forecast columns start there and run over the actuals; default and the last point: forecast after the history), confidenceInterval?: bool (default true), confidence?: 0.95 or 95, seasonality?: "auto" | 0 (none) | 2–8,760, fillMissing?: interpolate|zeros, aggregate?: average|count|counta|max|median|min|sum, statistics?: bool, chart?: line|column} → {sheet, table, chart, history, periods}. Inserts a sheet before the active one: timeline, values, Forecast (FORECAST.ETS), Lower/Upper Confidence Bound (FORECAST.ETS.CONFINT), optional FORECAST.ETS.STAT table, and a chart.)~"),
      command("data.analysisToolPak", "Data Analysis…", {}, {"Data", "Analysis"}, needs_workbook,
              RecordableUndoable,
              R"~({tool: anovaSingle|anovaTwoFactorWith|anovaTwoFactorWithout|correlation|covariance|descriptive|exponentialSmoothing|fTest|fourierAnalysis|histogram|movingAverage|randomNumberGeneration|rankPercentile|regression|sampling|tTestPaired|tTestEqual|tTestUnequal|zTest (or the tool's label), output?: "E1" (top-left of the report; default a new sheet), newSheet?: name, outputTo?: range|newSheet (picks between the two), overwrite?: bool (else non-empty output cells are refused), labels?: bool (first row/column holds names), groupedBy?: columns|rows, …tool params} — range tools take `range`; descriptive: summary? (default true), confidence?: 95, kthLargest?, kthSmallest?; histogram: bins?: range (default evenly spaced), pareto?, cumulative?; regression: inputY, inputX, constantZero?, confidence?: 95, residuals?, standardizedResiduals?, normalProbability?; movingAverage: interval? (3), standardErrors?; exponentialSmoothing: damping? (0.3), standardErrors?; t-tests and fTest: range1, range2, alpha? (0.05), hypothesizedDifference? (0); anovaSingle: alpha?; anovaTwoFactorWithout: range, labels? (the first row holds column names and the first column row names), alpha?; anovaTwoFactorWith: range (first row and column hold labels), rowsPerSample, alpha?; zTest: range1, range2, variance1, variance2 (known variances), alpha?, hypothesizedDifference?; fourierAnalysis: range (one row or column of 2^k numbers or complex text, at most 4096), inverse?; randomNumberGeneration: variables? (1), count (per variable; not for patterned), distribution: uniform{from, to} | normal{mean, standardDeviation} | bernoulli{p} | binomial{p, trials} | poisson{lambda} | patterned{from, to, step, repeatEach, repeatSequence} | discrete{valueRange: two columns of value and probability}, seed? (whole number, not for patterned; the same seed repeats the numbers; the result reports the seed used), at most 1,000,000 numbers; sampling: range, method?: periodic|random, period (periodic), samples (random, with replacement), seed?. Writes static values. No `tool` → {tools} (the menu opens the dialog).)~"),
  };
}

// The listing order of every consumer. Each area's table joins at its fixed place as its
// subsystem lands: file and window commands first, then edit; home, sheet structure; tables and
// charts; form controls, then the equation commands; data, formulas, protection and view
// commands; inspection; view and data; macros, ink, then WordArt; spelling, Solver, pivots,
// then Python cells; slicers, what-if, then the forecast sheet and the analysis tools; printing
// last.
std::vector<CommandInfo> build_catalogue() {
  std::vector<CommandInfo> out;
  append(out, file_command_table());
  append(out, register_edit_commands());
  append(out, register_home_commands());
  append(out, register_sheet_commands());
  append(out, register_table_chart_commands());
  append(out, equation_commands());
  append(out, data_command_table());
  append(out, view_command_table());
  append(out, register_readout_commands());
  append(out, register_view_data_commands());
  append(out, word_art_commands());
  append(out, python_cell_commands());
  append(out, forecast_and_analysis_commands());
  return out;
}

}  // namespace

std::span<const CommandInfo> command_catalogue() {
  // A function-local static: built once, and a thread that arrives during the build waits.
  static const std::vector<CommandInfo> catalogue = build_catalogue();
  return catalogue;
}

const CommandInfo* find_command(std::span<const CommandInfo> catalogue, std::string_view id) {
  for (const CommandInfo& c : catalogue) {
    if (c.id.size() == id.size() && c.id == id) return &c;
  }
  return nullptr;
}

const CommandInfo* find_command(std::string_view id) {
  return find_command(command_catalogue(), id);
}

CommandView command_view(const CommandInfo& info, std::optional<std::string> disabled_reason) {
  CommandView v;
  for (std::string_view part : info.menu.parts()) v.menu.emplace_back(part);
  v.enabled = !disabled_reason.has_value();
  v.disabled_reason = std::move(disabled_reason);
  v.id = info.id;
  v.label = info.label;
  v.params = info.params;
  if (info.shortcut) v.shortcut = std::string(*info.shortcut);
  if (info.shortcut_mac) v.shortcut_mac = std::string(*info.shortcut_mac);
  return v;
}

base::json::Value serialize_command_info(const CommandView& view) {
  namespace j = base::json;
  auto optional_text = [](const std::optional<std::string>& s) {
    return s ? j::Value(*s) : j::Value(nullptr);
  };
  j::Array menu;
  menu.reserve(view.menu.size());
  for (const std::string& part : view.menu) menu.emplace_back(part);
  std::vector<j::Object::Member> members;
  members.emplace_back("id", view.id);
  members.emplace_back("label", view.label);
  members.emplace_back("menu", std::move(menu));
  members.emplace_back("shortcut", optional_text(view.shortcut));
  members.emplace_back("shortcut_mac", optional_text(view.shortcut_mac));
  members.emplace_back("params", view.params);
  members.emplace_back("enabled", view.enabled);
  if (view.disabled_reason) members.emplace_back("disabled_reason", *view.disabled_reason);
  return j::Object::from_members(std::move(members));
}

}  // namespace tabulorix::engine
