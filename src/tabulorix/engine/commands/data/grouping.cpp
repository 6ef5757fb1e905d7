#include "tabulorix/engine/commands/data/grouping.h"

#include <algorithm>
#include <array>

#include "tabulorix/engine/commands/data/data_args.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"

namespace tabulorix::engine {

namespace {

using base::json::Value;

// Group and ungroup touch at most this many lines.
constexpr std::uint32_t kMaxSpanLines = 1'048'576;

std::uint8_t level_of(const model::LineInfo& info) {
  return std::min(info.outline, kMaxOutlineLevel);
}

std::uint32_t line_count(bool is_rows) { return is_rows ? core::kGridRows : core::kGridCols; }

model::LineMap& lines_of(model::Sheet& sheet, bool is_rows) {
  return is_rows ? sheet.rows : sheet.cols;
}

bool summary_before(const model::Sheet& sheet, bool is_rows) {
  return !(is_rows ? sheet.summary_below : sheet.summary_right);
}

std::optional<CommandError> protection_error(const model::Sheet& sheet, bool is_rows) {
  if (!sheet.protection) return std::nullopt;
  if (is_rows ? sheet.protection->format_rows : sheet.protection->format_columns)
    return std::nullopt;
  return protected_action_error(is_rows ? "Formatting rows" : "Formatting columns");
}

// The indices of the records between first and last, ascending.
std::vector<std::uint32_t> record_indices(const model::LineMap& lines, std::uint32_t first,
                                          std::uint32_t last) {
  std::vector<std::uint32_t> out;
  for (auto it = lines.lower_bound(first); it != lines.end() && it->first <= last; ++it)
    out.push_back(it->first);
  return out;
}

bool has_member(const Value& params, std::string_view key) {
  const auto* obj = params.as_object();
  return obj && obj->find(key);
}

void hide_group(model::LineMap& lines, const OutlineGroup& t, bool before, std::uint32_t count) {
  for (std::uint32_t i : record_indices(lines, t.first, t.last))
    lines.get_or_insert(i).hidden = true;
  if (auto s = outline_summary_line(t, before, count)) lines.get_or_insert(*s).collapsed = true;
}

void show_group(model::LineMap& lines, const OutlineGroup& t, std::span<const OutlineGroup> all,
                bool before, std::uint32_t count) {
  const auto own_summary = outline_summary_line(t, before, count);
  // Sub-groups that stay collapsed keep their lines hidden.
  std::vector<const OutlineGroup*> closed;
  for (const OutlineGroup& g : all) {
    if (g.level <= t.level || g.first < t.first || g.last > t.last) continue;
    const auto s = outline_summary_line(g, before, count);
    if (!s || s == own_summary) continue;
    const model::LineInfo* info = lines.find(*s);
    if (info && info->collapsed) closed.push_back(&g);
  }
  for (std::uint32_t i : record_indices(lines, t.first, t.last)) {
    model::LineInfo& info = lines.get_or_insert(i);
    const bool in_closed = std::any_of(closed.begin(), closed.end(), [&](const OutlineGroup* g) {
      return g->first <= i && i <= g->last;
    });
    if (in_closed) {
      info.hidden = true;
    } else {
      info.hidden = false;
      if (info.size && *info.size == 0) info.size.reset();
    }
  }
  if (own_summary && lines.find(*own_summary)) lines.get_or_insert(*own_summary).collapsed = false;
}

}  // namespace

std::vector<OutlineGroup> outline_groups(const model::LineMap& lines, std::uint8_t tag) {
  struct Slot {
    bool open = false;
    std::uint32_t first = 0;
    bool hidden = true;
  };
  std::array<Slot, kMaxOutlineLevel + 1> slots{};  // slot k holds the open group of level k
  std::vector<OutlineGroup> out;
  std::optional<std::uint32_t> prev;
  auto close_down_to = [&](std::uint8_t lowest) {
    for (std::uint8_t k = kMaxOutlineLevel; k >= lowest && k >= 1; --k) {
      if (!slots[k].open) continue;
      out.push_back({slots[k].first, *prev, k, slots[k].hidden, tag});
      slots[k].open = false;
    }
  };
  for (const auto& [index, info] : lines) {
    const std::uint8_t c = level_of(info);
    if (c == 0) continue;
    if (prev) {
      if (*prev == UINT32_MAX || index != *prev + 1)
        close_down_to(1);
      else if (c < kMaxOutlineLevel)
        close_down_to(std::uint8_t(c + 1));
    }
    for (std::uint8_t k = 1; k <= c; ++k) {
      if (!slots[k].open)
        slots[k] = {true, index, info.hidden};
      else
        slots[k].hidden = slots[k].hidden && info.hidden;
    }
    prev = index;
  }
  if (prev) close_down_to(1);
  return out;
}

std::uint8_t max_outline_level(const model::LineMap& lines) {
  std::uint8_t out = 0;
  for (const auto& [index, info] : lines) out = std::max(out, level_of(info));
  return out;
}

std::optional<std::uint32_t> outline_summary_line(const OutlineGroup& group, bool summary_before,
                                                  std::uint32_t count) {
  if (summary_before) {
    if (group.first == 0) return std::nullopt;
    return group.first - 1;
  }
  if (group.last + 1 >= count) return std::nullopt;
  return group.last + 1;
}

LineSpan resolve_outline_span(const Value& params, const Document& document) {
  for (const auto& [key, is_rows] : {std::pair{"rows", true}, std::pair{"cols", false}}) {
    auto text = param_str(params, key);
    if (!text) continue;
    if (auto r = parse_row_col_span(*text))
      return is_rows ? LineSpan{r->start.row, r->end.row, true}
                     : LineSpan{r->start.col, r->end.col, false};
  }
  const core::RangeRef block =
      document.selection.ranges.empty()
          ? core::RangeRef{document.selection.active, document.selection.active}
          : document.selection.ranges.back();
  const auto by = param_str(params, "by");
  bool rows = true;
  if (by == "rows")
    rows = true;
  else if (by == "cols" || by == "columns")
    rows = false;
  else
    rows = !(block.start.row == 0 && block.end.row == core::kLastRow &&
             !(block.start.col == 0 && block.end.col == core::kLastCol));
  return rows ? LineSpan{block.start.row, block.end.row, true}
              : LineSpan{block.start.col, block.end.col, false};
}

CommandResult handle_outline_group(EngineState& engine, const Value& params, bool group) {
  const std::string_view id = group ? "data.group" : "data.ungroup";
  auto sheet = param_sheet(engine, params);
  if (!sheet) {
    CommandError e = sheet.error();
    if (e.kind == CommandErrorKind::InvalidParams && e.id.empty()) e.id = id;
    return std::unexpected(std::move(e));
  }
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto found = read_sheet_by_index(*d->workbook, *sheet);
  if (!found) return std::unexpected(found.error());
  if (*sheet != snapshot_active_sheet(*d->workbook) && !has_member(params, "rows") &&
      !has_member(params, "cols"))
    return std::unexpected(CommandError::invalid_params(
        std::string(id), "missing `rows` or `cols`: the selection is on the active sheet"));
  const LineSpan span = resolve_outline_span(params, *d);
  if (auto refused = protection_error(**found, span.is_rows))
    return std::unexpected(std::move(*refused));
  const std::size_t target = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, target);
    if (!s) return std::unexpected(s.error());
    model::LineMap& lines = lines_of(**s, span.is_rows);
    const std::uint32_t last = std::uint32_t(
        std::min<std::uint64_t>(span.last, std::uint64_t(span.first) + kMaxSpanLines - 1));
    for (std::uint32_t i = span.first;; ++i) {
      model::LineInfo& info = lines.get_or_insert(i);
      if (group) {
        info.outline = std::uint8_t(std::min<unsigned>(info.outline + 1u, kMaxOutlineLevel));
      } else {
        if (info.outline <= 1) info.hidden = false;
        if (info.outline > 0) --info.outline;
      }
      if (i == last) break;
    }
    if (!group) {
      const bool before = summary_before(**s, span.is_rows);
      const auto groups = outline_groups(lines, 0);
      if (!before) {
        const bool kept = std::any_of(groups.begin(), groups.end(),
                                      [&](const OutlineGroup& g) { return g.last == span.last; });
        if (!kept && span.last + 1 < line_count(span.is_rows) && lines.find(span.last + 1))
          lines.get_or_insert(span.last + 1).collapsed = false;
      } else {
        const bool kept = std::any_of(groups.begin(), groups.end(),
                                      [&](const OutlineGroup& g) { return g.first == span.first; });
        if (!kept && span.first > 0 && lines.find(span.first - 1))
          lines.get_or_insert(span.first - 1).collapsed = false;
      }
    }
    // Hiding lines is structural; the formatting permission was checked before the edit.
    ctx.structural = true;
    ctx.skip_protection = true;
    return Value();
  });
}

