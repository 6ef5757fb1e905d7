// Custom views and the watch window: JSON kept in hidden workbook names.

#include <algorithm>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/view/view_commands.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/hidden_data.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

constexpr std::string_view kViewsName = "_qz_custom_views";
constexpr std::string_view kWatchName = "_qz_watch";

std::string join_ranges_a1(const std::vector<core::RangeRef>& ranges) {
  std::string out;
  for (const auto& r : ranges) {
    if (!out.empty()) out += ',';
    out += r.start == r.end ? core::cell_to_a1(r.start) : core::range_to_a1(r);
  }
  return out;
}

std::optional<std::uint64_t> whole_number(const json::Value* v) {
  const auto* n = v ? v->as_number() : nullptr;
  if (!n || n->repr != json::Number::Repr::U64) return std::nullopt;
  return n->u;
}

CommandResult store_views(EngineState& engine, const json::Object& views) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    write_named_json(ctx.workbook, kViewsName, json::Value(views));
    return json::Value();
  });
}

json::Value view_record(const Document& d) {
  const model::Workbook& wb = *d.workbook;
  const std::size_t active = snapshot_active_sheet(wb);
  const model::Sheet& sheet = *checked_at(wb.sheets, active);
  json::Object view;
  if (sheet.freeze) {
    json::Array pair;
    pair.push_back(json::Value::u64(sheet.freeze->first));
    pair.push_back(json::Value::u64(sheet.freeze->second));
    view.set("freeze", json::Value(std::move(pair)));
  } else {
    view.set("freeze", json::Value());
  }
  view.set("selection", join_ranges_a1(d.selection.ranges));
  view.set("sheet", json::Value::u64(active));
  view.set("zoom", json::Value::u64(sheet.zoom));
  return json::Value(std::move(view));
}

CommandResult show_view(EngineState& engine, const json::Value& view) {
  const auto* obj = view.as_object();
  if (!obj) return json::Value();
  auto run = [&](std::string_view id, std::string key, json::Value value) -> CommandResult {
    json::Object p;
    p.set(std::move(key), std::move(value));
    return execute_command(engine, id, json::Value(std::move(p)));
  };
  if (auto sheet = whole_number(obj->find("sheet")))
    if (auto r = run("sheet.activate", "sheet", json::Value::u64(*sheet)); !r) return r;
  if (const json::Value* sel = obj->find("selection"); sel && sel->as_string())
    if (auto r = run("selection.set", "range", *sel); !r) return r;
  if (auto zoom = whole_number(obj->find("zoom")))
    if (auto r = run("view.zoom", "percent", json::Value::u64(*zoom)); !r) return r;
  if (const json::Value* freeze = obj->find("freeze")) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pair;
    if (const auto* a = freeze->as_array(); a && a->size() >= 2) {
      auto rows = whole_number(&(*a)[0]), cols = whole_number(&(*a)[1]);
      if (rows && cols && *rows <= UINT32_MAX && *cols <= UINT32_MAX)
        pair = std::pair{std::uint32_t(*rows), std::uint32_t(*cols)};
    }
    auto r = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
      auto s = sheet_by_index(ctx.workbook, ctx.workbook.active_sheet);
      if (!s) return std::unexpected(s.error());
      (*s)->freeze = pair;
      return json::Value();
    });
    if (!r) return r;
  }
  return json::Value();
}

// The watched cell: the text's sheet (the active one when it names none) and its A1 cell (A1
// when the text names no single cell).
std::pair<std::optional<std::size_t>, core::CellRef> watched_cell(const model::Workbook& wb,
                                                                  std::string_view text) {
  std::optional<std::size_t> sheet;
  std::string_view cell_part = text;
  if (auto bang = text.rfind('!'); bang != std::string_view::npos) {
    sheet = model::sheet_index_by_name(wb.sheets, core::unquote_sheet_name(text.substr(0, bang)));
    cell_part = text.substr(bang + 1);
  }
  if (!sheet) sheet = snapshot_active_sheet(wb);
  if (*sheet >= wb.sheets.size()) sheet.reset();
  core::CellRef cell{0, 0};
  if (auto p = core::parse_cell_ref_prefix(cell_part); p && p->rest.empty())
    cell = core::CellRef{p->row, p->col};
  return {sheet, cell};
}

json::Value watch_entry(const model::Workbook& wb, const std::string& text) {
  json::Object o;
  o.set("cell", text);
  auto [sheet, cell] = watched_cell(wb, text);
  if (!sheet) {
    o.set("formula", json::Value());
    o.set("value", json::Value());
    return json::Value(std::move(o));
  }
  const model::Sheet& s = *checked_at(wb.sheets, *sheet);
  const core::Value v = model::cell_value(s, cell.row, cell.col);
  std::string value;
  if (v.is_error())
    value = std::string(core::error_literal(v.as_error()));
  else if (auto t = core::value_to_text(v))
    value = std::move(*t);
  const model::Cell* c = model::cell_store_get(s.cells, cell.row, cell.col);
  o.set("formula", c && c->formula ? json::Value("=" + c->formula->text) : json::Value());
  o.set("value", std::move(value));
  return json::Value(std::move(o));
}

}  // namespace

CommandResult custom_views_command(EngineState& engine, const json::Value& params) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  json::Value stored = read_named_json(*d->workbook, kViewsName);
  json::Object views = stored.as_object() ? *stored.as_object() : json::Object();
  if (auto name = param_str(params, "save")) {
    if (snapshot_active_sheet(*d->workbook) >= d->workbook->sheets.size())
      return std::unexpected(CommandError::no_workbook());
    views.set(std::string(*name), view_record(*d));
    if (auto r = store_views(engine, views); !r) return r;
  } else if (auto show = param_str(params, "show")) {
    const json::Value* view = views.find(*show);
    if (!view)
      return std::unexpected(CommandError::invalid_params("view.customViews", "no such view"));
    const json::Value copy = *view;
    if (auto r = show_view(engine, copy); !r) return r;
  } else if (auto del = param_str(params, "delete")) {
    views.erase(*del);
    if (auto r = store_views(engine, views); !r) return r;
  }
  d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  json::Value after = read_named_json(*d->workbook, kViewsName);
  return after;
}

CommandResult watch_window_command(EngineState& engine, const json::Value& params) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  std::vector<std::string> list;
  json::Value stored = read_named_json(*d->workbook, kWatchName);
  if (const auto* a = stored.as_array())
    for (const auto& v : *a)
      if (const auto* s = v.as_string()) list.push_back(*s);
  const auto add = param_str(params, "add");
  const auto remove = param_str(params, "remove");
  if (add && std::find(list.begin(), list.end(), *add) == list.end()) list.emplace_back(*add);
  if (remove) std::erase(list, std::string(*remove));
  if (add || remove) {
    json::Array array;
    for (const auto& s : list) array.emplace_back(s);
    const json::Value value(std::move(array));
    change_view_state(
        *d, [&](model::Workbook& wb) { write_named_json(wb, kWatchName, value); }, false);
  }
  json::Array out;
  for (const auto& s : list) out.push_back(watch_entry(*d->workbook, s));
  return json::Value(std::move(out));
}

}  // namespace tabulorix::engine
