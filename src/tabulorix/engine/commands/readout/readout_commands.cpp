#include "tabulorix/engine/commands/readout/readout_commands.h"

#include <fmt/format.h>

#include <algorithm>

#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/collections.h"
#include "tabulorix/engine/commands/readout/cell_json.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/undo_groups.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

Value text_or_null(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

Value strings(const std::vector<std::string>& texts) {
  Array out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(Value(t));
  return Value(std::move(out));
}

// Top of the stack first, at most `limit` labels.
Value stack_labels(const std::vector<HistoryEntry>& stack, std::size_t limit) {
  Array out;
  for (auto it = stack.rbegin(); it != stack.rend() && out.size() < limit; ++it)
    out.push_back(Value(it->label));
  return Value(std::move(out));
}

const char* calc_mode_name(model::CalcMode mode) {
  switch (mode) {
    case model::CalcMode::Automatic:
      return "Automatic";
    case model::CalcMode::AutomaticExceptTables:
      return "AutomaticExceptTables";
    case model::CalcMode::Manual:
      return "Manual";
  }
  return "Automatic";
}

const char* entry_mode_name(EntryMode mode) {
  switch (mode) {
    case EntryMode::Ready:
      return "Ready";
    case EntryMode::Enter:
      return "Enter";
    case EntryMode::Edit:
      return "Edit";
    case EntryMode::Point:
      return "Point";
  }
  return "Ready";
}

const char* visibility_name(model::SheetVisibility v) {
  switch (v) {
    case model::SheetVisibility::Visible:
      return "Visible";
    case model::SheetVisibility::Hidden:
      return "Hidden";
    case model::SheetVisibility::VeryHidden:
      return "VeryHidden";
  }
  return "Visible";
}

constexpr const char* kChartKindNames[] = {"ColumnClustered",
                                           "ColumnStacked",
                                           "ColumnStacked100",
                                           "BarClustered",
                                           "BarStacked",
                                           "BarStacked100",
                                           "Line",
                                           "LineMarkers",
                                           "LineStacked",
                                           "Pie",
                                           "Doughnut",
                                           "Area",
                                           "AreaStacked",
                                           "AreaStacked100",
                                           "Scatter",
                                           "ScatterLines",
                                           "Bubble",
                                           "Radar",
                                           "Histogram",
                                           "Waterfall",
                                           "Funnel",
                                           "Treemap",
                                           "Sunburst",
                                           "BoxWhisker",
                                           "Stock",
                                           "Combo"};

std::string trendline_name(const model::TrendlineKind& kind) {
  using K = model::TrendlineKind::Kind;
  switch (kind.kind()) {
    case K::Linear:
      return "Linear";
    case K::Exponential:
      return "Exponential";
    case K::Logarithmic:
      return "Logarithmic";
    case K::Polynomial:
      return fmt::format("Polynomial({})",
                         std::get<model::TrendlineKind::Polynomial>(kind.data).order);
    case K::Power:
      return "Power";
    case K::MovingAverage:
      return fmt::format("MovingAverage({})",
                         std::get<model::TrendlineKind::MovingAverage>(kind.data).period);
  }
  return "Linear";
}

Value chart_json(const model::Chart& chart) {
  Object o;
  o.set("at", Value(core::cell_to_a1(chart.anchor.cell)));
  if (chart.data_table) {
    Object t;
    t.set("horizontalBorder", Value(chart.data_table->horizontal_border));
    t.set("outline", Value(chart.data_table->outline));
    t.set("showKeys", Value(chart.data_table->show_keys));
    t.set("verticalBorder", Value(chart.data_table->vertical_border));
    o.set("dataTable", Value(std::move(t)));
  } else {
    o.set("dataTable", Value());
  }
  o.set("id", Value::u64(chart.id));
  const auto kind = std::size_t(chart.kind);
  o.set("kind", Value(kind < std::size(kChartKindNames) ? kChartKindNames[kind] : "Combo"));
  o.set("series", Value::u64(chart.series.size()));
  o.set("title", text_or_null(chart.title));
  Array trendlines;
  for (const auto& s : chart.series)
    for (const auto& t : s.trendlines) trendlines.push_back(Value(trendline_name(t.kind)));
  o.set("trendlines", Value(std::move(trendlines)));
  return Value(std::move(o));
}

Value tab_color_json(const model::Workbook& wb, const std::optional<model::Color>& color) {
  if (!color) return Value();
  auto packed = model::resolve_color(*color, wb.theme);
  if (!packed) return Value();
  // Packed colours keep red in the low byte.
  return Value(fmt::format("#{:02X}{:02X}{:02X}", *packed & 0xFF, (*packed >> 8) & 0xFF,
                           (*packed >> 16) & 0xFF));
}

Value sheet_details(const model::Workbook& wb, const model::Sheet& s) {
  Object o;
  o.set("autofilter", s.autofilter ? Value(core::range_to_a1(s.autofilter->range)) : Value());
  o.set("cells", Value::u64(s.cells.len));
  Array charts;
  for (const auto& c : s.charts) charts.push_back(chart_json(c));
  o.set("charts", Value(std::move(charts)));
  o.set("comments", Value::u64(s.comments.size()));
  o.set("conditionalFormats", Value::u64(s.cond_formats.size()));
  if (s.freeze) {
    Array f;
    f.push_back(Value::u64(s.freeze->first));
    f.push_back(Value::u64(s.freeze->second));
    o.set("frozen", Value(std::move(f)));
  } else {
    o.set("frozen", Value());
  }
  o.set("images", Value::u64(s.images.size()));
  Array merges;
  for (const auto& m : s.merges) merges.push_back(Value(core::range_to_a1(m)));
  o.set("merges", Value(std::move(merges)));
  o.set("name", Value(s.name));
  o.set("protected", Value(s.protection.has_value()));
  o.set("shapes", Value::u64(s.shapes.size()));
  o.set("tabColor", tab_color_json(wb, s.tab_color));
  Array tables;
  for (const auto& t : s.tables) {
    Object to;
    Array cols;
    for (const auto& c : t.columns) cols.push_back(Value(c.name));
    to.set("columns", Value(std::move(cols)));
    to.set("name", Value(t.name));
    to.set("range", Value(core::range_to_a1(t.range)));
    to.set("style", Value(t.style));
    to.set("totals", Value(t.totals_row));
    tables.push_back(Value(std::move(to)));
  }
  o.set("tables", Value(std::move(tables)));
  auto used = model::sheet_used_range(s);
  o.set("usedRange", used ? Value(core::range_to_a1(*used)) : Value());
  o.set("validations", Value::u64(s.validations.size()));
  o.set("visibility", Value(visibility_name(s.visibility)));
  o.set("zoom", Value::u64(s.zoom));
  return Value(std::move(o));
}

const char* value_kind_name(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::Empty:
      return "empty";
    case core::ValueKind::Number:
      return "number";
    case core::ValueKind::Text:
      return "text";
    case core::ValueKind::Bool:
      return "boolean";
    case core::ValueKind::Error:
      return "error";
    case core::ValueKind::Array:
      return "array";
  }
  return "empty";
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool covers_whole_lines(const core::RangeRef& r) {
  return (r.start.row == 0 && r.end.row == core::kLastRow) ||
         (r.start.col == 0 && r.end.col == core::kLastCol);
}

// The JSON of the record `records` files under `at`, or null where it files none.
template <class Records, class ToJson>
std::expected<Value, CommandError> record_json_at(const Records& records, core::CellRef at,
                                                  ToJson to_json) {
  auto found = records.find(at);
  if (found == records.end()) return Value();
  auto json = to_json(found->second);
  if (!json) return std::unexpected(CommandError::message(json.error().message));
  return std::move(*json);
}

}  // namespace

