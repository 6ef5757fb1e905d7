#include "tabulorix/engine/commands/edit/link.h"

#include "base/unicode.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

constexpr std::uint8_t kHyperlinkThemeColor = 10;

std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool is_a1_reference(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != '$') plain += c;
  return core::parse_range_a1(plain).has_value();
}

}  // namespace

bool is_external_link_target(const model::Workbook& wb, std::size_t sheet,
                             std::string_view target) {
  const std::string_view t = trim(target);
  if (t.starts_with('#')) return false;
  if (model::find_defined_name(wb, t, sheet) || model::find_table_by_name(wb.sheets, t))
    return false;
  if (is_a1_reference(t)) return false;
  if (auto bang = t.rfind('!');
      bang != std::string_view::npos && is_a1_reference(t.substr(bang + 1))) {
    const std::string part = core::unquote_sheet_name(t.substr(0, bang));
    if (part.empty()) return true;
    if (model::sheet_index_by_name(wb.sheets, part)) return false;
    return part.find_first_of("/?#*:[\\]") != std::string::npos;
  }
  return true;
}

CommandResult insert_link(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto cell = param_cell(engine, params, "cell", *sheet);
  if (!cell) return std::unexpected(cell.error());
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::CellRef at = cell->value_or(d->selection.active);
  if (param_bool(params, "remove").value_or(false)) {
    return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
      if (*sheet >= ctx.workbook.sheets.size())
        return std::unexpected(CommandError::message("no such sheet"));
      if (ctx.workbook.sheets[*sheet]->hyperlinks.contains(at))
        model::sheet_make_mut(ctx.workbook, *sheet).hyperlinks.erase(at);
      return base::json::Value();
    });
  }
  const auto target = param_str(params, "target");
  if (!target) {
    engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::InterfaceAction,
                                                   "insertLink",
                                                   base::json::Value(base::json::Object())});
    return base::json::Value();
  }
  const auto text = param_str(params, "text");
  const auto tooltip = param_str(params, "tooltip");
  const bool external = is_external_link_target(*d->workbook, *sheet, *target);
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    const model::Sheet* s =
        *sheet < ctx.workbook.sheets.size() ? ctx.workbook.sheets[*sheet].get() : nullptr;
    const std::uint32_t base_style = s ? model::cell_style_index(*s, at.row, at.col) : 0;
    model::Style look = model::style_at(ctx.workbook.styles, base_style);
    look.font.color = model::Color::from_theme(kHyperlinkThemeColor, 0);
    look.font.underline = model::Underline::Single;
    const std::uint32_t link_style = model::intern_style(ctx.workbook.styles, std::move(look));
    if (!s) return std::unexpected(CommandError::message("no such sheet"));
    model::Sheet& w = model::sheet_make_mut(ctx.workbook, *sheet);
    const model::Cell* stored = model::cell_store_get(w.cells, at.row, at.col);
    if (text) {
      model::set_cell(w, at.row, at.col, model::Cell{core::Value::text(*text), {}, link_style, {}});
    } else {
      const auto anchor = model::spill_anchor_at(w, at.row, at.col);
      const bool spilled_into = anchor && *anchor != at;
      const bool has_content = !model::cell_value(w, at.row, at.col).is_empty() ||
                               (stored && (stored->formula || stored->py));
      if (spilled_into || has_content)
        model::set_cell_style(w, at.row, at.col, link_style);
      else
        model::set_cell(w, at.row, at.col,
                        model::Cell{core::Value::text(*target), {}, link_style, {}});
    }
    model::Hyperlink link;
    link.target = std::string(*target);
    if (tooltip) link.tooltip = std::string(*tooltip);
    link.external = external;
    w.hyperlinks[at] = std::move(link);
    ctx.changed_cells.push_back(ChangedCell{*sheet, at.row, at.col});
    return base::json::Value();
  });
}

}  // namespace tabulorix::engine
