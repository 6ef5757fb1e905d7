#include "tabulorix/engine/commands/edit/go_to_commands.h"

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/engine/commands/edit/go_to.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

std::string join_ranges(const std::vector<core::RangeRef>& ranges) {
  std::string out;
  for (const core::RangeRef& r : ranges) {
    if (!out.empty()) out += ',';
    out += core::range_to_a1(r);
  }
  return out;
}

// A piece that reads as a plain reference once its sheet part and "$" signs are gone.
bool is_plain_reference(std::string_view piece) {
  if (auto bang = piece.rfind('!'); bang != std::string_view::npos) piece.remove_prefix(bang + 1);
  std::string plain;
  for (char c : piece)
    if (c != '$') plain += c;
  return core::parse_range_a1(plain).has_value();
}

CommandError invalid_reference() { return CommandError::message("Reference isn't valid."); }

}  // namespace

std::vector<std::string> goto_names(const model::Workbook& wb, std::size_t active) {
  NameResolver resolver = new_name_resolver(wb);
  struct Label {
    std::string text;
    std::string key;
    std::size_t order;
  };
  std::vector<Label> labels;
  for (std::size_t i = 0; i < wb.names.size(); ++i) {
    const model::DefinedName& n = wb.names[i];
    if (n.hidden) continue;
    if (!resolve_defined_name(resolver, i, active, 0, nullptr)) continue;
    std::string text;
    if (!n.scope) {
      const bool shadowed = std::any_of(wb.names.begin(), wb.names.end(), [&](const auto& o) {
        return o.scope && *o.scope == active && base::to_lower(o.name) == base::to_lower(n.name);
      });
      if (shadowed) continue;
      text = n.name;
    } else if (*n.scope == active) {
      text = n.name;
    } else if (*n.scope < wb.sheets.size()) {
      text = core::quote_sheet_name(wb.sheets[*n.scope]->name) + "!" + n.name;
    } else {
      continue;
    }
    labels.push_back({text, base::to_lower(text), i});
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const Label& a, const Label& b) { return a.key < b.key; });
  std::vector<std::string> out;
  std::string previous;
  for (Label& l : labels) {
    if (!out.empty() && l.key == previous) continue;
    previous = l.key;
    out.push_back(std::move(l.text));
  }
  return out;
}

CommandResult edit_go_to(EngineState& engine, const base::json::Value& params) {
  const base::json::Object* o = params.as_object();
  const base::json::Value* list = o ? o->find("list") : nullptr;
  if (list && list->as_bool() && *list->as_bool()) {
    Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    base::json::Array names, recent;
    for (std::string& n : goto_names(*d->workbook, snapshot_active_sheet(*d->workbook)))
      names.push_back(base::json::Value(std::move(n)));
    for (const std::string& r : d->goto_recent) recent.push_back(base::json::Value(r));
    base::json::Object out;
    out.set("names", base::json::Value(std::move(names)));
    out.set("recent", base::json::Value(std::move(recent)));
    return base::json::Value(std::move(out));
  }
  auto reference = param_str(params, "reference");
  if (!reference) reference = param_str(params, "range");
  if (!reference)
    return std::unexpected(CommandError::invalid_params("edit.goTo", "missing `reference`"));
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  NameResolver resolver = new_name_resolver(wb);
  const std::size_t active = snapshot_active_sheet(wb);
  std::vector<core::RangeRef> ranges;
  std::optional<std::size_t> sheet;
  bool through_name = false;
  const std::vector<std::string> pieces = split_top_level_commas(*reference);
  if (pieces.empty()) return std::unexpected(invalid_reference());
  for (const std::string& piece : pieces) {
    auto res = resolve_reference_piece(resolver, active, piece, 0, &ranges);
    if (!res || (sheet && *sheet != res->sheet)) return std::unexpected(invalid_reference());
    sheet = res->sheet;
    through_name = through_name || !is_plain_reference(piece);
    if (ranges.size() > kMaxGotoAreas)
      return std::unexpected(CommandError::message("Go To selects at most 2000 areas."));
  }
  const std::string sheet_name = wb.sheets[*sheet]->name;
  base::json::Object p;
  p.set("sheet", base::json::Value::u64(*sheet));
  p.set("range", join_ranges(ranges));
  auto result = execute_command(engine, "selection.set", base::json::Value(std::move(p)));
  if (!result) return result;
  if (param_bool(params, "record").value_or(false) && !through_name) {
    std::string text;
    for (const core::RangeRef& r : ranges) {
      if (!text.empty()) text += ',';
      text += core::quote_sheet_name(sheet_name) + "!" + core::range_to_a1(r);
    }
    if (Document* doc = active_document_or_null(engine)) {
      auto& recent = doc->goto_recent;
      std::erase_if(recent,
                    [&](const std::string& r) { return base::ascii_eq_ignore_case(r, text); });
      recent.insert(recent.begin(), text);
      if (recent.size() > kMaxGotoRecent) recent.resize(kMaxGotoRecent);
    }
  }
  return result;
}