CommandResult document_inspect(EngineState& engine, const Value&) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  Object o;
  o.set("activeCell", Value(core::cell_to_a1(d->selection.active)));
  o.set("activeSheet", Value::u64(snapshot_active_sheet(wb)));
  o.set("calcMode", Value(calc_mode_name(wb.calc.mode)));
  o.set("dirty", Value(!ptr_eq(d->workbook, d->saved)));
  o.set("mode", Value(entry_mode_name(engine.mode)));
  Array names;
  for (const auto& n : wb.names) {
    Object no;
    no.set("name", Value(n.name));
    std::string_view formula = n.formula;
    if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
    no.set("refersTo", Value("=" + std::string(formula)));
    no.set("scope", n.scope ? Value::u64(*n.scope) : Value());
    names.push_back(Value(std::move(no)));
  }
  o.set("names", Value(std::move(names)));
  o.set("path", text_or_null(d->path));
  o.set("redo", stack_labels(d->redo, kInspectHistoryLabels));
  o.set("selection", Value(join_ranges_a1(d->selection.ranges)));
  Array sheets;
  for (const auto& s : wb.sheets) sheets.push_back(sheet_details(wb, *s));
  o.set("sheets", Value(std::move(sheets)));
  o.set("theme", Value(wb.theme.name));
  o.set("title", Value(document_name(*d)));
  o.set("trust", Value(d->from_file ? "fromFile" : "local"));
  o.set("undo", stack_labels(d->undo, kInspectHistoryLabels));
  return Value(std::move(o));
}

