#include "tabulorix/engine/commands/python/python_commands.h"

#include <string>

#include "base/json/writer.h"
#include "tabulorix/engine/commands/readout/cell_json.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/formula_text.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

using base::json::Object;
using base::json::Value;

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

struct Target {
  std::size_t sheet = 0;
  core::CellRef cell;
};

std::expected<Target, CommandError> target_cell(EngineState& engine, const Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto cell = param_cell(engine, params, "cell", *sheet);
  if (!cell) return std::unexpected(cell.error());
  if (*cell) return Target{*sheet, **cell};
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  return Target{*sheet, d->selection.active};
}

core::Value value_now(EngineState& engine, const Target& t) {
  const Document* d = active_document_or_null(engine);
  if (!d || t.sheet >= d->workbook->sheets.size()) return core::Value();
  return model::cell_value(*d->workbook->sheets[t.sheet], t.cell.row, t.cell.col);
}

}  // namespace

bool python_code_fits(const model::PyCode& code) {
  // The return-type digit is one character either way.
  return model::python_formula_fits(code.code);
}

std::expected<std::optional<bool>, CommandError> parse_python_output_mode(
    const Value& params, std::string_view key, std::string_view command_id) {
  const auto* obj = params.as_object();
  const Value* v = obj ? obj->find(key) : nullptr;
  if (!v || v->is_null()) return std::optional<bool>();
  if (const std::string* text = v->as_string()) {
    if (ascii_equal_ignore_case(*text, "value")) return std::optional<bool>(false);
    if (ascii_equal_ignore_case(*text, "object")) return std::optional<bool>(true);
    return std::unexpected(CommandError::invalid_params(
        std::string(command_id),
        "`" + std::string(key) + "` is `object` or `value`, not `" + *text + "`"));
  }
  return std::unexpected(CommandError::invalid_params(
      std::string(command_id), "`" + std::string(key) + "` is `object` or `value`"));
}

std::expected<std::optional<model::PyCode>, CommandError> read_python_code(EngineState& engine,
                                                                           std::size_t sheet,
                                                                           std::uint32_t row,
                                                                           std::uint32_t col) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (sheet >= d->workbook->sheets.size()) return std::optional<model::PyCode>();
  const model::Cell* cell = model::cell_store_get(d->workbook->sheets[sheet]->cells, row, col);
  if (!cell || !cell->py) return std::optional<model::PyCode>();
  return std::optional<model::PyCode>(*cell->py);
}

std::expected<void, CommandError> store_python_code(EngineState& engine,
                                                    std::string_view command_id, std::size_t sheet,
                                                    std::uint32_t row, std::uint32_t col,
                                                    model::PyCode code,
                                                    const std::optional<model::PyCode>& previous) {
  if (!python_code_fits(code))
    return std::unexpected(CommandError::invalid_params(
        std::string(command_id),
        "the code doesn't fit in one cell: written as PY(\xE2\x80\xA6) it would be longer than "
        "Excel's " +
            std::string("8192") + "-character formula limit"));
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::string a1 = core::cell_to_a1(core::CellRef{row, col});
  if (sheet < d->workbook->sheets.size())
    for (const model::Table& t : d->workbook->sheets[sheet]->tables)
      if (t.header_row && row == t.range.start.row && col >= t.range.start.col &&
          col <= t.range.end.col)
        return std::unexpected(CommandError::message(
            a1 + " is a table header; Python cells can't go in a table's header row"));
  const bool keeps_result =
      previous && previous->code == code.code && previous->object == code.object;
  if (keeps_result) {
    code.output = previous->output;
    code.stale = previous->stale;
  } else {
    code.output.reset();
  }
  auto shared = base::Arc<model::PyCode>::make(std::move(code));
  auto result = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto target = sheet_by_index(ctx.workbook, sheet);
    if (!target) return std::unexpected(target.error());
    model::Sheet& s = **target;
    model::Cell cell;
    const model::Cell* old = model::cell_store_get(s.cells, row, col);
    cell.value = keeps_result && old ? old->value : core::Value::error(core::ErrorKind::Blocked);
    cell.style = model::cell_style_index(s, row, col);
    cell.py = shared;
    model::set_cell(s, row, col, std::move(cell));
    ctx.changed_cells.push_back(ChangedCell{sheet, row, col});
    return Value();
  });
  if (!result) return std::unexpected(result.error());
  return {};
}

CommandResult python_set(EngineState& engine, const Value& params) {
  auto target = target_cell(engine, params);
  if (!target) return std::unexpected(target.error());
  const auto* obj = params.as_object();
  const Value* code = obj ? obj->find("code") : nullptr;
  if (!code) return std::unexpected(CommandError::invalid_params("python.set", "missing `code`"));
  if (!code->as_string())
    return std::unexpected(CommandError::invalid_params("python.set", "`code` must be text"));
  auto mode = parse_python_output_mode(params, "output", "python.set");
  if (!mode) return std::unexpected(mode.error());
  auto previous = read_python_code(engine, target->sheet, target->cell.row, target->cell.col);
  if (!previous) return std::unexpected(previous.error());
  model::PyCode record;
  record.code = model::normalize_line_endings(*code->as_string());
  record.object = mode->value_or(*previous ? (*previous)->object : false);
  if (auto stored = store_python_code(engine, "python.set", target->sheet, target->cell.row,
                                      target->cell.col, std::move(record), *previous);
      !stored)
    return std::unexpected(stored.error());
  Object o;
  o.set("cell", Value(core::cell_to_a1(target->cell)));
  o.set("value", value_to_json(value_now(engine, *target)));
  return Value(std::move(o));
}

CommandResult python_output(EngineState& engine, const Value& params) {
  auto target = target_cell(engine, params);
  if (!target) return std::unexpected(target.error());
  const std::string a1 = core::cell_to_a1(target->cell);
  auto current = read_python_code(engine, target->sheet, target->cell.row, target->cell.col);
  if (!current) return std::unexpected(current.error());
  if (!*current)
    return std::unexpected(
        CommandError::message(a1 + " isn't a Python cell, so it has no Python output to change"));
  auto mode = parse_python_output_mode(params, "mode", "python.output");
  if (!mode) return std::unexpected(mode.error());
  const bool object = mode->value_or(!(*current)->object);
  if (object != (*current)->object) {
    model::PyCode record;
    record.code = (*current)->code;
    record.object = object;
    if (auto stored = store_python_code(engine, "python.output", target->sheet, target->cell.row,
                                        target->cell.col, std::move(record), *current);
        !stored)
      return std::unexpected(stored.error());
  }
  Object o;
  o.set("cell", Value(a1));
  o.set("output", Value(object ? "object" : "value"));
  o.set("value", value_to_json(value_now(engine, *target)));
  return Value(std::move(o));
}

}  // namespace tabulorix::engine