CommandResult edit_go_to_special(EngineState& engine, const base::json::Value& params) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  const std::size_t si = snapshot_active_sheet(wb);
  if (si >= wb.sheets.size()) return std::unexpected(CommandError::no_workbook());
  const model::Sheet& s = *wb.sheets[si];
  const std::string kind(param_str(params, "kind").value_or("blanks"));
  if (kind == "currentRegion") return execute_command(engine, "selection.currentRegion", {});
  const auto used = model::sheet_used_range(s);
  if (kind == "lastCell") {
    base::json::Object p;
    p.set("cell", used ? core::cell_to_a1(used->end) : std::string("A1"));
    return execute_command(engine, "selection.set", base::json::Value(std::move(p)));
  }
  const Selection& sel = d->selection;
  core::RangeRef area{sel.active, sel.active};
  if (sel.ranges.size() == 1 && sel.ranges[0].start == sel.ranges[0].end) {
    if (used) area = *used;
  } else if (!sel.ranges.empty()) {
    area = sel.ranges[0];
    for (const core::RangeRef& r : sel.ranges) {
      area.start.row = std::min(area.start.row, r.start.row);
      area.start.col = std::min(area.start.col, r.start.col);
      area.end.row = std::max(area.end.row, r.end.row);
      area.end.col = std::max(area.end.col, r.end.col);
    }
  }
  const std::uint64_t cells = (std::uint64_t(area.end.row) - area.start.row + 1) *
                              (std::uint64_t(area.end.col) - area.start.col + 1);
  if (cells > kMaxGotoSpecialCells)
    return std::unexpected(CommandError::invalid_params("edit.goToSpecial", "range too large"));
  enum class K { Blanks, Constants, Formulas, Comments, Visible, Cf, Dv, Errors, Numbers, Text };
  K k;
  if (kind == "blanks")
    k = K::Blanks;
  else if (kind == "constants")
    k = K::Constants;
  else if (kind == "formulas")
    k = K::Formulas;
  else if (kind == "comments" || kind == "notes")
    k = K::Comments;
  else if (kind == "visible")
    k = K::Visible;
  else if (kind == "conditionalFormats")
    k = K::Cf;
  else if (kind == "dataValidation")
    k = K::Dv;
  else if (kind == "errors")
    k = K::Errors;
  else if (kind == "numbers")
    k = K::Numbers;
  else if (kind == "text")
    k = K::Text;
  else
    return std::unexpected(
        CommandError::invalid_params("edit.goToSpecial", "unknown kind `" + kind + "`"));
  auto in_any = [](const std::vector<core::RangeRef>& rs, std::uint32_t r, std::uint32_t c) {
    for (const core::RangeRef& x : rs)
      if (model::range_contains(x, r, c)) return true;
    return false;
  };
  // Found cells are gathered column by column, so one-column runs come out in order.
  std::vector<core::RangeRef> ranges;
  std::uint64_t count = 0;
  auto found = [&](std::uint32_t row, std::uint32_t col) {
    ++count;
    if (!ranges.empty() && ranges.back().start.col == col && ranges.back().end.row + 1 == row) {
      ranges.back().end.row = row;
      return;
    }
    if (ranges.size() < kMaxGotoAreas + 1) ranges.push_back({{row, col}, {row, col}});
  };
  for (std::uint32_t col = area.start.col;; ++col) {
    const bool col_hidden = [&] {
      const model::LineInfo* i = s.cols.find(col);
      return i && i->hidden;
    }();
    for (std::uint32_t row = area.start.row;; ++row) {
      bool hit = false;
      const model::Cell* stored = nullptr;
      switch (k) {
        case K::Constants:
          stored = model::cell_store_get(s.cells, row, col);
          hit = stored && !stored->formula && !stored->py && !stored->value.is_empty();
          break;
        case K::Formulas:
          stored = model::cell_store_get(s.cells, row, col);
          hit = stored && (stored->formula || stored->py);
          break;
        case K::Comments:
          hit = s.comments.contains(core::CellRef{row, col});
          break;
        case K::Visible: {
          const model::LineInfo* ri = s.rows.find(row);
          hit = !(ri && ri->hidden) && !col_hidden;
          break;
        }
        case K::Cf:
          hit = std::any_of(s.cond_formats.begin(), s.cond_formats.end(),
                            [&](const auto& f) { return in_any(f.ranges, row, col); });
          break;
        case K::Dv:
          hit = std::any_of(s.validations.begin(), s.validations.end(),
                            [&](const auto& v) { return in_any(v.ranges, row, col); });
          break;
        default: {
          const core::Value* v = model::cell_value_ref(s, row, col);
          if (k == K::Blanks) hit = !v || v->is_empty();
          if (k == K::Errors) hit = v && v->is_error();
          if (k == K::Numbers) hit = v && v->is_number();
          if (k == K::Text) hit = v && v->is_text();
        }
      }
      if (hit) found(row, col);
      if (row == area.end.row) break;
    }
    if (col == area.end.col) break;
  }
  if (count == 0) return std::unexpected(CommandError::message("No cells were found."));
  if (ranges.size() > kMaxGotoAreas) ranges.resize(kMaxGotoAreas);
  d->selection = Selection{ranges, ranges.front().start, ranges.front().start};
  base::json::Object out;
  out.set("count", base::json::Value::u64(count));
  out.set("selection", join_ranges(ranges));
  return base::json::Value(std::move(out));
}

}  // namespace tabulorix::engine