CommandResult sheet_read(EngineState& engine, const Value& params) {
  auto sheet_index = param_sheet(engine, params);
  if (!sheet_index) return std::unexpected(sheet_index.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  auto found = read_sheet_by_index(wb, *sheet_index);
  if (!found) return std::unexpected(found.error());
  const model::Sheet& sheet = **found;
  const auto* obj = params.as_object();
  const Value* range_param = obj ? obj->find("range") : nullptr;
  auto used = model::sheet_used_range(sheet);
  core::RangeRef range;
  if (range_param && range_param->as_string()) {
    auto ranges = param_ranges(engine, params);
    if (!ranges) return std::unexpected(ranges.error());
    if (ranges->empty())
      return std::unexpected(CommandError::invalid_params("sheet.read", "no range"));
    range = ranges->front();
  } else if (used) {
    range = *used;
  } else {
    Object o;
    o.set("range", Value());
    o.set("values", Value(Array()));
    return Value(std::move(o));
  }
  if (covers_whole_lines(range) && used) {
    core::RangeRef cut{
        {std::max(range.start.row, used->start.row), std::max(range.start.col, used->start.col)},
        {std::min(range.end.row, used->end.row), std::min(range.end.col, used->end.col)}};
    if (cut.start.row <= cut.end.row && cut.start.col <= cut.end.col) range = cut;
  }
  const std::uint64_t rows =
      range.end.row < range.start.row ? 1 : std::uint64_t(range.end.row) - range.start.row + 1;
  const std::uint64_t cols =
      range.end.col < range.start.col ? 1 : std::uint64_t(range.end.col) - range.start.col + 1;
  if (rows * cols > kMaxSheetReadCells)
    return std::unexpected(CommandError::invalid_params(
        "sheet.read", "range larger than 1,000,000 cells; read it in parts"));
  const bool formulas = param_bool(params, "formulas").value_or(false);
  const bool formatted = param_bool(params, "formatted").value_or(false);
  Array values;
  values.reserve(rows);
  for (std::uint64_t i = 0; i < rows; ++i) {
    const auto row = std::uint32_t(range.start.row + i);
    Array line;
    line.reserve(cols);
    for (std::uint64_t j = 0; j < cols; ++j) {
      const auto col = std::uint32_t(range.start.col + j);
      const model::Cell* cell = model::cell_store_get(sheet.cells, row, col);
      if (formulas && cell && cell->formula)
        line.push_back(Value("=" + cell->formula->text));
      else if (formatted)
        line.push_back(Value(display::cell_display_text(wb, sheet, row, col)));
      else
        line.push_back(value_to_json(model::cell_value(sheet, row, col)));
    }
    values.push_back(Value(std::move(line)));
  }
  Object o;
  o.set("range", Value(core::range_to_a1(range)));
  o.set("sheet", Value(sheet.name));
  o.set("values", Value(std::move(values)));
  return Value(std::move(o));
}

CommandResult cell_get(EngineState& engine, const Value& params) {
  auto sheet_index = param_sheet(engine, params);
  if (!sheet_index) return std::unexpected(sheet_index.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (auto found = read_sheet_by_index(*d->workbook, *sheet_index); !found)
    return std::unexpected(found.error());
  auto cell_param = param_cell(engine, params, "cell", *sheet_index);
  if (!cell_param) return std::unexpected(cell_param.error());
  d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::CellRef at = cell_param->value_or(d->selection.active);
  const model::Workbook& wb = *d->workbook;
  auto found = read_sheet_by_index(wb, *sheet_index);
  if (!found) return std::unexpected(found.error());
  const model::Sheet& sheet = **found;
  const model::Cell* cell = model::cell_store_get(sheet.cells, at.row, at.col);
  auto picture = sheet.cell_pictures.find(at);
  const bool has_picture = picture != sheet.cell_pictures.end();
  const core::Value value = model::cell_value(sheet, at.row, at.col);

  Object o;
  o.set("cell", Value(core::cell_to_a1(at)));
  auto comment = record_json_at(sheet.comments, at, json::comment_to_json_value);
  if (!comment) return std::unexpected(comment.error());
  o.set("comment", std::move(*comment));
  o.set("formula", cell && cell->formula ? Value("=" + cell->formula->text) : Value());
  auto link = record_json_at(sheet.hyperlinks, at, json::hyperlink_to_json_value);
  if (!link) return std::unexpected(link.error());
  o.set("hyperlink", std::move(*link));
  o.set("input", Value(cell && !has_picture ? model::cell_source_text(*cell) : std::string()));
  Value merge;
  for (const auto& m : sheet.merges)
    if (at.row >= m.start.row && at.row <= m.end.row && at.col >= m.start.col &&
        at.col <= m.end.col) {
      merge = Value(core::range_to_a1(m));
      break;
    }
  o.set("merge", std::move(merge));
  o.set("picture", has_picture && picture->second ? cell_picture_json(*picture->second) : Value());
  o.set("python", cell && cell->py ? python_code_json(*cell->py) : Value());
  auto area = sheet.spill_areas.find(at);
  o.set("spill",
        area != sheet.spill_areas.end() ? Value(core::range_to_a1(area->second)) : Value());
  auto anchor = model::spill_anchor_at(sheet, at.row, at.col);
  o.set("spilledFrom", anchor && !(anchor->row == at.row && anchor->col == at.col)
                           ? Value(core::cell_to_a1(*anchor))
                           : Value());
  auto style = json::style_to_json_value(display::effective_cell_style(wb, sheet, at.row, at.col));
  if (!style) return std::unexpected(CommandError::message(style.error().message));
  o.set("style", std::move(*style));
  o.set("text", Value(display::cell_display_text(wb, sheet, at.row, at.col)));
  o.set("type", Value(has_picture ? "picture" : value_kind_name(value)));
  o.set("value", value_to_json(value));
  return Value(std::move(o));
}

CommandResult selection_stats(EngineState& engine, const Value&) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto sheet = read_sheet_by_index(*d->workbook, snapshot_active_sheet(*d->workbook));
  if (!sheet) return std::unexpected(sheet.error());
  auto json = stats_to_json_value(display::selection_statistics(**sheet, d->selection.ranges));
  if (!json) return std::unexpected(CommandError::message(json.error().message));
  return std::move(*json);
}

CommandResult history_list(EngineState& engine, const Value&) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const bool grouping = std::any_of(engine.undo_groups.begin(), engine.undo_groups.end(),
                                    [&](const UndoGroup& g) { return g.document == d->id; });
  Object o;
  o.set("grouping", Value(grouping));
  o.set("redo", strings(reversed_labels(d->redo)));
  o.set("undo", strings(reversed_labels(d->undo)));
  return Value(std::move(o));
}

CommandResult app_commands(EngineState& engine, const Value& params) {
  std::optional<std::string> search;
  if (auto text = param_str(params, "search")) search = ascii_lower(*text);
  Array out;
  for (const CommandInfo& info : command_catalogue()) {
    if (search && !search->empty() && ascii_lower(info.id).find(*search) == std::string::npos &&
        ascii_lower(info.label).find(*search) == std::string::npos)
      continue;
    out.push_back(serialize_command_info(command_view(info, enabled_reason(engine, info.enabled))));
  }
  return Value(std::move(out));
}

}  // namespace tabulorix::engine