CommandResult handle_outline_detail(EngineState& engine, const Value& params, bool hide) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::size_t target = snapshot_active_sheet(*d->workbook);
  auto found = read_sheet_by_index(*d->workbook, target);
  if (!found) return std::unexpected(found.error());
  const LineSpan span = resolve_outline_span(params, *d);
  if (auto refused = protection_error(**found, span.is_rows))
    return std::unexpected(std::move(*refused));
  std::optional<std::uint8_t> level;
  if (auto n = param_u32(params, "level"))
    level = std::uint8_t(std::min<std::uint32_t>(*n, kMaxOutlineLevel));
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, target);
    if (!s) return std::unexpected(s.error());
    model::LineMap& lines = lines_of(**s, span.is_rows);
    const bool before = summary_before(**s, span.is_rows);
    const std::uint32_t count = line_count(span.is_rows);
    const auto groups = outline_groups(lines, 0);
    std::vector<const OutlineGroup*> candidates;
    for (const OutlineGroup& g : groups)
      if ((!level || g.level == *level) && g.first <= span.last && g.last >= span.first)
        candidates.push_back(&g);
    if (candidates.empty())
      for (const OutlineGroup& g : groups) {
        if (level && g.level != *level) continue;
        auto summary = outline_summary_line(g, before, count);
        if (summary && *summary >= span.first && *summary <= span.last) candidates.push_back(&g);
      }
    std::uint8_t deepest = 0;
    for (const OutlineGroup* g : candidates) deepest = std::max(deepest, g->level);
    for (const OutlineGroup* g : candidates) {
      if (g->level != deepest) continue;
      if (hide)
        hide_group(lines, *g, before, count);
      else
        show_group(lines, *g, groups, before, count);
    }
    // Hiding lines is structural; the formatting permission was checked before the edit.
    ctx.structural = true;
    ctx.skip_protection = true;
    return Value();
  });
}

}  // namespace tabulorix::engine
