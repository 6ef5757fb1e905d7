#include "tabulorix/engine/commands/edit/clear.h"

#include <algorithm>
#include <vector>

#include "tabulorix/engine/commands/edit/checkbox.h"
#include "tabulorix/engine/commands/edit/filtered_rows.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/protection.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

std::optional<core::RangeRef> intersect(const core::RangeRef& a, const core::RangeRef& b) {
  core::RangeRef r{{std::max(a.start.row, b.start.row), std::max(a.start.col, b.start.col)},
                   {std::min(a.end.row, b.end.row), std::min(a.end.col, b.end.col)}};
  if (r.end.row < r.start.row || r.end.col < r.start.col) return std::nullopt;
  return r;
}

bool in_rows(const std::vector<std::uint32_t>& rows, std::uint32_t row) {
  return std::binary_search(rows.begin(), rows.end(), row);
}

bool is_ticked_checkbox(const model::Workbook& wb, const model::Sheet& s, std::uint32_t r,
                        std::uint32_t c, const model::Cell& cell) {
  return cell.value.is_bool() && cell.value.as_bool() && is_checkbox_cell(wb, s, r, c);
}

// Keys of `map` inside `range` on rows not in `skip`.
template <class Map>
std::vector<core::CellRef> keys_in(const Map& map, const core::RangeRef& range,
                                   const std::vector<std::uint32_t>& skip) {
  std::vector<core::CellRef> out;
  for (auto it = map.lower_bound(range.start); it != map.end() && it->first.row <= range.end.row;
       ++it)
    if (model::range_contains(range, it->first.row, it->first.col) && !in_rows(skip, it->first.row))
      out.push_back(it->first);
  return out;
}

}  // namespace

CommandResult edit_clear(EngineState& engine, const base::json::Value& params, ClearKind kind) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  bool ticked = false;
  if (*sheet < wb.sheets.size()) {
    const model::Sheet& s = *wb.sheets[*sheet];
    const auto used = model::sheet_used_range(s);
    if (kind == ClearKind::Contents && used) {
      for (const core::RangeRef& r : *ranges) {
        auto part = intersect(r, *used);
        if (!part || ticked) continue;
        const auto skip = filtered_rows_in_range(s, *part);
        model::walk_cells_in(s.cells, *part,
                             [&](std::uint32_t row, std::uint32_t col, const model::Cell& c) {
                               if (!in_rows(skip, row) && is_ticked_checkbox(wb, s, row, col, c))
                                 ticked = true;
                               return !ticked;
                             });
      }
    }
    const bool notes = kind == ClearKind::All || kind == ClearKind::Comments;
    const bool links = kind == ClearKind::All || kind == ClearKind::Hyperlinks;
    if (s.protection && (notes || links)) {
      for (const core::RangeRef& r : *ranges) {
        const auto skip = filtered_rows_in_range(s, r);
        std::vector<core::CellRef> keys;
        if (notes) keys = keys_in(s.comments, r, skip);
        if (links) {
          auto more = keys_in(s.hyperlinks, r, skip);
          keys.insert(keys.end(), more.begin(), more.end());
        }
        for (core::CellRef at : keys) {
          if (!cell_locked(wb, s, at.row, at.col)) continue;
          if (auto ok = protected_cell_error(s, at.row, at.col, d->unlocked_edit_ranges); !ok)
            return std::unexpected(ok.error());
        }
      }
    }
  }
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    for (const core::RangeRef& range : *ranges) {
      // The walks read the snapshot taken before this range's writes.
      const model::Sheet& before = *ctx.workbook.sheets[*sheet];
      const auto used = model::sheet_used_range(before);
      const auto met = used ? intersect(range, *used) : std::nullopt;
      const bool has_part = met.has_value();
      const core::RangeRef part = met.value_or(core::RangeRef{});
      const auto skip = filtered_rows_in_range(before, range);
      std::vector<core::CellRef> cells;
      if (has_part)
        model::walk_cells_in(before.cells, part,
                             [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                               if (!in_rows(skip, r)) cells.push_back({r, c});
                               return true;
                             });
      std::vector<core::CellRef> notes;
      std::vector<core::CellRef> links;
      if (kind == ClearKind::All || kind == ClearKind::Comments)
        notes = keys_in(before.comments, range, skip);
      if (kind == ClearKind::All || kind == ClearKind::Hyperlinks)
        links = keys_in(before.hyperlinks, range, skip);
      std::vector<std::size_t> unmerge;
      if (has_part && (kind == ClearKind::All || kind == ClearKind::Formats)) {
        for (std::size_t i = 0; i < before.merges.size(); ++i) {
          const core::RangeRef& m = before.merges[i];
          const bool inside = model::range_contains(part, m.start.row, m.start.col) &&
                              model::range_contains(part, m.end.row, m.end.col);
          const bool hides = std::any_of(skip.begin(), skip.end(), [&](std::uint32_t r) {
            return m.start.row <= r && r <= m.end.row;
          });
          if (inside && !hides) unmerge.push_back(i);
        }
      }
      if (cells.empty() && notes.empty() && links.empty() && unmerge.empty()) continue;
      model::Sheet& s = model::sheet_make_mut(ctx.workbook, *sheet);
      for (core::CellRef at : cells) {
        ctx.changed_cells.push_back(ChangedCell{*sheet, at.row, at.col});
        const model::Cell* old = model::cell_store_get(s.cells, at.row, at.col);
        if (!old) continue;
        switch (kind) {
          case ClearKind::Contents: {
            model::Cell c = *old;
            c.formula = {};
            c.py = {};
            if (is_checkbox_cell(ctx.workbook, s, at.row, at.col)) {
              if (ticked) {
                c.value = core::Value::boolean(false);
              } else {
                c.value = core::Value();
                c.style = model::style_with_general_format(ctx.workbook.styles, c.style);
              }
            } else {
              c.value = core::Value();
            }
            model::set_cell(s, at.row, at.col, std::move(c));
            break;
          }
          case ClearKind::Formats: {
            model::Cell c = *old;
            c.style = 0;
            model::cell_store_set(s.cells, at.row, at.col, std::move(c));
            break;
          }
          case ClearKind::All:
            model::remove_cell(s, at.row, at.col);
            break;
          default:
            break;
        }
      }
      for (core::CellRef at : notes) s.comments.erase(at);
      for (core::CellRef at : links) s.hyperlinks.erase(at);
      for (auto it = unmerge.rbegin(); it != unmerge.rend(); ++it)
        s.merges.erase(s.merges.begin() + std::ptrdiff_t(*it));
    }
    return base::json::Value();
  });
}

CommandResult edit_clear_all(EngineState& e, const base::json::Value& p) {
  return edit_clear(e, p, ClearKind::All);
}
CommandResult edit_clear_formats(EngineState& e, const base::json::Value& p) {
  return edit_clear(e, p, ClearKind::Formats);
}
CommandResult edit_clear_contents(EngineState& e, const base::json::Value& p) {
  return edit_clear(e, p, ClearKind::Contents);
}
CommandResult edit_clear_comments(EngineState& e, const base::json::Value& p) {
  return edit_clear(e, p, ClearKind::Comments);
}
CommandResult edit_clear_hyperlinks(EngineState& e, const base::json::Value& p) {
  return edit_clear(e, p, ClearKind::Hyperlinks);
}

}  // namespace tabulorix::engine
