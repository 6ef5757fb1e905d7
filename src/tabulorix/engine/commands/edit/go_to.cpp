#include "tabulorix/engine/commands/edit/go_to.h"

#include "base/unicode.h"
#include "tabulorix/formula/names.h"

namespace tabulorix::engine {

NameResolver new_name_resolver(const model::Workbook& workbook) {
  NameResolver r;
  r.workbook = &workbook;
  for (std::size_t i = 0; i < workbook.names.size(); ++i) {
    const model::DefinedName& n = workbook.names[i];
    r.name_index[{n.scope, base::to_lower(n.name)}].push_back(i);
  }
  return r;
}

std::vector<std::string> split_top_level_commas(std::string_view text) {
  std::vector<std::string> out;
  std::size_t depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')') {
      if (depth > 0) --depth;
    } else if (!quoted && depth == 0 && c == ',') {
      out.emplace_back(base::trim_white_space(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.emplace_back(base::trim_white_space(text.substr(start)));
  return out;
}

namespace {

const std::vector<std::size_t>* names_with(const NameResolver& r,
                                           std::optional<std::uint64_t> scope,
                                           const std::string& lower) {
  auto it = r.name_index.find({scope, lower});
  return it == r.name_index.end() ? nullptr : &it->second;
}

// The table's data rows, or its whole range when it has none.
core::RangeRef table_body(const model::Table& t) {
  std::uint64_t first = std::uint64_t(t.range.start.row) + (t.header_row ? 1 : 0);
  std::int64_t last = std::int64_t(t.range.end.row) - (t.totals_row ? 1 : 0);
  if (std::int64_t(first) > last) return t.range;
  return {{std::uint32_t(first), t.range.start.col}, {std::uint32_t(last), t.range.end.col}};
}

}  // namespace

std::optional<ReferenceResolution> resolve_reference_piece(NameResolver& r, std::size_t sheet,
                                                           std::string_view piece,
                                                           std::size_t depth,
                                                           std::vector<core::RangeRef>* areas) {
  if (piece.empty() || depth > kMaxNameDepth) return std::nullopt;
  const model::Workbook& wb = *r.workbook;
  std::optional<std::size_t> named_sheet;
  std::string_view reference = piece;
  if (auto bang = piece.rfind('!'); bang != std::string_view::npos) {
    const std::string name = core::unquote_sheet_name(piece.substr(0, bang));
    named_sheet = model::sheet_index_by_name(wb.sheets, name);
    if (!named_sheet) return std::nullopt;
    reference = piece.substr(bang + 1);
  }
  std::string plain;
  for (char c : reference)
    if (c != '$') plain += c;
  if (auto range = core::parse_range_a1(plain)) {
    if (areas) areas->push_back(*range);
    return ReferenceResolution{named_sheet.value_or(sheet), 1};
  }
  const std::string lower = base::to_lower(reference);
  std::optional<std::size_t> found;
  if (!named_sheet) {
    for (std::optional<std::uint64_t> scope :
         {std::optional<std::uint64_t>(sheet), std::optional<std::uint64_t>()}) {
      if (const auto* list = names_with(r, scope, lower))
        for (std::size_t i : *list)
          if (base::ascii_eq_ignore_case(wb.names[i].name, reference)) {
            found = i;
            break;
          }
      if (found) break;
    }
  } else if (const auto* list = names_with(r, *named_sheet, lower)) {
    for (std::size_t i : *list)
      if (formula::text_eq_ignore_case(wb.names[i].name, reference)) {
        found = i;
        break;
      }
  }
  if (found) return resolve_defined_name(r, *found, sheet, depth, areas);
  if (named_sheet) return std::nullopt;
  if (auto table = model::find_table_by_name(wb.sheets, reference)) {
    if (areas) areas->push_back(table_body(wb.sheets[table->first]->tables[table->second]));
    return ReferenceResolution{table->first, 1};
  }
  return std::nullopt;
}

std::optional<ReferenceResolution> resolve_defined_name(NameResolver& r, std::size_t position,
                                                        std::size_t sheet, std::size_t depth,
                                                        std::vector<core::RangeRef>* areas) {
  const auto key = std::make_tuple(position, sheet, depth);
  if (!areas)
    if (auto it = r.cache.find(key); it != r.cache.end()) return it->second;
  auto answer = [&](std::optional<ReferenceResolution> result) {
    if (!areas) r.cache[key] = result;
    return result;
  };
  if (position >= r.workbook->names.size()) return answer(std::nullopt);
  const model::DefinedName& name = r.workbook->names[position];
  const std::size_t own_sheet = name.scope ? std::size_t(*name.scope) : sheet;
  std::string_view formula = base::trim_white_space(name.formula);
  while (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  const std::vector<std::string> pieces = split_top_level_commas(formula);
  auto first = resolve_reference_piece(r, own_sheet, pieces[0], depth + 1, areas);
  if (!first) return answer(std::nullopt);
  ReferenceResolution total = *first;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (total.areas > kMaxNameAreas) break;
    auto next = resolve_reference_piece(r, own_sheet, pieces[i], depth + 1, areas);
    if (!next || next->sheet != total.sheet) return answer(std::nullopt);
    total.areas += next->areas;
  }
  if (total.areas > kMaxNameAreas) return answer(std::nullopt);
  return answer(total);
}

void push_front_text(std::vector<std::string>& texts, std::string text) {
  texts.insert(texts.begin(), std::move(text));
}

}  // namespace tabulorix::engine
