#include "tabulorix/engine/params.h"

#include <algorithm>
#include <cmath>

#include "base/json/writer.h"
#include "base/unicode.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {

namespace {

const base::json::Value* member(const base::json::Value& params, std::string_view key) {
  const auto* obj = params.as_object();
  return obj ? obj->find(key) : nullptr;
}

CommandError bad_param(std::string message) {
  // The executor puts the command id in.
  return CommandError::invalid_params("", std::move(message));
}

std::optional<std::size_t> sheet_named(const model::Workbook& wb, std::string_view name) {
  return model::sheet_index_by_name(wb.sheets, name);
}

// The first of "range" and "cell" that is a string.
const std::string* range_or_cell_text(const base::json::Value& params) {
  for (const char* key : {"range", "cell"})
    if (const auto* v = member(params, key); v && v->as_string()) return v->as_string();
  return nullptr;
}

}  // namespace

std::optional<bool> param_bool(const base::json::Value& params, std::string_view key) {
  const auto* v = member(params, key);
  if (!v || !v->as_bool()) return std::nullopt;
  return *v->as_bool();
}

std::optional<double> param_number(const base::json::Value& params, std::string_view key) {
  const auto* v = member(params, key);
  if (!v || !v->as_number()) return std::nullopt;
  return v->as_number()->as_f64();
}

std::optional<std::string_view> param_str(const base::json::Value& params, std::string_view key) {
  const auto* v = member(params, key);
  if (!v || !v->as_string()) return std::nullopt;
  return std::string_view(*v->as_string());
}

std::optional<std::uint32_t> param_u32(const base::json::Value& params, std::string_view key) {
  const auto* v = member(params, key);
  const auto* n = v ? v->as_number() : nullptr;
  if (!n || n->repr != base::json::Number::Repr::U64) return std::nullopt;
  return std::uint32_t(std::min<std::uint64_t>(n->u, UINT32_MAX));
}

std::expected<std::size_t, CommandError> param_sheet(EngineState& engine,
                                                     const base::json::Value& params) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  if (const auto* v = member(params, "sheet")) {
    if (const auto* s = v->as_string()) {
      if (auto i = sheet_named(wb, *s)) return *i;
      return std::unexpected(bad_param("no sheet named `" + *s + "`"));
    }
    if (const auto* n = v->as_number(); n && n->repr == base::json::Number::Repr::U64) {
      if (n->u < wb.sheets.size()) return std::size_t(n->u);
      return std::unexpected(bad_param("no such sheet"));
    }
  }
  if (const std::string* text = range_or_cell_text(params)) {
    auto split = core::split_sheet_prefix(*text);
    if (split.sheet) {
      if (auto i = sheet_named(wb, *split.sheet)) return *i;
      return std::unexpected(bad_param("no sheet named `" + *split.sheet + "`"));
    }
  }
  return std::size_t(snapshot_active_sheet(wb));
}

std::expected<std::optional<core::CellRef>, CommandError> param_cell(
    EngineState& engine, const base::json::Value& params, std::string_view key, std::size_t sheet) {
  const auto* v = member(params, key);
  if (!v || v->is_null()) return std::optional<core::CellRef>();
  const auto* s = v->as_string();
  if (!s) {
    return std::unexpected(bad_param("invalid cell reference `" +
                                     base::json::print_value(*v, base::json::Layout::Compact) +
                                     "` for `" + std::string(key) + "`"));
  }
  auto split = core::split_sheet_prefix(*s);
  auto cell = core::parse_cell_a1(split.rest);
  if (!cell)
    return std::unexpected(
        bad_param("invalid cell reference `" + *s + "` for `" + std::string(key) + "`"));
  if (split.sheet) {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    const auto& sheets = d->workbook->sheets;
    if (!(sheet < sheets.size() &&
          base::ascii_eq_ignore_case(checked_at(sheets, sheet)->name, *split.sheet)))
      return std::unexpected(bad_param("`" + *s + "` for `" + std::string(key) +
                                       "` names a sheet other than the one this command works on"));
  }
  return std::optional<core::CellRef>(*cell);
}

std::expected<std::optional<core::CellRef>, CommandError> param_cell_on_active_sheet(
    EngineState& engine, const base::json::Value& params, std::string_view key) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  return param_cell(engine, params, key, snapshot_active_sheet(*d->workbook));
}

std::expected<std::vector<core::RangeRef>, CommandError> param_ranges(
    EngineState& engine, const base::json::Value& params) {
  if (const std::string* text = range_or_cell_text(params)) {
    std::string_view rest = *text;
    if (auto bang = rest.rfind('!'); bang != std::string_view::npos) rest.remove_prefix(bang + 1);
    std::vector<core::RangeRef> out;
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = rest.find(',', start);
      std::string_view piece =
          rest.substr(start, comma == std::string_view::npos ? rest.npos : comma - start);
      // Pieces are not trimmed: the parser would accept surrounding white space.
      bool padded = base::trim_white_space(piece).size() != piece.size();
      auto range = padded ? std::nullopt : core::parse_range_a1(piece);
      if (!range) return std::unexpected(bad_param("not a range: `" + std::string(piece) + "`"));
      out.push_back(*range);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return out;
  }
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  return d->selection.ranges;
}

std::optional<core::RangeRef> parse_row_col_span(std::string_view text) {
  if (auto r = core::parse_range_a1(text)) return r;
  if (text.find(':') != std::string_view::npos) return std::nullopt;
  std::string doubled = std::string(text) + ":" + std::string(text);
  return core::parse_range_a1(doubled);
}

std::optional<AnchorMode> param_anchor_mode(const base::json::Value& params) {
  std::optional<std::string_view> text = param_str(params, "mode");
  if (!text) text = param_str(params, "anchorMode");
  if (!text) return std::nullopt;
  std::string norm;
  for (char c : *text) {
    if (c == ' ' || c == '\'' || c == '-' || c == '_') continue;
    norm.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  }
  static constexpr std::pair<std::string_view, AnchorMode> kForms[] = {
      {"twocell", AnchorMode::moveAndSize},
      {"moveandsize", AnchorMode::moveAndSize},
      {"moveandsizeandcells", AnchorMode::moveAndSize},
      {"onecell", AnchorMode::moveOnly},
      {"moveonly", AnchorMode::moveOnly},
      {"movebutdontsize", AnchorMode::moveOnly},
      {"movebutdontsizewithcells", AnchorMode::moveOnly},
      {"none", AnchorMode::absolute},
      {"absolute", AnchorMode::absolute},
      {"dontmoveorsize", AnchorMode::absolute},
      {"dontmoveorsizewithcells", AnchorMode::absolute},
  };
  for (const auto& [form, mode] : kForms)
    if (norm == form) return mode;
  return std::nullopt;
}

CommandError no_such_sheet() { return CommandError::message("no such sheet"); }

std::expected<model::Sheet*, CommandError> sheet_by_index(model::Workbook& workbook,
                                                          std::size_t index) {
  if (index >= workbook.sheets.size()) return std::unexpected(no_such_sheet());
  return &model::sheet_make_mut(workbook, index);
}

std::expected<const model::Sheet*, CommandError> read_sheet_by_index(
    const model::Workbook& workbook, std::size_t index) {
  if (index >= workbook.sheets.size()) return std::unexpected(no_such_sheet());
  return &*checked_at(workbook.sheets, index);
}

}  // namespace tabulorix::engine
